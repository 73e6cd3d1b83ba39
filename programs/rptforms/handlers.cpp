// The designer's document handlers: clear, browse, delete, save with test compile, the change
// mark, the margin drag and the '+' and '-' of numeric prompts.
#include <cstdio>
#include <cstring>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/screen.h"
#include "record/index_key.h"
#include "rptforms.h"

namespace {

constexpr uint32_t element_room = ix_element_max + 16;

int32_t page_shown() {
  return acc_goto_page(0);
}

void stay(PWS *w, uint16_t prompt, uint16_t line) {
  w->pws_flags1 |= pws1_stay;
  w->cur_prompt = prompt;
  w->cur_line = line;
}

// A form name that is no single file name is refused with a message: true when it is one.
bool name_accepted(const std::string &name) {
  if (rg_form_name_ok(name)) return true;
  msg_box_at(msg_default_no | msg_caution | msg_yes_no,
             "The File Name must be a name alone, without a folder.", 16, 18, "", "");
  unhelp();
  return false;
}

void browse(int32_t key) {
  PWS *w = pws_preamble();
  if (!w) return;
  const int32_t page = page_shown();
  if (page != 0 && page != 1) return;
  rg_state &s = rg();
  s.in_handler = 1;
  if (s.changed && !msg_ask(msg_framed, "Screen changed - Continue without saving", 0, 0)) {
    s.in_handler = 0;
    return;
  }
  rptforms2_search(w, static_cast<int16_t>(w->db_number), key);
  s.in_handler = 0;
}

// The compiled report of that name in the database's dictionary, deleted: true when one was.
bool delete_compiled(int16_t db, const std::string &name) {
  auto *h = static_cast<memory_module *>(globals_block()->dd_name_index[db]);
  if (!h) return false;
  uint8_t element[element_room] = {};
  uint8_t key[element_room] = {};
  std::memcpy(key, name.data(), name.size() < 30 ? name.size() : 30);
  put_u16le(key + 30, rg_report_kind);
  std::memcpy(element, key, sizeof element);
  const int64_t found = ixbest(db, h, element);
  if (!found || get_u16le(element + 30) != rg_report_kind || std::memcmp(element, key, 30) != 0)
    return false;
  memory_module *r = rcredl(db, low_word(found), high_word(found));
  if (!r) return false;
  if (rcdel(db, r) == 1) return true;
  sb_free_module(r);  // refused: the module is still ours
  return false;
}

}  // namespace

void rg_setkey() {
  pws_preamble();
}

void rg_clear() {
  PWS *w = pws_preamble();
  if (!w) return;
  rg().file_pos = 0;
  unhelp();
  acc_goto_page(1);
  rg_new_form(w);
  stay(w, rg_pmt::title, 1);
}

void rg_next() {
  browse('N');
}
void rg_previous() {
  browse('P');
}
void rg_group() {
  browse('G');
}

void rg_delet() {
  PWS *w = pws_preamble();
  if (!w) return;
  if (page_shown() != 1) return;
  rg_state &s = rg();
  const std::string file = rg_line(rg_pmt::file_name);
  if (file.empty()) {
    msg_box_at(msg_default_no | msg_caution | msg_yes_no,
               "You must specify the File Name to delete.", 16, 18, "", "");
    unhelp();
    return;
  }
  if (!name_accepted(file)) return;
  if (!msg_choose(msg_framed, ("Delete " + file).c_str(), 0, 0)) return;
  rg_put(rg_pmt::mode, 1, "Deleting...");
  prompt(0x2000, rg_pmt::mode);
  rg_did_it_change();
  const std::string name = rg_report_name(file);
  const auto db = static_cast<int16_t>(w->db_number);
  if (!delete_compiled(db, name)) {
    msg_box_at(msg_default_no | msg_caution | msg_yes_no, "No report found to delete.", 16, 20, "",
               "");
    unhelp();
    if (msg_ask(msg_ask_no, "Delete source file from hard disk", 16, 20)) {
      // A removal that fails is not reported.
      std::remove(rg_form_path(rg_line(rg_pmt::directory), name).c_str());
      rg().file_count = -1;  // the list is made again
    }
  }
  str_copy(rg_line(rg_pmt::keep_name).c_str(), s.keep_name, sizeof s.keep_name - 1);
  const std::string dir = rg_line(rg_pmt::directory);
  rcclr(nullptr);
  rg_put(rg_pmt::directory, 1, dir);
  rg_put(rg_pmt::keep_name, 1, s.keep_name);
  rg_new_form(w);
  stay(w, rg_pmt::title, 1);
}

