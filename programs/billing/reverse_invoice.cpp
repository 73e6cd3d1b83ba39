// Reversing a stored invoice before it is filed again, deleted or voided: its lines' stock
// back through the inventory adjustments, its quantities back onto its sales order, its
// journal entry re-applied, deleted or voided, and the records that point at it unhooked.
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "common/record_image.h"
#include "filing.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "programs/common/doc_order.h"
#include "programs/common/doc_stock.h"
#include "programs/common/money.h"
#include "programs/common/order_record.h"
#include "pws.h"
#include "pws_flags.h"
#include "rt/access.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "si_prompt.h"

namespace {

constexpr int64_t one = 10000;             // a quantity of 1 (four decimals)
constexpr int16_t ord_fld_standing = 25;   // any text: a standing order
constexpr int16_t job_fld_documents = 17;  // the documents a job was billed on
constexpr int16_t inv_fld_linked = 16;     // 64-bit elements 1..: records that point here
constexpr int16_t inv_fld_applied = 7;     // 64-bit 1: applies to; further: applied to it

// The back-link lists of the records an invoice's field 16 names.
struct backlink_fields {
  const char *kind;  // acc_rec_is kind, null for any other record
  int16_t links;     // field of invoice addresses
  int16_t texts;     // text field emptied beside them
};
constexpr backlink_fields backlinks[] = {
    {"TIMETICKET", 11, 25},
    {"GJ", 6, 18},
    {nullptr, 10, 27},
};

bool list_byte(const std::string &s) {
  return !s.empty() && static_cast<unsigned char>(s[0]) >= 0x80;
}

uint16_t u16_item(memory_module *r, int16_t item) {
  uint8_t b[2] = {};
  fld_raw_copy(r, item, b, 2);
  return get_u16le(b);
}

int64_t i64_item(memory_module *r, int16_t item) {
  uint8_t b[8] = {};
  fld_raw_copy(r, item, b, 8);
  return get_i64le(b);
}

void put_i64_item(memory_module *r, int16_t item, int64_t v) {
  uint8_t b[8];
  put_i64le(b, v);
  fld_put(r, item, 8, reinterpret_cast<const char *>(b));
}

int64_t link_of(memory_module *r, int16_t field, int16_t element) {
  return r ? fld_dint(r, field, element) : 0;
}

si_module_ptr read_locked(int16_t db, int64_t dma, uint16_t file) {
  if (dma <= 0) return nullptr;
  return si_module_ptr(file ? rcredlf(db, low_word(dma), high_word(dma), file)
                            : rcredl(db, low_word(dma), high_word(dma)));
}

// Writes a locked record when it changed, else gives its lock back.
void write_or_release(int16_t db, si_module_ptr r, bool changed) {
  if (changed)
    rcwrtd(db, r.release());
  else
    r.reset();
}

// The amount of entry n of a journal entry's record (hundredths), 0 when it has none.
int64_t entry_amount(memory_module *tj, const std::string &number) {
  const int64_t n = si_number(number);
  if (!tj || n <= 0 || n > 0x7FFF) return 0;
  return si_number(si_field_text(tj, trn_fld_amounts, static_cast<int16_t>(n)));
}

// The amounts of entries `receivable` and `cash` of the journal entry at `entry`, added up.
int64_t entry_amounts_of(int16_t db, int64_t entry, const std::string &receivable,
                         const std::string &cash) {
  if (!entry) return 0;
  si_module_ptr tj(rcredf(db, low_word(entry), high_word(entry), si_journal_file(db)));
  return tj ? entry_amount(tj.get(), receivable) + entry_amount(tj.get(), cash) : 0;
}

// Takes every element equal to dma out of a 64-bit list: true when one was there.
bool remove_link(memory_module *r, int16_t field, int64_t dma) {
  bool removed = false;
  for (int32_t e = fld_dint_count(r, field); e >= 1; --e) {
    if (fld_dint(r, field, static_cast<int16_t>(e)) != dma) continue;
    fld_del_dint(r, field, static_cast<int16_t>(e));
    removed = true;
  }
  return removed;
}

// Invoice line n as its order sees it: the item, its companions (fields 8, 10 and 11 beside
// the order line's serial, lot and location), its text and the quantity shipped.
doc_order_line order_line(memory_module *doc, int16_t n) {
  doc_order_line l;
  l.item = link_of(doc, inv_fld_items, n);
  l.serial = link_of(doc, inv_fld_lot, n);
  l.lot = link_of(doc, inv_fld_serial, n);
  l.location = link_of(doc, inv_fld_sales, n);
  l.description = si_field_text(doc, inv_fld_describe, n);
  const std::string shipped = si_field_text(doc, inv_fld_shipped, n);
  l.shipped_typed = !shipped.empty() && !list_byte(shipped);
  l.shipped = l.shipped_typed ? si_scaled_quantity(shipped) : 0;
  return l;
}

// The invoice's shipped quantities back onto the order. The box build's lines carry the
// order's description and what they pack after it, and are held only to the records the order
// line names.
void credit_order(int16_t db, memory_module *doc, memory_module *order) {
  std::vector<doc_order_line> lines;
  for (int16_t n = 1; n <= fld_text_count(doc, inv_fld_shipped); ++n)
    lines.push_back(order_line(doc, n));
  const bool box = si_current_profile().features & si_feature_box_filing;
  doc_order_credit_rules rules;
  rules.named_records_only = box;
  rules.text_prefix = box;
  doc_order_credit(db, order, lines, rules);
}

// A delete or void unhooks the invoice from the records that point at it: the record the
// entry's field 8 names first, then the time tickets, journal entries and others of field 16.
void unhook(int16_t db, memory_module *doc, memory_module *tj, int64_t doc_dma) {
  int64_t first = 0;
  for (int32_t e = 1; e <= fld_dint_count(tj, trn_fld_jobs) && !first; ++e)
    first = fld_dint(tj, trn_fld_jobs, static_cast<int16_t>(e));
  si_module_ptr named = read_locked(db, first, 0);
  if (!named) return;
  const bool removed = remove_link(named.get(), job_fld_documents, doc_dma);
  write_or_release(db, std::move(named), removed);

  for (int32_t e = 1; e <= fld_dint_count(doc, inv_fld_linked); ++e) {
    si_module_ptr r = read_locked(db, fld_dint(doc, inv_fld_linked, static_cast<int16_t>(e)), 0);
    if (!r) continue;
    const backlink_fields *f = &backlinks[0];
    while (f->kind && !acc_rec_is(0, 0, r.get(), f->kind)) ++f;
    bool changed = false;
    for (int32_t k = 1; k <= fld_dint_count(r.get(), f->links); ++k) {
      const auto el = static_cast<int16_t>(k);
      if (fld_dint(r.get(), f->links, el) != doc_dma) continue;
      fld_put_dint(r.get(), f->links, el, 0, 0);
      fld_put(r.get(), f->texts, el, "");
      changed = true;
    }
    write_or_release(db, std::move(r), changed);
  }
}

// A memo is taken off the invoice it applies to; any other invoice off the documents that
// name it. paid_back is what the memo's receivable and cash entries posted.
void unapply(int16_t db, memory_module *doc, uint16_t flags, int64_t doc_dma, int64_t paid_back) {
  const uint16_t file = si_invoice_file(db);
  if (flags & inv_flag_memo) {
    const int64_t target = link_of(doc, inv_fld_applied, 1);
    si_module_ptr r = read_locked(db, target, file);
    if (!r) return;
    if (!remove_link(r.get(), inv_fld_applied, doc_dma)) return;  // released
    put_i64_item(r.get(), inv_item_paid, i64_item(r.get(), inv_item_paid) + paid_back);
    const auto f = static_cast<uint16_t>(u16_item(r.get(), inv_item_flags) & ~inv_flag_paid);
    uint8_t b[2];
    put_u16le(b, f);
    fld_put(r.get(), inv_item_flags, 2, reinterpret_cast<const char *>(b));
    rcwrtd(db, r.release());
    return;
  }
  for (int16_t e = 1; e <= fld_dint_count(doc, inv_fld_applied); ++e) {
    const int64_t other = fld_dint(doc, inv_fld_applied, e);
    if (!other) break;
    si_module_ptr r = read_locked(db, other, file);
    if (!r) continue;
    const bool removed = remove_link(r.get(), inv_fld_applied, doc_dma);
    write_or_release(db, std::move(r), removed);
  }
}

}  // namespace

