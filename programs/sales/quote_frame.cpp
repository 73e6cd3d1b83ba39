// The quotation program's spine: version_info, ini with its data block, prompt cache, rights
// and settings, the hand-over of a document, and the new quotation.
#include <cstring>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "frame.h"
#include "platform/win/heap.h"
#include "programs/common/order_record.h"
#include "sales.h"

namespace {

constexpr uint32_t option_quotes_on_orders = 0x80;  // option class 1: quote on the order screen

// Prompt label -> record field.
const uint16_t copy_table[][2] = {
    {qt_QN, 1},  {qt_OB, 10}, {qt_QO, 2},  {qt_DS, 3},  {qt_PC, 4},  {qt_UP, 5},  {qt_UC, 30},
    {qt_TX, 6},  {qt_FN, 9},  {qt_FD, 31}, {qt_KT, 26}, {qt_KP, 27}, {qt_PH, 29}, {qt_OO, 32},
    {qt_SV, 12}, {qt_TR, 13}, {qt_n0, 15}, {qt_n1, 16}, {qt_n2, 17}, {qt_n3, 18}, {qt_n4, 19},
    {qt_n5, 20}, {qt_n6, 21}, {qt_n7, 22}, {qt_n8, 23}, {qt_n9, 24}};
// The same 26 is written again by hand in quote_program below, so a pair added to or taken from
// copy_table means changing both places.
static_assert(sizeof copy_table / sizeof copy_table[0] == 26);

// Null without a work space, and also while the slot is still empty, so callers test the result
// before using it.
quote_block *block_of(PWS *w) {
  return w ? static_cast<quote_block *>(w->lib_data[lib_slot::quote]) : nullptr;
}

// The result is a mode word, not a digit count: a setting of "3" gives 64 and "5" gives 32. A null
// defaults record counts as 0 and, like any setting outside 2 to 5, gives 1.
uint16_t price_decimals(memory_module *defaults) {
  switch (defaults ? str_to_int(fld_text(defaults, 2, 42)) : 0) {
    case 2:
      return 2;
    case 3:
      return 64;
    case 4:
      return 128;
    case 5:
      return 32;
    default:
      return 1;
  }
}

}  // namespace

// The array size is fixed by qt_label_count: too many texts fail to compile, but too few compile
// and leave null pointers at the end.
const char *const quote_label_text[qt_label_count] = {
    "#0", "#1", "#2", "#3", "#4", "#5", "#6", "#7", "#8", "#9", "!",  "@D", "@T",
    "@",  "#",  "%",  "#M", "QN", "DT", "NM", "OB", "SM", "NC", "EX", "QO", "IN",
    "DS", "PC", "UP", "UC", "TX", "FL", "GT", "AM", "TT", "KT", "KP", "PH", "FN",
    "FD", "OO", "SO", "PP", "TP", "ST", "SV", "TR", "AC", "TA", "LP"};

namespace {

const frame_program quote_program{"QUOTE",    42, "12.1(C)",       quote_label_text, qt_label_count,
                                  copy_table, 26, {"quote", "qn"}, "Quotation"};

}  // namespace

quote_block *quote_current() {
  return block_of(trace_current_pws());
}

// Works on the calendar, so month lengths and leap years need no table: 15 November 2023 gives
// month 13, which becomes January 2024, and the day before its first is 31 December 2023. A day
// that cannot be converted gives 0.
uint16_t sales_end_of_next_month(uint16_t day) {
  int32_t y = 0, m = 0, d = 0;
  if (!str_date_to_ymd(day, &y, &m, &d)) return 0;
  // The first of the month after next, less one day.
  m += 2;
  if (m > 12) {
    m -= 12;
    ++y;
  }
  const uint16_t first = str_date_from_ymd(y, m, 1);
  // A failed conversion stays 0; subtracting from it would wrap to 65535.
  return first ? static_cast<uint16_t>(first - 1) : 0;
}

void *quote_version_info() {
  global_block *gb = globals_block();
  sb_call_export("QUOTE", "", "");
  str_copy("NONE", gb->build_code, 9);
  gb->build_answer |= 0x0001;
  return gb;
}

