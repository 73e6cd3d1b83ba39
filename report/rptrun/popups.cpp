// The pieces the report output puts around its questions and screens: the buttons of the
// full-disk and destination questions, the Cancel Printing button, a report program's page
// rejection, and the handlers of the output-file pop-ups ("printtofile", "printtoexcel",
// "printtoword"), registered with sysbase under lib_rptrun so that their screens reach them.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "common/input.h"
#include "common/library_ids.h"
#include "platform/ui/window.h"
#include "pws.h"
#include "rptrun_internal.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "screen.h"
#include "screen/paint/buttons.h"

namespace {

// The pop-ups' prompts, by number: their screens keep them there.
constexpr int16_t popup_path = 3;
constexpr int16_t popup_flag = 4;
constexpr int16_t popup_csv = 5;
constexpr int16_t popup_status = 6;
constexpr int16_t popup_start = 7;
constexpr int16_t popup_answer = 8;

constexpr uint16_t key_f9 = 319, key_f10 = 320;
constexpr size_t path_max = 259;

constexpr char exists_text[] = "This file exists and will be overwritten";
constexpr char new_text[] = "New file will be created";

// The running pop-up's prompt values (slot 0: the running screen's data record).
std::string value(int16_t prompt) {
  return fld_text(nullptr, prompt, 1);
}

void show(int16_t prompt_no, const char *text) {
  fld_put(nullptr, prompt_no, 1, text);
  prompt(0x2002, uint16_t(prompt_no));
}

// A file (or anything else) is already at path; a symbolic link counts, and is not followed.
bool exists(const std::string &path) {
  struct stat st {};
  return !path.empty() && lstat(path.c_str(), &st) == 0;
}

// The report the pop-up was opened for: the opening screen's.
rpt_state *opener_report(PWS *w) {
  return w && w->parent_pws ? rpt_state_of(w->parent_pws) : nullptr;
}

// A button of the answer box's protocol, in pixels.
uint16_t make_button(int x, int y, int width, int height, char key, const char *caption,
                     bool is_default, uint16_t code = 0) {
  button_request b{};
  b.x = uint16_t(x);
  b.y = uint16_t(y);
  b.width = uint16_t(width);
  b.height = uint16_t(height);
  b.code = code ? code : uint16_t(key);
  b.style = is_default ? 2 : 1;
  b.flags = btn_pixels | btn_save_back | (is_default ? btn_mode4 : 0);
  b.captions[0] = caption;
  b.hot_key = uint8_t(key);
  return button(&b);
}

// Steps 1 and 2 of both callbacks: the old buttons go; -> true when that was all.
bool take_buttons_down(rpt_state *rs) {
  for (uint16_t *b : {&rs->button1, &rs->button2, &rs->button3}) {
    if (*b) kill_button(*b);
    *b = 0;
  }
  if (!rs->button_cleanup) return false;
  rs->button_cleanup = 0;
  return true;
}

// The pop-up's two buttons, under its questions: each stands for the key that does what it says
// (F10 writes the file, F9 gives the report up), so a click runs the screen's entry of that key.
// They go with the pop-up's work space when its screen ends.
void popup_buttons() {
  make_button(300, 212, 120, 30, 'P', "[{P}]roceed", true, key_f10);
  make_button(428, 212, 116, 30, 'C', "[{C}]ancel", false, key_f9);
}

// The screen ends from one of its handlers.
void end_popup(PWS *w) {
  w->pws_flags1 |= pws1_end_screen;
}

}  // namespace

namespace rpt {

uint16_t cancel_button(PWS *w) {
  ui_rect r{};
  int32_t width = 640;
  if (auto *win = static_cast<ui_window *>(w->hwnd.load()); win && ui_window_geometry(win, &r) == 0)
    width = r.width;
  return make_button(width - 198, 0, 200, 30, 'C',
                     "{{s20,a=07a,c=dkgray,v-1}}[{{v2}}{C}{{v-2}}]{{v1}}ancel Printing", true);
}

void destination_box_buttons() {
  rpt_state *rs = rpt_state_of(pws_preamble());
  if (!rs) return;
  if (rs->button1 || rs->button2 || rs->button3) rs->button_cleanup = 1;
  destination_buttons();
}

}  // namespace rpt

