// The prompt handlers of the job: its number, master job and class ("NU", "MJ", "CL"), the
// sub-job lines ("SJ"), the name prompts, the account prompts, the contract amounts, and the
// switch of a shown job into change mode. The sub-job rules keep the job trees free of loops.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "job.h"

namespace {

// Reacts to what is typed at the job's prompts. Each handler fetches the window and its job block,
// does nothing without a block, and works on the current prompt, whose text and 64-bit link are
// kept side by side and have to change together. Job numbers go through the getgl lookup and come
// back as a record address, which the tree rules check before it is linked. A refusal shows a
// message and keeps the cursor in place. job_did_it_change turns a shown job into an edited one by
// showing it again, so typed values are saved before that call and put back after it.
constexpr uint16_t ev_enter = 1, ev_exit_key = 13, ev_activated = 33;
constexpr uint32_t lookup_job = 0x60000000, lookup_class = 0xA0000000, lookup_subjob = 0x40000000,
                   lookup_subjob_activated = 0x40200000;

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

void free_module(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

// Tests one bit of a global result word, so callers ask after their own getgl or getnam call and
// before starting another lookup.
bool lookup_failed() {
  return (std::atomic_ref<int64_t>(globals_block()->shared_result).load(std::memory_order_relaxed) &
          get_ui_failed) != 0;
}

// The lookups' '*' key: the prompt is taken again with '*' added to what was typed.
void star_opens_list(PWS *w) {
  // The star arrives as an exit key, not as text. It is rewritten as a normal enter, and "12"
  // becomes "12*"; without room for the star and its terminator the text stays as typed.
  if (w->pmt_ctl.exit_code != ev_exit_key || w->pmt_ctl.end_key != '*') return;
  w->pmt_ctl.exit_code = ev_enter;
  const size_t n = strnlen(w->input_buf, sizeof w->input_buf);
  if (n + 1 < sizeof w->input_buf) {
    w->input_buf[n] = '*';
    w->input_buf[n + 1] = 0;
  }
}

std::string input_of(PWS *w) {
  return std::string(w->input_buf, strnlen(w->input_buf, sizeof w->input_buf));
}

void set_input(PWS *w, const std::string &t) {
  str_copy(t.c_str(), w->input_buf, sizeof w->input_buf - 1);
}

std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void stay_here(PWS *w) {
  w->pws_flags1 |= pws1_stay;
}

// Whether `chosen` is in the tree below `top` (top itself not counted); the walk is bounded.
bool below(int16_t db, int64_t top, int64_t chosen) {
  // Depth-first over the sub-job lists. With 11 and 12 below 10, and 13 below 12, asking for 13
  // visits 10, then 12, and finds it there. The seen list keeps a loop of links from being walked
  // again, and after job_tree_max distinct jobs the answer is false. Jobs that can't be read are
  // skipped.
  std::vector<int64_t> todo{top}, seen;
  while (!todo.empty() && static_cast<int>(seen.size()) < job_tree_max) {
    const int64_t at = todo.back();
    todo.pop_back();
    if (std::find(seen.begin(), seen.end(), at) != seen.end()) continue;
    seen.push_back(at);
    module_ptr r(job_read(db, at));
    if (!r) continue;
    for (int16_t e = 1, n = static_cast<int16_t>(job_list_count(r.get(), job_fld_subjobs)); e <= n;
         ++e) {
      const int64_t s = fld_dint(r.get(), job_fld_subjobs, e);
      if (s == chosen) return true;
      todo.push_back(s);
    }
  }
  return false;
}

// The job as the screen shows it: its record when filed, else the prompts.
bool shown_is_class(job_block *b) {
  // Only the "FL" prompt is consulted, so the answer follows the screen rather than the filed
  // record.
  return (acc_flags_to_bits(job_text(jp(b, "FL")).c_str()) & job_flag_class) != 0;
}

// The sub-job rules, in order: the first one the chosen job breaks, or null.
const char *subjob_refusal(job_block *b, int16_t db, int64_t chosen) {
  module_ptr c(job_read(db, chosen));
  if (!c) return "This job can't be found";
  const int64_t shown = b->head.job_dma;
  const int64_t our_master = job_link(jp(b, "MJ"));
  const int64_t its_master = job_master(c.get());
  // A job whose master is the shown one passes, so a sub-job already listed can be entered again.
  // For a job not yet filed shown is 0, and a chosen job with any master is refused.
  if (its_master && its_master != shown) return "This is already a sub-job of another job";
  // Our direct master needs its own test, because the walk further down compares only the masters
  // above it. With master 20 and 30 above that, 20 is caught here and 30 in the first round of the
  // walk.
  if (chosen == our_master) return "This job is our master job";
  if (shown && chosen == shown) return "This job can't be a sub-job to itself";
  int64_t at = our_master;
  // Climbs one master per round; the count ends the climb when the links form a loop.
  for (int up = 0; at && up < job_tree_max; ++up) {
    module_ptr m(job_read(db, at));
    if (!m) break;
    const int64_t next = job_master(m.get());
    if (next == chosen) return "This job is one of our master jobs";
    at = next;
  }
  // The rule works one way: a class takes only classes, while a job that is no class may take
  // either.
  if (shown_is_class(b) && !job_is_class(c.get()))
    return "This job is a class. All sub-jobs must also be classes";
  return nullptr;
}

void put_name_follower(uint16_t p, const std::string &text) {
  // The name's second text goes in the prompt right after p. A p of 0 must write nothing, since p
  // + 1 would then address prompt 1.
  if (p) job_put(static_cast<uint16_t>(p + 1), text);
}

}  // namespace

int32_t job_number() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const uint16_t p = w->cur_prompt;
  const bool at_nu = p == jp(b, "NU"), at_mj = p == jp(b, "MJ"), at_cl = p == jp(b, "CL");
  // Taken before star_opens_list, which overwrites the exit code this test needs.
  const bool star = w->pmt_ctl.exit_code == ev_exit_key && w->pmt_ctl.end_key == '*';
  star_opens_list(w);
  std::string in = input_of(w);
  // A leading '+' sends the text through the lookup in the loop below. "MJ" and "CL" get it for
  // any text, "NU" only after the star key, so a plain number typed at "NU" is kept as typed.
  if ((at_mj || at_cl || star) && !in.empty() && in[0] != '+') in = "+" + in;
  b->job_error = 0;
  if (in.empty()) {
    if (at_mj || at_cl) job_put_link(p, 0, w->cur_line);
    return 0;
  }
  int64_t chosen = 0;
  // Text with neither '*' nor a leading '+' is stored and ends the loop. Otherwise the lookup
  // runs, and when it leaves text but no job, that text goes round again and is normally taken as
  // typed. The limit of 8 bounds repeated lookups.
  for (int round = 0; round < 8; ++round) {
    if (in.find('*') == std::string::npos && in[0] != '+') {
      job_put(p, in, w->cur_line);
      break;
    }
    // getgl is passed no text, so the search text is placed in both the prompt and the input
    // buffer first; the result is read back from the prompt.
    job_put(p, trim_right(in), w->cur_line);
    set_input(w, trim_right(in));
    RelGL gl{};
    getgl(at_cl ? lookup_class : lookup_job, &gl);
    chosen = gl.gl_job;
    std::string back = job_text(p, w->cur_line);
    // A search pattern still in the prompt means nothing was settled, so it is dropped and not
    // taken for a number.
    if (back.find_first_of("*?") != std::string::npos) {
      job_put(p, "", w->cur_line);
      back.clear();
    }
    // The number filed in the chosen record replaces whatever the prompt holds. A record that
    // can't be read gives empty text, which is handled like an emptied prompt.
    if (chosen) {
      module_ptr r(job_read(db, chosen));
      back = r ? job_field_text(r.get(), job_fld_number) : "";
    }
    in = back;
    if (!in.empty() && in[0] == '+') in.erase(0, 1);
    b->job_error = 0;
    set_input(w, in);
    if (in.empty()) {
      if (at_mj || at_cl) job_put_link(p, 0, w->cur_line);
      return 0;
    }
    if (chosen) {
      job_put(p, in, w->cur_line);
      break;
    }
  }
  // Any leading '+' added for the lookup is gone by now, so this catches one inside the number,
  // such as "12+3".
  if (in.find('+') != std::string::npos) {
    msg_show(msg_refusal, "Plus is not allowed in the job number");
    b->job_error = 1;
    stay_here(w);
    return 0;
  }
  if (in.find('.') != std::string::npos && !acc_site_is("KORRIDGE")) {
    msg_show(msg_refusal, "Dot is not allowed in the job number");
    b->job_error = 1;
    stay_here(w);
    return 0;
  }
  if (at_nu) {
    if (acc_site_is("KORRIDGE") && in[0] == '.') {
      // A dot and a sales order's number: the order's account becomes a job, which is then
      // found by its number (a job made of it before is found without converting again).
      if (!job_find(db, in.substr(1))) convert_order_to_job(w, db);
      // The dot goes only after the conversion, because convert_order_to_job reads the dotted
      // number from the input buffer. ".4711" is then searched as "4711".
      in.erase(0, 1);
      job_put(p, in);
      set_input(w, in);
    }
    const int64_t found = job_find(db, in);
    // An unknown number belongs to a new job, and the number of the job already shown needs no
    // reload.
    if (!found || found == b->head.job_dma) return 0;
    // The held record belongs to the previous job and is freed before the address changes. Both
    // edit marks are reset so that the newly shown job starts out unedited.
    free_module(b->job_rec);
    b->head.job_dma = found;
    b->edit_mode = 0;
    b->changed = 0;
    w->pws_flags1 &= ~pws1_value_changed;
    return show_job(w, db);
  }
  if (!chosen) {
    // A number typed without the lookup: the exact job, when there is one.
    chosen = job_find(db, in);
    if (!chosen) {
      msg_show(msg_refusal, at_cl ? "No such job class" : "No such job");
      job_put(p, "", w->cur_line);
      job_put_link(p, 0, w->cur_line);
      b->job_error = 1;
      stay_here(w);
      return 0;
    }
  }
  if (at_mj) {
    module_ptr m(job_read(db, chosen));
    const int64_t shown = b->head.job_dma;
    // The job itself, and any job below it, would close a loop of masters.
    if (!m || (shown && (chosen == shown || below(db, shown, chosen)))) {
      msg_show(msg_refusal, "You can't reference this job. Select a different job number");
      job_put(p, "");
      job_put_link(p, 0);
      stay_here(w);
      return 0;
    }
    if (job_flags(m.get()) & job_flag_closed) {
      msg_show(msg_refusal, "You can't reference a closed job.");
      b->job_error = 1;
      stay_here(w);
      return 0;
    }
    // This comes before the customer is copied, since entering change mode shows the filed job
    // again and would replace prompts filled earlier.
    job_did_it_change();
    // The master's customer becomes this job's customer, with both name texts and the link. A
    // master without a customer leaves "OW" as it was.
    if (const int64_t customer = fld_dint(m.get(), job_fld_customer, 0)) {
      module_ptr n(rcred(db, low_word(customer), high_word(customer)));
      const uint16_t ow = jp(b, "OW");
      job_put(ow, n ? job_field_text(n.get(), 1) : "");
      put_name_follower(ow, n ? job_field_text(n.get(), 2) : "");
      job_put_link(ow, customer);
    }
  }
  job_put_link(p, chosen, w->cur_line);
  w->pws_flags1 &= ~pws1_stay;
  return 0;
}

