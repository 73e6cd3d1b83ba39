// Writing the order or quotation on the screen into its record, with the links kept in the
// records around it: the items and the serial, lot and location records that sell or hold it,
// the quotation it was made from, the memorized document it was started from.
#include <atomic>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "programs/common/order_record.h"
#include "sales.h"

namespace {

memory_module *const running_screen = nullptr;

std::atomic<sales_write_fault> write_fault{nullptr};

std::string first_line(memory_module *r, uint16_t p, int16_t line = 1) {
  if (!p) return "";
  const char *t = fld_text(r, static_cast<int16_t>(p), line);
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

int64_t screen_link(uint16_t p, int16_t line) {
  return p ? fld_dint(running_screen, static_cast<int16_t>(p), line) : 0;
}

uint16_t screen_day(uint16_t p) {
  return p ? str_to_date(first_line(running_screen, p).c_str()) : 0;
}

// The six links of an account prompt and the five after it.
RelGL screen_account(uint16_t p, int16_t line) {
  RelGL gl{};
  if (!p) return gl;
  gl.gl_account = screen_link(p, line);
  gl.center1 = screen_link(static_cast<uint16_t>(p + 1), line);
  gl.center2 = screen_link(static_cast<uint16_t>(p + 2), line);
  gl.center3 = screen_link(static_cast<uint16_t>(p + 3), line);
  gl.center4 = screen_link(static_cast<uint16_t>(p + 4), line);
  gl.gl_job = screen_link(static_cast<uint16_t>(p + 5), line);
  return gl;
}

// Lines of the screen: as long as the item column has an element or the quantity or unit price
// of the line holds text.
int32_t screen_lines(uint16_t in, uint16_t qo, uint16_t up) {
  const int32_t items = in ? fld_dint_count(running_screen, static_cast<int16_t>(in)) : 0;
  int32_t i = 1;
  for (; i <= ord_max_lines; ++i) {
    const int16_t line = static_cast<int16_t>(i);
    if (i > items && first_line(running_screen, qo, line).empty() &&
        first_line(running_screen, up, line).empty())
      break;
  }
  return i - 1;
}

void copy_prompts(memory_module *r, const uint16_t *prompts, const uint16_t *fields,
                  uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    if (!prompts[i]) continue;
    const char *text = fld_text(running_screen, static_cast<int16_t>(prompts[i]), 0);
    if (text[0]) fld_put_copy(r, static_cast<int16_t>(fields[i]), 0, text);
  }
}

// The record written: 0 when it could not be (the record engine has said why, or the fault hook
// refused it).
int64_t write_document(int16_t db, memory_module *r) {
  if (sales_write_fault f = write_fault.load(); f && f(db, r)) return 0;
  PWS *w = trace_current_pws();
  if (w) w->pws_flags1 |= pws1_new_record;  // a new record stays locked until released
  return rcwrt(db, r);
}

}  // namespace

void sales_set_write_fault(sales_write_fault fault) {
  write_fault.store(fault);
}

void sales_unlink_order(int16_t db, memory_module *r, int64_t dma) {
  if (!r || dma <= 0) return;
  const int32_t lines = ord_line_count(r);
  for (int32_t i = 1; i <= lines; ++i) {
    const int16_t line = static_cast<int16_t>(i);
    if (const int64_t item = ord_link(r, ord_link_item, line))
      ord_remove_backlink(db, item, 0, ord_item_backlinks, dma);
    for (int16_t aux : {ord_link_serial, ord_link_lot, ord_link_location})
      if (const int64_t a = ord_link(r, aux, line))
        ord_remove_backlink(db, a, 0, ord_aux_backlinks, dma);
  }
  if (const int64_t quote = ord_link(r, ord_link_quote, 1))
    ord_remove_backlink(db, quote, ord_file(db), ord_link_quote, dma);
}

namespace {

// The record is written: the order's links into its items, serial, lot and location records,
// its memorized document and its quotation (the first order made from one closes it).
void link_order(sales_block *b, int16_t db, memory_module *r, memory_module *old, int64_t dma,
                int32_t lines, uint16_t flags, int64_t memo, int64_t quote) {
  if (old) sales_unlink_order(db, old, dma);
  ord_move_on_orders(db, ord_open_by_item(old), ord_open_by_item(r));

  for (int32_t i = 1; i <= lines; ++i) {
    const int16_t line = static_cast<int16_t>(i);
    // A closed order sells nothing more: the items forget it, its auxiliary records do not.
    if (!(flags & ord_flag_complete))
      if (const int64_t item = ord_link(r, ord_link_item, line))
        ord_add_backlink(db, item, 0, ord_item_backlinks, dma);
    for (int16_t aux : {ord_link_serial, ord_link_lot, ord_link_location})
      if (const int64_t a = ord_link(r, aux, line))
        ord_add_backlink(db, a, 0, ord_aux_backlinks, dma);
  }
  if (memo) ord_memorized_used(db, memo, ord_date(r, ord_item_date));
  b->shared.memo_dma = 0;
  if (quote && ord_add_backlink(db, quote, ord_file(db), ord_link_quote, dma) == 1) {
    // The first order made from a quotation closes it, unless it is one to keep open.
    memory_module *q = rcredlf(db, low_word(quote), high_word(quote), ord_file(db));
    if (q) {
      const uint16_t qflags = ord_flags(q);
      if (!(qflags & ord_flag_keep_open) && !(qflags & ord_flag_complete)) {
        ord_set_flags(q, static_cast<uint16_t>(qflags | ord_flag_complete));
        rcwrtd(db, q);
      } else {
        sb_free_module(q);
      }
    }
  }
}

}  // namespace