extern "C" {

void disk_full_buttons() {
  rpt_state *rs = rpt_state_of(pws_preamble());
  if (!rs || take_buttons_down(rs)) return;
  rs->button1 = make_button(370, 172, 56, 36, 'O', "[{O}]K", true);
  rs->button2 = make_button(426, 172, 56, 36, 'C', "[{C}]ancel", false);
}

uint16_t destination_buttons() {
  rpt_state *rs = rpt_state_of(pws_preamble());
  if (!rs || take_buttons_down(rs)) return 0xFFFE;
  // At most three letters are offered: a button without a handle of its own would never go.
  uint16_t *slots[] = {&rs->button1, &rs->button2, &rs->button3};
  for (int i = 0; i < 3 && rs->dest_letters[i]; ++i) {
    const char c = rs->dest_letters[i];
    const char *caption = c == 'F'   ? "[{F}]ile"
                          : c == 'P' ? "[{P}]rinter"
                          : c == 'S' ? "[{S}]creen"
                                     : nullptr;
    if (!caption) break;
    *slots[i] = make_button(174 + 60 * i, 272, 60, 25, c, caption, rs->answer_key == uint16_t(c));
  }
  return 0xFFFE;
}

void RejectPage(uint16_t flag) {
  PWS *w = pws_preamble();
  if (!w) return;
  if (flag)
    w->pws_flags8 |= pws8_drop_page;
  else
    w->pws_flags8 &= ~pws8_drop_page;
}

void load_disk_report() {
  PWS *w = pws_preamble();
  if (!w) return;
  // The path the set-up starts the pop-up from; it may be longer than the report keeps.
  const rpt_state *rs = opener_report(w);
  const std::string path = !rs ? "" : rs->popup.path[0] ? rs->popup.path : rs->out_path;
  show(popup_path, path.c_str());
  show(popup_status, exists(path) ? exists_text : new_text);
  w->pws_flags1 |= pws1_stay;
  w->cur_prompt = popup_start;
  popup_buttons();
}

void check_dup_filename() {
  PWS *w = pws_preamble();
  if (!w) return;
  std::string path = value(popup_path);
  // Only the file's own name is looked at: a folder may hold a point.
  const size_t slash = path.find_last_of("/\\");
  if (!path.empty() &&
      path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) {
    path += str_compare_nocase(w->screen_name, "PRINTTOFILE") == 0 ? ".TXT" : ".HTM";
    if (path.size() > path_max) path.resize(path_max);
    show(popup_path, path.c_str());
  }
  if (exists(path)) {
    show(popup_status, exists_text);
    msg_show(0, exists_text);
  } else {
    show(popup_status, new_text);
  }
}

void print_file_continue() {
  PWS *w = pws_preamble();
  if (!w) return;
  fld_put(nullptr, popup_answer, 1, "");
  end_popup(w);
}

void print_file_quit() {
  PWS *w = pws_preamble();
  if (!w) return;
  fld_put(nullptr, popup_answer, 1, "Q");
  end_popup(w);
}

void print_file_answer() {
  const std::string v = value(popup_start);
  if (!v.empty() && (v[0] == 'N' || v[0] == 'n'))
    print_file_quit();
  else
    print_file_continue();
}

void process_altkeys() {
  PWS *w = pws_preamble();
  if (!w) return;
  w->alt_held = 0;
  const uint16_t key = w->pmt_ctl.end_key;
  if (key == 0) {
    std::strncpy(w->alt_keys, "cp", sizeof w->alt_keys);
    return;
  }
  if (key != 'c' && key != 'C' && key != 'p' && key != 'P') return;
  w->pws_flags6 &= ~pws6_alt_pending;
  const bool quit = key == 'c' || key == 'C';
  fld_put(nullptr, popup_answer, 1, quit ? "Q" : "");
  put_auto_spec_key(w, quit ? key_f9 : key_f10);
}

void print_file_end() {
  PWS *w = pws_preamble();
  rpt_state *rs = opener_report(w);
  if (!rs) return;
  rpt_popup &a = rs->popup;
  const std::string path = value(popup_path);
  std::strncpy(a.path, path.c_str(), sizeof a.path - 1);
  a.path[sizeof a.path - 1] = 0;
  a.flag = value(popup_flag)[0];
  a.csv = value(popup_csv)[0];
  a.answer = value(popup_answer)[0];
  // Esc ends the screen with the event it left the prompt with.
  a.esc = w->pmt_ctl.exit_code == 6 || w->pmt_ctl.end_key == 27 ? 1 : 0;
  a.done = 1;
}

}  // extern "C"

namespace {

const sb_export exports[] = {
    {1, "disk_full_buttons", sb_as_export(disk_full_buttons)},
    {2, "destination_buttons", sb_as_export(destination_buttons)},
    {3, "RejectPage", sb_as_export(RejectPage)},
    {4, "load_disk_report", sb_as_export(load_disk_report)},
    {5, "check_dup_filename", sb_as_export(check_dup_filename)},
    {6, "print_file_continue", sb_as_export(print_file_continue)},
    {7, "print_file_quit", sb_as_export(print_file_quit)},
    {8, "process_altkeys", sb_as_export(process_altkeys)},
    {9, "print_file_answer", sb_as_export(print_file_answer)},
    {10, "print_file_end", sb_as_export(print_file_end)},
    {11, "rpt_setup_pf", sb_as_export(rpt_setup_pf)},
    {12, "rpt_setup", sb_as_export(rpt_setup)},
};

struct library_start {
  library_start() {
    sb_register_exports(lib_rptrun, "rptrun", exports, sizeof exports / sizeof *exports);
  }
  ~library_start() { sb_unregister_exports(lib_rptrun); }
};
const library_start at_load;

}  // namespace