void si_reverse_line(int16_t line, PWS *w, int64_t item, int64_t link2, int64_t link3,
                     int64_t link4) {
  si_block *b = si_block_of(w);
  if (!b || !b->doc_rec || !item) return;
  memory_module *doc = b->doc_rec;
  const std::string shipped = si_field_text(doc, inv_fld_shipped, line);
  const std::string ordered = si_field_text(doc, inv_fld_ordered, line);
  int64_t q = shipped.empty() && ordered.empty() ? one : si_scaled_quantity(shipped);
  int64_t back = 0;
  if (u16_item(doc, inv_item_flags) & inv_flag_cash_transfer) {
    back = -q;
    q = 0;
  } else if (!b->so_flag8) {
    const int64_t o = shipped.empty() && ordered.empty() ? one : si_scaled_quantity(ordered);
    back = o > q ? q - o : 0;
  }
  int64_t cost = 0;
  const std::string cost_entry = si_field_text(doc, inv_fld_cost, line);
  if (!cost_entry.empty() && q) {
    // The entry's cost (hundredths) per unit, at four decimals.
    cost =
        money_div_round(static_cast<money_wide>(entry_amount(b->tj_rec, cost_entry)) * 1000000, q)
            .value_or(0);
  }
  // The stock comes back at the item's own cost; the entry's cost is only handed back.
  doc_stock_line l;
  l.item = item;
  l.serial = link2;
  l.lot = link3;
  l.location = link4;
  l.quantity = q;
  l.owed = -back;
  l.cost = cost;
  l.price = si_number(si_field_text(doc, inv_fld_price, line));
  doc_stock(w, b->costing_flags).put_back(l, doc_stock_keep_cost | doc_stock_first_cost);
}

