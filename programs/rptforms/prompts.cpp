// The designer's prompt handlers: the help preview, the prompt-action codes, the file-name
// prompt that opens or creates a form, page stepping, header-item defaults, the idle repaint
// of the layout page, the database dot and the sample launch-screen prompts.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/seqfiles.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "rptforms.h"
#include "text.h"

namespace {

struct action_code {
  const char *code;
  uint32_t value;
};
// The codes of a launch-screen prompt's action and their bits of the prompt-flag word.
constexpr action_code action_codes[] = {
    {"IMG", 0x1},        {"NIP", 0x2},        {"NEC", 0x4},       {"UCS", 0x8},
    {"ULC", 0x10},       {"INS", 0x20},       {"REQ", 0x40},      {"DTE", 0x80},
    {"NRD", 0x100},      {"YN", 0x200},       {"UNI", 0x400},     {"KBL", 0x800},
    {"MSG", 0x1000},     {"EDT", 0x2000},     {"FIL", 0x4000},    {"NGP", 0x8000},
    {"SKP", 0x10000},    {"VAN", 0x20000},    {"MUL", 0x40000},   {"TME", 0x80000},
    {"DC1", 0x100000},   {"DC2", 0x200000},   {"DC3", 0x400000},  {"DC4", 0x800000},
    {"DC5", 0x1000000},  {"GL", 0x2000000},   {"NSH", 0x4000000}, {"UCL", 0x8000000},
    {"DIM", 0x10000000}, {"NCR", 0x20000000},
};

// The prompts whose typing repaints the layout page at idle time.
constexpr uint16_t idle_prompts[] = {8,  34, 35, 36, 38, 40, 41, 45, 46, 47, 49, 50,
                                     52, 62, 63, 65, 66, 68, 70, 71, 72, 75, 76};

// The word "gray" in this markup is what rg_db_dot looks for, after turning the stored text to
// capitals, to tell which dot is showing.
constexpr char gray_dot[] = "{{b=dot_gray,h1,v1,w=.115}}";
constexpr uint16_t event_next_page = 23, event_previous_page = 24;

// Line numbers count from 1; a current line of zero is taken as the first line.
uint16_t line_of(PWS *w) {
  return w->cur_line ? w->cur_line.load() : uint16_t(1);
}

void stay(PWS *w) {
  w->pws_flags1 |= pws1_stay;
}

void leave_prompt(PWS *w) {
  w->pws_flags1 &= ~pws1_stay;
}

// A 16-bit sum that wraps past 65535; "AB" gives 65 + 66 = 131. Together with the length it stands
// in for a stored copy of the previewed help text.
uint16_t byte_total(const std::string &t) {
  uint16_t sum = 0;
  for (unsigned char c : t) sum = static_cast<uint16_t>(sum + c);
  return sum;
}

// The help text shown in the help window at row 2, column 2.
void show_help(const std::string &text) {
  if (text.empty()) return;
  std::string t = text;
  // Help texts are typed with a backslash for a new line; the message box takes 0xFE for it.
  for (char &c : t)
    if (c == '\\') c = '\xFE';
  sb_gotoxy(-1, 29);
  msg_box_at(msg_note | msg_ask_no, t.c_str(), 2, 2, "", "");
  sb_gotoxy(-1, 28);
}

// Only a test: the file is closed again at once. Without O_CREAT a missing file is not created and
// gives false, as does one that may not be written.
bool opens_for_update(const std::string &path) {
  const int fd = ::open(path.c_str(), O_RDWR);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

// Codes are found anywhere in the first 99 characters, in capitals only, so the separators between
// them do not matter. "DTE,REQ" gives 0x80 | 0x40 = 0xC0. Unknown words add nothing, and null
// gives 0.
uint32_t rg_action_mask(const char *text) {
  std::string t = text ? text : "";
  if (t.size() > 99) t.resize(99);
  uint32_t mask = 0;
  for (const action_code &c : action_codes)
    if (t.find(c.code) != std::string::npos) mask |= c.value;
  return mask;
}

// Previews the help text being typed, redrawing the window only when the text differs from the
// last one seen. The length is compared first and the byte sum only when the length is the same.
// Every call ends by holding the prompt and setting the exit code to 1.
void rg_paint_help() {
  PWS *w = pws_preamble();
  if (!w) return;
  rg_state &s = rg();
  w->pws_flags2 |= pws2_no_task_box;  // the help text is being previewed
  std::string t = w->input_buf;
  if (t.size() > 999) t.resize(999);
  const auto len = static_cast<int16_t>(t.size());
  // A new length shows the text without touching help_total; the sum is brought up to date by a
  // later call that finds the length unchanged.
  if (len != s.help_len) {
    s.help_len = len;
    show_help(t);
  } else {
    const uint16_t total = byte_total(t);
    if (total != s.help_total) {
      w->pws_flags2 |= pws2_wait_shown;
      s.help_total = total;
      show_help(t);
    }
  }
  stay(w);
  w->pws_flags2 &= ~pws2_wait_shown;
  w->pmt_ctl.exit_code = 1;
}

// Ends the preview: takes the help window down and clears the two flags that rg_paint_help leaves
// set.
void rg_enter_help() {
  PWS *w = pws_preamble();
  if (!w) return;
  unhelp();
  leave_prompt(w);
  w->pws_flags2 &= ~pws2_no_task_box;
}

// Holds the prompt while the text still agrees with what rg_paint_help recorded. For an empty text
// the length is enough, since help_total may still carry the sum of an earlier text.
void rg_did_help_chg() {
  PWS *w = pws_preamble();
  if (!w) return;
  const rg_state &s = rg();
  const std::string t = w->input_buf;
  if (static_cast<int16_t>(t.size()) == s.help_len &&
      (t.empty() || byte_total(t) == s.help_total)) {
    stay(w);
    w->pmt_ctl.exit_code = 1;
  }
}

// The mask is stored as a decimal number on the line being typed, so "REQ" puts "64" there.
void rg_prompt_action() {
  PWS *w = pws_preamble();
  if (!w) return;
  rg_put(rg_pmt::prompt_action, line_of(w), std::to_string(rg_action_mask(w->input_buf)));
}

// Turns the typed name into a path, then either opens the form found there or goes on to
// get_subtot for a new one. An unsaved form (changed) is not replaced without a question. Each
// ending calls leave_prompt except an empty or refused name.
void rg_filename() {
  PWS *w = pws_preamble();
  if (!w) return;
  std::string name = rg_line(rg_pmt::file_name).substr(0, 39);
  if (name.empty()) return;
  // Everything from the first dot is dropped before the check, so "INV.OLD" becomes "INV". A name
  // that begins with a dot becomes empty and is refused below.
  name = name.substr(0, name.find('.'));
  // The name goes into a path: a folder or ".." in it is refused.
  if (!rg_form_name_ok(name) || name.empty()) {
    msg_box_at(msg_default_no | msg_caution | msg_yes_no,
               "The File Name must be a name alone, without a folder.", 16, 18, "", "");
    unhelp();
    return;
  }
  const std::string path = rg_form_path(rg_line(rg_pmt::directory).substr(0, 99), name);
  rg_state &s = rg();
  // With no changes to lose, a file that can be written is opened without asking.
  if (!s.changed && opens_for_update(path)) {
    rg_open_form(w);
    leave_prompt(w);
    return;
  }
  // With changes pending, declining keeps the form in memory and warns that it will replace the
  // file. Accepting opens the file; if it cannot be opened for update, control falls through to
  // the question below.
  if (s.changed && seq_exists(path.c_str())) {
    if (!msg_choose(msg_framed, "That file exists. Retrieve it", 0, 0)) {
      msg_box_at(msg_framed | msg_caution, "This report will replace existing one.", 0, 0, "", "");
      leave_prompt(w);
      return;
    }
    if (opens_for_update(path)) {
      rg_open_form(w);
      leave_prompt(w);
      return;
    }
  }
  // Only a yes fills the two prompts; the steps after the block run for either answer.
  if (msg_choose(msg_framed, "File does not exist - Create it", 0, 0)) {
    unhelp();
    rg_put(rg_pmt::keep_name, 1, s.keep_name);
    rg_put(rg_pmt::mode, 1, "Add:");
  }
  str_copy("N", w->func_arg, sizeof w->func_arg - 1);
  get_subtot(w, 'N');
  leave_prompt(w);
}

// Steps a page for the two page events, or simply repaints when the exit code is 0. Next works up
// to page 3 and previous from page 3 up, so the steps reach no further than 4 and no lower than 2
// going back. An event that gives no step, such as next on page 4, returns without painting.
void rg_nextpage() {
  PWS *w = pws_preamble();
  if (!w) return;
  rg_state &s = rg();
  const int32_t p = acc_goto_page(0);
  const uint16_t ev = w->pmt_ctl.exit_code;
  int32_t request = 0;
  if (ev == event_next_page && p <= 3) request = p + 1;
  if (ev == event_previous_page && p > 2) request = p - 1;
  // These are reset before the early return, so an event that is not handled here still leaves a
  // repaint due.
  s.page_request = 0;
  s.repaint = 1;
  s.grid_drawn = 0;
  if (request) {
    acc_goto_page(request);
    s.page_request = static_cast<int16_t>(request);
  } else if (ev != 0) {
    return;
  }
  w->pmt_ctl.exit_code = 1;
  rg_paint_layout(w, 1);
}

// Once something is typed on a line, its empty entries at prompts 34 and 35 become "1". Values
// already there are kept. Both prompts are among those the layout page is composed from.
void rg_chk_row_col() {
  PWS *w = pws_preamble();
  if (!w) return;
  if (!w->input_buf[0]) return;
  const uint16_t line = line_of(w);
  for (uint16_t p : {uint16_t(34), uint16_t(35)})
    if (rg_line(p, line).empty()) rg_put(p, line, "1");
}

// Repaints the layout page when the typed text differs from the text last painted. One copy serves
// all the listed prompts, so moving to another of them with different text also paints once.
void rg_idle_paint() {
  PWS *w = pws_preamble();
  if (!w) return;
  rg_state &s = rg();
  if (!s.idle_copy_made) {
    s.idle_copy.clear();
    s.idle_copy_made = true;
  }
  const uint16_t p = w->cur_prompt;
  if (std::find(std::begin(idle_prompts), std::end(idle_prompts), p) == std::end(idle_prompts))
    return;
  std::string typed = w->input_buf;
  if (typed.size() > 1024) typed.resize(1024);
  if (str_compare(typed.c_str(), s.idle_copy.c_str()) == 0) return;
  // Recorded before painting, so the next idle call with the same text returns early.
  s.idle_copy = typed;
  rg_paint_layout(w, 0);
  // Painting can change the page and move the cursor, so the typed text, held to 1024 characters,
  // is put back into the input buffer afterwards.
  str_copy(s.idle_copy.c_str(), w->input_buf, sizeof w->input_buf - 1);
}

// Handles two prompts. On the dot itself it switches the colour and sends the cursor to the
// database name; on the name, a changed value sets the dot to green.
void rg_db_dot() {
  PWS *w = pws_preamble();
  if (!w) return;
  const uint16_t line = line_of(w);
  if (w->cur_prompt == rg_pmt::db_dot) {
    stay(w);
    w->cur_prompt = rg_pmt::db_names;
    // The line number was read before the cursor moved, so the dot changed is the one on the line
    // the user was on. A text naming neither colour gets the green dot.
    const std::string u = rg_upper(rg_line(rg_pmt::db_dot, line));
    if (u.find("GRAY") != std::string::npos)
      rg_put(rg_pmt::db_dot, line, rg_green_dot);
    else if (u.find("GREEN") != std::string::npos)
      rg_put(rg_pmt::db_dot, line, gray_dot);
    else
      rg_put(rg_pmt::db_dot, line, rg_green_dot);
  } else if (w->cur_prompt == rg_pmt::db_names && (w->pws_flags1 & pws1_value_changed)) {
    rg_put(rg_pmt::db_dot, line, rg_green_dot);
  }
}

void rg_load_sample_screen() {
  PWS *w = pws_preamble();
  if (!w) return;
  // Text at prompt 105 is the sign that a screen exists. Declining leaves every prompt as it was.
  if (!rg_line(105).empty() &&
      !msg_ask(msg_framed, "Existing screen will be {overwritten}. Continue", 0, 0))
    return;
  // One string holds all the lines of a prompt, divided by sep. Entries whose lines contain commas
  // use "|" instead: "DTE|DTE|UCS,UNI,DC2|UCS" makes four lines, the third with three action
  // codes.
  struct fill {
    uint16_t prompt;
    const char *value;
    char sep;
  };
  static const fill fills[] = {
      {105, "225,250,275,300", ','},
      {106, "292,292,292,292", ','},
      {107, "140,140,140,140", ','},
      {108, "25,25,25,25", ','},
      {109,
       "                  Starting Date:,                   Ending Date:,           Discount "
       "Percent:,Shipped From {O}/{A}/{B}oth:",
       ','},
      {110, "225,250,275,300", ','},
      {111, "432,432,432,432", ','},
      {112, "80,80,80,80", ','},
      {113, "25,25,25,25", ','},
      {114, "##/##/####,##/##/####,>###.##\\%,*", ','},
      {116, ",,,", ','},
      {117, ",,,", ','},
      {118, "DTE|DTE|UCS,UNI,DC2|UCS", '|'},
      {120, ",,0123456789,OBAoba", ','},
      {121, "LM SDATE 8 OF SYSTEM|LM EDATE 8 OF SYSTEM|\"1500\"|\"O\"", '|'},
      {125, "284,284,284,284", ','},
      {126, "434,434,434,434", ','},
      {127,
       "{{s=24,v3}}{STARTING DATE:}{{s=,v-3}}\\[line]\\Enter the date of the first "
       "invoice\\to include on this report.|"
       "{{s=24,v3}}{ENDING DATE:}{{s=,v-3}}\\[line]\\Enter the date of the last invoice\\to "
       "include on this report.|"
       "{{s=24,v3}}{DISCOUNT PERCENT:}{{s=,v-3}}\\[line]\\If an invoice does not have this "
       "discount,\\it will not be included on this report.|"
       "{{s=24,v3}}{SHIPPED FROM:}{{s=,v-3}}\\[line]\\Enter the shipping origin of "
       "invoices\\to include on this report.",
       '|'},
  };
  // The separators become 0xFF, the line mark, in a copy, as the table is constant. Empty places
  // count: ",,," stores four empty lines.
  for (const fill &f : fills) {
    std::string v = f.value;
    for (char &c : v)
      if (c == f.sep) c = '\xFF';
    rg_set_value(f.prompt, v);
  }
}
