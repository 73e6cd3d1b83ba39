// The sales-order program's spine: version_info, ini with its data block, prompt cache,
// settings and rights, the hand-over of an order or a memorized document, and the new order.
#include <cstring>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/library_ids.h"
#include "common/prompt_record.h"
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

constexpr uint32_t pr_up_2dec = 0x200000;  // "UP" shows two decimals
constexpr uint32_t pr_up_4dec = 0x800000;  // "UP" shows four decimals

// Prompt label -> record field: loading copies field to prompt, filing prompt to field.
const uint16_t copy_table[][2] = {
    {so_SO, 1},  {so_QO, 2},  {so_ND, 14}, {so_DS, 3},  {so_PC, 4},          {so_UP, 5},
    {so_TX, 6},  {so_FR, 7},  {so_NC, 8},  {so_CO, 9},  {so_OB, 10},         {so_PO, 11},
    {so_SV, 12}, {so_TR, 13}, {so_CY, 25}, {so_KT, 26}, {so_KP, 27},         {so_OO, 32},
    {so_FO, 28}, {so_TN, 39}, {so_TL, 40}, {so_SN, 41}, {so_plus_minus, 33}, {so_UC, 30},
    {so_n0, 15}, {so_n1, 16}, {so_n2, 17}, {so_n3, 18}, {so_n4, 19},         {so_n5, 20},
    {so_n6, 21}, {so_n7, 22}, {so_n8, 23}, {so_n9, 24}};
// The count is written out again as a bare 34 in order_program below. If a pair is added or taken
// away here, this assert stops the build until both numbers are brought into step.
static_assert(sizeof copy_table / sizeof copy_table[0] == 34);

memory_module *const running_screen = nullptr;

// Gives null both when there is no PWS and when its ordering slot is still empty, so callers test
// the one result.
so_block *block_of(PWS *w) {
  return w ? static_cast<so_block *>(w->lib_data[lib_slot::ordering]) : nullptr;
}

// The "UP" prompt shows the unit prices with the decimals the setting asks for: its picture
// and its flag word change in the running screen's definition, so that painting and input
// follow.
void unit_price_decimals(PWS *w, so_block *b, memory_module *defaults) {
  // A prompt number of 0 means the screen has no such prompt. Then nothing is rewritten and
  // up_decimals ends as 0.
  const uint16_t p = b->pmt[so_UP];
  prompt_rec *pr = p ? pws_prompt_slot(w, p) : nullptr;
  if (pr && w->screen_rec) {
    // The screen record holds the flags as the decimal text of one 64-bit number, with flags2 as
    // the upper half. Both halves are joined before writing, or the bits in flags2 would be lost
    // from the record.
    auto store_flags = [&]() {
      const uint64_t word = (uint64_t(pr->flags2) << 32) | pr->flags;
      char text[32];
      str_from_int64(static_cast<uint32_t>(word), static_cast<uint32_t>(word >> 32), text,
                     sizeof text - 1);
      fld_put(w->screen_rec, scr_field::flags, static_cast<int16_t>(p), text);
    };
    char picture[120];
    if (frame_setting_is(defaults, 0, "UNIT PRICE DECIMALS", "4") && (pr->flags & pr_up_2dec)) {
      // The copy stops at 117 characters, which leaves room in the 120 bytes for the two added "#"
      // and the closing zero.
      str_copy(fld_text(w->screen_rec, scr_field::mask, static_cast<int16_t>(p)), picture,
               sizeof picture - 3);
      str_append(sizeof picture - 1, picture, "##", nullptr);
      fld_put(w->screen_rec, scr_field::mask, static_cast<int16_t>(p), picture);
      pr->flags = (pr->flags & ~pr_up_2dec) | pr_up_4dec;
      store_flags();
    }
    // This test sees the flags as the block above left them. A prompt just widened isn't narrowed
    // again, because the setting would have to be "4" and "2" at once. A prompt with neither flag
    // keeps its picture.
    if (frame_setting_is(defaults, 0, "UNIT PRICE DECIMALS", "2") && (pr->flags & pr_up_4dec)) {
      str_copy(fld_text(w->screen_rec, scr_field::mask, static_cast<int16_t>(p)), picture,
               sizeof picture - 1);
      // Cuts the last two places off, so "###.####" becomes "###.##". A picture shorter than two
      // characters becomes empty.
      const int32_t n = str_length(picture);
      picture[n >= 2 ? n - 2 : 0] = 0;
      fld_put(w->screen_rec, scr_field::mask, static_cast<int16_t>(p), picture);
      pr->flags = (pr->flags & ~pr_up_4dec) | pr_up_2dec;
      store_flags();
    }
  }
  // Read after the flags were switched, so it gives the decimals now in force. line_codes.cpp
  // scales by 100 only when this is 2: a price held as 1234 then counts as 123400 in four
  // decimals. With 0 it takes the value as four decimals already.
  const uint64_t flags = p ? action(p) : 0;
  b->up_decimals = (flags & pr_up_2dec) ? 2 : (flags & pr_up_4dec) ? 4 : 0;
}