void si_restore_reversed(PWS *w, uint16_t database) {
  si_block *b = si_block_of(w);
  if (!b || !b->refile_reversed_dma || b->refile_reversed_dma != b->doc_dma || !b->doc_rec) return;
  b->refile_reversed_dma = 0;
  const auto db = static_cast<int16_t>(database);
  memory_module *doc = b->doc_rec;
  const uint16_t flags = u16_item(doc, inv_item_flags);
  const uint16_t journal = si_journal_file(db);
  if (!b->tj_rec) {
    if (const int64_t entry = link_of(doc, inv_fld_number, 1))
      b->tj_rec = rcredlf(db, low_word(entry), high_word(entry), journal);
  }
  memory_module *tj = b->tj_rec;
  if (!tj) return;  // without an entry the reversal undid nothing
  const bool voided = u16_item(tj, trn_item_state) & trn_state_voided;
  if (!voided || (!(flags & inv_flag_void) && (flags & inv_flag_cash_transfer))) {
    // Each line's stock out again at the cost the reversal gave back, as si_reverse_line put it.
    doc_stock stock(w, b->costing_flags);
    for (int16_t n = 1; n <= fld_dint_count(doc, inv_fld_items); ++n) {
      const int64_t item = fld_dint(doc, inv_fld_items, n);
      if (!item) continue;
      const std::string shipped = si_field_text(doc, inv_fld_shipped, n);
      const std::string ordered = si_field_text(doc, inv_fld_ordered, n);
      int64_t q = shipped.empty() && ordered.empty() ? one : si_scaled_quantity(shipped);
      int64_t back = 0;
      if (flags & inv_flag_cash_transfer) {
        back = -q;
        q = 0;
      } else if (!b->so_flag8) {
        const int64_t o = shipped.empty() && ordered.empty() ? one : si_scaled_quantity(ordered);
        back = o > q ? q - o : 0;
      }
      doc_stock_line l;
      l.item = item;
      l.serial = link_of(doc, inv_fld_lot, n);
      l.lot = link_of(doc, inv_fld_serial, n);
      l.location = link_of(doc, inv_fld_sales, n);
      l.quantity = q;
      l.owed = -back;
      const std::string cost_entry = si_field_text(doc, inv_fld_cost, n);
      if (!cost_entry.empty() && q)
        l.cost = money_div_round(static_cast<money_wide>(entry_amount(tj, cost_entry)) * 1000000, q)
                     .value_or(0);
      l.price = si_number(si_field_text(doc, inv_fld_price, n));
      stock.move_out(l, doc_stock_keep_cost | doc_stock_first_cost);
    }
    // The order's quantities off again; a quote or a standing order was left as it was.
    const int64_t order_dma = link_of(doc, inv_fld_order, 1);
    si_module_ptr order = read_locked(db, order_dma, ord_file(db));
    if (order && !ord_is_quote(order.get()) &&
        si_field_text(order.get(), ord_fld_standing, 1).empty()) {
      std::vector<doc_order_line> lines;
      for (int16_t n = 1; n <= fld_text_count(doc, inv_fld_shipped); ++n)
        lines.push_back(order_line(doc, n));
      doc_order_rules rules;
      rules.match = doc_order_match::spread;
      rules.complete_clears_backordered = true;
      doc_order_invoiced(db, order.get(), order_dma, lines, rules);
      rcwrtd(db, order.release());
    }
  }
  // A memo counts as paid on the invoice it applies to again.
  if (flags & inv_flag_memo) {
    const int64_t target = link_of(doc, inv_fld_applied, 1);
    si_module_ptr r = read_locked(db, target, si_invoice_file(db));
    if (!r) return;
    bool listed = false;
    for (int32_t e = 1; e <= fld_dint_count(r.get(), inv_fld_applied) && !listed; ++e)
      listed = fld_dint(r.get(), inv_fld_applied, static_cast<int16_t>(e)) == b->doc_dma;
    if (listed) {
      r.reset();
      return;
    }
    fld_ins_dint(r.get(), inv_fld_applied, 1, low_word(b->doc_dma), high_word(b->doc_dma));
    const int64_t paid_back = entry_amount(tj, si_field_text(doc, inv_fld_receivable, 1)) +
                              entry_amount(tj, si_field_text(doc, inv_fld_cash, 1));
    const int64_t paid = i64_item(r.get(), inv_item_paid) - paid_back;
    put_i64_item(r.get(), inv_item_paid, paid);
    const int64_t owed = entry_amounts_of(db, fld_dint(r.get(), inv_fld_number, 1),
                                          si_field_text(r.get(), inv_fld_receivable, 1),
                                          si_field_text(r.get(), inv_fld_cash, 1));
    if (paid && paid >= owed) {
      uint8_t f[2];
      put_u16le(f, static_cast<uint16_t>(u16_item(r.get(), inv_item_flags) | inv_flag_paid));
      fld_put(r.get(), inv_item_flags, 2, reinterpret_cast<const char *>(f));
    }
    rcwrtd(db, r.release());
  }
}

