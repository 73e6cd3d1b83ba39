// The Task box: a one-line box at the bottom of the screen where the user types what to run (a
// screen by name, a function entry, "run" and a report), "USE" and a library, or "GO"/"LOGIN";
// the screen under the box is saved while it is up and put back when it goes.
#include "screen/run/task_box.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bytes.h"
#include "common/input.h"
#include "common/record.h"
#include "draw/colours.h"
#include "global_block.h"
#include "input/entry.h"
#include "input_block.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/region.h"
#include "prompt_record.h"
#include "pws.h"
#include "record/index_key.h"
#include "record/index_search.h"
#include "rt/error.h"
#include "rt/scriptfn.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "screen/nav/line_bar.h"
#include "screen/nav/nav_loop.h"
#include "screen/nav/prompt_ops.h"
#include "screen/paint/big_prompt.h"
#include "screen/paint/prompt_cell.h"
#include "screen/paint/prompt_paint.h"
#include "screen/run/functions.h"
#include "screen/run/open_screen.h"
#include "screen/upper.h"

namespace {

// Editor results and keys.
constexpr uint16_t key_task = 327;
constexpr uint16_t key_help = 311;
constexpr uint16_t key_star = '*';
constexpr uint16_t ev_exit_key = 13;
constexpr uint16_t ev_again = 39;
constexpr uint16_t ev_restart = 26;

constexpr uint16_t box_edge = 3;
constexpr int64_t box_colour2 = 488;
constexpr uint8_t box_font_size = 16;
constexpr int help_text_max = 999;

// The help text of key 311, one line each (joined by 0xFE).
constexpr const char *help_lines[] = {
    "{{s24,v3}}{TASK:}",
    "[line]",
    "The {Task} allows you to execute any screen,",
    "report or function in [QUINTERA]. To execute a",
    "screen, type the screen name and {[Enter]}.",
    "To execute a report, type '{run}' and the",
    "report name and {[Enter]}. To execute a global",
    "function, type the function name and {[Enter]}.",
    "To excute an entry function, type the program",
    "name, a comma, the entry function name, and",
    "{[Enter]}. For a directory of Task names, type",
    "part of the name, and press {*}.",
};

// The screen area under the box, copied from the window.
struct saved_area {
  gfx_picture *pic = nullptr;
  int x = 0, y = 0, width = 0, height = 0;
};

// What one jmpscreen call works with; released when the call ends.
struct work_block {
  prompt_cell cell{};
  field_colours colours{};
  char input[task_input_max + 1] = {};
  saved_area under;
  bool saved = false;
};

gfx_dc *as_dc(void *p) {
  return static_cast<gfx_dc *>(p);
}

int scaled(int value, int16_t pct) {
  return pct ? value * pct / 100 : value;
}

// The text of the box follows its font, not the box's scale, and may stand out of the cell: a
// band of the window's width, a cell's height above and below the box, is kept.
void save_area(PWS *w, work_block &b) {
  if (b.saved || !w->hdc_window) return;
  const prompt_cell &c = b.cell;
  gfx_dc *window = as_dc(w->hdc_window);
  const int top = std::max(0, c.y - c.height);
  const int bottom = std::min(gfx_dc_height(window), c.y + 2 * c.height);
  const int width = gfx_dc_width(window), height = bottom - top;
  if (width <= 0 || height <= 0) return;
  gfx_picture *pic = gfx_picture_create(width, height, 24, 0, nullptr);
  gfx_dc *copy = gfx_dc_create_memory(nullptr);
  if (pic && copy) {
    gfx_picture *old = gfx_select_picture(copy, pic, nullptr);
    gfx_bit_blt(copy, 0, 0, width, height, window, 0, top, gfx_rop_srccopy);
    gfx_select_picture(copy, old, nullptr);
    b.under = {pic, 0, top, width, height};
    b.saved = true;
    pic = nullptr;
  }
  if (copy) gfx_dc_destroy(copy);
  if (pic) gfx_picture_destroy(pic);
}

// Puts the saved area back on the window and its background copy (the area stays saved).
void put_back(PWS *w, work_block &b) {
  if (!b.saved) return;
  gfx_dc *copy = gfx_dc_create_memory(nullptr);
  if (!copy) return;
  const saved_area &s = b.under;
  gfx_picture *old = gfx_select_picture(copy, s.pic, nullptr);
  for (void *target : {w->hdc_window, w->hdc_back == w->hdc_window ? nullptr : w->hdc_back})
    if (target)
      gfx_bit_blt(as_dc(target), s.x, s.y, s.width, s.height, copy, 0, 0, gfx_rop_srccopy);
  gfx_select_picture(copy, old, nullptr);
  gfx_dc_destroy(copy);
}

void release_area(work_block &b) {
  if (b.under.pic) gfx_picture_destroy(b.under.pic);
  b.under = {};
  b.saved = false;
}

// Step 2: the box's cell, scaled, and an empty input; -> the input width.
uint16_t set_up_cell(PWS *w, work_block &b, uint16_t y, uint16_t x, uint16_t width) {
  const int left = x ? x : task_default_x;
  const int top = y ? y : task_default_y;
  const int wide = width ? width : task_right_edge - left;
  const int input_width = width ? width - 4 : task_right_edge - 4 - left;
  prompt_cell &c = b.cell;
  c = {};
  c.x = static_cast<uint16_t>(scaled(left, w->x_scale_pct));
  c.width = static_cast<uint16_t>(scaled(wide, w->x_scale_pct));
  c.edge_left = c.edge_right = static_cast<uint16_t>(scaled(box_edge, w->x_scale_pct));
  c.y = static_cast<uint16_t>(scaled(top, w->y_scale_pct));
  c.height = static_cast<uint16_t>(scaled(task_height, w->y_scale_pct));
  c.edge_top = c.edge_bottom = static_cast<uint16_t>(scaled(box_edge, w->y_scale_pct));
  c.colour2 = box_colour2;
  c.font_size = box_font_size;
  b.input[0] = 0;
  const uint32_t *set = w->prompt_patch_set;
  b.colours = {};
  b.colours.frame = set[cs_fill];
  b.colours.background = set[cs_face];
  b.colours.border = set[cs_dark];
  b.colours.text = set[cs_text];
  b.colours.highlight = set[cs_hilite];
  b.colours.alternate = set[cs_text];
  return static_cast<uint16_t>(scaled(input_width > 0 ? input_width : 0, w->x_scale_pct));
}

// Step 3: an enlarged prompt goes back to its size first.
void shrink_enlarged(PWS *w) {
  const uint16_t big = w->big_prompt;
  if (!big) return;
  shrink_big_prompt();
  const prompt_rec *p = big <= pws_prompts ? w->prompt_recs[big] : nullptr;
  if (p && p->group && w->bar_state) hi_lo_bar(1, 0);
  w->big_prompt = 0;
}

// The field editor over the box: pmt_ctl set up for it; -> the editor's result.
uint16_t take_input(PWS *w, work_block &b, uint16_t input_width) {
  input_control &ic = w->pmt_ctl;
  ic = {};
  ic.position = &b.cell;
  ic.colours = &b.colours;
  ic.layout = task_prompt_text;
  ic.exit_keys = "*";
  ic.value = b.input;
  ic.maximum = task_input_max;
  ic.width_hint = input_width;
  ic.options = inp_opt_insert;
  ic.rows_shown = 1;
  ic.first_shown = 1;
  ic.text_offset = 0;
  ic.measured_width = 0;
  w->pws_flags2 |= pws2_task_input;
  w->pws_flags12 = (w->pws_flags12 & ~pws12_reentry_key) | pws12_task_input;
  do {
    ic.exit_code = 0;
    input(&ic);
  } while (globals_block()->run_state.load() == gb_running &&
           (ic.end_key == key_task || ic.exit_code == ev_again));
  w->pws_flags2 &= ~pws2_task_input;
  w->pws_flags12 &= ~pws12_task_input;
  return ic.exit_code;
}

void show_task_help() {
  std::string text;
  for (const char *line : help_lines) {
    if (!text.empty()) text += static_cast<char>(text_sep_line);
    text += line;
  }
  if (text.size() > static_cast<size_t>(help_text_max)) text.resize(help_text_max);
  msg_box_at(msg_note | msg_ask_no, text.c_str(), 10, 25, "", "");
}

std::string upper_cut(const char *text, size_t max) {
  std::string s(text, std::min(std::strlen(text), max));
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

std::string trimmed(const std::string &s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool has_right(uint32_t bit) {
  return up_has_right(task_right_class, task_right_item, bit) != 0;
}

// A typed name that can only be a screen's: no entry syntax in it.
bool plain_name(const char *text) {
  const std::string t = trimmed(text);
  if (t.empty() || t.size() > static_cast<size_t>(scr_name_max)) return false;
  for (unsigned char c : t)
    if (c < 0x20 || c == ',' || c == '*' || c == '(' || c == '#' || c >= 0xFE) return false;
  return true;
}

// Whether a screen of that name is filed in an open database (its name-index element).
bool screen_filed(const char *name) {
  global_block *gb = globals_block();
  std::array<uint8_t, 300> want{};
  size_t n = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name);
       *p && n < static_cast<size_t>(scr_name_max); ++p)
    if (*p != ' ') want[n++] = static_cast<uint8_t>(str_upper_char(str_key_char(*p)));
  put_u16le(want.data() + scr_key_kind_at, scr_kind_screen);
  for (int16_t d = 1; d < gb_databases && d <= 25; ++d) {
    auto *h = static_cast<memory_module *>(gb->dd_name_index[d]);
    if (!gb->db_handle[d] || !h) continue;
    std::array<uint8_t, 300> key = want;
    if (!ixbest(d, h, key.data())) continue;
    if (std::memcmp(key.data(), want.data(), scr_name_max) == 0 &&
        get_u16le(key.data() + scr_key_kind_at) == scr_kind_screen)
      return true;
  }
  return false;
}

// Runs a found entry through the function runner, as a prompt's entry would run.
uint16_t run_entry(PWS *w, const sfn_entry &e, uint16_t event) {
  char list1[12], list2[12], list3[12];
  char list4[1] = {0}, list5[1] = {0};  // no argument; no mask: the entry runs for the event
  std::snprintf(list1, sizeof list1, "%d", e.numbers[0]);
  std::snprintf(list2, sizeof list2, "%d", e.numbers[1]);
  std::snprintf(list3, sizeof list3, "%d", e.numbers[2] & 0x3FFF);
  const bool one_shot = w->pws_flags4 & pws4_one_shot;
  w->run_event = event;
  const uint16_t r = pmtfunc(list1, list2, list3, list4, list5, fn_type_normal, nullptr);
  if (one_shot) w->pws_flags4 |= pws4_one_shot;
  return r;
}

// USE: the library opened when the path is allowed. -> the box's result.
uint16_t use_library(PWS *w, work_block &b, const std::string &name) {
  if (!has_right(task_right_use)) {
    msg_show(msg_caution, task_no_use_right);
    put_back(w, b);
    return 1;
  }
  char path[task_path_max + 1];
  const int32_t r = task_use_path(name.c_str(), path, sizeof path - 1);
  if (r != task_use_ok) {
    msg_show(msg_caution, r == task_use_outside_folders ? task_use_outside : task_use_bad_name);
    put_back(w, b);
    return 1;
  }
  // Backslashes doubled, as the message box reads one as an escape.
  std::string shown;
  for (const char *p = path; *p; ++p) {
    shown += *p;
    if (*p == '\\') shown += '\\';
  }
  std::string message = "Opening {" + shown + "} for use...";
  if (message.size() > static_cast<size_t>(task_command_max)) message.resize(task_command_max);
  msg_box_at(msg_note | msg_ask_no, message.c_str(), 15, 20, "", "");
  toropen(path);
  sb_pause(100);
  put_back(w, b);
  return 1;
}

// Everything after the input: -> the box's result, or -1 to set the box up again.
int32_t act(PWS *w, work_block &b, uint16_t result, uint16_t event) {
  input_control &ic = w->pmt_ctl;
  if (result == 0 || result == inp_exit_esc || result == 28) {
    if (w->help_shown) unhelp();
    put_back(w, b);
    return 1;
  }
  if (ic.end_key == key_help) {
    show_task_help();
    return -1;
  }
  if (result == ev_exit_key && ic.end_key == key_star) {
    const size_t n = std::strlen(b.input);
    if (n < static_cast<size_t>(task_input_max)) {
      b.input[n] = '*';
      b.input[n + 1] = 0;
    }
    result = 1;
    ic.exit_code = 1;
  }
  if (!b.input[0]) return -1;
  const std::string command = upper_cut(b.input, task_command_max);
  const std::string word = trimmed(command);
  if (word == "GO" || word == "LOGIN") {
    run_restart_functions(w);
    if (w->pws_flags2 & pws2_no_restart) {
      msg_show(msg_framed | msg_caution, task_restart_refused);
      put_back(w, b);
      return 0;
    }
    w->pws_flags3 |= pws3_restart_end;
    put_back(w, b);
    return 1;
  }
  if (command.compare(0, 4, "USE ") == 0) {
    const std::string name = trimmed(command.substr(4));
    if (!name.empty()) return use_library(w, b, name);
  }

  w->pws_flags2 |= pws2_lookup;
  ic.end_key = 13;
  sfn_entry e{};
  const bool found = sfn_find(b.input, &e) != 0;
  const bool screen_name = !found && plain_name(b.input) && screen_filed(trimmed(b.input).c_str());
  w->pws_flags2 &= ~pws2_lookup;
  if (!found && !screen_name) {
    if (b.input[0] == '*') b.input[0] = 0;
    return -1;
  }
  put_back(w, b);
  if (!has_right(task_right_run)) {
    msg_show(msg_caution, task_no_run_right);
    return 1;
  }
  w->handoff_dma = 0;
  globals_block()->open_arg = 0;
  ic.exit_code = 1;
  w->pws_flags1 &= ~pws1_stay;
  if (screen_name) {
    const std::string name = trimmed(b.input);
    screen(scr_open_by_name, 1, 0, name.c_str());
    return 1;
  }
  // The entry runs without an argument of its own; the platform's "RUN" entry reads the found
  // text ("run monthly": the report's name) from func_arg.
  if (e.numbers[1] == fn_f2_run) {
    std::memset(w->func_arg, 0, sizeof w->func_arg);
    std::strncpy(w->func_arg, e.argument, sizeof w->func_arg - 1);
  }
  return run_entry(w, e, event);
}

int32_t nav_task_box_service() {
  return jmpscreen(0, 0, 0, 0);
}

void install_now() {
  nav_services s = nav_current_services();
  s.task_box = nav_task_box_service;
  nav_set_services(&s);
}

// Folder texts compared case-blind with either slash.
std::string folded(const std::string &s) {
  std::string f = s;
  for (char &c : f) {
    if (c == '\\') c = '/';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return f;
}

std::string with_separator(const std::string &folder) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder;
  return folder + (folder.find('\\') != std::string::npos ? '\\' : '/');
}

bool is_dots(const std::string &part) {
  return part == ".." || part == ".";
}

}  // namespace

