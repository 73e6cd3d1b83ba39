// The box step of the item handler: a box item typed in the item column opens a box line in
// its place (the item that stood there moves one line down with its records and its text),
// prices it, numbers every box of the invoice again with a red separator line, writes each
// box's number into the lines packed in it, and works out the box shares and the totals again.
// A box code typed on a line that is a box line already re-prices that line in place.
//
// The step's markers live in the invoice's block, one per work space: two invoices typed at
// the same time on two screens each keep their own.
#include <cstring>
#include <string>

#include "boxinv.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/record.h"
#include "common/screen.h"
#include "invoice_prompts.h"
#include "pws.h"
#include "rt/field.h"
#include "rt/string.h"
#include "si_prompt.h"

namespace {

constexpr uint16_t key_open_line = 2;  // the run time's line-opening command (event 12)
constexpr int16_t lines_max = 500;
constexpr size_t separator_max = 599;
constexpr char box_line_code = '6';
constexpr char box_category[] = "BOX";
// Tells the host that the invoice's lines were renumbered (nothing of ours reads it).
constexpr uint32_t host_lines_renumbered = 0x20;

uint16_t item_file(int16_t db) {
  return dadfil(db, get_item_table);
}

bool is_box_line(const si_block *b, int16_t line) {
  const std::string kt = si_text(b, si_KT, line);
  return !kt.empty() && kt[0] == box_line_code;
}

void put_column(uint16_t prompt, int16_t line, const std::string &text) {
  fld_put_copy(nullptr, static_cast<int16_t>(prompt), line, text.c_str());
}

// The box price as a line shows it: four implied decimals cut to two. A shorter text (a price
// below one cent) shows as 0.
std::string box_price_text(memory_module *box) {
  std::string t = si_field_text(box, 9, 1);
  return t.size() > 2 ? t.substr(0, t.size() - 2) : "0";
}

std::string separator(int n, memory_module *box) {
  std::string t = "{{c=_ired}}----------BOX " + std::to_string(n) + "----------{{c=}} " +
                  si_field_text(box, 2, 1);
  if (t.size() > separator_max) t.resize(separator_max);
  return t;
}

// Numbers the box lines 1, 2, ... in invoice order and writes each box's number into the lines
// packed in it: those after it up to the next box line or the first line without item text.
void number_boxes(PWS *w, const si_block *b) {
  const uint16_t in = si_pmt(b, si_IN);
  if (!in) return;
  const auto db = static_cast<int16_t>(w->db_number);
  const int32_t n = fld_text_count(nullptr, static_cast<int16_t>(in));
  int j = 0;
  for (int16_t i = 1; i <= n && i <= lines_max; ++i) {
    if (!is_box_line(b, i)) continue;
    const si_module_ptr box = si_read(db, si_prompt_link(in, i), item_file(db));
    if (!box) continue;  // an unreadable box takes no number
    ++j;
    si_put(b, si_DS, separator(j, box.get()).c_str(), i);
    const std::string number = std::to_string(j);
    put_column(box_number_prompt, i, number);
    for (auto k = static_cast<int16_t>(i + 1);
         k <= lines_max && !si_text(b, si_IN, k).empty() && !is_box_line(b, k); ++k)
      put_column(box_number_prompt, k, number);
  }
}

// Opens a blank line at the current line through the run time, as the line-opening key does:
// the lines below move down one. The typed code stays the prompt's input.
void open_line(PWS *w, si_block *b) {
  put_auto_spec_key(w, key_open_line);
  b->box_marker = si_box_opening;
  get_input(w->cur_prompt);
  b->box_marker = si_box_idle;
  w->pmt_ctl.exit_code = 0;
}

}  // namespace

bool box_is_box_item(memory_module *item) {
  char category[64] = "";
  str_copy(si_field_text(item, 26, 1).c_str(), category, sizeof category - 1);
  str_trim(category);
  return str_compare_nocase(category, box_category) == 0;
}

void box_step(PWS *w, memory_module *item, const box_line_copy &kept) {
  si_block *b = si_block_of(w);
  if (!b) return;
  const auto db = static_cast<int16_t>(w->db_number);
  const auto line = static_cast<int16_t>(w->cur_line.load());
  const uint16_t in = si_pmt(b, si_IN);
  const bool was_box = is_box_line(b, line);
  char code[sizeof w->input_buf];
  str_copy(w->input_buf, code, sizeof code - 1);

  if (!was_box) open_line(w, b);
  w->cur_line = static_cast<uint16_t>(line);
  str_copy(code, w->input_buf, sizeof w->input_buf - 1);

  const std::string price = box_price_text(item);
  si_put(b, si_IN, code, line);
  si_put(b, si_QO, "1", line);
  si_put(b, si_QS, "1", line);
  si_put(b, si_UP, price.c_str(), line);
  put_column(box_price_prompt, line, price);
  si_put(b, si_AM, (b->doc_flags & si_doc_spread) ? "" : price.c_str(), line);

  b->box_marker = si_box_pricing;
  b->line_code_marker = 0;
  if (!was_box) {
    si_put(b, si_KT, std::string(1, box_line_code).c_str(), line);
    b->line_code_marker = 1;
  }
  w->cur_prompt = in;
  inventory();
  b->box_marker = si_box_idle;
  w->cur_line = static_cast<uint16_t>(line);
  w->cur_prompt = si_pmt(b, si_QO);
  quantity();
  w->cur_line = static_cast<uint16_t>(line);
  if (b->line_code_marker) {
    si_put(b, si_KT, "", line);
    b->line_code_marker = 0;
  }

  if (!was_box) {
    // The line that stood here is one line down now: it gets back what it held.
    si_put(b, si_KT, std::string(1, box_line_code).c_str(), line);
    const auto below = static_cast<int16_t>(line + 1);
    for (int k = 0; k < 4; ++k)
      if (in) si_prompt_put_link(static_cast<uint16_t>(in + k), below, kept.links[k]);
    si_put(b, si_IN, kept.text, below);
  }
  globals_block()->host_flags |= host_lines_renumbered;

  number_boxes(w, b);
  int16_t i = 1;
  for (; i <= lines_max && !si_text(b, si_IN, i).empty(); ++i) {
    w->cur_line = static_cast<uint16_t>(i);
    box_share_step(w);
  }
  si_totals(static_cast<uint16_t>(db), 0);
  w->cur_line = static_cast<uint16_t>(i);
  w->cur_prompt = in;
  globals_block()->host_flags |= host_lines_renumbered;
}

bool box_item_entry(PWS *w, memory_module *item, const int64_t kept_links[4],
                    const char *kept_text) {
  if (!item || !box_is_box_item(item)) return false;
  box_line_copy kept{};
  for (int k = 0; k < 4; ++k) kept.links[k] = kept_links[k];
  str_copy(kept_text ? kept_text : "", kept.text, sizeof kept.text - 1);
  box_step(w, item, kept);
  return true;
}