int32_t job_get_job_pac() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const uint16_t p = w->cur_prompt, title = static_cast<uint16_t>(p + 1);
  const uint16_t line = w->cur_line;
  star_opens_list(w);
  const bool activated = w->pmt_ctl.exit_code == ev_activated;
  std::string typed = input_of(w), aside;
  if (activated) {
    // On activation the job already linked to the line is looked up by its filed number, whatever
    // the buffer holds.
    if (const int64_t held = job_link(p, line)) {
      module_ptr r(job_read(db, held));
      aside = typed;
      typed = r ? job_field_text(r.get(), job_fld_number) : typed;
    }
  }
  // Emptying the number also clears the link and the title, so no line keeps a job its number no
  // longer shows.
  if (typed.empty()) {
    job_put_link(p, 0, line);
    job_put(title, "", line);
    return 0;
  }
  if (typed[0] != '+') typed = "+" + typed;
  set_input(w, typed);
  job_put(p, typed, line);
  RelGL gl{};
  getgl(activated ? lookup_subjob_activated : lookup_subjob, &gl);
  const int64_t chosen = gl.gl_job;
  if (!aside.empty()) job_put(p, aside, line);
  if (!chosen) {
    job_put(p, "", line);
    job_put(title, "", line);
    job_put_link(p, 0, line);
    return 0;
  }
  if (const char *m = subjob_refusal(b, db, chosen)) {
    msg_show(msg_refusal, m);
    job_put(p, "", line);
    job_put(title, "", line);
    job_put_link(p, 0, line);
    // The refused entry has been cleared, so it must not count as an edit unless the job was
    // changed before.
    if (!b->changed) w->pws_flags1 &= ~pws1_value_changed;
    stay_here(w);
    return 0;
  }
  module_ptr c(job_read(db, chosen));
  job_put(p, job_field_text(c.get(), job_fld_number), line);
  job_put_link(p, chosen, line);
  job_put(title, job_field_text(c.get(), job_fld_title), line);
  // Opening a sub-job from an edited job files the edited one first; its address then comes from
  // open_arg, and 0 there means there is nothing to show again.
  if (activated && b->changed) {
    global_block *gb = globals_block();
    // kept is either 0 or 0x800. OR-ing it back restores that one bit and leaves other flags as
    // job_file set them.
    const uint32_t kept = gb->system_flags & 0x800;
    gb->system_flags &= ~0x800u;
    job_file();
    gb->system_flags |= kept;
    if (const int64_t filed = gb->open_arg) {
      b->head.job_dma = filed;
      show_job(w, db);
    }
  }
  return 0;
}