extern "C" {

int32_t task_use_path(const char *name, char *out, int32_t max) {
  if (out && max >= 0) out[0] = 0;
  if (!name || !out || max < 0) return task_use_bad;
  global_block *gb = globals_block();
  std::string n = trimmed(name);
  for (unsigned char c : n)
    if (c < 0x20 || c >= 0xFE) return task_use_bad;
  std::string drive;
  size_t at = 0;
  if (n.size() >= 2 && std::isalpha(static_cast<unsigned char>(n[0])) && n[1] == ':') {
    drive = n.substr(0, 2);
    at = 2;
  } else {
    drive = gb->system_drive;
  }
  const std::string rest = n.substr(at);
  const size_t cut = rest.find_last_of("\\/");
  std::string dir = cut == std::string::npos ? "" : rest.substr(0, cut + 1);
  const std::string file_part = cut == std::string::npos ? rest : rest.substr(cut + 1);
  if (dir.empty()) dir = with_separator(gb->system_dir);
  const size_t dot = file_part.find('.');
  const std::string file = file_part.substr(0, dot);
  const std::string ext = dot == std::string::npos ? ".LIB" : file_part.substr(dot);
  // A name cut to fit would open another file than the one typed.
  if (file.empty() || is_dots(file_part) || file.size() > 9 || ext.size() > 4 || ext.size() < 2)
    return task_use_bad;

  // No step out of a folder: every directory part is a name.
  size_t from = 0;
  while (from <= dir.size()) {
    const size_t next = dir.find_first_of("\\/", from);
    const std::string part =
        dir.substr(from, next == std::string::npos ? std::string::npos : next - from);
    if (is_dots(part)) return task_use_outside_folders;
    if (next == std::string::npos) break;
    from = next + 1;
  }

  const std::string folder = drive + dir;
  const std::string folder_f = folded(folder);
  std::string bases[3];
  if (gb->system_dir[0]) bases[0] = with_separator(std::string(gb->system_drive) + gb->system_dir);
  if (gb->data_dir[0]) {
    bases[1] = with_separator(gb->data_dir);
    const bool has_drive = std::strlen(gb->data_dir) >= 2 && gb->data_dir[1] == ':';
    if (!has_drive && gb->system_drive[0])
      bases[2] = with_separator(std::string(gb->system_drive) + gb->data_dir);
  }
  for (const std::string &base : bases) {
    if (base.empty()) continue;
    const std::string base_f = folded(base);
    if (folder_f.compare(0, base_f.size(), base_f) != 0) continue;
    const std::string path = base + folder.substr(base.size()) + file + ext;
    if (path.size() > static_cast<size_t>(task_path_max) || path.size() > static_cast<size_t>(max))
      return task_use_bad;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return task_use_ok;
  }
  return task_use_outside_folders;
}

uint16_t jmpscreen(uint16_t y, uint16_t x, uint16_t width, uint16_t event) {
  PWS *w = pws_preamble();
  if (!w) return 1;
  global_block *gb = globals_block();
  // One box in the whole process; the screen under a second request stays as it is.
  if (gb->task_box_word.fetch_or(task_box_open) & task_box_open) return 1;

  auto b = std::make_unique<work_block>();
  const input_control kept = w->pmt_ctl;
  shrink_enlarged(w);
  const bool clip_lifted =
      (w->pws_flags3 & pws3_report_view) &&
      (w->cur_prompt == w->print_prompts[0] || w->cur_prompt == w->print_prompts[1]);
  if (clip_lifted) {
    if (w->hdc_draw) gfx_select_clip(as_dc(w->hdc_draw), nullptr);
    w->pws_flags2 |= pws2_no_idle;
    w->pws_flags3 &= ~pws3_report_view;
  }

  int32_t result = -1;
  while (result < 0) {
    const uint16_t input_width = set_up_cell(w, *b, y, x, width);
    save_area(w, *b);
    DisplayPrompt(ppm_current, &b->cell, w->prompt_patch_set, nullptr, 1, 0);
    const uint16_t r = take_input(w, *b, input_width);
    w->pmt_ctl.exit_code = r;
    if (gb->run_state.load() != gb_running) {
      put_back(w, *b);
      result = 1;
      break;
    }
    result = act(w, *b, r, event);
  }

  // The current prompt's block as it was, with what ended the box's input.
  const uint16_t last_key = w->pmt_ctl.end_key, event_code = w->pmt_ctl.exit_code;
  w->pmt_ctl = kept;
  w->pmt_ctl.end_key = last_key;
  w->pmt_ctl.exit_code = event_code;
  if (clip_lifted) {
    w->pws_flags2 &= ~pws2_no_idle;
    w->pws_flags3 |= pws3_report_view;
    if (w->hdc_draw && w->report_clip_rgn)
      gfx_select_clip(as_dc(w->hdc_draw), static_cast<gfx_region *>(w->report_clip_rgn));
  }
  release_area(*b);
  gb->task_box_word.fetch_and(~task_box_open);
  return static_cast<uint16_t>(result);
}

int16_t do_task() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  w->x_scale_pct = 100;
  w->y_scale_pct = 100;
  jmpscreen(1, 1, 600, 0);
  return popscreen();
}

void run_restart_functions(PWS *pws) {
  if (!pws) return;
  global_block *gb = globals_block();
  const uint16_t event = pws->pmt_ctl.exit_code, run_event = pws->run_event;
  pws->pmt_ctl.exit_code = ev_restart;
  uint16_t r = 1;
  if (pws->pmt_funcs.list1[0] && static_cast<unsigned char>(pws->pmt_funcs.list1[0]) != 0xFF) {
    pmt_func_lists copy = pws->pmt_funcs;  // an entry may load other lists
    r = pmtfunc(copy.list1, copy.list2, copy.list3, copy.list4, copy.list5, fn_type_normal,
                nullptr);
  }
  if (r != 0 && gb->global_funcs2[0]) fn_run_global(nullptr);
  pws->pmt_ctl.exit_code = event;
  pws->run_event = run_event;
}

int32_t task_setup_allowed(uint16_t request) {
  if (request < 2 || request > 6) return 1;
  if (has_right(task_right_setup)) return 1;
  msg_show(msg_caution, task_no_setup_right);
  return 0;
}

void task_box_install() {
  install_now();
}

}  // extern "C"

namespace {
// The screen library has no start function of its own: the box registers when it loads.
const int installed = (install_now(), 1);
}  // namespace
