// The schedule pop-ups of the job screen: a click on a schedule line's employees, equipment,
// description or note opens its pop-up screen ("JOBEMP", "JOBEQ", "JOBDESC", "JOBGP"), whose
// handlers read and write the job screen's line through the calling work space.
#include <cstring>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "job.h"
#include "platform/ui/keys.h"

namespace {

constexpr uint16_t popup_flags = 129;
constexpr int16_t pop_desc = 2, pop_record = 3, pop_text = 4;
constexpr uint16_t ev_line_start = 11, ev_line_end = 12;
constexpr uint32_t look_quietly = 0x2000;
constexpr uint16_t key_click = 380, key_double_click = 342, ev_double_click = 33;

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// A text of a record (null: the running screen's values) up to its end mark.
std::string text_of(memory_module *r, int16_t field, int16_t element = 0) {
  const char *t = fld_text(r, field, element);
  std::string s = t ? t : "";
  const size_t cut = s.find('\xFF');
  return cut == std::string::npos ? s : s.substr(0, cut);
}

memory_module *read_rec(int16_t db, int64_t dma) {
  return dma ? rcred(db, low_word(dma), high_word(dma)) : nullptr;
}

// One kind of schedule pop-up: the job screen's prompt and how many records a line holds.
struct kind {
  const char *label;
  int per_line;
  bool item;  // inventory items, else employees
};
constexpr kind employees{"SEM", job_sched_emp_per_line, false};
constexpr kind equipment{"SEQ", job_sched_equip_per_line, true};

// The job screen behind a pop-up: its values and the prompt of a label there.
struct job_side {
  PWS *w = nullptr;
  job_block *b = nullptr;
  uint16_t line = 0;
  memory_module *data() const { return w ? w->screen_data : nullptr; }
  int16_t prompt(const char *label) const { return static_cast<int16_t>(jp(b, label)); }
};

job_side caller(PWS *w) {
  job_side s;
  s.w = w ? w->parent_pws : nullptr;
  s.b = s.w ? job_of(s.w) : nullptr;
  if (!s.b || !s.w->screen_data) s.w = nullptr;
  s.line = s.w ? (s.w->saved_line ? s.w->saved_line : 1) : 0;
  return s;
}

// What a line of the pop-up shows of its record: the number in prompt 3, the name in 4.
void show_record(int16_t db, const kind &k, int64_t dma, int line) {
  module_ptr r(read_rec(db, dma));
  const auto l = static_cast<int16_t>(line);
  if (!dma || !r) {
    fld_put(nullptr, pop_record, l, "");
    fld_put_dint(nullptr, pop_record, l, 0, 0);
    fld_put(nullptr, pop_text, l, "");
    return;
  }
  fld_put(nullptr, pop_record, l, text_of(r.get(), 1).c_str());
  fld_put_dint(nullptr, pop_record, l, low_word(dma), high_word(dma));
  fld_put(nullptr, pop_text, l, text_of(r.get(), 2).c_str());
  (void)k;
}

void load(const kind &k) {
  PWS *w = pws_preamble();
  const job_side job = caller(w);
  if (!w || !job.w) return;
  const auto db = static_cast<int16_t>(w->db_number);
  if (w->cur_prompt == pop_record) {
    // A typed line is looked up; the screen's start shows the job's list.
    const uint16_t ev = w->pmt_ctl.exit_code;
    if (ev == ev_line_start || ev == ev_line_end) return;
    int64_t found = 0;
    if (k.item) {
      int64_t item = 0;
      found = getinv(look_quietly, &item, nullptr, nullptr, nullptr, nullptr);
    } else {
      found = getnam(look_quietly, get_kind_employee);
    }
    show_record(db, k, found, w->cur_line);
    return;
  }
  const int16_t p = job.prompt(k.label);
  for (int j = 1; p && j <= k.per_line; ++j) {
    const int64_t v =
        fld_dint(job.data(), p, static_cast<int16_t>(k.per_line * (job.line - 1) + j));
    if (!v) break;
    show_record(db, k, v, j);
  }
}

void save(const kind &k) {
  PWS *w = pws_preamble();
  const job_side job = caller(w);
  if (!w || !job.w) return;
  const int16_t p = job.prompt(k.label);
  if (!p) return;
  int kept = 0;
  for (int j = 1; j <= k.per_line; ++j) {
    const int64_t v = fld_dint(nullptr, pop_record, static_cast<int16_t>(j));
    if (v) ++kept;
    // The filled lines close up: the line's list ends at its first empty element.
    const auto e = static_cast<int16_t>(k.per_line * (job.line - 1) + (v ? kept : 0));
    if (v) fld_put_dint(job.data(), p, e, low_word(v), high_word(v));
  }
  for (int j = kept + 1; j <= k.per_line; ++j)
    fld_put_dint(job.data(), p, static_cast<int16_t>(k.per_line * (job.line - 1) + j), 0, 0);
}

// The job screen's line of a schedule prompt after its pop-up: the first record's number and
// name, " + more..." when the line holds another.
void show_line(PWS *w, job_block *b, const kind &k, int j) {
  const uint16_t p = jp(b, k.label);
  if (!p) return;
  const int first = k.per_line * (j - 1) + 1;
  const int64_t v = job_link(p, first);
  std::string text;
  if (v) {
    module_ptr r(read_rec(static_cast<int16_t>(w->db_number), v));
    if (r) text = text_of(r.get(), 1) + ", " + text_of(r.get(), 2);
    if (job_link(p, first + 1)) text += " + more...";
  }
  job_put(p, text, j);
}

}  // namespace