int32_t job_names() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const uint16_t p = w->cur_prompt;
  star_opens_list(w);
  b->name_error = 0;
  const int64_t name = getnam(0x2000, get_kind_customer);
  job_put_link(p, name);
  // A failed lookup is an error only when something was typed; an empty prompt is allowed.
  bool error = lookup_failed() && !input_of(w).empty();
  const bool at_ow = p == jp(b, "OW");
  // "LO" and "ST" skip the customer checks and just fill in the second name text.
  if (!error && name && p != jp(b, "LO") && p != jp(b, "ST")) {
    module_ptr n(rcred(db, low_word(name), high_word(name)));
    // Two steps: the name record's element holds the address of the customer record, where the
    // flags are. Only "OW" insists on a customer; at the other prompts a name without one passes.
    const int64_t customer = n ? fld_dint(n.get(), 1, 0) : 0;
    module_ptr c(customer ? rcred(db, low_word(customer), high_word(customer)) : nullptr);
    if (at_ow && !c) {
      msg_show(msg_plain | msg_account, "Name is not a customer");
      error = true;
    } else if (c) {
      const uint32_t cflags = static_cast<uint32_t>(fld_dint(c.get(), -22, 4));
      // This flag only warns, and the name is still accepted. The hold tested next can refuse it.
      if (cflags & 0x8)
        msg_show_at(msg_account | msg_refusal, 0, 0, "Customer may not charge on account.",
                    "This will be a CASH sale.", "");
      if (cflags & 0x4) {
        w->pws_flags1 |= pws1_quiet;
        const bool may = up_has_right(4, 35, 0x8000) != 0;
        w->pws_flags1 &= ~pws1_quiet;
        // A user right or the window's override passes the hold. Otherwise the supervisor password
        // and a yes to the question are both required.
        if (!may && !w->hold_override) {
          msg_show_at(msg_account | msg_refusal, 0, 0, "Customer has a hold on all activity.",
                      "Type the supervisor password to proceed.", "");
          if (!acc_ask_supervisor()) {
            error = true;
          } else if (!msg_ask(msg_account | msg_yes_no,
                              "?Customer has a hold on all activity.\xFE"
                              "Are you authorized to proceed?",
                              0, 0)) {
            error = true;
          }
        }
      }
    }
    if (!error) {
      put_name_follower(p, n ? job_field_text(n.get(), 2) : "");
      if (at_ow) job_put(jp(b, "TP"), c ? job_field_text(c.get(), 8) : "");
    }
  } else if (!error && name) {
    module_ptr n(rcred(db, low_word(name), high_word(name)));
    put_name_follower(p, n ? job_field_text(n.get(), 2) : "");
  } else if (!name) {
    put_name_follower(p, "");
  }
  if (error) {
    b->name_error = 1;
    b->name_error_prompt = p;
    stay_here(w);
  }
  return 0;
}

