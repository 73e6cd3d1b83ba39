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
#include "platform/win/heap.h"
#include "programs/common/order_record.h"
#include "sales.h"

namespace {

constexpr uint32_t rights_class = 4;
constexpr uint32_t rights_item = 42;
constexpr uint32_t access_orders = 0x200000;
constexpr uint32_t right_start = 0x0001;
constexpr uint32_t right_hold = 0x8000;
constexpr uint32_t right_lsv = 0x0100;
constexpr uint32_t option_quotes_on_orders = 0x80;  // option class 1: quote on the order screen

struct copy_pair {
  quote_label label;
  uint16_t field;
};
const copy_pair copy_table[] = {
    {qt_QN, 1},  {qt_OB, 10}, {qt_QO, 2},  {qt_DS, 3},  {qt_PC, 4},  {qt_UP, 5},  {qt_UC, 30},
    {qt_TX, 6},  {qt_FN, 9},  {qt_FD, 31}, {qt_KT, 26}, {qt_KP, 27}, {qt_PH, 29}, {qt_OO, 32},
    {qt_SV, 12}, {qt_TR, 13}, {qt_n0, 15}, {qt_n1, 16}, {qt_n2, 17}, {qt_n3, 18}, {qt_n4, 19},
    {qt_n5, 20}, {qt_n6, 21}, {qt_n7, 22}, {qt_n8, 23}, {qt_n9, 24}};
static_assert(sizeof copy_table / sizeof copy_table[0] == 26);

memory_module *const running_screen = nullptr;

quote_block *block_of(PWS *w) {
  return w ? static_cast<quote_block *>(w->lib_data[lib_slot::quote]) : nullptr;
}

bool setting_is(memory_module *defaults, const char *key, const char *value) {
  char v[40] = {};
  up_setting(defaults, -1, key, v, sizeof v - 1);
  str_trim(v);
  return str_compare_nocase(v, value) == 0;
}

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

RelGL defaults_account(memory_module *defaults, int16_t first) {
  RelGL gl{};
  if (defaults) {
    gl.gl_account = fld_dint(defaults, 1, first);
    gl.center1 = fld_dint(defaults, 1, static_cast<int16_t>(first + 1));
  }
  return gl;
}

void put_account(uint16_t p, const RelGL &gl, const char *text) {
  if (!p) return;
  sales_put(p, text);
  const int64_t links[6] = {gl.gl_account, gl.center1, gl.center2,
                            gl.center3,    gl.center4, gl.gl_job};
  for (int i = 0; i < 6; ++i)
    fld_put_dint(running_screen, static_cast<int16_t>(p + i), 1, low_word(links[i]),
                 high_word(links[i]));
}

}  // namespace

const char *const quote_label_text[qt_label_count] = {
    "#0", "#1", "#2", "#3", "#4", "#5", "#6", "#7", "#8", "#9", "!",  "@D", "@T",
    "@",  "#",  "%",  "#M", "QN", "DT", "NM", "OB", "SM", "NC", "EX", "QO", "IN",
    "DS", "PC", "UP", "UC", "TX", "FL", "GT", "AM", "TT", "KT", "KP", "PH", "FN",
    "FD", "OO", "SO", "PP", "TP", "ST", "SV", "TR", "AC", "TA", "LP"};