// The memorized document's template shown as a new order: the next number, today, no ship
// date, no last-invoiced date, no flags.
void memorized_as_new(PWS *w, so_block *b, uint16_t db) {
  // Kept in a local because both calls below overwrite the block's memo_dma: so_new_document
  // zeroes it and so_show_document loads another value. Each path puts it back.
  const int64_t memo = b->shared.memo_dma;
  memory_module *m = rcred(static_cast<int16_t>(db), low_word(memo), high_word(memo));
  const int64_t tmpl = ord_memorized_template(m);
  if (m) sb_free_module(m);
  if (!tmpl) return;
  w->pws_flags1 &= ~pws1_value_changed;
  // so_show_document isn't passed the record to show, so the block has to name the template before
  // the call.
  b->doc_dma = tmpl;
  if (!so_show_document(w, b, db)) {
    so_new_document(db);
    b->shared.memo_dma = memo;
    return;
  }
  b->shared.memo_dma = memo;  // the loading took the template's own field 20
  sales_put(b->pmt[so_mode], "Add:");
  char next[40] = {};
  smod_next_number(db, "so", "so", 0, globals_block()->station_id, next, sizeof next - 1);
  if (next[0]) sales_put(b->pmt[so_SO], next);
  sales_put(b->pmt[so_DT], b->date_text);
  for (so_label l : {so_SD, so_LI, so_FL})
    if (b->pmt[l]) fld_put(running_screen, static_cast<int16_t>(b->pmt[l]), 0, "");
  // Cuts the tie to the template, so that what is on the screen counts as a new order and not as
  // the template opened for editing. The pointer is cleared along with the free, since the block
  // outlives this call.
  if (b->doc_rec) sb_free_module(b->doc_rec);
  b->doc_rec = nullptr;
  b->doc_dma = 0;
  b->edit_mode = 0;
  b->changed = 0;
}

}  // namespace

// One text per so_label, in the order of that enumeration. A missing entry at the end would
// compile and leave a null pointer, and one out of place would shift the labels after it.
const char *const so_label_text[so_label_count] = {
    "#0", "#1", "#2", "#3", "#4", "#5", "#6", "#7", "#8", "#9", "!",  "@D", "@T",
    "@",  "#",  "%",  "#M", "SO", "DT", "NM", "PO", "OB", "SM", "ST", "SV", "TR",
    "FR", "NC", "SD", "CD", "LI", "CO", "QO", "ND", "IN", "DS", "PC", "UP", "AC",
    "TX", "TA", "FL", "GT", "AM", "TT", "CY", "KT", "KP", "QT", "OO", "SU", "SX",
    "FO", "XP", "XD", "MA", "SF", "S2", "TL", "TN", "SN", "FP", "UC", "JB", "+-"};

namespace {

const frame_program order_program{"SO",       27, "12.1(B)",    so_label_text, so_label_count,
                                  copy_table, 34, {"so", "so"}, "Sales Order"};

}  // namespace

so_block *so_current() {
  return block_of(trace_current_pws());
}

// Prompt 0 is skipped, so callers can pass a pmt entry without checking that the screen has it. A
// null text is written as an empty one.
void sales_put(uint16_t n, const char *text) {
  if (n) fld_put(running_screen, static_cast<int16_t>(n), 1, text ? text : "");
}

int32_t sales_entry() {
  globals_block();
  return 1;
}

void *so_version_info() {
  global_block *gb = globals_block();
  sb_call_export("ORDERING", "", "");
  str_copy("NONE", gb->build_code, 9);
  gb->build_answer |= 0x0001;
  return gb;
}