int32_t job_account() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (!b) return 0;
  const uint16_t p = w->cur_prompt;
  star_opens_list(w);
  b->account_error = 0;
  const bool typed = !input_of(w).empty();
  if (p == jp(b, "GP")) {
    getgl(0x2008, &b->kept.job_gl);
    if (lookup_failed() && typed) {
      b->account_error = 1;
    } else {
      // The four centers go to "GP" and the three prompts after it, so these prompts have to stay
      // next to each other and in this order.
      const int64_t links[4] = {b->kept.job_gl.center1, b->kept.job_gl.center2,
                                b->kept.job_gl.center3, b->kept.job_gl.center4};
      for (int i = 0; i < 4; ++i) job_put_link(static_cast<uint16_t>(p + i), links[i]);
    }
  } else {
    RelGL gl{};
    const int64_t found = getgl(0x2000, &gl);
    if (lookup_failed() && typed)
      b->account_error = 1;
    else
      job_put_link(p, found ? found : gl.gl_account);
  }
  if (b->account_error) {
    b->account_error_prompt = p;
    stay_here(w);
  }
  return 0;
}

int32_t job_amount() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (!b) return 0;
  const uint16_t p = w->cur_prompt;
  if (p && (p == jp(b, "QO") || p == jp(b, "UP"))) {
    show_estimate(w, static_cast<int16_t>(w->db_number));
    return 0;
  }
  // Values of 1000 and 250 put 1250 in "PL"; a sum of 0 leaves it blank instead of showing a zero.
  const int64_t sum =
      job_number_value(job_text(jp(b, "PA"))) + job_number_value(job_text(jp(b, "CA")));
  job_put(jp(b, "PL"), sum ? std::to_string(sum) : "");
  return 0;
}