int32_t job_schedule_popup() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (!b) return 0;
  // A clicked prompt above 999 is kept as its number plus 1000.
  uint16_t clicked = w->click_prompt;
  if (clicked > 999) clicked = static_cast<uint16_t>(clicked - 1000);
  const uint16_t p = clicked ? clicked : w->cur_prompt.load();
  const uint16_t j = w->click_prompt ? w->click_line : w->cur_line.load();
  const char *screen_name = nullptr;
  const kind *k = nullptr;
  if (p == jp(b, "SEM")) screen_name = "JOBEMP", k = &employees;
  if (p == jp(b, "SEQ")) screen_name = "JOBEQ", k = &equipment;
  if (p == jp(b, "SDS")) screen_name = "JOBDESC";
  if (p == jp(b, "SGP")) screen_name = "JOBGP";
  if (!p || !screen_name || !j) return 0;
  // A click acts on the press of the left button, the pop-ups of the texts on a double click.
  const uint16_t key = w->pmt_ctl.end_key;
  if (key != ui_mouse_left_down && key != ui_mouse_left_double && key != key_click &&
      key != key_double_click && w->pmt_ctl.exit_code != ev_double_click)
    return 0;
  const uint16_t kept_prompt = w->cur_prompt;
  w->cur_prompt = p;
  w->cur_line = j;
  job_did_it_change();
  w->saved_line = j;
  screen(popup_flags, 1, 0, screen_name);
  w->cur_prompt = kept_prompt;
  w->cur_line = j;
  if (k) show_line(w, b, *k, j);
  // The pop-up lay over the screen, which changed under it (its mode, the line): all of it is
  // painted again.
  scrndspl(7);
  // The line as the pop-up left it is what the prompt's input holds from here on.
  if (w->cur_prompt == p) {
    const std::string now = job_text(p, j);
    str_copy(now.c_str(), w->input_buf, sizeof w->input_buf - 1);
  }
  return 0;
}

int32_t job_load_schedule_emp() {
  load(employees);
  return 0;
}
int32_t job_save_schedule_emp() {
  save(employees);
  return 0;
}
int32_t job_load_schedule_eq() {
  load(equipment);
  return 0;
}
int32_t job_save_schedule_eq() {
  save(equipment);
  return 0;
}

int32_t job_load_schedule_desc() {
  PWS *w = pws_preamble();
  const job_side job = caller(w);
  if (!w || !job.w) return 0;
  std::string text = text_of(job.data(), job.prompt("SDS"), static_cast<int16_t>(job.line));
  int line = 1;
  size_t from = 0;
  for (;;) {
    const size_t mark = text.find('\xFE', from);
    fld_put(nullptr, pop_desc, static_cast<int16_t>(line++),
            text.substr(from, mark == std::string::npos ? std::string::npos : mark - from).c_str());
    if (mark == std::string::npos) break;
    from = mark + 1;
  }
  return 0;
}

int32_t job_save_schedule_desc() {
  PWS *w = pws_preamble();
  const job_side job = caller(w);
  if (!w || !job.w) return 0;
  const int32_t n = fld_text_count(nullptr, pop_desc);
  std::string joined;
  int last = 0;
  for (int l = 1; l <= n; ++l)
    if (!text_of(nullptr, pop_desc, static_cast<int16_t>(l)).empty()) last = l;
  for (int l = 1; l <= last; ++l) {
    if (l > 1) joined += '\xFE';
    joined += text_of(nullptr, pop_desc, static_cast<int16_t>(l));
  }
  if (const int16_t p = job.prompt("SDS"))
    fld_put(job.data(), p, static_cast<int16_t>(job.line), joined.c_str());
  return 0;
}
