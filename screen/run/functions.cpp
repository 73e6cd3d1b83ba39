// Function lists and the function runner: loading the screen's and the prompt's lists into the
// work space, selecting entries by event and mask, running them one at a time per work space
// through the run service, and the runs the navigation loop makes of each set of lists.
#include "screen/run/functions.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/pws_atomic.h"
#include "draw/draw.h"
#include "global_block.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "pws.h"
#include "record_image.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "trace_frame.h"

namespace {

constexpr uint32_t no_mask_all = 0xFFFFFFFF;  // a mask of -1: an entry without mask
constexpr int arg_max = static_cast<int>(sizeof(PWS::func_arg)) - 1;

// Sizes (terminator included) of the work-space lists.
constexpr int pmt_caps[5] = {sizeof(pmt_func_lists::list1), sizeof(pmt_func_lists::list2),
                             sizeof(pmt_func_lists::list3), sizeof(pmt_func_lists::list4),
                             sizeof(pmt_func_lists::list5)};
constexpr int scr_caps[5] = {sizeof(scr_func_lists::list1), sizeof(scr_func_lists::list2),
                             sizeof(scr_func_lists::list3), sizeof(scr_func_lists::list4),
                             sizeof(scr_func_lists::list5)};

std::mutex services_lock;
fn_services services{};

fn_services current_services() {
  std::lock_guard<std::mutex> g(services_lock);
  return services;
}

// The spin lock under which func_busy of any work space is tested and set.
std::atomic<uint32_t> busy_lock{0};

// Work spaces whose function is running on this thread, innermost last: a function that runs
// entries of its own work space must not wait for itself.
constexpr int nest_max = 64;
thread_local PWS *running_here[nest_max];
thread_local int running_depth = 0;

bool running_on_this_thread(const PWS *w) {
  const int n = running_depth < nest_max ? running_depth : nest_max;
  for (int i = 0; i < n; ++i)
    if (running_here[i] == w) return true;
  return false;
}

// Elements: a text up to 0xFF or NUL.
bool at_end(const char *p) {
  return *p == 0 || static_cast<unsigned char>(*p) == text_sep_element;
}
size_t elem_length(const char *p) {
  size_t n = 0;
  while (!at_end(p + n)) ++n;
  return n;
}
const char *next_elem(const char *p) {
  p += elem_length(p);
  return *p ? p + 1 : p;
}
// Steps the five lists together to the next entry.
void advance(const char *p[5]) {
  for (int k = 0; k < 5; ++k) p[k] = next_elem(p[k]);
}

// One entry as the walk reads it.
struct entry {
  int16_t f1, f2, f3;  // the numbers; f3 already normalised
  const char *arg;     // list 4's element (ends at 0xFF or NUL)
  size_t arg_length;   // its characters
  uint32_t mask;       // list 5's element
  bool no_mask;        // mask 0 or -1
  bool key;            // a key entry
  uint16_t key_code;   // 311 + k for a key entry
  uint32_t k;          // mask >> 25
};

// The third number is taken as 16 bits: below -8192 with 0x7fff, otherwise its absolute
// value, and bit 0x4000 is never part of the function number.
int16_t third_number(int64_t v) {
  const int32_t n = static_cast<int16_t>(v);
  const int32_t m = n < -8192 ? (n & 0x7fff) : (n < 0 ? -n : n);
  return static_cast<int16_t>(m & ~0x4000);
}

entry read_entry(const char *const p[5]) {
  entry e{};
  e.f1 = static_cast<int16_t>(sb_text_to_int64(p[0]));
  e.f2 = static_cast<int16_t>(sb_text_to_int64(p[1]));
  e.f3 = third_number(sb_text_to_int64(p[2]));
  e.arg = p[3];
  e.arg_length = elem_length(p[3]);
  e.mask = static_cast<uint32_t>(sb_text_to_int64(p[4]));
  e.no_mask = e.mask == 0 || e.mask == no_mask_all;
  e.key = !e.no_mask && (e.mask & fn_mask_key);
  e.k = e.mask >> fn_key_shift;
  e.key_code = e.key ? static_cast<uint16_t>(fn_key_base + e.k) : 0;
  return e;
}

prompt_rec *record_of(PWS *w, uint16_t n) {
  return n >= 1 && n <= w->maxprompt && n <= pws_prompts ? w->prompt_recs[n] : nullptr;
}

bool value_changed(const PWS *w) {
  return w->pws_flags1 & pws1_value_changed;
}
bool input_filled(const PWS *w) {
  return w->input_buf[0] != 0;
}
bool page_mode(const PWS *w) {
  return w->pws_flags1 & pws1_page_mode;
}

// The device-context lock of the work space, held by this thread or not. The runner never
// holds it while a function runs, and gives it back on every way out.
class dc_hold {
 public:
  explicit dc_hold(PWS *w) : w_(w) {}
  ~dc_hold() { take_back(); }
  // Lets go of every take of this thread (the lock is re-entrant), to be taken back as many.
  void let_go() {
    if (depth_ == 0) depth_ = dc_lock_let_go(w_);
  }
  // Gives up waiting when the process is no longer running normally.
  void take_back() {
    if (depth_ == 0) return;
    dc_lock_take_back(w_, depth_);
    depth_ = 0;
  }

