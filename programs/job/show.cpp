// The prompt values of the job screen and the job shown from its record: the texts of the
// prompt-to-field map, the names, master, class and sub-jobs with their numbers and titles, the
// accounts, dates, amounts and flag codes, and the documents that charged or billed the job,
// so that filing the job again keeps every link it had.
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/menu.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "job.h"

namespace {

// Reads and writes the prompts of the job screen and puts a whole job on them. The small helpers
// address a prompt as a field of the null record and take prompt 0 as absent, so callers can pass
// on the result of jp untested. show_job checks the right and the lock, reads the record, hands it
// to the job block, empties the screen and fills it in stages. The order of the stages matters,
// because later ones read back texts that earlier ones put there. A refusal or a failed read
// returns 0 before the screen is emptied.
constexpr uint32_t rights_class = 2048, rights_item = 35, right_edit = 0x4;

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

std::string first_text(memory_module *r, int16_t field) {
  return job_field_text(r, field);
}

// A linked record's text field 1 (a name's ID, a job's or a document's number).
std::string number_of(int16_t db, int64_t dma, int16_t field = 1) {
  // No link and an unreadable record both give "", so callers can't tell the two apart from the
  // text.
  if (!dma) return "";
  module_ptr r(rcred(db, low_word(dma), high_word(dma)));
  return r ? first_text(r.get(), field) : "";
}

// Text and link go in together or not at all: if the record can't be read, the prompt stays empty.
// With with_name set, the name goes into the prompt numbered one higher, so the two prompts must
// stay neighbours on the screen.
void show_link(job_block *b, int16_t db, const char *label, int64_t v, bool with_name) {
  const uint16_t p = jp(b, label);
  if (!p || !v) return;
  module_ptr r(rcred(db, low_word(v), high_word(v)));
  if (!r) return;
  job_put(p, first_text(r.get(), 1));
  job_put_link(p, v);
  if (with_name) job_put(static_cast<uint16_t>(p + 1), first_text(r.get(), 2));
}

// An account prompt: the account's text form and its link.
void show_account(job_block *b, const char *label, int64_t link) {
  const uint16_t p = jp(b, label);
  if (!p || !link) return;
  // The formatter takes a RelGL, so the account is placed in one whose centers are all zero.
  RelGL gl{};
  gl.gl_account = link;
  char text[80] = {};
  dspaccount(&gl, text, sizeof text);
  job_put(p, text);
  job_put_link(p, link);
}

// The title and the first description line, joined by ", " (a trailing comma dropped).
std::string title_line(memory_module *r) {
  std::string t = first_text(r, job_fld_title);
  const std::string d = first_text(r, job_fld_description);
  if (!d.empty()) t += ", " + d;
  while (!t.empty() && (t.back() == ' ' || t.back() == ',')) t.pop_back();
  return t;
}

// Zero becomes an empty text, so an unset amount leaves its prompt blank. The roll-up totals skip
// this helper and show "0".
std::string amount_text(int64_t v) {
  return v ? std::to_string(v) : "";
}

}  // namespace

std::string job_text(uint16_t p, int line) {
  if (!p) return "";
  const char *t = fld_text(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line));
  // Reading stops at the first 0xFF, so a call for element 0, which holds all lines, yields the
  // first line. job_whole gives the full value.
  size_t n = 0;
  while (t && t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return t ? std::string(t, n) : std::string();
}

std::string job_whole(uint16_t p) {
  if (!p) return "";
  std::string out;
  const int32_t n = fld_text_count(nullptr, static_cast<int16_t>(p));
  // Separators are kept between empty inner lines so that line numbers survive: "A", "", "B", ""
  // becomes A, two separators and B. Only the ones at the end are dropped.
  for (int l = 1; l <= n; ++l) out += (l > 1 ? "\xFF" : "") + job_text(p, l);
  while (!out.empty() && static_cast<unsigned char>(out.back()) == 0xFF) out.pop_back();
  return out;
}

void job_put(uint16_t p, const std::string &text, int line) {
  if (p) fld_put(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line), text.c_str());
}

int64_t job_link(uint16_t p, int line) {
  return p ? fld_dint(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line)) : 0;
}

void job_put_link(uint16_t p, int64_t v, int line) {
  if (p)
    fld_put_dint(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line), low_word(v),
                 high_word(v));
}

int32_t job_lines(uint16_t p) {
  if (!p) return 0;
  const int32_t texts = fld_text_count(nullptr, static_cast<int16_t>(p));
  const int32_t links = fld_dint_count(nullptr, static_cast<int16_t>(p));
  // A line may have a text without a link or a link without a text, so the longer of the two lists
  // decides.
  return texts > links ? texts : links;
}

int64_t job_number_value(const std::string &t) {
  char buf[40] = {};
  str_copy(t.c_str(), buf, sizeof buf - 1);
  str_trim(buf);
  // A blank text counts as zero, which lets sums run over unset prompts without a test.
  if (!buf[0]) return 0;
  return sb_text_to_int64(buf);
}