quote_block *quote_current() {
  return block_of(trace_current_pws());
}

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
  quote_block *b = block_of(w);
  if (!b) {
    b = static_cast<quote_block *>(win_heap_alloc(w->priv_heap, sizeof(quote_block), 1));
    if (!b) return;
    w->lib_data[lib_slot::quote] = b;
    msg_version("12.1(C)", "QUOTE");
  }
  const char *screen_name = get_screen_name(0);
  if (!screen_name || str_compare_nocase(screen_name, "QUOTE") != 0) return;
  if (!up_has_access(access_orders) || !up_has_right(rights_class, rights_item, right_start) ||
      !fld_slot_mmd(0, 0)) {
    w->pws_flags1 |= pws1_end_screen;
    w->pws_flags2 |= pws2_removing;
    return;
  }
  const uint16_t db = w->db_number;
  global_block *gb = globals_block();

  // A user who enters quotations on the order screen gets that screen instead.
  w->pws_flags1 |= pws1_quiet;
  if (up_option(1, option_quotes_on_orders)) {
    w->pws_flags1 &= ~pws1_quiet;
    gb->quote_mode = 1;
    screen(1, 1, 0, "SO");
    w->pws_flags1 |= pws1_end_screen;
    w->pws_flags2 |= pws2_removing;
    return;
  }
  if (up_has_right(rights_class, rights_item, right_hold)) w->pws_flags5 |= pws5_hold_request;
  const bool lsv_right = up_has_right(rights_class, rights_item, right_lsv) != 0;
  w->pws_flags1 &= ~pws1_quiet;

  w->pws_flags6 |= pws6_quiet_labels;
  for (int i = 0; i < qt_label_count; ++i) b->pmt[i] = pmtlbl(quote_label_text[i]);
  w->pws_flags6 &= ~pws6_quiet_labels;

  b->copy_count = 26;
  for (uint16_t i = 0; i < b->copy_count; ++i) {
    b->copy_prompts[i] = b->pmt[copy_table[i].label];
    b->copy_fields[i] = copy_table[i].field;
  }

  if (!b->shared.sys_defaults) b->shared.sys_defaults = rcone(static_cast<int16_t>(db), 10);
  memory_module *defaults = b->shared.sys_defaults;
  if (defaults) acc_defaults_loaded(defaults);
  b->acct_default_ar = defaults_account(defaults, 7);
  dspaccount(&b->acct_default_ar, b->acct_default_ar_text, 40);
  b->price_decimals = price_decimals(defaults);

  b->shared.category_pricing = setting_is(defaults, "CATEGORY PRICING", "Y");
  b->lsv = lsv_right && setting_is(defaults, "LSV", "Y");

  w->date_prompt = static_cast<int16_t>(b->pmt[qt_DT]);
  if (b->doc_rec) sb_free_module(b->doc_rec);
  b->doc_rec = nullptr;
  b->doc_dma = 0;
  if (!b->search_tmp) b->search_tmp = rctmp();
  str_copy(
      b->pmt[qt_title] ? fld_text(running_screen, static_cast<int16_t>(b->pmt[qt_title]), 1) : "",
      b->title_text, 99);
  std::memset(b->search_key, 0, sizeof b->search_key);
  srch_init(&b->search);

  quote_new_document(db);
  b->shared.saved_doc_key[0] = 0;

  PWS *parent = w->parent_pws;
  const int64_t handed = parent ? parent->handoff_dma : 0;
  const ord_kind kind = ord_record_kind(static_cast<int16_t>(db), handed);
  if (kind == ord_kind_order || kind == ord_kind_quote) {
    str_copy(w->last_doc_key, b->shared.saved_doc_key, 99);
    str_copy(w->last_doc_key2, b->shared.saved_doc_key2, 99);
    b->shared.saved_doc_flag = w->last_doc_flag;
    b->edit_mode = 0;
    w->pws_flags1 &= ~pws1_value_changed;
    b->doc_dma = handed;
    if (!quote_show_document(w, b, db)) quote_new_document(db);
  }
  if (parent) parent->handoff_dma = 0;
}

void quote_new_document(uint16_t database) {
  PWS *w = trace_current_pws();
  quote_block *b = block_of(w);
  if (!b) return;
  const int16_t db = static_cast<int16_t>(database);
  unhelp();
  rcclr(running_screen);
  global_block *gb = globals_block();
  const uint16_t today = acc_today(nullptr);  // the work date, else the system date
  if (today != b->work_date || !b->date_text[0]) {
    b->work_date = today;
    str_from_date8(today, b->date_text, sizeof b->date_text - 1);
  }
  memory_module *defaults = b->shared.sys_defaults;
  char text[40];
  sales_put(b->pmt[qt_DT], b->date_text);
  sales_put(b->pmt[qt_NC], b->date_text);
  sales_put(b->pmt[qt_EX], str_from_date8(sales_end_of_next_month(today), text, sizeof text - 1));
  if (defaults) {
    if (b->pmt[qt_SV])
      fld_put_copy(running_screen, static_cast<int16_t>(b->pmt[qt_SV]), 1,
                   fld_text(defaults, 2, 13));
    if (b->pmt[qt_TR])
      fld_put_copy(running_screen, static_cast<int16_t>(b->pmt[qt_TR]), 1,
                   fld_text(defaults, 2, 2));
  }
  b->acct_doc_ar = b->acct_default_ar;
  str_copy(b->acct_default_ar_text, b->acct_doc_ar_text, 39);
  put_account(b->pmt[qt_TA], b->acct_doc_ar, b->acct_doc_ar_text);
  b->acct_default_line = defaults_account(defaults, 13);
  dspaccount(&b->acct_default_line, b->acct_default_line_text, 40);
  const char *code = defaults ? fld_text(defaults, 2, 12) : "";
  b->price_code[0] = code[0] && static_cast<unsigned char>(code[0]) != 0xFF ? code[0] : 0;
  b->price_code[1] = 0;
  b->tax_rate_default = defaults ? sb_text_to_int64(fld_text(defaults, 2, 11)) : 0;
  b->tax_rate_doc = b->tax_rate_default;

  sales_put(b->pmt[qt_title], b->title_text);
  sales_put(b->pmt[qt_today], str_from_date8(today, text, sizeof text - 1));
  sales_put(b->pmt[qt_now], acc_time_text());
  sales_put(b->pmt[qt_page], str_from_int(acc_goto_page(0), text, sizeof text - 1));
  if (b->pmt[qt_message]) prompt(4, b->pmt[qt_message]);
  if (b->new_count++ != 0) load_defaults(0);

  char next[40] = {};
  smod_next_number(db, "quote", "qn", 0, gb->station_id, next, sizeof next - 1);
  sales_put(b->pmt[qt_QN], next);

  b->line_state = b->no_customer = 0;
  std::memset(b->save_req, 0, sizeof b->save_req);
  b->edit_mode = 0;
  w->pws_flags1 &= ~pws1_stay;
  w->pws_flags6 |= pws6_stay_quiet;
  w->cur_prompt = 1;
  w->cur_line = 1;
  sales_put(b->pmt[qt_mode], "Add:");
  str_copy("Quotation", gb->caption, sizeof gb->caption - 1);
}
