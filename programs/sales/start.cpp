// The programs' spine: version_info, ini with its data block, prompt cache, settings and
// rights, the hand-over of a document (and on the order of a memorized one), and the new
// document, for the order and the quotation alike under their profiles.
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

constexpr uint32_t pr_up_2dec = 0x200000;           // "UP" shows two decimals
constexpr uint32_t pr_up_4dec = 0x800000;           // "UP" shows four decimals
constexpr uint32_t option_quotes_on_orders = 0x80;  // option class 1: quote on the order screen

memory_module *const running_screen = nullptr;

// The "UP" prompt shows the unit prices with the decimals the setting asks for: its picture
// and its flag word change in the running screen's definition, so that painting and input
// follow.
// The home price of a document in a foreign currency ("UP$") shows as many decimals as the
// unit price: its picture and decimal flags follow those of up.
void home_price_decimals(PWS *w, uint16_t up) {
  const uint32_t quiet = w->pws_flags6 & pws6_quiet_labels;
  w->pws_flags6 |= pws6_quiet_labels;
  const uint16_t home = pmtlbl("UP$");
  if (!quiet) w->pws_flags6 &= ~pws6_quiet_labels;
  prompt_rec *from = up ? pws_prompt_slot(w, up) : nullptr;
  prompt_rec *to = home ? pws_prompt_slot(w, home) : nullptr;
  if (!from || !to || !w->screen_rec) return;
  constexpr uint32_t decimals = pr_up_2dec | pr_up_4dec;
  to->flags = (to->flags & ~decimals) | (from->flags & decimals);
  const uint64_t word = (uint64_t(to->flags2) << 32) | to->flags;
  char text[32];
  str_from_int64(static_cast<uint32_t>(word), static_cast<uint32_t>(word >> 32), text,
                 sizeof text - 1);
  fld_put(w->screen_rec, scr_field::flags, static_cast<int16_t>(home), text);
  char picture[120];
  str_copy(fld_text(w->screen_rec, scr_field::mask, static_cast<int16_t>(up)), picture,
           sizeof picture - 1);
  fld_put(w->screen_rec, scr_field::mask, static_cast<int16_t>(home), picture);
}

void unit_price_decimals(PWS *w, sales_block *b, uint16_t p, memory_module *defaults) {
  prompt_rec *pr = p ? pws_prompt_slot(w, p) : nullptr;
  if (pr && w->screen_rec) {
    auto store_flags = [&]() {
      const uint64_t word = (uint64_t(pr->flags2) << 32) | pr->flags;
      char text[32];
      str_from_int64(static_cast<uint32_t>(word), static_cast<uint32_t>(word >> 32), text,
                     sizeof text - 1);
      fld_put(w->screen_rec, scr_field::flags, static_cast<int16_t>(p), text);
    };
    char picture[120];
    if (frame_setting_is(defaults, 0, "UNIT PRICE DECIMALS", "4") && (pr->flags & pr_up_2dec)) {
      str_copy(fld_text(w->screen_rec, scr_field::mask, static_cast<int16_t>(p)), picture,
               sizeof picture - 3);
      str_append(sizeof picture - 1, picture, "##", nullptr);
      fld_put(w->screen_rec, scr_field::mask, static_cast<int16_t>(p), picture);
      pr->flags = (pr->flags & ~pr_up_2dec) | pr_up_4dec;
      store_flags();
    }
    if (frame_setting_is(defaults, 0, "UNIT PRICE DECIMALS", "2") && (pr->flags & pr_up_4dec)) {
      str_copy(fld_text(w->screen_rec, scr_field::mask, static_cast<int16_t>(p)), picture,
               sizeof picture - 1);
      const int32_t n = str_length(picture);
      picture[n >= 2 ? n - 2 : 0] = 0;
      fld_put(w->screen_rec, scr_field::mask, static_cast<int16_t>(p), picture);
      pr->flags = (pr->flags & ~pr_up_4dec) | pr_up_2dec;
      store_flags();
    }
  }
  const uint64_t flags = p ? action(p) : 0;
  b->up_decimals = (flags & pr_up_2dec) ? 2 : (flags & pr_up_4dec) ? 4 : 0;
}

