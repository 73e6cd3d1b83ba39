// The account lookup at a prompt: getgl takes the typed account, centers and job apart, finds
// each, adds the job's profit centers, checks the combination and rewrites the prompt; showgl
// and showjob show the card of what a prompt holds. Results go to the caller through the global
// block's lookup bits and the stay bit of the work space.
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/input.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "get/accounts.h"

namespace {

constexpr uint16_t event_esc = 6;
constexpr uint16_t key_star = '*';
constexpr size_t message_max = 199;

int64_t &center(RelGL &gl, int i) {
  switch (i) {
    case 0:
      return gl.center1;
    case 1:
      return gl.center2;
    case 2:
      return gl.center3;
    default:
      return gl.center4;
  }
}

// The typed text taken apart: the account part, four center parts (each with its '.') and the
// job part; an empty part was not typed.
struct parts {
  std::string account;
  std::string center[4];
  std::string job;
  bool has_job = false;
};

parts split(const std::string &text) {
  parts p;
  std::string before = text;
  if (const size_t plus = text.find('+'); plus != std::string::npos) {
    p.job = text.substr(plus + 1);
    p.has_job = true;
    before = text.substr(0, plus);
  }
  size_t dot = before.find('.');
  p.account = before.substr(0, dot);
  for (int i = 0; i < 4 && dot != std::string::npos; ++i) {
    const size_t next = before.find('.', dot + 1);
    p.center[i] = before.substr(dot, next == std::string::npos ? next : next - dot);
    if (p.center[i] == ".") p.center[i].clear();
    dot = next;
  }
  return p;
}

// A part longer than its place is refused with a message, never cut.
const char *too_long(const parts &p) {
  if (p.account.size() > get_account_text_max)
    return "The account number is too long: at most 101 characters.";
  for (const std::string &c : p.center)
    if (c.size() > get_center_text_max)
      return "The profit center is too long: at most 100 characters.";
  if (p.job.size() > get_job_text_max) return "The job number is too long: at most 151 characters.";
  return nullptr;
}

// The job's and its ancestors' profit centers go into the empty centers: the most distant
// ancestor's first, the job's own last, four at most, none twice.
bool add_job_centers(gl_lookup &l, RelGL &gl) {
  const std::vector<module_ptr> chain = get_job_chain(l.f.db, gl.gl_job);
  std::vector<std::vector<int64_t>> contributed;
  size_t collected = 0;
  for (const module_ptr &job : chain) {
    if (collected >= 4) break;
    std::vector<int64_t> own;
    for (int16_t e = 1; e <= 4 && collected + own.size() < 4; ++e) {
      const int64_t c = fld_dint(job.get(), 20, e);
      if (!c) break;
      own.push_back(c);
    }
    collected += own.size();
    contributed.push_back(std::move(own));
  }
  if (collected == 0) return false;
  for (auto it = contributed.rbegin(); it != contributed.rend(); ++it) {
    for (int64_t candidate : *it) {
      bool present = false;
      for (int i = 0; i < 4; ++i) present = present || center(gl, i) == candidate;
      if (present) continue;
      for (int i = 0; i < 4; ++i) {
        if (center(gl, i)) continue;
        center(gl, i) = candidate;
        break;
      }
    }
  }
  return true;
}

// The checks of the combination: the message that refuses it, null when it stands.
const char *check(gl_lookup &l, RelGL &gl, uint32_t *style) {
  const bool any_center = gl.center1 || gl.center2 || gl.center3 || gl.center4;
  if (gl.gl_account && any_center) {
    module_ptr a = get_read_account(l.f.db, gl.gl_account);
    std::vector<int64_t> allowed;
    for (int16_t e = 1; a && e < 32767; ++e) {
      const int64_t v = fld_dint(a.get(), 3, e);
      if (!v) break;
      allowed.push_back(v);
    }
    if (allowed.empty()) return nullptr;
    for (int i = 0; i < 4; ++i)
      for (int64_t v : allowed)
        if (center(gl, i) && center(gl, i) == v) return nullptr;
    *style = 2048;
    return "Profit center may not be used with this account";
  }
  if (gl.gl_account) {
    *style = 68;
    if (l.b->gl_flags & get_acct_needs_center) return "Profit/cost center required";
    if (l.b->gl_flags & (get_acct_non_postable | get_acct_dormant))
      return "This account is non-postable";
    return nullptr;
  }
  if (gl.center1 && !(l.flags & get_gl_center_alone)) {
    *style = 2048;
    return "Profit center may not be used alone";
  }
  return nullptr;
}

}  // namespace