void quote_ini() {
  PWS *w = pws_preamble();
  if (!w) return;
  w->prog_name = "QUOTE";
  quote_block *b = frame_block<quote_block>(w, lib_slot::quote, quote_program);
  if (!b) return;
  if (!frame_may_start(w, quote_program)) return;
  const uint16_t db = w->db_number;
  global_block *gb = globals_block();

  // A user who enters quotations on the order screen gets that screen instead.
  w->pws_flags1 |= pws1_quiet;
  const bool on_orders = up_option(1, option_quotes_on_orders) != 0;
  // Cleared ahead of the branch, so neither the order screen nor the rest of ini runs with it.
  w->pws_flags1 &= ~pws1_quiet;
  if (on_orders) {
    gb->quote_mode = 1;
    screen(1, 1, 0, "SO");
    w->pws_flags1 |= pws1_end_screen;
    w->pws_flags2 |= pws2_removing;
    return;
  }
  // Only the right is known here; the limit needs the defaults record too, so the two are joined
  // further down once frame_set_up has run.
  const bool lsv_right = frame_read_rights(w, quote_program);
  frame_set_up(w, b, quote_program);
  memory_module *defaults = b->shared.sys_defaults;
  b->price_decimals = price_decimals(defaults);

  b->shared.category_pricing = frame_setting_is(defaults, -1, "CATEGORY PRICING", "Y");
  b->lsv = lsv_right && frame_setting_is(defaults, -1, "LSV", "Y");

  w->date_prompt = static_cast<int16_t>(b->pmt[qt_DT]);
  frame_reset(b, b->pmt[qt_title]);

  quote_new_document(db);
  // sales_quit restores the last-document keys only when this is non-empty. It is emptied before
  // the hand-over, so that a key stored from there on is kept.
  b->shared.saved_doc_key[0] = 0;

  int64_t handed = 0;
  const ord_kind kind = frame_take_handed(w, b, &handed);
  if (kind == ord_kind_order || kind == ord_kind_quote) {
    // An order is accepted as well as a quotation. If it cannot be shown, the blank quotation is
    // built again; any other kind leaves the one already on the screen.
    if (!quote_show_document(w, b, db)) quote_new_document(db);
  }
  frame_handed_taken(w);
}

// Does nothing without a block. It reads the defaults record held there, so frame_set_up must have
// run first.
void quote_new_document(uint16_t database) {
  PWS *w = trace_current_pws();
  quote_block *b = block_of(w);
  if (!b) return;
  const int16_t db = static_cast<int16_t>(database);
  const uint16_t today = frame_new_start(b);
  memory_module *defaults = b->shared.sys_defaults;
  char text[40];
  sales_put(b->pmt[qt_DT], b->date_text);
  sales_put(b->pmt[qt_NC], b->date_text);
  sales_put(b->pmt[qt_EX], str_from_date8(sales_end_of_next_month(today), text, sizeof text - 1));
  frame_new_defaults(b, b->pmt[qt_SV], b->pmt[qt_TR], b->pmt[qt_TA]);
  const char *code = defaults ? fld_text(defaults, 2, 12) : "";
  // Only the first character is kept; an empty text or a leading 0xFF counts as no code.
  b->price_code[0] = code[0] && static_cast<unsigned char>(code[0]) != 0xFF ? code[0] : 0;
  b->price_code[1] = 0;
  b->tax_rate_default = defaults ? sb_text_to_int64(fld_text(defaults, 2, 11)) : 0;
  // Set again for each new quotation, otherwise the rate of the previous document would carry
  // over.
  b->tax_rate_doc = b->tax_rate_default;
  frame_heading(b, today, b->pmt[qt_title], b->pmt[qt_today], b->pmt[qt_now], b->pmt[qt_page],
                b->pmt[qt_message]);
  frame_new_number(&b->new_count, quote_program, db, b->pmt[qt_QN]);

  b->line_state = b->no_customer = 0;
  std::memset(b->save_req, 0, sizeof b->save_req);
  // With this at 0, sales_quit asks about lost changes only if no document address is held and a
  // name has been typed.
  b->edit_mode = 0;
  frame_new_cursor(w, quote_program, b->pmt[qt_mode]);
}