 private:
  PWS *w_;
  uint32_t depth_ = 0;  // the holder's takes when it let go; 0 = nothing to take back
};

// Holds a use of the work space for a scope, so that reaping never takes it meanwhile.
class pws_using {
 public:
  explicit pws_using(PWS *w) : w_(w) { pws_use(w_, +1); }
  ~pws_using() { pws_use(w_, -1); }

 private:
  PWS *w_;
};

// The condition test of the event table.
bool condition_test(PWS *w, const entry &e) {
  const bool changed = value_changed(w), filled = input_filled(w);
  if (((e.mask & fn_mask_if_changed) && changed) || ((e.mask & fn_mask_if_unchanged) && !changed) ||
      ((e.mask & fn_mask_if_filled) && filled) || ((e.mask & fn_mask_if_blank) && !filled))
    return true;
  if (e.key && e.key_code == fn_key_reentry && (w->pws_flags2 & pws2_reentry_run)) return true;
  if (e.key && e.k == 92) {
    w->pws_flags10 |= pws10_try_403;
    if (w->pws_flags10 & pws10_run_403) return true;
  }
  return false;
}

// An entry that matched runs when it has no filter bits or one of those it has holds.
bool filter_test(const PWS *w, const entry &e) {
  const uint32_t f = e.mask & fn_mask_filters;
  if (!f) return true;
  const bool changed = value_changed(w), filled = input_filled(w);
  return ((f & fn_mask_only_changed) && changed) || ((f & fn_mask_only_unchanged) && !changed) ||
         ((f & fn_mask_only_filled) && filled) || ((f & fn_mask_only_blank) && !filled);
}

// What must happen before a selected entry of a click event runs.
enum class before_run { nothing, clicked_27, clicked_33 };

// The event's row of the table: does the entry match event ev?
bool row_match(PWS *w, const entry &e, uint16_t ev, before_run *pre) {
  const auto key_is = [&](uint16_t code) { return e.key && e.key_code == code; };
  if (ev >= 1 && ev <= 13) return (e.mask & (1u << (ev - 1))) || condition_test(w, e);
  switch (ev) {
    case 0:
      return false;
    case 14:
      return key_is(w->pmt_ctl.end_key) || key_is(380) || condition_test(w, e);
    case 23:
    case 24:
      return key_is(355) || condition_test(w, e);
    case 25:
      return key_is(357);
    case 26:
      return key_is(356);
    case 27:
      if (key_is(358) && w->click_prompt) {
        *pre = before_run::clicked_27;
        return true;
      }
      return value_changed(w) && condition_test(w, e);
    case 28:
      return key_is(371);
    case 29:
      return key_is(374);
    case 30:
      return key_is(339);
    case 31:
      return key_is(340);
    case 32:
      return key_is(341);
    case 33:
      if (key_is(342)) {
        *pre = before_run::clicked_33;
        return true;
      }
      return (w->pws_flags1 & pws1_clicked_stay) == pws1_clicked_stay && condition_test(w, e);
    case 34:
      return key_is(326);
    case 35:
    case 36:
    case 37:
    case 38:
      return key_is(static_cast<uint16_t>(376 + ev - 35));
    case 39:
      if (w->pws_flags12 & pws12_reentry_key) return key_is(fn_key_reentry);
      return condition_test(w, e);
    case 50:
      return key_is(380);
    case 51:
      return key_is(381);
    case 52:
      return key_is(383) || (w->cur_prompt != w->lbx_prompt && condition_test(w, e));
    case 53:
      return key_is(384);
    case 54:
      return key_is(385);
    case 55:
      return key_is(386);
    case 56:
      return e.key && (e.k & 0x4d) == 0x4d;
    case 57:
      return e.key && (e.k & 0x4e) == 0x4e;
    case 60:
      return key_is(fn_key_type4);
    default:
      break;
  }
  if (ev >= 40 && ev <= 49) return key_is(382);
  // 15..22, 58, 59, 61 and above.
  return condition_test(w, e);
}

bool flagged_4000(PWS *w, uint16_t prompt) {
  const prompt_rec *p = record_of(w, prompt);
  return p && (p->flags & pr_bitmap);
}

// Does the entry run for event ev and this run type?
bool selected(PWS *w, const entry &e, int16_t run_type, uint16_t ev, before_run *pre) {
  *pre = before_run::nothing;
  if (run_type >= fn_type_left && run_type <= fn_type_key4) {
    static const uint16_t wanted[3] = {fn_key_left, fn_key_type3, fn_key_type4};
    return e.key && e.key_code == wanted[run_type - fn_type_left] && filter_test(w, e);
  }
  if ((w->pws_flags14 & pws14_only_29_30) && ev != 29 && ev != 30) return false;
  if (e.no_mask) {
    if (ev == 25 || ev == 26 || ev == 50 || ev == 51 || ev == 54 || ev == 55) return false;
    if (run_type != fn_type_normal && run_type != fn_type_first) return false;
    if (value_changed(w)) return true;
    if (page_mode(w) || ev == 28) return false;
    return !(ev == 27 && (flagged_4000(w, w->cur_prompt) || flagged_4000(w, w->click_prompt)));
  }
  return row_match(w, e, ev, pre) && filter_test(w, e);
}

void prepare_click(PWS *w, before_run pre) {
  if (pre == before_run::clicked_27) {
    // The navigation loop puts the cursor back after the dispatch.
    if (!flagged_4000(w, w->click_prompt)) {
      w->return_prompt = w->cur_prompt;
      w->return_line = w->cur_line;
      w->list_top_saved = w->list_top;
    }
    w->cur_prompt = w->click_prompt;
    w->cur_line = w->click_line;
  } else if (pre == before_run::clicked_33) {
    if (w->click_prompt) w->cur_prompt = w->click_prompt;
    if (w->click_line) w->cur_line = w->click_line;
    w->lbx_held = 0;
  }
}

// Takes func_busy for this thread's run. A run nested inside a function of the same work space
// on this thread goes on at once and keeps the outer function's numbers and argument.
class busy_hold {
 public:
  explicit busy_hold(PWS *w) : w_(w), nested_(running_on_this_thread(w)) {
    if (nested_) {
      std::memcpy(outer_num_, w_->func_num, sizeof outer_num_);
      std::memcpy(outer_arg_, w_->func_arg, sizeof outer_arg_);
    } else {
      for (;;) {
        win_spin_lock(&busy_lock);
        const bool free = w_->func_busy == 0;
        if (free) w_->func_busy = 1;
        win_spin_unlock(&busy_lock);
        if (free) break;
        win_sleep(1);
      }
    }
    if (running_depth < nest_max) running_here[running_depth] = w_;
    ++running_depth;
  }
  ~busy_hold() {
    --running_depth;
    if (nested_) {
      std::memcpy(w_->func_num, outer_num_, sizeof outer_num_);
      std::memcpy(w_->func_arg, outer_arg_, sizeof outer_arg_);
      w_->func_busy = 1;  // the outer function still runs
    } else {
      std::memset(w_->func_arg, 0, sizeof w_->func_arg);
      win_spin_lock(&busy_lock);
      w_->func_busy = 0;
      win_spin_unlock(&busy_lock);
    }
  }

