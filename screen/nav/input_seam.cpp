// Scripted prompt input: a process-wide queue of input steps that the navigation loop takes one
// per prompt input, with a record of where the cursor stood at each, for headless runs and tests.
#include "screen/nav/input_seam.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "pws.h"
#include "rt/error.h"
#include "rt/field.h"

namespace {

struct step {
  uint16_t pmt_event;
  uint16_t last_key;
  bool has_text;
  std::string text;
};

std::mutex seam_lock;
std::deque<step> script;
std::vector<seam_seen> seen;
int32_t missed = 0;

// Up to the first element separator or NUL, as a typed line can hold nothing else.
std::string one_line(const char *t) {
  std::string s;
  for (; *t && static_cast<unsigned char>(*t) != 0xFF; ++t) s += *t;
  return s;
}

void copy_cut(char *dst, size_t size, const std::string &src) {
  const size_t n = std::min(src.size(), size - 1);
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

}  // namespace

extern "C" {

void seam_push(uint16_t pmt_event, uint16_t last_key, const char *text) {
  std::lock_guard<std::mutex> g(seam_lock);
  script.push_back(step{pmt_event, last_key, text != nullptr, text ? one_line(text) : ""});
}

void seam_push_steps(const seam_step *steps, uint32_t count) {
  for (uint32_t i = 0; steps && i < count; ++i)
    seam_push(steps[i].pmt_event, steps[i].last_key, steps[i].text);
}

int32_t seam_pending() {
  std::lock_guard<std::mutex> g(seam_lock);
  return static_cast<int32_t>(script.size());
}

int32_t seam_missed() {
  std::lock_guard<std::mutex> g(seam_lock);
  return missed;
}

void seam_clear() {
  std::lock_guard<std::mutex> g(seam_lock);
  script.clear();
  seen.clear();
  missed = 0;
}

int32_t seam_seen_count() {
  std::lock_guard<std::mutex> g(seam_lock);
  return static_cast<int32_t>(seen.size());
}

int32_t seam_seen_at(int32_t i, seam_seen *out) {
  std::lock_guard<std::mutex> g(seam_lock);
  if (i < 0 || static_cast<size_t>(i) >= seen.size() || !out) return 1;
  *out = seen[static_cast<size_t>(i)];
  return 0;
}

int32_t seam_input(PWS *w, uint16_t mode) {
  if (!w) return 0;
  step s{};
  bool have = false;
  {
    std::lock_guard<std::mutex> g(seam_lock);
    seam_seen v{};
    v.prompt = w->cur_prompt;
    v.line = w->cur_line;
    v.mode = mode;
    copy_cut(v.value, sizeof v.value, one_line(w->input_buf));
    seen.push_back(v);
    if (!script.empty()) {
      s = script.front();
      script.pop_front();
      have = true;
    } else {
      ++missed;
    }
  }
  if (!have) {
    char what[96];
    std::snprintf(what, sizeof what, "prompt input: nothing scripted for prompt %u line %u",
                  w->cur_prompt.load(), w->cur_line.load());
    msg_script_fault(what);
    // Waiting for a user who is not there would hang the run: the screen quits instead.
    w->pws_flags3 |= pws3_quit_now;
    w->pmt_ctl.exit_code = 0;
    return 0;
  }

  w->pmt_ctl.exit_code = s.pmt_event;
  w->pmt_ctl.end_key = s.last_key;
  if (!s.has_text) return 1;
  const std::string was =
      w->screen_data && w->cur_prompt
          ? one_line(fld_text(w->screen_data, static_cast<int16_t>(w->cur_prompt),
                              static_cast<int16_t>(std::max<uint16_t>(w->cur_line, 1))))
          : one_line(w->input_buf);
  copy_cut(w->input_buf, sizeof w->input_buf, s.text);
  if (s.text == was) return 1;
  // The editor stores a changed value into the line it edited and says so.
  if (w->screen_data && w->cur_prompt)
    fld_put_copy(w->screen_data, static_cast<int16_t>(w->cur_prompt),
                 static_cast<int16_t>(std::max<uint16_t>(w->cur_line, 1)), w->input_buf);
  w->pws_flags1 |= pws1_value_changed;
  return 1;
}

void seam_install() {
  nav_set_input(seam_input);
}

}  // extern "C"