void rg_file() {
  PWS *w = pws_preamble();
  if (!w) return;
  rg_state &s = rg();
  const std::string file = rg_line(rg_pmt::file_name);
  if (file.empty() || rg_line(rg_pmt::directory).empty()) {
    msg_box_at(msg_default_no | msg_caution | msg_yes_no,
               "You must specify the File Name and Directory.", 16, 18, "", "");
    unhelp();
    acc_goto_page(1);
    stay(w, rg_pmt::file_name, 1);
    return;
  }
  if (!name_accepted(file)) {
    acc_goto_page(1);
    stay(w, rg_pmt::file_name, 1);
    return;
  }
  // The program puts these texts inside literals: a double quote in one is refused first.
  const std::string quote = rg_quote_check();
  if (!quote.empty()) {
    msg_box_at(msg_default_no | msg_caution | msg_yes_no, quote.c_str(), 16, 18, "", "");
    unhelp();
    stay(w, w->cur_prompt, w->cur_line);
    return;
  }
  s.select_file[0] = 0;
  s.decl_count = 0;
  s.compiling = 1;
  rg_resolve_all(w);
  const bool first = s.painted == 0;
  if (first) s.painted = -1;
  rg_paint_layout(w, 0);
  if (first) s.painted = 0;
  s.compiling = 0;

  const uint16_t at_prompt = w->cur_prompt, at_line = w->cur_line;
  s.in_handler = 1;
  // The form stays marked changed unless the form writer wrote it: a save that failed must not
  // let quit leave the changes without asking.
  bool written = false;
  if (rptforms2_file(w, 0) == 0) {
    fld_put(nullptr, rg_pmt::segment_types, 0, "");
    fld_put(nullptr, rg_pmt::segment_sizes, 0, "");
    const int32_t lines = fld_text_count(nullptr, rg_pmt::sort_segments);
    for (int32_t i = 1; i <= lines; ++i) {
      w->cur_prompt = rg_pmt::sort_segments;
      w->cur_line = static_cast<uint16_t>(i);
      doldol_res_line(w);
      test_compil(w);
    }
    w->cur_prompt = at_prompt;
    w->cur_line = at_line;
    if (rptforms2_file(w, 1) == 0) {
      written = true;
      rg_begin_script(static_cast<int16_t>(w->db_number));
      PutPWS(w);
      fld_put(nullptr, rg_pmt::declarations, 0, "");
    }
  }
  w->cur_prompt = at_prompt;
  w->cur_line = at_line;
  str_copy(rg_line(at_prompt, at_line).c_str(), w->input_buf, sizeof w->input_buf - 1);
  if (written) s.changed = 0;
  s.in_handler = 0;
  rg_paint_layout(w, 0);
}

void rg_did_it_change() {
  PWS *w = pws_preamble();
  if (!w) return;
  const uint16_t p = w->cur_prompt;
  if (p == rg_pmt::title || p == rg_pmt::directory || p == rg_pmt::file_name) return;
  rg_state &s = rg();
  s.changed = 1;
  if (s.loaded) rg_put(rg_pmt::mode, 1, "Change:");
}

void rg_change_margins() {
  PWS *w = pws_preamble();
  if (!w) return;
  rg_state &s = rg();
  const int32_t page = page_shown();
  if (page < 2 || page > 4 || s.margin_mode) return;
  unhelp();
  const int16_t left = s.view_left, top = s.view_top, cols = s.view_cols, rows = s.view_rows;
  s.view_left = 10;
  s.view_top = 10;
  s.view_cols = 86;
  s.view_rows = 35;
  s.margin_mode = 1;
  rg_paint_layout(w, 1);
  const uint8_t mouse_was = w->mouse_mode;
  ++w->screen_depth;
  w->mouse_mode = 2;
  for (;;) {
    const uint16_t key = wait_for_key();
    // No key (automatic keys play) ends the drag as Esc does: the view is restored.
    if (key == 27 || key == 0) break;
    if (key == 501) {
      s.drag_x = w->mouse_x;
      s.drag_y = w->mouse_y;
      s.dragging = true;
    } else if (s.dragging && w->pressed_id) {
      --w->screen_depth;
      rg_paint_layout(w, 2);
      ++w->screen_depth;
    } else {
      s.dragging = false;
      s.drag_x = w->mouse_x;
      s.drag_y = w->mouse_y;
    }
  }
  s.dragging = false;
  s.view_left = left;
  s.view_top = top;
  s.view_cols = cols;
  s.view_rows = rows;
  --w->screen_depth;
  s.margin_mode = 0;
  prompt(1, 0);
  prompt(0x12024, w->cur_prompt);
  rg_paint_layout(w, 0);
  w->mouse_mode = mouse_was;
}

void rg_plus_minus() {
  PWS *w = pws_preamble();
  if (!w) return;
  const uint16_t key = w->pmt_ctl.end_key;
  const int32_t step = key == '+' ? 1 : key == '-' ? -1 : 0;
  const uint16_t p = w->cur_prompt;
  const uint16_t line = w->cur_line ? w->cur_line.load() : uint16_t(1);
  const int32_t v = rg_step_value(rg_line(p, line).c_str(), step);
  rg_put(p, line, std::to_string(v));
  str_copy(std::to_string(v).c_str(), w->input_buf, sizeof w->input_buf - 1);
  // The subtotal number stepped shows that subtotal at once: its value is now the record's, so
  // leaving the prompt would not run the number's own function, and the prompts below would
  // keep the subtotal before, which the next store would then write over.
  if (p == rg_pmt::sub_shown) get_subtot(w, 'N');
  w->pws_flags1 |= pws1_stay;
  rg_paint_layout(w, 1);
}