 private:
  PWS *w_;
  bool nested_;
  int16_t outer_num_[3];
  char outer_arg_[sizeof(PWS::func_arg)];
};

// The work space's handler lock for one run (nested runs on this thread take a level more).
class handler_hold {
 public:
  explicit handler_hold(PWS *w) : w_(w) { scr_handler_lock(w_, pws_wait_forever); }
  ~handler_hold() { scr_handler_unlock(w_); }
  handler_hold(const handler_hold &) = delete;
  handler_hold &operator=(const handler_hold &) = delete;

 private:
  PWS *w_;
};

// What running one entry came to.
enum class outcome { not_run, ran, quit, stop_list };

void report_long_argument(const entry &e) {
  char text[160];
  std::snprintf(text, sizeof text,
                "?Function %d,%d,%d not run: its argument is longer than %d characters", e.f1, e.f2,
                e.f3, arg_max);
  msg_show(msg_query | msg_caution, text);
}

// Puts the entry's argument into func_arg, '/' turned into the element separator.
void put_argument(PWS *w, const entry &e) {
  if (!e.arg_length) return;
  std::memset(w->func_arg, 0, sizeof w->func_arg);
  std::memcpy(w->func_arg, e.arg, e.arg_length);
  for (size_t i = 0; i < e.arg_length; ++i)
    if (w->func_arg[i] == '/') w->func_arg[i] = static_cast<char>(text_sep_element);
}

outcome open_screen(PWS *w, const entry &e, int16_t *out) {
  const fn_services s = current_services();
  if (!s.open_screen) {
    char text[80];
    std::snprintf(text, sizeof text, "Screen %d cannot be opened here.", e.f3);
    msg_show(msg_notice, text);
    return outcome::not_run;
  }
  const bool had_keep2 = w->pws_flags2 & pws2_keep_across_open;
  w->pws_flags2 &= ~pws2_keep_across_open;
  sb_beep(9);
  const bool had_keep4 = w->pws_flags4 & pws4_one_shot;
  put_argument(w, e);
  s.open_screen(e.f2 == fn_f2_open ? 2 : 10, 1, static_cast<uint16_t>(e.f3), "");
  PutPWS(w);
  std::memset(w->func_arg, 0, sizeof w->func_arg);
  if (had_keep4) w->pws_flags4 |= pws4_one_shot;
  if (w->pws_flags3 & pws3_quit_now) return outcome::quit;
  *out = 0;
  if (had_keep2) w->pws_flags2 |= pws2_keep_across_open;
  loadpmtfuncs(w->screen_rec);
  return outcome::ran;
}

outcome call_function(PWS *w, const entry &e, uint16_t start_event, int16_t *out) {
  int16_t f1 = e.f1, f2 = e.f2, f3 = e.f3;
  const bool run_entry = f2 == fn_f2_run;
  if (run_entry) {
    const global_block *gb = globals_block();
    f1 = 0;
    f2 = static_cast<int16_t>(gb->run_entry_f2);
    f3 = static_cast<int16_t>(gb->run_entry_f3);
  }
  // A driver's handler called by name, or the idle task, may be running: this run waits for it.
  handler_hold handlers(w);
  // The argument goes in only once func_busy is ours: func_arg may still be another run's.
  busy_hold busy(w);
  put_argument(w, e);
  w->func_num[0] = f1;
  w->func_num[1] = f2;
  w->func_num[2] = f3;
  w->modal_flag = 0;
  *out = 0;
  sb_beep(9);
  const fn_services s = current_services();
  if (run_entry && s.run_entry)
    s.run_entry(w);
  else
    sb_run_function(w);
  w->run_event = start_event;
  return outcome::ran;
}

// Runs one selected entry (again while a function asks for it).
outcome run_entry(PWS *w, const entry &e, uint16_t *start_event, dc_hold &dc, int16_t *out) {
  for (;;) {
    if (e.arg_length > static_cast<size_t>(arg_max)) {
      report_long_argument(e);
      return outcome::not_run;
    }
    if (e.f2 == 0) {
      put_argument(w, e);  // nothing runs, but the argument stands as an entry left it
      return outcome::not_run;
    }
    dc.let_go();
    outcome o;
    if (e.f2 == fn_f2_open || e.f2 == fn_f2_open_flagged)
      o = open_screen(w, e, out);
    else
      o = call_function(w, e, *start_event, out);
    dc.take_back();
    if (o == outcome::not_run || o == outcome::quit) return o;
    if (w->pws_flags3 & pws3_quit_now) return outcome::quit;
    if (w->pws_flags1 & pws1_run_again) {
      w->pws_flags1 &= ~pws1_run_again;
      continue;
    }
    if (w->pws_flags2 & pws2_stop_list) {
      w->pws_flags2 &= ~pws2_stop_list;
      w->list_stopped = 1;
      return outcome::stop_list;
    }
    return outcome::ran;
  }
}

// A refused supervisor password puts the value back and stops this step's entries.
bool supervisor_refused(PWS *w) {
  const prompt_rec *p = record_of(w, w->cur_prompt);
  if (w->pmt_ctl.exit_code == 25 || w->pmt_ctl.exit_code == 50 || !w->cur_prompt ||
      w->asking_supervisor || !value_changed(w) || !p || !(p->flags2 & pr2_supervisor) ||
      (w->pws_flags7 & pws7_no_supervisor))
    return false;
  w->asking_supervisor = 1;
  const int32_t granted = acc_ask_supervisor();
  w->asking_supervisor = 0;
  if (granted) return false;
  str_copy_lines(w->entry_value, w->input_buf, sizeof w->input_buf - 1);
  fld_put(nullptr, static_cast<int16_t>(w->cur_prompt),
          static_cast<int16_t>(std::max<uint16_t>(w->cur_line, 1)), w->entry_value);
  w->funcs_stopped = 1;
  w->pmt_ctl.exit_code = 1;
  return true;
}

// The event the entries are matched against, from the work space's event.
void set_run_event(PWS *w) {
  const uint16_t pe = w->pmt_ctl.exit_code;
  if (pe == 0 || (pe >= 25 && pe <= 30) || (pe >= 35 && pe <= 37) || pe == 39 || pe == 51 ||
      (pe >= 53 && pe <= 55))
    w->run_event = pe;
  else if (pe == 1 && w->run_event == 0)
    w->run_event = 1;
}

uint16_t walk(PWS *w, const char *const lists[5], int16_t run_type, int16_t *out) {
  *out = 1;
  if (w->pws_flags3 & pws3_funcs_suspended) return 1;
  dc_hold dc(w);
  while (w->pws_flags9 & pws9_host_painting) {
    dc.let_go();
    win_sleep(1);
  }
  if (supervisor_refused(w)) return 1;
  set_run_event(w);
  uint16_t start_event = w->run_event;
  if (w->funcs_stopped) return 1;
  if (w->run_event == 39 && !(w->pws_flags2 & pws2_reentry_run) &&
      !(w->pws_flags12 & pws12_reentry_key))
    return 1;

  const char *p[5];
  std::memcpy(p, lists, sizeof p);
  bool restarted = false, last_ran = false;
  while (!at_end(p[0])) {
    if (w->pmt_ctl.exit_code && w->run_event && w->run_event != w->pmt_ctl.exit_code &&
        !page_mode(w))
      w->run_event = w->pmt_ctl.exit_code;
    const entry e = read_entry(p);
    before_run pre;
    bool ran = false;
    if (selected(w, e, run_type, w->run_event, &pre)) {
      prepare_click(w, pre);
      const outcome o = run_entry(w, e, &start_event, dc, out);
      if (o == outcome::quit) return 0;
      if (o == outcome::stop_list) return 1;
      ran = o == outcome::ran;
    }
    last_ran = ran;
    // In page mode an entry that the remapped event did not run sends the walk round once
    // more with the event itself. Only once: a second pass would take turns for ever.
    if (page_mode(w) && !ran && w->pmt_ctl.exit_code != w->run_event && !restarted) {
      restarted = true;
      w->run_event = start_event = w->pmt_ctl.exit_code;
      std::memcpy(p, lists, sizeof p);
      continue;
    }
    w->run_event = start_event;
    if (run_type == fn_type_first || w->funcs_stopped) break;
    advance(p);
  }
  if (!last_ran && w->pmt_ctl.exit_code == 54) {
    const bool first = !w->cur_prompt || (w->pws_flags6 & pws6_mark_prompt1);
    if (prompt_rec *r = record_of(w, first ? 1 : w->cur_prompt.load()))
      r->marks |= pr_mark_mouse_unrun;
  }
  return 1;
}

// Loading: lists cut only after whole entries, and the cut said.

// Splits a list (elements separated by 0xFF) into its elements.
std::vector<std::string> elements(const std::string &list) {
  std::vector<std::string> v;
  size_t at = 0;
  for (;;) {
    const size_t sep = list.find(static_cast<char>(text_sep_element), at);
    v.push_back(list.substr(at, sep == std::string::npos ? std::string::npos : sep - at));
    if (sep == std::string::npos) break;
    at = sep + 1;
  }
  return v;
}

std::string joined(const std::vector<std::string> &v, size_t n) {
  std::string s;
  for (size_t i = 0; i < n && i < v.size(); ++i) {
    if (i) s.push_back(static_cast<char>(text_sep_element));
    s += v[i];
  }
  return s;
}

// Puts the five lists into the buffers (caps include the terminator). -> 0 when all fit, else
// the 1-based place of the first entry left out.
size_t store_lists(std::string src[5], char *const dst[5], const int caps[5]) {
  bool fit = true;
  for (int k = 0; k < 5; ++k) fit &= src[k].size() < static_cast<size_t>(caps[k]);
  size_t cut_at = 0;
  if (!fit) {
    std::vector<std::string> el[5];
    for (int k = 0; k < 5; ++k) el[k] = elements(src[k]);
    size_t total = 0;  // entries a walk would reach
    while (total < el[0].size() && !el[0][total].empty()) ++total;
    size_t n = total;
    for (;; --n) {
      bool ok = true;
      for (int k = 0; k < 5; ++k) ok &= joined(el[k], n).size() < static_cast<size_t>(caps[k]);
      if (ok || n == 0) break;
    }
    for (int k = 0; k < 5; ++k) src[k] = joined(el[k], n);
    if (n < total) cut_at = n + 1;
  }
  for (int k = 0; k < 5; ++k) {
    std::memset(dst[k], 0, static_cast<size_t>(caps[k]));
    std::memcpy(dst[k], src[k].data(), src[k].size());
  }
  return cut_at;
}

std::string with_elements(const char *t, bool whole_field) {
  std::string s;
  for (; *t && (whole_field || static_cast<unsigned char>(*t) != text_sep_element); ++t)
    s.push_back(
        static_cast<unsigned char>(*t) == text_sep_line ? static_cast<char>(text_sep_element) : *t);
  return s;
}

bool holds_data(memory_module *r) {
  return r && sb_module_check(r) == mmd_ok &&
         rec_size(r->record) > static_cast<int32_t>(rec_empty_size);
}

void report_cut(memory_module *r, uint16_t prompt, size_t from) {
  char name[scr_name_max + 10];
  str_copy(fld_text(r, scr_field::name, 1), name, sizeof name - 1);
  char text[200];
  if (prompt)
    std::snprintf(text, sizeof text,
                  "?Function lists of prompt %u of screen %s are too long: entries from %zu on "
                  "will not run",
                  prompt, name, from);
  else
    std::snprintf(text, sizeof text,
                  "?Function lists of screen %s are too long: entries from %zu on will not run",
                  name, from);
  msg_show(msg_query | msg_caution, text);
}

// Copies of the work-space lists for one run.
struct prompt_copy {
  pmt_func_lists l;
  const char *p[5];
  explicit prompt_copy(const PWS *w)
      : l(w->pmt_funcs), p{l.list1, l.list2, l.list3, l.list4, l.list5} {}
};
struct screen_copy {
  scr_func_lists l;
  const char *p[5];
  explicit screen_copy(const PWS *w)
      : l(w->scr_funcs), p{l.list1, l.list2, l.list3, l.list4, l.list5} {}
};

// Runs each entry of the lists that pick selects alone, without its mask, with run type 0.
// -> 0 at the first run that gave 0.
template <typename Pick>
uint16_t run_picked(const char *const lists[5], Pick pick) {
  const char *p[5];
  std::memcpy(p, lists, sizeof p);
  for (; !at_end(p[0]); advance(p)) {
    const entry e = read_entry(p);
    if (e.no_mask || !pick(e)) continue;
    std::string one[4];
    for (int k = 0; k < 4; ++k) one[k].assign(p[k], elem_length(p[k]));
    int16_t out = 1;
    if (pmtfunc(one[0].c_str(), one[1].c_str(), one[2].c_str(), one[3].c_str(), "", fn_type_normal,
                &out) == 0)
      return 0;
  }
  return 1;
}

}  // namespace