extern "C" {

int64_t getgl(uint32_t flags, RelGL *out) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  trace_scope t(get_trace::gl_lookup);
  get_data *b = get_block();
  if (!b) return 0;
  gl_lookup l;
  l.w = w;
  l.b = b;
  l.flags = flags;
  const int16_t db = static_cast<int16_t>(db_current());
  get_ui().store(0, std::memory_order_relaxed);
  RelGL gl{};
  int64_t result = 0;
  const bool all_free = (flags & get_gl_no_hold) == get_gl_no_hold;
  if (!get_left_by_key(w)) {
    if (w->pmt_ctl.end_key == key_star && !(flags & get_gl_quiet)) {
      // The '*' key lists the part being typed: a center or job part is kept.
      std::string typed = get_prompt_text(w);
      if (typed.empty() || (typed[0] != '.' && typed[0] != '+')) typed.clear();
      if (typed.empty() || typed.back() != '*') typed += '*';
      get_put_prompt_text(w, typed);
      w->pmt_ctl.end_key = 0;
      w->pmt_ctl.exit_code = 1;
    }
    for (int i = 0; i < 3; ++i) b->scan_index[i] = nullptr;
    const std::string text = get_upper_trimmed(get_prompt_text(w));
    if (text.empty()) {
      if (out) *out = gl;
      if (!(flags & get_gl_no_fail)) get_ui_set(get_ui_failed);
    } else if (parts p = split(text); const char *m = too_long(p)) {
      msg_show(msg_refusal, m);
      l.stay = true;
      if (out) *out = gl;
    } else {
      get_open_gl(db, &l.f);
      const bool account_typed = !p.account.empty();
      b->gl_flags = 0;
      if (account_typed) {
        gl.gl_account = get_account_search(l, p.account);
        if (!gl.gl_account && !all_free) l.stay = true;
      }
      for (int i = 0; i < 4; ++i) {
        if (p.center[i].empty()) continue;
        b->gl_mode = 1;
        center(gl, i) = get_account_search(l, p.center[i]);
        b->gl_mode = 0;
        if (!center(gl, i)) {
          p.center[i].clear();
          if (!all_free) l.stay = true;
        }
      }
      if (p.has_job && !p.job.empty()) {
        gl.gl_job = get_job_lookup(l, p.job);
        module_ptr job = get_read_job(db, gl.gl_job);
        if (!job) {
          gl.gl_job = 0;
          p.job.clear();
          l.stay = true;
        } else if ((get_job_flags(job.get()) & get_job_closed) && !(flags & get_gl_closed_ok)) {
          std::string m = "Job " + p.job + " is closed. Select a different job";
          if (m.size() > message_max) m.resize(message_max);
          msg_show(msg_refusal, m.c_str());
          gl.gl_job = 0;
          p.job.clear();
          l.stay = true;
        } else if (gl.gl_account && !(flags & get_gl_no_job_centers) && add_job_centers(l, gl)) {
          for (int i = 0; i < 4; ++i) {
            module_ptr c = get_read_account(db, center(gl, i));
            p.center[i] = c ? get_element(c.get(), 1, 1) : std::string();
          }
        }
      }
      std::string rebuilt = p.account;
      if (account_typed && !rebuilt.empty() && rebuilt.back() == '*') rebuilt.pop_back();
      for (const std::string &c : p.center) rebuilt += c;
      if (!p.job.empty()) rebuilt += "+" + p.job;
      bool refused = false;
      if (rebuilt.size() > get_account_text_max) {
        // The numbers found do not fit the prompt: refused rather than cut.
        msg_show(msg_refusal, "The account and its centers are too long: at most 101 characters.");
        refused = true;
        l.stay = true;
      } else {
        str_copy(rebuilt.c_str(), w->input_buf, sizeof w->input_buf - 1);
        if ((account_typed || l.stay) && !(flags & get_gl_keep_prompt))
          get_put_prompt_text(w, rebuilt);
      }
      if (!refused && !(flags & get_gl_no_checks)) {
        uint32_t style = 0;
        if (const char *m = check(l, gl, &style)) {
          msg_show(style, m);
          refused = true;
          l.stay = true;
        }
      }
      if (!refused && !(flags & get_gl_no_card) && !(w->pws_flags12 & pws12_load_only))
        get_gl_card(l, gl);
      result = refused ? 0 : gl.gl_account;
      if (out) *out = gl;
    }
    if (result == 0 && !all_free) {
      const bool quiet_fail = (flags & (get_gl_no_fail | get_gl_no_checks)) != 0;
      if (!(flags & get_gl_center_alone) ? !quiet_fail : (!quiet_fail && !gl.center1))
        get_ui_set(get_ui_failed);
    }
  }
  if (b->cur_rec) sb_free_module(b->cur_rec);
  b->cur_rec = nullptr;
  const bool stay = l.stay || get_ui_has(get_ui_failed);
  get_hold_or_release(w, stay);
  return result;
}

}  // extern "C"

namespace {

// The prompt functions' shared part: the card of what the prompt holds, nothing else changed.
void show_card(bool job) {
  PWS *w = pws_preamble();
  if (!w || !get_block()) return;
  const std::string text = get_prompt_text(w);
  if (!get_card_wanted(w, text)) return;
  // No "add it now" from a card, and dormant accounts are found.
  const uint32_t had_no_add = w->pws_flags2 & pws2_no_add_name;
  const uint32_t had_dormant = w->pws_flags2 & pws2_show_dormant;
  w->pws_flags2 |= pws2_no_add_name | pws2_show_dormant;
  RelGL gl{};
  if (job) {
    if (text[0] != '+') get_put_prompt_text(w, "+" + text);
    getgl(0x40062800, &gl);
  } else {
    getgl(0x20202800, &gl);
  }
  if (!had_no_add) w->pws_flags2 &= ~pws2_no_add_name;
  if (!had_dormant) w->pws_flags2 &= ~pws2_show_dormant;
  get_put_prompt_text(w, text);
}

}  // namespace

extern "C" {

void showgl() {
  show_card(false);
}

void showjob() {
  show_card(true);
}

}  // extern "C"