// The quotation's costing flags from System Defaults field 2 element 42.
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

// The memorized document's template shown as a new order: the next number, today, no ship
// date, no last-invoiced date, no flags.
void memorized_as_new(const sales_profile &P, PWS *w, sales_block *b, uint16_t db) {
  const int64_t memo = b->shared.memo_dma;
  memory_module *m = rcred(static_cast<int16_t>(db), low_word(memo), high_word(memo));
  const int64_t tmpl = ord_memorized_template(m);
  if (m) sb_free_module(m);
  if (!tmpl) return;
  w->pws_flags1 &= ~pws1_value_changed;
  b->doc_dma = tmpl;
  if (!sales_show_document(P, w, b, db)) {
    sales_new_document(P, db);
    b->shared.memo_dma = memo;
    return;
  }
  b->shared.memo_dma = memo;  // the loading took the template's own field 20
  sales_put(sales_prompt(b, P, sl_mode), "Add:");
  char next[40] = {};
  smod_next_number(db, P.number_key[0], P.number_key[1], 0, globals_block()->station_id, next,
                   sizeof next - 1);
  if (next[0]) sales_put(sales_prompt(b, P, sl_number), next);
  sales_put(sales_prompt(b, P, sl_DT), b->date_text);
  for (sales_label l : {sl_SD, sl_LI, sl_FL})
    if (const uint16_t p = sales_prompt(b, P, l))
      fld_put(running_screen, static_cast<int16_t>(p), 0, "");
  if (b->doc_rec) sb_free_module(b->doc_rec);
  b->doc_rec = nullptr;
  b->doc_dma = 0;
  b->edit_mode = 0;
  b->changed = 0;
}

}  // namespace

sales_block *sales_block_of(PWS *w, const sales_profile &P) {
  return w ? static_cast<sales_block *>(w->lib_data[P.slot]) : nullptr;
}

so_block *so_current() {
  PWS *w = trace_current_pws();
  return w ? static_cast<so_block *>(w->lib_data[lib_slot::ordering]) : nullptr;
}

quote_block *quote_current() {
  PWS *w = trace_current_pws();
  return w ? static_cast<quote_block *>(w->lib_data[lib_slot::quote]) : nullptr;
}

void sales_put(uint16_t n, const char *text) {
  if (n) fld_put(running_screen, static_cast<int16_t>(n), 1, text ? text : "");
}