extern "C" {

void loadscrfuncs(memory_module *screen_rec) {
  PWS *w = pws_preamble();
  if (!w) return;
  trace_scope trace(trace_id::loadscrfuncs);
  if (!holds_data(screen_rec)) return;
  nullscreenarrays(screen_rec);
  w->pws_flags3 &= ~pws3_popup_computed;  // a new screen computes its pop-up again
  w->idle_screen = 1;
  scr_func_lists &l = w->scr_funcs;
  char *const dst[5] = {l.list1, l.list2, l.list3, l.list4, l.list5};
  if (!fld_text(screen_rec, scr_field::func_list1, 1)[0]) {
    for (char *d : dst) d[0] = 0;
    return;
  }
  std::string src[5];
  for (int k = 0; k < 5; ++k)
    src[k] = with_elements(fld_text(screen_rec, static_cast<int16_t>(scr_field::func_list1 + k), 1),
                           true);
  if (const size_t cut = store_lists(src, dst, scr_caps)) report_cut(screen_rec, 0, cut);
  std::memset(w->pmt_funcs.list1, 0, sizeof w->pmt_funcs.list1);
}

void loadpmtfuncs(memory_module *screen_rec) {
  PWS *w = pws_preamble();
  if (!w) return;
  trace_scope trace(trace_id::loadpmtfuncs);
  pmt_func_lists &l = w->pmt_funcs;
  char *const dst[5] = {l.list1, l.list2, l.list3, l.list4, l.list5};
  // Prompt 0 is no prompt: it has no lists (element 0 would read prompt 1's).
  const int16_t e = static_cast<int16_t>(w->cur_prompt);
  if (!holds_data(screen_rec) || w->cur_prompt == 0 || w->cur_prompt > rec_max_element ||
      at_end(fld_text(screen_rec, scr_field::pmt_list1, e))) {
    for (char *d : dst) d[0] = 0;
    return;
  }
  std::string src[5];
  for (int k = 0; k < 5; ++k)
    src[k] = with_elements(fld_text(screen_rec, static_cast<int16_t>(scr_field::pmt_list1 + k), e),
                           false);
  if (const size_t cut = store_lists(src, dst, pmt_caps))
    report_cut(screen_rec, w->cur_prompt, cut);
}

uint16_t pmtfunc(const char *list1, const char *list2, const char *list3, const char *list4,
                 const char *list5, int16_t run_type, int16_t *out) {
  int16_t ignored;
  if (!out) out = &ignored;
  *out = 1;
  PWS *w = pws_preamble();
  if (!w) return 1;
  trace_scope trace(trace_id::pmtfunc);
  pws_using use(w);
  const char *lists[5] = {list1 ? list1 : "", list2 ? list2 : "", list3 ? list3 : "",
                          list4 ? list4 : "", list5 ? list5 : ""};
  return walk(w, lists, run_type, out);
}

uint16_t fn_run_prompt(int16_t *out) {
  PWS *w = pws_preamble();
  if (!w) return 1;
  trace_scope trace(trace_id::prompt_entries);
  const prompt_copy c(w);
  return pmtfunc(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], w->run_type, out);
}