void si_reverse_invoice(PWS *w, uint16_t database, char mode, int64_t *out) {
  if (out) *out = 0;
  si_block *b = si_block_of(w);
  if (!b || !b->doc_rec) return;
  const auto db = static_cast<int16_t>(database);
  memory_module *doc = b->doc_rec;
  const uint16_t flags = u16_item(doc, inv_item_flags);
  const uint16_t journal = si_journal_file(db);
  if (!b->tj_rec) {
    if (const int64_t entry = link_of(doc, inv_fld_number, 1))
      b->tj_rec = rcredlf(db, low_word(entry), high_word(entry), journal);
  }
  int64_t paid_back = 0;
  if (memory_module *tj = b->tj_rec) {
    const int64_t entry = rec_mldma(tj->record);
    // Lines and order, unless a void already gave them back.
    si_module_ptr order;
    bool standing = false;
    const bool voided = u16_item(tj, trn_item_state) & trn_state_voided;
    if (!voided || (!(flags & inv_flag_void) && (flags & inv_flag_cash_transfer))) {
      b->so_dma = link_of(doc, inv_fld_order, 1);
      order = read_locked(db, b->so_dma, ord_file(db));
      if (order && ord_is_quote(order.get())) order.reset();
      standing = order && !si_field_text(order.get(), ord_fld_standing, 1).empty();
      for (int16_t n = 1; n <= fld_dint_count(doc, inv_fld_items); ++n) {
        const int64_t item = fld_dint(doc, inv_fld_items, n);
        if (!item) continue;
        si_reverse_line(n, w, item, link_of(doc, inv_fld_lot, n), link_of(doc, inv_fld_serial, n),
                        link_of(doc, inv_fld_sales, n));
        if (order && !standing) doc_order_relink(db, order.get(), b->so_dma, order_line(doc, n));
      }
    }
    paid_back = entry_amount(tj, si_field_text(doc, inv_fld_receivable, 1)) +
                entry_amount(tj, si_field_text(doc, inv_fld_cash, 1));
    if (order && !standing) {
      credit_order(db, doc, order.get());
      rcwrtd(db, order.release());
    }
    order.reset();  // a standing order is left as it was

    if (mode == si_reverse_delete || mode == si_reverse_void) unhook(db, doc, tj, b->doc_dma);

    if (mode == si_reverse_delete) {
      trn_delete(db, entry);
      sb_free_module(b->tj_rec);
      b->tj_rec = nullptr;
    } else if (mode == si_reverse_void) {
      const int64_t voiding = trn_void(db, entry);
      if (out) *out = voiding;
    } else {
      trn_update(db, entry, 0);
    }

    for (int16_t e = 2;; ++e) {
      const int64_t further = link_of(doc, inv_fld_number, e);
      if (!further) break;
      si_module_ptr r = read_locked(db, further, journal);
      if (r) trn_delete(db, further);
    }
  }
  unapply(db, doc, flags, b->doc_dma, paid_back);
}