std::string job_caption(const std::string &number, const std::string &description) {
  std::string c = "Job (" + number + " - " + description;
  for (char &ch : c)
    if (static_cast<unsigned char>(ch) == 0xFF) ch = ' ';
  // The cut comes before the closing bracket is added, so a caption has at most 41 characters and
  // always ends in ")". Line separators in the description have become blanks by then.
  if (c.size() > 40) c.resize(40);
  return c + ")";
}

int32_t show_job(PWS *w, int16_t db) {
  job_block *b = job_of(w);
  if (!b || !b->head.job_dma) return 0;
  const int64_t dma = b->head.job_dma;
  // The right is asked for only when the job is to be changed. A job being deleted skips this
  // check.
  if (b->edit_mode && !b->kept.deleting) {
    // The quiet flag covers just this one call and is off afterwards, whatever it was before.
    w->pws_flags1 |= pws1_quiet;
    const bool may = up_has_right(rights_class, rights_item, right_edit) != 0;
    w->pws_flags1 &= ~pws1_quiet;
    if (!may) {
      msg_show(msg_plain, "You have insufficient privileges to edit this record.");
      // Edit mode is given up, and the values already on the screen stay.
      b->changed = b->edit_mode = 0;
      return 0;
    }
  }
  memory_module *r = nullptr;
  if (b->edit_mode) {
    // Held on another screen: TestLock says by whom and the job stays as shown. Otherwise
    // the record is read locked, and the lock goes with the buffer when it is written or
    // released.
    if (TestLock(db, low_word(dma), high_word(dma), 2, nullptr, 0, nullptr) != 0) {
      b->changed = b->edit_mode = 0;
      return 0;
    }
    r = job_read_locked(db, dma);
  } else {
    r = job_read(db, dma);
  }
  // With no record to show, the block forgets the job, so later calls return at the top instead of
  // trying the same link again.
  if (!r) {
    b->head.job_dma = 0;
    b->edit_mode = 0;
    return 0;
  }
  // The old buffer is freed only now that the new one is in hand. From here the block owns r,
  // which stays valid for the rest of the method and must not be freed here.
  if (b->job_rec) sb_free_module(b->job_rec);
  b->job_rec = r;
  w->pws_doc_word = 0;
  // The heading, date, clock and message line, and the billing page's options, outlast the
  // emptied screen; the headings and the key line are the screen's defaults.
  static const char *const kept_labels[] = {"!",   "@D",  "@T",  "#M", "BIR",
                                            "INR", "LAR", "PUR", "SA", "IS"};
  std::string kept[std::size(kept_labels)];
  // These texts must be copied before rcclr empties the screen, and they go back after
  // load_defaults so that a default can't replace them.
  for (size_t i = 0; i < std::size(kept_labels); ++i) kept[i] = job_text(jp(b, kept_labels[i]));
  rcclr(nullptr);
  load_defaults(0);
  for (size_t i = 0; i < std::size(kept_labels); ++i) job_put(jp(b, kept_labels[i]), kept[i]);
  unhelp();
  for (int i = 0; i < b->field_map_count; ++i) {
    const auto p = static_cast<int16_t>(b->field_map_prompt[i]);
    const char *t = fld_text(r, static_cast<int16_t>(b->field_map_field[i]), 0);
    // Empty fields are skipped, which leaves the screen's default in place.
    if (p && t && *t) fld_put(nullptr, p, 0, t);
  }
  // A whole value reads back line by line: element 0 holds all lines.
  show_link(b, db, "OW", fld_dint(r, job_fld_customer, 0), true);
  show_link(b, db, "LO", fld_dint(r, job_fld_location, 0), true);
  show_link(b, db, "AR", fld_dint(r, job_fld_name3, 0), true);
  show_link(b, db, "GC", fld_dint(r, job_fld_name4, 0), true);
  show_link(b, db, "ST", fld_dint(r, job_fld_name19, 0), true);
  show_link(b, db, "MJ", fld_dint(r, job_fld_master, 0), false);
  if (const int64_t cls = fld_dint(r, job_fld_class, 0)) {
    job_put(jp(b, "CL"), number_of(db, cls));
    job_put_link(jp(b, "CL"), cls);
  }
  show_account(b, "GL", fld_dint(r, job_fld_wip, 0));
  show_account(b, "LG", fld_dint(r, job_fld_labor_wip, 0));
  if (const uint16_t sj = jp(b, "SJ")) {
    int line = 0;
    // Sub-jobs are packed: missing links and unreadable records take no line, so a screen line can
    // differ from the element number in the record.
    for (int16_t e = 1, n = static_cast<int16_t>(job_list_count(r, job_fld_subjobs)); e <= n; ++e) {
      const int64_t s = fld_dint(r, job_fld_subjobs, e);
      if (!s) continue;
      module_ptr sub(job_read(db, s));
      if (!sub) continue;
      ++line;
      const int64_t cls = fld_dint(sub.get(), job_fld_class, 0);
      const std::string cls_number = cls ? number_of(db, cls) : "";
      // The class number is shown in place of the sub-job's own number when there is one; the link
      // still leads to the sub-job.
      job_put(sj, cls_number.empty() ? first_text(sub.get(), job_fld_number) : cls_number, line);
      job_put(static_cast<uint16_t>(sj + 1), title_line(sub.get()), line);
      job_put_link(sj, s, line);
    }
  }
  if (const uint16_t in = jp(b, "IN"))
    for (int16_t e = 1, n = static_cast<int16_t>(fld_dint_count(r, job_fld_items)); e <= n; ++e)
      if (const int64_t v = fld_dint(r, job_fld_items, e)) {
        // Items keep their element number, gaps included, because quantities and prices on the
        // same line belong to them.
        job_put(in, number_of(db, v), e);
        job_put_link(in, v, e);
      }
  show_estimate(w, db);
  // Must follow the field map loop, since show_sections reads the SDT texts back from the screen.
  show_sections(w, db, r);
  struct item_pair {
    const char *label;
    int16_t item;
  };
  for (const item_pair &d : {item_pair{"BD", job_item_date_b},
                             {"SD", job_item_date_s},
                             {"CD", job_item_date_c},
                             {"PD", job_item_date_p}}) {
    char day_text[12] = {};
    if (const int64_t v = fld_dint(r, d.item, 2))
      str_from_date8(static_cast<uint16_t>(v), day_text, sizeof day_text - 1);
    job_put(jp(b, d.label), day_text);
  }
  for (const item_pair &a : {item_pair{"PE", job_item_estimate},
                             {"PA", job_item_contract},
                             {"IV", job_item_further},
                             {"CA", job_item_change},
                             {"RE", job_item_further2}})
    if (const int64_t v = fld_dint(r, a.item, 8)) job_put(jp(b, a.label), amount_text(v));
  if (const int64_t v = static_cast<int32_t>(fld_dint(r, job_item_whole, 4)))
    job_put(jp(b, "PC"), std::to_string(v));
  // Built from the two prompts just filled, so it must come after that loop. A PA of 10000 and a
  // CA of -2500 give 7500, and a sum of zero leaves the prompt blank.
  const int64_t pl =
      job_number_value(job_text(jp(b, "PA"))) + job_number_value(job_text(jp(b, "CA")));
  job_put(jp(b, "PL"), amount_text(pl));
  if (const uint16_t flags = job_flags(r)) {
    char letters[40] = {};
    acc_bits_to_flags(flags, letters, sizeof letters - 1);
    job_put(jp(b, "FL"), letters);
  }
  // The job's own centers, each only while the one before it is there.
  b->kept.job_gl = RelGL{};
  int64_t *centers[4] = {&b->kept.job_gl.center1, &b->kept.job_gl.center2, &b->kept.job_gl.center3,
                         &b->kept.job_gl.center4};
  const int16_t center_elements[4] = {0, 2, 3, 4};
  for (int i = 0; i < 4; ++i) {
    *centers[i] = fld_dint(r, job_fld_centers, center_elements[i]);
    // The first zero ends the chain: stored centers 5, 0, 7 keep only the 5. The RelGL was reset
    // above, so the rest stay zero and nothing is left from the job shown before.
    if (!*centers[i]) break;
  }
  if (const uint16_t gp = jp(b, "GP"); gp && b->kept.job_gl.center1) {
    char text[80] = {};
    dspaccount(&b->kept.job_gl, text, sizeof text);
    job_put(gp, text);
    // The text of all centers goes into GP itself, while their links spread over GP and the
    // prompts that follow it.
    for (int i = 0; i < 4 && *centers[i]; ++i)
      job_put_link(static_cast<uint16_t>(gp + i), *centers[i]);
  }
  job_totals totals;
  rollup_job(w, db, totals, dma, r);
  job_put(jp(b, "AC"), std::to_string(totals.billable));
  job_put(jp(b, "AS"), std::to_string(totals.cost));
  job_put(jp(b, "AP"), std::to_string(totals.billed));
  if (acc_goto_page(0) == 4 && !b->kept.deleting) job_build_bill_page();
  job_put(jp(b, "@"), b->edit_mode ? "Change:" : "Select:");
  const std::string number = first_text(r, job_fld_number);
  str_copy(number.c_str(), w->last_doc_key, 99);
  str_copy(number.c_str(), w->last_doc_key2, 99);
  // The flag says whether the remembered number can be used; a job without a number leaves it 0.
  w->last_doc_flag = number.empty() ? 0 : 1;
  if (!(w->pws_flags2 & pws2_no_start_repaint)) scrndspl(7);
  menu_set_caption(job_caption(number, job_whole(jp(b, "DE"))).c_str());
  return 1;
}

int32_t job_later() {
  return 0;
}