// The order of the steps matters: frame_set_up comes before the first use of the prompt numbers
// and of sys_defaults, and the settings and default tax rate are in place before the first blank
// document is built.
void so_ini() {
  PWS *w = pws_preamble();
  if (!w) return;
  w->prog_name = "SO";
  so_block *b = frame_block<so_block>(w, lib_slot::ordering, order_program);
  if (!b) return;
  if (!frame_may_start(w, order_program)) return;
  const uint16_t db = w->db_number;
  const bool lsv_right = frame_read_rights(w, order_program);
  frame_set_up(w, b, order_program);
  memory_module *defaults = b->shared.sys_defaults;
  global_block *gb = globals_block();
  // A rate of exactly 0 is taken as not loaded yet; a rate already in the global block is kept.
  // The field holds millionths, so 8250000 gives 8.25.
  if (gb->tax_rate == 0.0 && defaults)
    gb->tax_rate = str_to_double(fld_text(defaults, 2, 11)) / 1000000.0;

  unit_price_decimals(w, b, defaults);

  b->shared.allow_order_summary = frame_setting_is(defaults, -1, "ALLOW ORDER SUMMARY", "Y");
  b->shared.category_pricing = frame_setting_is(defaults, -1, "CATEGORY PRICING", "Y");
  b->lsv = lsv_right && frame_setting_is(defaults, -1, "LSV", "Y");

  // Has to follow the loading of the global rate and come before so_new_document, which copies
  // this default into tax_rate_doc.
  b->tax_rate_default = gb->tax_rate;
  w->date_prompt = static_cast<int16_t>(b->pmt[so_DT]);
  frame_reset(b, b->pmt[so_title]);

  // A blank order is set up whatever was handed over, so other kinds simply leave it standing. It
  // also zeroes memo_dma, which is why the memorized case stores its address only afterwards.
  so_new_document(db);
  b->shared.saved_doc_key[0] = 0;

  int64_t handed = 0;
  const ord_kind kind = frame_take_handed(w, b, &handed);
  if (kind == ord_kind_order || kind == ord_kind_quote) {
    if (!so_show_document(w, b, db)) so_new_document(db);
  } else if (kind == ord_kind_memorized) {
    b->shared.memo_dma = handed;
    memorized_as_new(w, b, db);
  }
  frame_handed_taken(w);
  w->pws_flags14 |= pws14_handler_done;
}

// Returns the block to the state of an unsaved, empty order. It serves both the start of the
// program and the fallback when a document can't be shown, so per-document state must be reset
// here or it carries over into the next order.
void so_new_document(uint16_t database) {
  PWS *w = trace_current_pws();
  so_block *b = block_of(w);
  if (!b) return;
  const int16_t db = static_cast<int16_t>(database);
  const uint16_t today = frame_new_start(b);
  memory_module *defaults = b->shared.sys_defaults;
  sales_put(b->pmt[so_DT], b->date_text);
  sales_put(b->pmt[so_SD], b->date_text);
  frame_new_defaults(b, b->pmt[so_SV], b->pmt[so_TR], b->pmt[so_TA]);
  // Without a defaults record the code is emptied, so the previous order's price code doesn't stay
  // behind.
  str_copy(defaults ? fld_text(defaults, 2, 12) : "", b->price_code, 9);
  b->tax_rate_doc = b->tax_rate_default;
  frame_heading(b, today, b->pmt[so_title], b->pmt[so_today], b->pmt[so_now], b->pmt[so_page],
                b->pmt[so_message]);

  // The ship-to of the last order is no default for the next one.
  if (b->pmt[so_ST] && w->screen_rec)
    fld_put(w->screen_rec, scr_field::default_value, static_cast<int16_t>(b->pmt[so_ST]), "");
  frame_new_number(&b->new_count, order_program, db, b->pmt[so_SO]);

  b->line_state = b->no_customer = b->cust_state = b->number_state = 0;
  std::memset(b->save_req, 0, sizeof b->save_req);
  b->edit_mode = b->changed = 0;
  b->doc_total = 0;
  // A caller still working from a memorized document has to set this again after the call, as
  // memorized_as_new does.
  b->shared.memo_dma = 0;
  std::memset(b->account_mask, 0, sizeof b->account_mask);
  b->acct_cust_ar = RelGL{};
  b->acct_cust_ar_text[0] = 0;
  b->quantity_word2 = 0;
  b->credit_warned = 0;
  frame_new_cursor(w, order_program, b->pmt[so_mode]);
}