uint16_t fn_run_left_prompt(int16_t *out) {
  PWS *w = pws_preamble();
  if (!w) return 1;
  const prompt_copy c(w);
  return pmtfunc(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], fn_type_left, out);
}

uint16_t fn_run_screen(int16_t *out) {
  PWS *w = pws_preamble();
  if (!w) return 1;
  const screen_copy c(w);
  return pmtfunc(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], w->run_type, out);
}

uint16_t fn_run_global(int16_t *out) {
  const global_block *gb = globals_block();
  if (!gb->global_funcs2[0]) {
    if (out) *out = 1;
    return 1;
  }
  return pmtfunc(gb->global_funcs1, gb->global_funcs2, gb->global_funcs3, gb->global_funcs4,
                 gb->global_funcs5, fn_type_normal, out);
}

uint16_t fn_run_start() {
  PWS *w = pws_preamble();
  if (!w) return 1;
  trace_scope trace(trace_id::start_entries);
  const screen_copy c(w);
  return run_picked(c.p, [](const entry &e) { return (e.mask & fn_mask_start) != 0; });
}

uint16_t fn_run_end() {
  PWS *w = pws_preamble();
  if (!w) return 1;
  trace_scope trace(trace_id::end_entries);
  const screen_copy c(w);
  return run_picked(c.p, [](const entry &e) { return (e.mask & fn_mask_end) != 0; });
}

