// Reading a purchase invoice or a purchase order for its form: the record found by number in
// the number index of the company's purchase-invoice or purchase-order file. An invoice is read
// back as the invoice program files it (its number, order, terms, ship via and lines: item,
// description, quantity received, unit cost) with its journal entry's date, vendor and amounts
// (each line's, the freight, the payable); an order as the order program files it (number,
// date, vendor, ship-to, terms, ship via, and its lines at their unit costs).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "documents.h"
#include "global_block.h"
#include "programs/purchasing/records/purchase_records.h"
#include "pws.h"
#include "record_fields.h"
#include "rt/field.h"
#include "rt/index.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/transact.h"

namespace {

void fill_purchase(int16_t db, memory_module *rec, rpg_document *doc) {
  doc->kind = rpg_invoice;
  rpg_put(doc->number, rpg_text_of(rec, pi_fld_number, 1));
  rpg_put(doc->terms, rpg_text_of(rec, pi_fld_terms, 1));
  rpg_put(doc->ship_via, rpg_text_of(rec, pi_fld_ship_via, 1));
  if (rpg_module_ptr order = rpg_read_at(db, fld_dint(rec, pi_link_order, 0)))
    rpg_put(doc->po, rpg_text_of(order.get(), po_fld_number, 1));
  rpg_fill_seller(db, &doc->seller);

  trn_entry head{};
  const std::vector<trn_line> lines = rpg_entry_lines(db, fld_dint(rec, pi_link_tj, 1), &head);
  auto amount = [&](int16_t field, int16_t element) {
    return rpg_entry_amount(lines, rec, field, element);
  };
  if (head.date) rpg_put(doc->date, rpg_date_text(head.date));
  rpg_fill_address(db, head.name, &doc->bill_to, doc->customer, sizeof doc->customer);
  if (const int64_t ship_to = fld_dint(rec, pi_link_ship_to, 1))
    rpg_fill_address(db, ship_to, &doc->ship_to, nullptr, 0);

  int64_t subtotal = 0;
  for (int16_t n = 1; n <= rpg_lines_max; ++n) {
    const std::string description = rpg_text_of(rec, pi_fld_description, n);
    const std::string received = rpg_text_of(rec, pi_fld_received, n);
    const std::string cost = rpg_text_of(rec, pi_fld_unit_cost, n);
    const int64_t item = fld_dint(rec, pi_link_item, n);
    if (description.empty() && received.empty() && cost.empty() && !item) break;
    rpg_line &l = doc->lines[doc->line_count++];
    if (rpg_module_ptr r = rpg_read_at(db, item)) rpg_put(l.item, rpg_text_of(r.get(), 1, 1));
    rpg_put(l.description, description);
    l.quantity = received.empty() ? rpg_quantity_of(rpg_text_of(rec, pi_fld_ordered, n))
                                  : rpg_quantity_of(received);
    l.price = rpg_number_of(cost);
    l.amount = amount(pi_fld_tj_line, n);
    subtotal += l.amount;
  }
  doc->subtotal = subtotal;
  doc->freight = amount(pi_fld_freight_line, 0);
  doc->total = -amount(pi_fld_payable_line, 0);
  uint8_t paid[8] = {};
  fld_raw_copy(rec, pi_item_paid, paid, 8);
  doc->paid = get_i64le(paid);
}

void fill_order(int16_t db, memory_module *rec, rpg_document *doc) {
  doc->kind = rpg_order;
  rpg_put(doc->number, rpg_text_of(rec, po_fld_number, 1));
  rpg_put(doc->terms, rpg_text_of(rec, po_fld_terms, 1));
  rpg_put(doc->ship_via, rpg_text_of(rec, po_fld_ship_via, 1));
  rpg_put(doc->po, rpg_text_of(rec, po_fld_oo, 1));
  rpg_fill_seller(db, &doc->seller);
  if (const auto day = uint16_t(fld_dint(rec, po_item_date, 2)))
    rpg_put(doc->date, rpg_date_text(day));
  rpg_fill_address(db, fld_dint(rec, po_fld_number, 0), &doc->bill_to, doc->customer,
                   sizeof doc->customer);
  if (const int64_t ship_to = fld_dint(rec, po_fld_terms, 0))
    rpg_fill_address(db, ship_to, &doc->ship_to, nullptr, 0);
  int64_t total = 0;
  for (int16_t e = 1; e <= rpg_lines_max; ++e) {
    const std::string ordered = rpg_text_of(rec, po_fld_ordered, e);
    const std::string cost = rpg_text_of(rec, po_fld_unit_cost, e);
    const std::string description = rpg_text_of(rec, po_fld_description, e);
    const int64_t item = fld_dint(rec, po_fld_ordered, e);
    if (ordered.empty() && cost.empty() && description.empty() && !item) break;
    rpg_line &l = doc->lines[doc->line_count++];
    if (rpg_module_ptr r = rpg_read_at(db, item)) rpg_put(l.item, rpg_text_of(r.get(), 1, 1));
    rpg_put(l.description, description);
    l.quantity = rpg_quantity_of(ordered);
    l.price = rpg_number_of(cost);
    // Hundredths of quantity (four decimals) x unit cost (four decimals), a line without a
    // quantity counting one, rounded half away from zero.
    if (!cost.empty()) {
      const __int128 q = l.quantity ? l.quantity : 10000;
      const __int128 p = __int128(q) * l.price;
      const __int128 half = p < 0 ? -500000 : 500000;
      l.amount = int64_t((p + half) / 1000000);
    }
    total += l.amount;
  }
  doc->subtotal = total;
  doc->total = total;
}

// The record of that number in the number index of a document file; none when missing.
int32_t find_document(const char *table, int16_t ix, size_t max_width, const char *number,
                      rpg_module_ptr *out) {
  PWS *w = pws_preamble();
  const int16_t db = w ? int16_t(w->db_number) : 0;
  if (db <= 0 || db >= gb_databases) return rpg_read_no_file;
  const uint16_t file = dadfil(db, table);
  rpg_module_ptr index(file ? idx_open(db, int16_t(file), ix) : nullptr);
  if (!index) return rpg_read_no_file;
  // The key as the programs keep it: blanks dropped, upper case, cut to the index's width.
  uint8_t key[300] = {};
  rpg_index_key(number, std::min<size_t>(index_sig(index.get()), max_width), key, sizeof key);
  const int64_t at = ixexac(db, index.get(), key);
  if (at <= 0) return rpg_read_missing;
  out->reset(rcredf(db, uint32_t(at), uint32_t(uint64_t(at) >> 32), file));
  return *out ? rpg_read_ok : rpg_read_missing;
}

}  // namespace

extern "C" int32_t rpg_read_purchase(const char *number, rpg_document *doc) {
  if (!doc || !number || !*number) return rpg_read_missing;
  rpg_module_ptr rec;
  if (const int32_t r = find_document(pi_table_name, pi_ix_number, pi_number_width, number, &rec))
    return r;
  fill_purchase(int16_t(pws_preamble()->db_number), rec.get(), doc);
  if (!doc->number[0]) std::snprintf(doc->number, sizeof doc->number, "%s", number);
  return rpg_read_ok;
}

extern "C" int32_t rpg_read_purchase_order(const char *number, rpg_document *doc) {
  if (!doc || !number || !*number) return rpg_read_missing;
  rpg_module_ptr rec;
  if (const int32_t r = find_document(po_table_name, po_ix_number, po_number_width, number, &rec))
    return r;
  fill_order(int16_t(pws_preamble()->db_number), rec.get(), doc);
  if (!doc->number[0]) std::snprintf(doc->number, sizeof doc->number, "%s", number);
  return rpg_read_ok;
}