int64_t sales_rate6(const sales_profile &P, double rate) {
  if (P.tax_rate_unit != 1.0) return static_cast<int64_t>(rate);
  return static_cast<int64_t>(rate * 1000000.0 + 0.5);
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

int32_t sales_entry() {
  globals_block();
  return 1;
}

void *sales_version_info(const sales_profile &P) {
  global_block *gb = globals_block();
  sb_call_export(P.library, "", "");
  str_copy("NONE", gb->build_code, 9);
  gb->build_answer |= 0x0001;
  return gb;
}

void sales_ini(const sales_profile &P) {
  PWS *w = pws_preamble();
  if (!w) return;
  const bool quote = sales_is_quote(P);
  w->prog_name = P.screen;
  sales_block *b = frame_block(w, P);
  if (!b) return;
  if (!frame_may_start(w, P)) return;
  const uint16_t db = w->db_number;
  global_block *gb = globals_block();

  if (quote) {
    // A user who enters quotations on the order screen gets that screen instead.
    w->pws_flags1 |= pws1_quiet;
    const bool on_orders = up_option(1, option_quotes_on_orders) != 0;
    w->pws_flags1 &= ~pws1_quiet;
    if (on_orders) {
      gb->quote_mode = 1;
      screen(1, 1, 0, "SO");
      w->pws_flags1 |= pws1_end_screen;
      w->pws_flags2 |= pws2_removing;
      return;
    }
  }
  const bool lsv_right = frame_read_rights(w, P);
  frame_set_up(w, b, P);
  memory_module *defaults = b->shared.sys_defaults;
  if (quote) {
    b->price_decimals = price_decimals(defaults);
  } else {
    if (gb->tax_rate == 0.0 && defaults)
      gb->tax_rate = str_to_double(fld_text(defaults, 2, 11)) / 1000000.0;
    unit_price_decimals(w, b, sales_prompt(b, P, sl_UP), defaults);
    home_price_decimals(w, sales_prompt(b, P, sl_UP));
    b->shared.allow_order_summary = frame_setting_is(defaults, -1, "ALLOW ORDER SUMMARY", "Y");
  }
  b->shared.category_pricing = frame_setting_is(defaults, -1, "CATEGORY PRICING", "Y");
  b->lsv = lsv_right && frame_setting_is(defaults, -1, "LSV", "Y");

  // The quotation takes its default rate from the defaults with every new document.
  if (!quote) b->tax_rate_default = gb->tax_rate;
  w->date_prompt = static_cast<int16_t>(sales_prompt(b, P, sl_DT));
  frame_reset(b, sales_prompt(b, P, sl_title));

  sales_new_document(P, db);
  b->shared.saved_doc_key[0] = 0;

  int64_t handed = 0;
  const ord_kind kind = frame_take_handed(w, b, &handed);
  if (kind == ord_kind_order || kind == ord_kind_quote) {
    if (!sales_show_document(P, w, b, db)) sales_new_document(P, db);
  } else if (kind == ord_kind_memorized && sales_has(P, sales_feature_memorized)) {
    b->shared.memo_dma = handed;
    memorized_as_new(P, w, b, db);
  }
  frame_handed_taken(w);
  if (sales_has(P, sales_feature_handler_done)) w->pws_flags14 |= pws14_handler_done;
}

void sales_new_document(const sales_profile &P, uint16_t database) {
  PWS *w = trace_current_pws();
  sales_block *b = sales_block_of(w, P);
  if (!b) return;
  const bool quote = sales_is_quote(P);
  auto pm = [&](sales_label l) { return sales_prompt(b, P, l); };
  const int16_t db = static_cast<int16_t>(database);
  const uint16_t today = frame_new_start(b);
  memory_module *defaults = b->shared.sys_defaults;
  sales_put(pm(sl_DT), b->date_text);
  if (quote) {
    char text[40];
    sales_put(pm(sl_NC), b->date_text);
    sales_put(pm(sl_EX), str_from_date8(sales_end_of_next_month(today), text, sizeof text - 1));
  } else {
    sales_put(pm(sl_SD), b->date_text);
  }
  frame_new_defaults(b, pm(sl_SV), pm(sl_TR), pm(sl_TA));
  if (quote) {
    const char *code = defaults ? fld_text(defaults, 2, 12) : "";
    b->price_code[0] = code[0] && static_cast<unsigned char>(code[0]) != 0xFF ? code[0] : 0;
    b->price_code[1] = 0;
    b->tax_rate_default =
        defaults ? static_cast<double>(sb_text_to_int64(fld_text(defaults, 2, 11))) : 0;
  } else {
    str_copy(defaults ? fld_text(defaults, 2, 12) : "", b->price_code, 9);
  }
  b->tax_rate_doc = b->tax_rate_default;
  frame_heading(b, today, pm(sl_title), pm(sl_today), pm(sl_now), pm(sl_page), pm(sl_message));

  // The ship-to of the last order is no default for the next one.
  if (!quote && pm(sl_ST) && w->screen_rec)
    fld_put(w->screen_rec, scr_field::default_value, static_cast<int16_t>(pm(sl_ST)), "");
  frame_new_number(&b->new_count, P, db, pm(sl_number));

  b->line_state = b->no_customer = b->cust_state = b->number_state = 0;
  std::memset(b->save_req, 0, sizeof b->save_req);
  b->edit_mode = b->changed = 0;
  b->doc_total = 0;
  b->shared.memo_dma = 0;
  std::memset(b->account_mask, 0, sizeof b->account_mask);
  b->acct_cust_ar = RelGL{};
  b->acct_cust_ar_text[0] = 0;
  b->quantity_word2 = 0;
  b->credit_warned = 0;
  sales_open_currency(w, db, 0);
  sales_companions(P, b, db);
  frame_new_cursor(w, P, pm(sl_mode));
}
