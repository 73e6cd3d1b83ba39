// Stepping through the jobs by number (`next`, `previous`) and listing the jobs that match the
// search key (`group`): the list shows each job's class and sub-job marks and its description
// with the chain of its masters.
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "job.h"
#include "programs/common/browse.h"

namespace {

constexpr uint16_t event_keys_handed_on = 14;
constexpr char mark[] = "{{v4,b=checkmark,w.16,d.08}}";

// Deleter that lets a unique_ptr give a record back through sb_free_module, so the early returns
// and loop exits below need no cleanup of their own.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

std::string text1(memory_module *r, int16_t field) {
  return r ? job_field_text(r, field) : "";
}

// Loads the candidate's value for prompt p into the search state and lets the search library
// compare it there. The customer, location and two name prompts hand their link to
// browse_compare_name, and a prompt without a case of its own goes to srch_pick.
int16_t compare(int16_t db, srch_state *s, uint8_t p, memory_module *r) {
  switch (p) {
    case 15:
      return browse_compare_name(db, s, fld_dint(r, job_fld_customer, 0));
    case 19:
      return browse_compare_name(db, s, fld_dint(r, job_fld_location, 0));
    case 27:
      return browse_compare_name(db, s, fld_dint(r, job_fld_name3, 0));
    case 29:
      return browse_compare_name(db, s, fld_dint(r, job_fld_name4, 0));
    case 23:
      s->val_flags = job_flags(r);
      return srch_step(s, srch_flags);
    case 49: {
      const int32_t n = fld_dint_count(r, job_fld_wip);
      // One matching account is enough for the job to pass, so the loop returns at the first match
      // and fails after the last element. Element 0 is tried even when the count is 0.
      for (int16_t e = 0; e <= n; ++e) {
        const int64_t gl = fld_dint(r, job_fld_wip, e);
        // A search by link compares the links themselves and reads no account record. Otherwise
        // the account is read and its fields 1 and 2 are tried in turn; with no link both texts
        // are empty.
        if (s->key_type == srch_type_link || s->key_type == srch_type_link2) {
          s->val_link = gl;
          if (srch_step(s, srch_link) == srch_matches) return srch_matches;
          continue;
        }
        module_ptr g(gl ? rcred(db, low_word(gl), high_word(gl)) : nullptr);
        for (int16_t f : {int16_t{1}, int16_t{2}}) {
          const std::string t = text1(g.get(), f);
          s->val_text = t.c_str();
          if (srch_step(s, srch_text) == srch_matches) return srch_matches;
        }
      }
      return srch_fails;
    }
    default:
      return static_cast<int16_t>(srch_pick(s, srch_pick_prompt, p, nullptr, 29));
  }
}

// The "Description" column: title and first description line, then the masters upward (each
// by its class number when it was made from a class, else by its title).
std::string list_description(int16_t db, memory_module *r) {
  std::string t = text1(r, job_fld_title);
  const std::string d = text1(r, job_fld_description);
  if (!d.empty()) t += ", " + d;
  std::set<int64_t> seen;
  // The set stops a circle of masters. If J has master M and M has master J, the walk adds M, then
  // J, and ends when M fails to insert. The size test also caps the chain, and a master that
  // cannot be read ends it.
  for (int64_t m = job_master(r); m && seen.insert(m).second && seen.size() < job_tree_max;) {
    module_ptr mr(job_read(db, m));
    if (!mr) break;
    const int64_t cls = fld_dint(mr.get(), job_fld_class, 0);
    module_ptr cr(cls ? job_read(db, cls) : nullptr);
    const std::string name = cr ? text1(cr.get(), job_fld_number) : text1(mr.get(), job_fld_title);
    t += ", " + name;
    m = job_master(mr.get());
  }
  while (!t.empty() && (t.back() == ',' || t.back() == ' ')) t.pop_back();
  return t;
}

}  // namespace

// Mode 1 answers for the prompt under the cursor and needs no record: the prompts that compare()
// handles itself give 0, the others depend on srch_pick. In another mode record r is tested, and a
// nonzero result accepts it. A case added to compare() belongs in this switch too.
int32_t match_job(memory_module *r, PWS *w, int16_t db, int32_t mode) {
  job_block *b = job_of(w);
  if (!b) return 0;
  srch_state *s = &b->search;
  if (mode == 1) {
    switch (w->cur_prompt) {
      case 15:
      case 19:
      case 23:
      case 27:
      case 29:
      case 49:
        return 0;
      default:
        return srch_pick(s, srch_pick_prompt, w->cur_prompt, nullptr, 0) ? 0 : 1;
    }
  }
  // Tested before the record, so without criteria the answer is 1 even for a null r.
  if (!s->crit_count) return 1;
  if (!r) return 0;
  // 0: a prompt the search library leaves undecided; -1 and 1 end the walk unmatched.
  return browse_match_criteria(s, [&](uint8_t p) { return compare(db, s, p, r); });
}

