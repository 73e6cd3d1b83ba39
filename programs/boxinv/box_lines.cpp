// Box lines: the handlers only the box build has. The box pick list offers the boxes (the
// items of the category "BOX") in a drop-down list of the item column and enters the chosen
// one as if it had been typed; the column guard keeps the cursor in the item column of an
// empty line.
#include <cstring>
#include <string>

#include "boxinv.h"
#include "common/record.h"
#include "invoice_prompts.h"
#include "pws.h"
#include "pws_flags.h"
#include "rt/database.h"
#include "rt/field.h"
#include "rt/index.h"
#include "rt/string.h"
#include "rt/using.h"
#include "si_prompt.h"

namespace {

constexpr int16_t item_category_index = 4;  // "INVENTORY" index 4: category, then number
constexpr size_t category_key_bytes = 12;
constexpr char box_key[] = "BOX";
constexpr size_t list_copy_max = 3999;  // the prompt's list definition kept aside
constexpr size_t row_max = 199;
constexpr size_t number_max = 19;
constexpr int16_t screen_list_field = 32;  // screen definition: each prompt's list
constexpr char heading[] = "BoxCode{{x70}}Dimensions{{r270}}Weight{{r320}}Cost";
constexpr char amount_mask[] = "##,###^####";

// A four-decimal number through the list's mask, cut to two decimals.
std::string list_number(const std::string &value) {
  char out[number_max + 1] = "";
  using_format(static_cast<int>(number_max), amount_mask, out, value.c_str(),
               static_cast<const char *>(nullptr));
  std::string t = out;
  return t.size() > 2 ? t.substr(0, t.size() - 2) : "";
}

std::string box_row(memory_module *box) {
  std::string row = si_field_text(box, 1, 1) + ";{{x70,l180}}" + si_field_text(box, 2, 1) +
                    "{{r270}}" + list_number(si_field_text(box, 22, 1)) + "{{r320}}" +
                    list_number(si_field_text(box, 9, 1));
  if (row.size() > row_max) row.resize(row_max);
  return row;
}

// Adds a row to the prompt's list for every box item, in the order of the category index.
void list_boxes(int16_t db, int32_t prompt) {
  const uint16_t file = dadfil(db, get_item_table);
  if (!file) return;
  const si_module_ptr index(idx_open(db, static_cast<int16_t>(file), item_category_index));
  if (!index) return;
  uint8_t want[category_key_bytes] = {};
  std::memcpy(want, box_key, sizeof box_key - 1);
  uint8_t key[256] = {};
  std::memcpy(key, want, sizeof want);
  for (int64_t r = ixbest(db, index.get(), key); r; r = ixstep(db, index.get(), key, 1)) {
    if (std::memcmp(key, want, sizeof want) != 0) break;
    const si_module_ptr box = si_read(db, r, file);
    if (!box) continue;  // an element whose record does not read shows no row
    db_list_prompt(db_list_add, prompt, box_row(box.get()).c_str());
  }
}

// A column's text counts as empty when it is, or when it starts with a byte of 0x80 and above.
bool looks_empty(const std::string &t) {
  return t.empty() || static_cast<unsigned char>(t[0]) >= 0x80;
}

}  // namespace

extern "C" {

int16_t box_list() {
  PWS *w = pws_preamble();
  if (!w || !si_block_of(w)) return 0;
  const uint16_t prompt = w->cur_prompt;
  const uint16_t line = w->cur_line;
  w->lbx_prompt = prompt;
  w->lbx_line = line;
  w->sel_start_col = 0;

  std::string kept;
  if (w->screen_rec) {
    kept = si_field_text(w->screen_rec, screen_list_field, static_cast<int16_t>(prompt));
    if (kept.size() > list_copy_max) kept.resize(list_copy_max);
  }
  db_list_prompt(db_list_empty, prompt, "");
  db_list_prompt(db_list_heading, prompt, heading);
  list_boxes(static_cast<int16_t>(w->db_number), prompt);
  db_open_list();
  const bool chosen = w->pmt_ctl.exit_code == db_list_chosen_event;
  if (w->screen_rec)
    fld_put_copy(w->screen_rec, screen_list_field, static_cast<int16_t>(prompt), kept.c_str());
  // Leaving the list changes nothing; a chosen row is entered by its code, the text before
  // the row's first ';', as if it had been typed.
  if (!chosen) return 0;
  w->cur_prompt = prompt;
  w->cur_line = line;
  std::string code = si_prompt_value(prompt, static_cast<int16_t>(line));
  code = code.substr(0, code.find(';'));
  str_copy(code.c_str(), w->input_buf, sizeof w->input_buf - 1);
  fld_put_copy(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line), code.c_str());
  w->pws_flags1 |= pws1_value_changed;
  sb_call_export("_boxinv", "inventory", "");
  sb_call_export("_boxinv", "quantity", "");
  return 0;
}

int16_t stay_in_cols() {
  PWS *w = pws_preamble();
  si_block *b = si_block_of(w);
  if (!w || !b) return 0;
  const auto line = static_cast<int16_t>(w->cur_line.load());
  for (si_label l : {si_IN, si_QO, si_DS, si_PC, si_UP, si_FP})
    if (!looks_empty(si_text(b, l, line))) return 0;
  w->pws_flags1 |= pws1_stay;
  w->cur_prompt = si_pmt(b, si_IN);
  return 0;
}

}  // extern "C"
