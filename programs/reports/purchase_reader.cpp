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
#include "rt/field.h"
#include "rt/index.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/transact.h"

namespace {

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

std::string text_of(memory_module *r, int16_t field, int16_t element) {
  const char *t = fld_text(r, field, element);
  size_t n = 0;
  while (t && t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return t ? std::string(t, n) : std::string();
}

template <size_t N>
void put(char (&dst)[N], const std::string &src) {
  std::snprintf(dst, N, "%s", src.c_str());
}

module_ptr read_at(int16_t db, int64_t dma) {
  if (dma <= 0) return nullptr;
  return module_ptr(rcred(db, low_word(dma), high_word(dma)));
}

int64_t number_of(const std::string &t) {
  if (t.empty() || static_cast<unsigned char>(t[0]) >= 0x80) return 0;
  return sb_text_to_int64(t.c_str());
}

int64_t quantity_of(const std::string &t) {
  if (t.empty() || static_cast<unsigned char>(t[0]) >= 0x80) return 0;
  char s[64];
  str_copy(t.c_str(), s, sizeof s - 1);
  str_trim(s);
  if (!s[0] || !str_to_scaled(s, 4, sizeof s - 1)) return 0;
  return sb_text_to_int64(s);
}

void fill_purchase(int16_t db, memory_module *rec, rpg_document *doc) {
  doc->kind = rpg_invoice;
  put(doc->number, text_of(rec, pi_fld_number, 1));
  put(doc->terms, text_of(rec, pi_fld_terms, 1));
  put(doc->ship_via, text_of(rec, pi_fld_ship_via, 1));
  if (module_ptr order = read_at(db, fld_dint(rec, pi_link_order, 0)))
    put(doc->po, text_of(order.get(), po_fld_number, 1));
  rpg_fill_seller(db, &doc->seller);

  trn_entry head{};
  std::vector<trn_line> lines;
  const int64_t entry = fld_dint(rec, pi_link_tj, 1);
  if (entry && trn_read(db, entry, &head, nullptr, 0) == 0 && head.line_count > 0) {
    lines.resize(size_t(head.line_count));
    if (trn_read(db, entry, &head, lines.data(), head.line_count) != 0) lines.clear();
  }
  auto amount = [&](int16_t field, int16_t element) -> int64_t {
    const int64_t e = number_of(text_of(rec, field, element));
    return e >= 1 && e <= int64_t(lines.size()) ? lines[size_t(e - 1)].amount : 0;
  };
  if (head.date) put(doc->date, rpg_date_text(head.date));
  rpg_fill_address(db, head.name, &doc->bill_to, doc->customer, sizeof doc->customer);
  if (const int64_t ship_to = fld_dint(rec, pi_link_ship_to, 1))
    rpg_fill_address(db, ship_to, &doc->ship_to, nullptr, 0);

  int64_t subtotal = 0;
  for (int16_t n = 1; n <= rpg_lines_max; ++n) {
    const std::string description = text_of(rec, pi_fld_description, n);
    const std::string received = text_of(rec, pi_fld_received, n);
    const std::string cost = text_of(rec, pi_fld_unit_cost, n);
    const int64_t item = fld_dint(rec, pi_link_item, n);
    if (description.empty() && received.empty() && cost.empty() && !item) break;
    rpg_line &l = doc->lines[doc->line_count++];
    if (module_ptr r = read_at(db, item)) put(l.item, text_of(r.get(), 1, 1));
    put(l.description, description);
    l.quantity =
        received.empty() ? quantity_of(text_of(rec, pi_fld_ordered, n)) : quantity_of(received);
    l.price = number_of(cost);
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
  put(doc->number, text_of(rec, po_fld_number, 1));
  put(doc->terms, text_of(rec, po_fld_terms, 1));
  put(doc->ship_via, text_of(rec, po_fld_ship_via, 1));
  put(doc->po, text_of(rec, po_fld_oo, 1));
  rpg_fill_seller(db, &doc->seller);
  if (const auto day = uint16_t(fld_dint(rec, po_item_date, 2))) put(doc->date, rpg_date_text(day));
  rpg_fill_address(db, fld_dint(rec, po_fld_number, 0), &doc->bill_to, doc->customer,
                   sizeof doc->customer);
  if (const int64_t ship_to = fld_dint(rec, po_fld_terms, 0))
    rpg_fill_address(db, ship_to, &doc->ship_to, nullptr, 0);
  int64_t total = 0;
  for (int16_t e = 1; e <= rpg_lines_max; ++e) {
    const std::string ordered = text_of(rec, po_fld_ordered, e);
    const std::string cost = text_of(rec, po_fld_unit_cost, e);
    const std::string description = text_of(rec, po_fld_description, e);
    const int64_t item = fld_dint(rec, po_fld_ordered, e);
    if (ordered.empty() && cost.empty() && description.empty() && !item) break;
    rpg_line &l = doc->lines[doc->line_count++];
    if (module_ptr r = read_at(db, item)) put(l.item, text_of(r.get(), 1, 1));
    put(l.description, description);
    l.quantity = quantity_of(ordered);
    l.price = number_of(cost);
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
                      module_ptr *out) {
  PWS *w = pws_preamble();
  const int16_t db = w ? int16_t(w->db_number) : 0;
  if (db <= 0 || db >= gb_databases) return rpg_read_no_file;
  const uint16_t file = dadfil(db, table);
  module_ptr index(file ? idx_open(db, int16_t(file), ix) : nullptr);
  if (!index) return rpg_read_no_file;
  // The key as the programs keep it: blanks dropped, upper case, cut to the index's width.
  uint8_t key[300] = {};
  const size_t width = std::min<size_t>(index_sig(index.get()), max_width);
  size_t n = 0;
  for (const char *c = number; *c && n < width; ++c)
    if (*c != ' ') key[n++] = uint8_t(std::toupper(static_cast<unsigned char>(*c)));
  const int64_t at = ixexac(db, index.get(), key);
  if (at <= 0) return rpg_read_missing;
  out->reset(rcredf(db, uint32_t(at), uint32_t(uint64_t(at) >> 32), file));
  return *out ? rpg_read_ok : rpg_read_missing;
}

}  // namespace

extern "C" int32_t rpg_read_purchase(const char *number, rpg_document *doc) {
  if (!doc || !number || !*number) return rpg_read_missing;
  module_ptr rec;
  if (const int32_t r = find_document(pi_table_name, pi_ix_number, pi_number_width, number, &rec))
    return r;
  fill_purchase(int16_t(pws_preamble()->db_number), rec.get(), doc);
  if (!doc->number[0]) std::snprintf(doc->number, sizeof doc->number, "%s", number);
  return rpg_read_ok;
}

extern "C" int32_t rpg_read_purchase_order(const char *number, rpg_document *doc) {
  if (!doc || !number || !*number) return rpg_read_missing;
  module_ptr rec;
  if (const int32_t r = find_document(po_table_name, po_ix_number, po_number_width, number, &rec))
    return r;
  fill_order(int16_t(pws_preamble()->db_number), rec.get(), doc);
  if (!doc->number[0]) std::snprintf(doc->number, sizeof doc->number, "%s", number);
  return rpg_read_ok;
}