// Returns 1 only when a closed job refuses the edit. In every other case the answer is 0, also
// when nothing counted as a change.
int32_t job_did_it_change() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (!b) return 0;
  const uint16_t key = w->pmt_ctl.end_key, p = w->cur_prompt;
  if (key >= 312 && key <= 314) return 0;
  // Typing at these six prompts does not mark the job as changed. The test of p keeps prompt 0
  // from matching a label that yields 0.
  for (const char *l : {"TCS", "TSA", "GCS", "GSA", "PCS", "PSA"})
    if (p && p == jp(b, l)) return 0;
  b->changed = 1;
  // A new job has nothing filed to reload, and a job already in change mode was reloaded at its
  // first change.
  if (!b->head.job_dma || b->edit_mode) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  if (acc_flags_to_bits(job_text(jp(b, "FL")).c_str()) & job_flag_closed) {
    msg_show(msg_plain, "Job is closed. Re-open to edit.");
    b->changed = 0;
    // The value typed goes: the job is shown again as filed.
    show_job(w, db);
    stay_here(w);
    return 1;
  }
  // show_job replaces the prompts with filed values, so the typed text, the prompt's whole value
  // and the line's link are saved first.
  const uint16_t line = w->cur_line;
  const std::string text = input_of(w);
  const std::string whole = job_whole(p);
  const int64_t value = job_link(p, line);
  // Set before the reload, so that a further call stops at the edit_mode test above.
  b->edit_mode = 1;
  free_module(b->job_rec);
  const int32_t shown = show_job(w, db);
  if (!shown) return 0;
  if (p) {
    // Element 0 carries all lines of the prompt at once, while the link is put back for the
    // current line only.
    fld_put(nullptr, static_cast<int16_t>(p), 0, whole.c_str());
    job_put_link(p, value, line);
  }
  set_input(w, text);
  return 0;
}