int64_t sales_write_order(const sales_profile &P, sales_block *b, int16_t db, memory_module *r,
                          memory_module *old) {
  const bool quote = sales_is_quote(P);
  auto pm = [&](sales_label l) { return sales_prompt(b, P, l); };
  copy_prompts(r, b->copy_prompts, b->copy_fields, b->copy_count);
  const int32_t lines = screen_lines(pm(sl_IN), pm(sl_QO), pm(sl_UP));
  if (quote) {
    // The open quantities of a quotation are its quantities.
    fld_put_copy(r, ord_fld_open_qty, 0, fld_text(r, ord_fld_quantity, 0));
  } else {
    // A two-decimal screen stores the unit prices with four, as every other reader takes them.
    if (b->up_decimals == 2 && pm(sl_UP)) {
      for (int32_t i = 1; i <= lines; ++i) {
        const int16_t line = static_cast<int16_t>(i);
        char up[40];
        str_copy(first_line(running_screen, pm(sl_UP), line).c_str(), up, sizeof up - 1);
        if (up[0]) fld_put(r, ord_fld_unit_price, line, so_getup(up, sizeof up - 1));
      }
    }
    if (!b->refiling && first_line(running_screen, pm(sl_NC)).empty())
      fld_put(r, ord_fld_cycles, 1, "-1");
  }
  // The record keeps home prices and costs, as the invoices made from it take them.
  sales_record_home(P, b, db, r, lines);
  ord_set_date(r, ord_item_date, screen_day(pm(sl_DT)));
  // Dates -10 and -12: the order's call and last-invoiced dates, the quotation's expiry and
  // next-call dates.
  if (!quote) ord_set_date(r, ord_item_ship_date, screen_day(pm(sl_SD)));
  ord_set_date(r, ord_item_date_10, screen_day(pm(quote ? sl_EX : sl_CD)));
  ord_set_date(r, ord_item_date_12, screen_day(pm(quote ? sl_NC : sl_LI)));
  uint16_t flags = acc_flags_to_bits(first_line(running_screen, pm(sl_FL)).c_str());
  if (quote) {
    flags |= ord_flag_quote;
    if (b->refiling) flags |= ord_flag_refiled;
    ord_set_flags(r, flags);
  }
  ord_set_link(r, ord_link_customer, 1, screen_link(pm(sl_NM), 1));
  if (const int64_t sm = screen_link(pm(sl_SM), 1)) ord_set_link(r, ord_link_salesman, 1, sm);
  if (const int64_t st = screen_link(pm(sl_ST), 1)) ord_set_link(r, ord_link_ship_to, 1, st);
  const int64_t memo = quote ? 0 : b->shared.memo_dma;
  if (!quote) {
    if (first_line(running_screen, pm(sl_FR)).starts_with('E')) flags |= ord_flag_interval_e;
    if (b->refiling) flags |= ord_flag_refiled;
    if (flags) ord_set_flags(r, flags);
    if (memo) ord_set_link(r, ord_link_memorized, 1, memo);
  }
  const uint16_t in = pm(sl_IN);
  for (int32_t i = 1; i <= lines; ++i) {
    const int16_t line = static_cast<int16_t>(i);
    ord_set_link(r, ord_link_item, line, screen_link(in, line));
    // The order's lines keep their serial, lot and location records.
    if (in && !quote) {
      ord_set_link(r, ord_link_serial, line, screen_link(static_cast<uint16_t>(in + 1), line));
      ord_set_link(r, ord_link_lot, line, screen_link(static_cast<uint16_t>(in + 2), line));
      ord_set_link(r, ord_link_location, line, screen_link(static_cast<uint16_t>(in + 3), line));
    }
    const RelGL gl = screen_account(pm(sl_AC), line);
    if (gl.gl_account) ord_set_line_account(r, i, gl);
  }
  const RelGL ar = screen_account(pm(sl_TA), 1);
  if (ar.gl_account) ord_set_receivable(r, ar);
  const int64_t from_quote = quote ? 0 : screen_link(pm(sl_QT), 1);
  if (from_quote) ord_set_link(r, ord_link_quote, 1, from_quote);
  // The documents made from a quotation are no prompt's: a refiled one keeps its list.
  if (quote && old)
    for (int32_t i = 1; i <= fld_dint_count(old, ord_link_quote); ++i) {
      const int16_t e = static_cast<int16_t>(i);
      ord_set_link(r, ord_link_quote, e, ord_link(old, ord_link_quote, e));
    }

  // The record first: until it is written nothing around it changes, so a refused write leaves
  // the stored document and every list that names it as they were.
  const int64_t dma = write_document(db, r);
  if (!dma) return 0;
  b->doc_dma = dma;
  if (!quote) link_order(b, db, r, old, dma, lines, flags, memo, from_quote);
  return dma;
}
