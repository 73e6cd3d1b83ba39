// The sales order of a filed invoice: taken off on filing by each program's rules, given back
// on reversal, and the quotation an invoice accepts.
#include "doc_order.h"

#include <algorithm>

#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "order_record.h"

namespace {

constexpr int64_t count_open_ended = 65535;
constexpr char backordered_text[] = "Sales Order contains backordered items";

bool list_byte(const std::string &t) {
  return !t.empty() && static_cast<unsigned char>(t[0]) >= 0x80;
}

// Element e of a text field (the field library gives the rest of the field from it).
std::string text_of(memory_module *r, int16_t field, int32_t e) {
  const char *t = fld_text(r, field, static_cast<int16_t>(e));
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

// Puts v at the head of the record's 64-bit list, unless the list holds it already.
void relink_at_head(int16_t db, int64_t record, int16_t field, int64_t v) {
  if (record <= 0) return;
  memory_module *r = rcredl(db, low_word(record), high_word(record));
  if (!r) return;
  bool there = false;
  for (int32_t e = 1; e <= fld_dint_count(r, field) && !there; ++e)
    there = fld_dint(r, field, static_cast<int16_t>(e)) == v;
  if (there) {
    sb_free_module(r);
    return;
  }
  fld_ins_dint(r, field, 1, low_word(v), high_word(v));
  rcwrtd(db, r);
}

// The invoice count: one invoice fewer to make (a count of 0, -1 or 65535 never ends). -> true
// when this was the last one.
bool count_invoice(memory_module *order) {
  const std::string text = text_of(order, ord_fld_cycles, 1);
  if (text.empty()) return false;
  const int64_t n = sb_text_to_int64(text.c_str());
  if (n == 0 || n == -1 || n == count_open_ended) return false;
  char t[32] = {};
  sb_int64_to_text(low_word(n - 1), high_word(n - 1), t, sizeof t - 1);
  fld_put(order, ord_fld_cycles, 1, t);
  return n == 1;
}

// The sales invoice's take-off: see doc_order_match::spread.
bool take_off_spread(memory_module *o, const std::vector<doc_order_line> &lines) {
  const int32_t count = std::max(ord_line_count(o), fld_text_count(o, ord_fld_open_qty));
  bool short_shipped = false;
  for (const doc_order_line &l : lines) {
    if (!l.shipped_typed) continue;
    int64_t q = l.shipped;
    bool same = false;
    for (int16_t i = 1; i <= ord_max_lines && ord_link(o, ord_link_item, i); ++i)
      if (ord_link(o, ord_link_item, i) == l.item && ord_link(o, ord_link_serial, i) == l.serial)
        same = true;
    for (int16_t i = 1; i <= count && q; ++i) {
      int64_t r = ord_line_scaled(o, ord_fld_open_qty, i, nullptr);
      if (r <= 0) continue;
      const std::string od = text_of(o, ord_fld_description, i);
      bool match;
      if (l.item) {
        const int64_t serial = ord_link(o, ord_link_serial, i);
        match = ord_link(o, ord_link_item, i) == l.item && (!serial || serial == l.serial) &&
                (!same || l.description.compare(0, od.size(), od) == 0);
      } else {
        // An empty text would tie a line without item to any order line without one.
        match = !od.empty() && l.description == od;
      }
      if (!match) continue;
      r -= q;
      if (r != 0 && l.short_line) short_shipped = true;
      q = r < 0 ? -r : 0;
      if (r < 0) r = 0;
      fld_put(o, ord_fld_open_qty, i, doc_quantity_text(r).c_str());
    }
  }
  return short_shipped;
}

// Order processing's take-off: see doc_order_match::one_each.
bool take_off_one_each(memory_module *o, const std::vector<doc_order_line> &lines) {
  const int32_t order_lines = std::min(fld_text_count(o, ord_fld_open_qty), ord_max_lines);
  std::vector<bool> taken(static_cast<size_t>(order_lines) + 1, false);
  bool remainder = false;
  for (const doc_order_line &l : lines) {
    if (!l.shipped_typed) continue;
    int32_t found = 0;
    for (int32_t i = 1; i <= order_lines && !found; ++i) {
      const auto e = static_cast<int16_t>(i);
      const std::string open = text_of(o, ord_fld_open_qty, i);
      if (open.empty()) break;
      if (taken[static_cast<size_t>(i)] || list_byte(open) ||
          ord_line_scaled(o, ord_fld_open_qty, i, nullptr) <= 0)
        continue;
      const bool same = l.item ? ord_link(o, ord_link_item, e) == l.item &&
                                     ord_link(o, ord_link_serial, e) == l.serial &&
                                     ord_link(o, ord_link_lot, e) == l.lot &&
                                     ord_link(o, ord_link_location, e) == l.location
                               : !ord_link(o, ord_link_item, e) &&
                                     text_of(o, ord_fld_description, i) == l.description;
      if (same) found = i;
    }
    if (!found) continue;
    taken[static_cast<size_t>(found)] = true;
    const int64_t left =
        std::max<int64_t>(ord_line_scaled(o, ord_fld_open_qty, found, nullptr) - l.shipped, 0);
    if (left > 0) remainder = true;
    fld_put(o, ord_fld_open_qty, static_cast<int16_t>(found), doc_quantity_text(left).c_str());
  }
  return remainder;
}

// Any line with a quantity still open.
bool any_open(memory_module *o) {
  const int32_t n = std::min(fld_text_count(o, ord_fld_open_qty), ord_max_lines);
  for (int32_t i = 1; i <= n; ++i)
    if (!list_byte(text_of(o, ord_fld_open_qty, i)) &&
        ord_line_scaled(o, ord_fld_open_qty, i, nullptr) != 0)
      return true;
  return false;
}

// A completed order no longer shows among the open orders of its items and their records.
void unlink_order(int16_t db, memory_module *o, int64_t order_dma) {
  const uint16_t item_file = dadfil(db, get_item_table);
  const uint16_t aux_file = dadfil(db, get_aux_table);
  const int32_t count =
      std::min(std::max(ord_line_count(o), fld_dint_count(o, ord_link_item)), ord_max_lines);
  for (int16_t i = 1; i <= count; ++i) {
    if (const int64_t item = ord_link(o, ord_link_item, i))
      ord_remove_backlink(db, item, item_file, ord_item_backlinks, order_dma);
    for (int16_t f : {ord_link_serial, ord_link_lot, ord_link_location})
      if (const int64_t c = ord_link(o, f, i))
        ord_remove_backlink(db, c, aux_file, ord_aux_backlinks, order_dma);
  }
}

// Order line i can take back the reversed invoice line's shipped quantity.
bool order_line_takes(memory_module *order, const doc_order_line &l, int32_t i,
                      const doc_order_credit_rules &rules) {
  bool empty = true;
  ord_line_scaled(order, ord_fld_open_qty, i, &empty);
  if (empty) return false;
  const auto e = static_cast<int16_t>(i);
  if (!l.item) {
    const std::string ordered = text_of(order, ord_fld_description, i);
    // Only a text names the order line of a line without item; an order line without a
    // description matches no such line.
    if (rules.text_prefix)
      return !ordered.empty() && l.description.compare(0, ordered.size(), ordered) == 0;
    return !ordered.empty() && ordered == l.description;
  }
  if (ord_link(order, ord_link_item, e) != l.item) return false;
  const int16_t fields[] = {ord_link_serial, ord_link_lot, ord_link_location};
  const int64_t records[] = {l.serial, l.lot, l.location};
  for (int k = 0; k < 3; ++k) {
    const int64_t named = ord_link(order, fields[k], e);
    if (rules.named_records_only && !named) continue;
    if (named != records[k]) return false;
  }
  return true;
}

}  // namespace

std::string doc_quantity_text(int64_t q) {
  const bool negative = q < 0;
  const uint64_t m = negative ? 0 - static_cast<uint64_t>(q) : static_cast<uint64_t>(q);
  std::string t = std::to_string(m / 10000);
  std::string fraction = std::to_string(m % 10000 + 10000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) t += "." + fraction;
  return negative && m ? "-" + t : t;
}

doc_order_outcome doc_order_invoiced(int16_t db, memory_module *order, int64_t order_dma,
                                     const std::vector<doc_order_line> &lines,
                                     const doc_order_rules &rules) {
  doc_order_outcome out;
  const ord_open_quantities was_open = ord_open_by_item(order);
  if (rules.invoice_day) ord_set_date(order, ord_item_date_12, rules.invoice_day);
  uint16_t flags = ord_flags(order);
  const bool last = count_invoice(order);
  if (last) {
    flags |= ord_flag_complete;
    out.complete = rules.count_closes;
  }
  if (rules.take_off) {
    out.short_shipped = rules.match == doc_order_match::spread ? take_off_spread(order, lines)
                                                               : take_off_one_each(order, lines);
    const bool open = any_open(order);
    if (out.short_shipped) {
      flags |= ord_flag_backordered;
    } else if (!open) {
      if (rules.complete_clears_backordered) flags &= ~ord_flag_backordered;
      flags |= ord_flag_complete;
      out.complete = true;
    }
    if (out.short_shipped || open) msg_show(msg_note, backordered_text);
  }
  ord_set_flags(order, flags);
  if (out.complete) unlink_order(db, order, order_dma);
  // What the invoice shipped, and all of an order it closed, is no longer on order.
  ord_move_on_orders(db, was_open, ord_open_by_item(order));
  return out;
}

bool doc_order_accept_quote(memory_module *quote, int64_t customer, int64_t invoice) {
  const uint16_t flags = ord_flags(quote);
  if ((flags & ord_flag_keep_open) || ord_link(quote, ord_link_customer, 1) != customer)
    return false;
  ord_set_flags(quote, flags | ord_flag_complete);
  // The first empty element of its list gets the invoice, unless the list has it already.
  int16_t at = 1;
  for (; at <= fld_dint_count(quote, ord_link_quote); ++at) {
    const int64_t v = fld_dint(quote, ord_link_quote, at);
    if (v == invoice) return true;
    if (!v) break;
  }
  fld_put_dint(quote, ord_link_quote, at, low_word(invoice), high_word(invoice));
  return true;
}

void doc_order_relink(int16_t db, memory_module *order, int64_t order_dma,
                      const doc_order_line &line) {
  const int32_t lines = ord_line_count(order);
  for (int32_t i = 1; i <= lines; ++i) {
    if (ord_link(order, ord_link_item, static_cast<int16_t>(i)) != line.item) continue;
    relink_at_head(db, line.item, ord_item_backlinks, order_dma);
    break;
  }
  const int16_t fields[] = {ord_link_serial, ord_link_lot, ord_link_location};
  const int64_t records[] = {line.serial, line.lot, line.location};
  for (int k = 0; k < 3; ++k) {
    if (!records[k]) continue;
    for (int32_t i = 1; i <= lines; ++i) {
      if (ord_link(order, fields[k], static_cast<int16_t>(i)) != records[k]) continue;
      relink_at_head(db, records[k], ord_aux_backlinks, order_dma);
      break;
    }
  }
}

void doc_order_credit(int16_t db, memory_module *order, const std::vector<doc_order_line> &lines,
                      const doc_order_credit_rules &rules) {
  const ord_open_quantities was_open = ord_open_by_item(order);
  const std::string count = text_of(order, ord_fld_cycles, 1);
  // An order that keeps no count (no text) keeps none: a count made up here would close the
  // order at its next invoice.
  if (!count.empty()) {
    const int64_t c = sb_text_to_int64(count.c_str());
    if (c != count_open_ended && c != -1) {
      char t[32] = {};
      sb_int64_to_text(low_word(c + 1), high_word(c + 1), t, sizeof t - 1);
      fld_put(order, ord_fld_cycles, 1, t);
    }
  }
  const int32_t order_lines = ord_line_count(order);
  for (size_t k = 0; k < lines.size(); ++k) {
    const doc_order_line &l = lines[k];
    if (!l.shipped_typed) continue;
    const auto n = static_cast<int32_t>(k + 1);
    int32_t to = 0;
    if (n <= order_lines && order_line_takes(order, l, n, rules)) to = n;
    for (int32_t i = 1; i <= order_lines && !to; ++i)
      if (order_line_takes(order, l, i, rules)) to = i;
    if (!to) continue;  // nowhere to put it back
    const int64_t open = ord_line_scaled(order, ord_fld_open_qty, to, nullptr);
    fld_put(order, ord_fld_open_qty, static_cast<int16_t>(to),
            doc_quantity_text(open + l.shipped).c_str());
  }
  ord_set_flags(order, static_cast<uint16_t>(ord_flags(order) & ~ord_flag_complete));
  ord_move_on_orders(db, was_open, ord_open_by_item(order));
}