int64_t browse_jobs(PWS *w, int16_t db, char letter) {
  job_block *b = job_of(w);
  if (!b) return 0;
  if (!browse_changes_given_up(b->edit_mode || b->changed)) return 0;
  b->changed = b->edit_mode = 0;
  job_put(jp(b, "@"), "Searching...");
  if (jp(b, "@")) prompt(0x2000, jp(b, "@"));
  const uint16_t file = job_file_no(db);
  module_ptr index(file ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr);
  if (!index) return 0;
  const int32_t n = static_cast<int32_t>(index_sig(index.get()));
  // The key buffer must take the n key bytes and 8 more, the size of the record address that is
  // kept with the key.
  if (n < 1 || n + 8 > job_key_room) return 0;
  if (b->job_rec) {
    sb_free_module(b->job_rec);
    b->job_rec = nullptr;
  }
  // Without a stored position, stepping back needs a made-up starting key.
  if (letter == browse_previous && !browse_key_dma(b->key, n)) {
    // Back from the number on the screen, or from the end.
    std::memset(b->key, 0, sizeof b->key);
    const std::string key = b->head.job_dma ? job_key_text(job_text(jp(b, "NU"))) : "";
    if (!key.empty()) {
      // Spaces are dropped, letters raised and the rest stays zero: with n = 6, "ab 12" becomes
      // AB12 and two zero bytes.
      size_t k = 0;
      for (char c : key)
        if (c != ' ' && k < static_cast<size_t>(n))
          b->key[k++] = static_cast<uint8_t>(str_upper_char(static_cast<unsigned char>(c)));
      browse_set_key_dma(b->key, n, b->head.job_dma);
    } else {
      // All bits set, in key and address alike, sorts behind the real entries, so the step back
      // begins at the last job.
      std::memset(b->key, 0xFF, static_cast<size_t>(n));
      browse_set_key_dma(b->key, n, -1);
    }
  }
  browse_walk wk;
  wk.db = db;
  wk.index = index.get();
  wk.key = b->key;
  wk.key_length = n;
  wk.letter = letter;
  memory_module *cand = nullptr;
  // Keeps the record it has just read in cand, because the row builder below takes its texts from
  // there instead of reading the job again. The previous candidate is freed first, and the last
  // one after browse_run.
  wk.accept = [&](int64_t dma) {
    if (cand) sb_free_module(cand);
    cand = job_read(db, dma);
    return cand && match_job(cand, w, db, 0) != 0;
  };
  static const browse_column columns[4] = {
      {"Number", 80, 0x812}, {"Class", 40, 18}, {"Sub", 40, 18}, {"Description", 300, 18}};
  std::string texts[4];
  browse_list_rows(w, wk, columns, 4, texts, [&](int64_t) {
    texts[0] = text1(cand, job_fld_number);
    texts[1] = job_is_class(cand) ? mark : "";
    texts[2] = job_master(cand) ? mark : "";
    texts[3] = list_description(db, cand);
  });
  const browse_result res = browse_run(wk);
  if (cand) sb_free_module(cand);
  browse_hand_on_interrupt(w, res, event_keys_handed_on);
  if (res.dma) {
    b->head.job_dma = res.dma;
    b->edit_mode = 0;
    w->pws_flags1 &= ~pws1_value_changed;
    return show_job(w, db);
  }
  browse_say_no_more(letter);
  str_copy(job_text(jp(b, "!")).c_str(), b->saved_key_text, sizeof b->saved_key_text - 1);
  b->head.job_dma = 0;
  blank_job(w, db);
  // Forgets the position where the fruitless walk ended, so the next step does not continue from
  // it.
  std::memset(b->key, 0, sizeof b->key);
  return 0;
}

// The three handlers run the same browse_jobs and differ in the letter they pass.
int32_t job_next() {
  return browse_answer<int32_t>(browse_jobs, 'N');
}
int32_t job_previous() {
  return browse_answer<int32_t>(browse_jobs, 'P');
}
int32_t job_group() {
  return browse_answer<int32_t>(browse_jobs, 'G');
}