uint16_t scr_alt_key(uint16_t letter) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  if (letter) {
    const char c = char(std::tolower(letter));
    if (letter > 0x7F || !std::isalnum(static_cast<unsigned char>(c)) ||
        !std::memchr(w->alt_keys, c, strnlen(w->alt_keys, sizeof w->alt_keys)))
      return 0;
    letter = static_cast<unsigned char>(c);
  } else {
    std::memset(w->alt_keys, 0, sizeof w->alt_keys);
  }
  const screen_copy c(w);
  bool any = false;
  const uint16_t saved = w->pmt_ctl.end_key;
  w->pmt_ctl.end_key = letter;
  run_picked(c.p, [&any](const entry &e) {
    const bool alt = e.key && e.key_code == fn_key_alt;
    any = any || alt;
    return alt;
  });
  w->pmt_ctl.end_key = saved;
  w->alt_keys[sizeof w->alt_keys - 1] = 0;
  return any ? 1 : 0;
}

uint16_t fn_run_entering() {
  PWS *w = pws_preamble();
  if (!w) return 1;
  trace_scope trace(trace_id::enter_entries);
  const auto entering = [](const entry &e) { return (e.mask & fn_mask_entering) != 0; };
  const prompt_copy pc(w);
  if (run_picked(pc.p, entering) == 0) return 0;
  const screen_copy sc(w);
  return run_picked(sc.p, entering);
}

int32_t sreentryfnc(PWS *pws) {
  PWS *w = pws ? pws : pws_preamble();
  if (!w) return 1;
  trace_scope trace(trace_id::sreentryfnc);
  // The bit stays set: the screen's lists of this dispatch take key-375 entries too, and the
  // navigation loop clears it after them.
  w->pws_flags2 |= pws2_reentry_run;
  const screen_copy c(w);
  return run_picked(c.p, [](const entry &e) { return e.key && e.key_code == fn_key_reentry; });
}

uint16_t _did_it_change() {
  PWS *w = pws_preamble();
  if (!w) return 1;
  if (!w->scr_funcs.list2[0]) return 1;
  w->pws_flags1 |= pws1_value_changed;
  return fn_run_screen(nullptr);
}

void fn_set_services(const fn_services *s) {
  std::lock_guard<std::mutex> g(services_lock);
  services = s ? *s : fn_services{};
}

}  // extern "C"
