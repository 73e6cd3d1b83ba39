// Reading the documents the forms print: the record engine's invoice file, found by number in
// its document-number index, read back as the invoice program files it: the record's number,
// PO, terms, ship via and lines (item, description, quantity shipped, price), its journal
// entry's date, customer and amounts (each line's sales, the tax; in the customer's currency),
// the customer's and ship-to's names and addresses, and the company's own. On a seed
// installation the invoices are the seed invoice's: the same lines, their tax and total read
// from the journal lines the record names (fields 11, 14 and 15).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "documents.h"
#include "global_block.h"
#include "programs/billing/invoice_record.h"
#include "programs/common/order_record.h"
#include "pws.h"
#include "record_fields.h"
#include "rt/access.h"
#include "rt/exchange.h"
#include "rt/field.h"
#include "rt/index.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/transact.h"

namespace {

std::mutex reader_lock;
rpg_reader reader = nullptr;

// Name-record fields (the names file every program shares): the name's two lines are elements 1
// and 2 of its name field, the street's two lines those of its street field.
constexpr int16_t name_fld_number = 1, name_fld_name = 2, name_fld_street = 4, name_fld_city = 5,
                  name_fld_state = 6, name_fld_zip = 7, name_fld_phone = 9;
constexpr int16_t inv_fld_ship_via = 3;  // "SV"; its link 0 is the order the invoice was made from
// System Defaults (one-of-a-kind record 10): text 18 the company's name, text 40 the number of
// its own name record.
constexpr int16_t defaults_slot = 10, defaults_texts = 2, defaults_company = 18,
                  defaults_own_name = 40;

// The name and postal address of a name record.
void address_of(int16_t db, int64_t name, rpg_address *out, char *number, size_t room) {
  rpg_module_ptr n = rpg_read_at(db, name);
  if (!n) return;
  if (number) std::snprintf(number, room, "%s", rpg_text_of(n.get(), name_fld_number, 1).c_str());
  rpg_put(out->name, rpg_text_of(n.get(), name_fld_name, 1));
  rpg_put(out->name2, rpg_text_of(n.get(), name_fld_name, 2));
  rpg_put(out->phone, rpg_text_of(n.get(), name_fld_phone, 1));
  int at = 0;
  for (int16_t e = 1; e <= 2; ++e) {
    const std::string street = rpg_text_of(n.get(), name_fld_street, e);
    if (!street.empty()) rpg_put(out->line[at++], street);
  }
  std::string place = rpg_text_of(n.get(), name_fld_city, 1);
  const std::string state = rpg_text_of(n.get(), name_fld_state, 1),
                    zip = rpg_text_of(n.get(), name_fld_zip, 1);
  if (!state.empty()) place += (place.empty() ? "" : ", ") + state;
  if (!zip.empty()) place += (place.empty() ? "" : " ") + zip;
  if (!place.empty()) rpg_put(out->line[at++], place);
}

// The company that sends the document: its own name record (System Defaults text 40, looked up
// by number in the name index), else the company's name alone (text 18).
void seller_of(int16_t db, rpg_address *out) {
  rpg_module_ptr defaults(rcone(db, defaults_slot));
  if (!defaults) return;
  const std::string own = rpg_text_of(defaults.get(), defaults_texts, defaults_own_name);
  const std::string company = rpg_text_of(defaults.get(), defaults_texts, defaults_company);
  const uint16_t file = dadfil(db, get_name_table);
  rpg_module_ptr index(file && !own.empty() ? idx_open(db, int16_t(file), 1) : nullptr);
  if (index) {
    uint8_t key[300] = {};
    rpg_index_key(own.c_str(), size_t(index_sig(index.get())), key, sizeof key);
    if (const int64_t at = ixexac(db, index.get(), key); at > 0)
      address_of(db, at, out, nullptr, 0);
  }
  if (!out->name[0]) rpg_put(out->name, company);
}

// The ship via of the order an invoice was made from, "" when none.
std::string order_ship_via(int16_t db, memory_module *invoice) {
  rpg_module_ptr order = rpg_read_at(db, fld_dint(invoice, inv_fld_order, 0));
  return order ? rpg_text_of(order.get(), ord_fld_ship_via, 1) : std::string();
}

std::string date_text(uint16_t day) {
  int32_t y = 0, m = 0, d = 0;
  if (!str_date_to_ymd(day, &y, &m, &d)) return "";
  char t[16];
  std::snprintf(t, sizeof t, "%02d/%02d/%04d", int(m), int(d), int(y));
  return t;
}

// A seed invoice (the invoice file of a seed installation) keeps its customer PO in a field of
// its own, the VAT part of its tax apart, and its total as the receivable line of its entry.
constexpr int16_t seed_fld_po = 37, seed_fld_vat = 116;
// Per line its package text as filed (the package and its description, a "howpak").
constexpr int16_t seed_fld_package = 34;

// The invoice record and its journal entry into doc.
void fill_invoice(int16_t db, memory_module *rec, rpg_document *doc) {
  const bool seed = acc_is_seed_install(0) != 0;
  doc->kind = rpg_invoice;
  rpg_put(doc->number, rpg_text_of(rec, inv_fld_number, 1));
  rpg_put(doc->po, rpg_text_of(rec, seed ? seed_fld_po : inv_fld_po, 1));
  rpg_put(doc->terms, rpg_text_of(rec, inv_fld_terms, 1));
  rpg_put(doc->ship_via, rpg_text_of(rec, inv_fld_ship_via, 1));
  if (!doc->ship_via[0]) rpg_put(doc->ship_via, order_ship_via(db, rec));
  seller_of(db, &doc->seller);

  trn_entry head{};
  const std::vector<trn_line> lines = rpg_entry_lines(db, fld_dint(rec, inv_fld_number, 1), &head);
  // An entry line the record names by number (its text), 0 when none.
  auto amount = [&](int16_t field, int16_t element) {
    return rpg_entry_amount(lines, rec, field, element);
  };
  if (head.date) rpg_put(doc->date, date_text(head.date));
  address_of(db, head.name, &doc->bill_to, doc->customer, sizeof doc->customer);
  if (const int64_t ship_to = fld_dint(rec, inv_fld_ship_to, 1))
    address_of(db, ship_to, &doc->ship_to, nullptr, 0);
  // A customer billed in another currency gets the document in it: the entry's home amounts
  // are shown at the rate of the invoice's day, as the invoice screen shows them again.
  char currency[xch_code_max + 1] = {};
  if (head.name) xch_name_currency(db, head.name, currency);
  const bool foreign = currency[0] != 0;
  if (foreign) rpg_put(doc->currency, currency);
  auto in_document = [&](int64_t home) {
    int64_t v = home;
    if (foreign &&
        xch_convert_currency(db, currency, head.date, &v, xch_home_to_document) == xch_ok)
      return v;
    return home;
  };

  int64_t subtotal = 0;
  for (int16_t n = 1; n <= rpg_lines_max; ++n) {
    const std::string description = rpg_text_of(rec, inv_fld_describe, n);
    const std::string shipped = rpg_text_of(rec, inv_fld_shipped, n);
    const std::string sales = rpg_text_of(rec, inv_fld_sales, n);
    const int64_t item = fld_dint(rec, inv_fld_items, n);
    if (description.empty() && shipped.empty() && sales.empty() && !item) break;
    rpg_line &l = doc->lines[doc->line_count++];
    std::string number, text = description;
    if (rpg_module_ptr r = rpg_read_at(db, item)) number = rpg_text_of(r.get(), 1, 1);
    if (seed) {
      // A seed line names its lot as the invoice took it ("CORN.L1") and the package it sold
      // in before its description.
      if (rpg_module_ptr lot = rpg_read_at(db, fld_dint(rec, inv_fld_lot, n)))
        number += "." + rpg_text_of(lot.get(), 1, 1);
      if (const std::string package = rpg_text_of(rec, seed_fld_package, n); !package.empty())
        text = description.empty() ? package : package + " " + description;
    }
    rpg_put(l.item, number);
    rpg_put(l.description, text);
    l.quantity = shipped.empty() ? rpg_quantity_of(rpg_text_of(rec, inv_fld_ordered, n))
                                 : rpg_quantity_of(shipped);
    l.price = rpg_number_of(rpg_text_of(rec, inv_fld_price, n));
    l.amount = in_document(-amount(inv_fld_sales, n));  // sales post as credits
    subtotal += l.amount;
  }
  doc->subtotal = subtotal;
  doc->tax = in_document(-amount(inv_fld_tax, 1) - (seed ? amount(seed_fld_vat, 1) : 0));
  doc->total = subtotal + doc->tax;
  // A seed invoice's total is what it charged the customer: its receivable line (a discount
  // and fees leave it apart from the lines and the tax).
  if (seed && rpg_number_of(rpg_text_of(rec, inv_fld_receivable, 1)) > 0)
    doc->total = in_document(amount(inv_fld_receivable, 1));
  uint8_t paid[8] = {};
  fld_raw_copy(rec, inv_item_paid, paid, 8);
  doc->paid = in_document(get_i64le(paid));
}

}  // namespace

extern "C" {

void rpg_set_reader(rpg_reader r) {
  std::lock_guard<std::mutex> g(reader_lock);
  reader = r;
}

int32_t rpg_read_document(char kind, const char *number, rpg_document *doc) {
  rpg_reader r;
  {
    std::lock_guard<std::mutex> g(reader_lock);
    r = reader;
  }
  return (r ? r : rpg_read_records)(kind, number ? number : "", doc);
}

int32_t rpg_read_records(char kind, const char *number, rpg_document *doc) {
  if (!doc || !number || !*number) return rpg_read_missing;
  if (kind == rpg_purchase) return rpg_read_purchase(number, doc);
  if (kind == rpg_purchase_order) return rpg_read_purchase_order(number, doc);
  if (kind == rpg_paycheck) return rpg_read_paycheck(number, doc);
  PWS *w = pws_preamble();
  global_block *gb = globals_block();
  const int16_t db = w ? int16_t(w->db_number) : 0;
  if (kind != rpg_invoice || db <= 0 || db >= gb_databases) return rpg_read_no_file;
  const std_file_group &g = gb->std_files[gb_std_sales_inv];
  auto *index = static_cast<memory_module *>(g.index[0][db]);
  uint16_t file = g.file_no[db];
  // A company whose invoice file the global block does not name (a seed installation opens
  // its own): the invoice table of the database, by its number index.
  rpg_module_ptr own_index;
  if (!file || !index) {
    file = dadfil(db, inv_table_name);
    if (file) own_index.reset(idx_open(db, int16_t(file), 1));
    index = own_index.get();
  }
  if (!file || !index) return rpg_read_no_file;
  // The key as the invoice keeps it: blanks dropped, upper case, cut to the index's width.
  uint8_t key[300] = {};
  rpg_index_key(number, std::min<size_t>(index_sig(index), inv_number_max), key, sizeof key);
  const int64_t at = ixexac(db, index, key);
  if (at <= 0) return rpg_read_missing;
  rpg_module_ptr rec(rcredf(db, uint32_t(at), uint32_t(uint64_t(at) >> 32), file));
  if (!rec) return rpg_read_missing;
  fill_invoice(db, rec.get(), doc);
  if (!doc->number[0]) std::snprintf(doc->number, sizeof doc->number, "%s", number);
  return rpg_read_ok;
}

}  // extern "C"

void rpg_fill_address(int16_t db, int64_t name, rpg_address *out, char *number, size_t room) {
  address_of(db, name, out, number, room);
}

void rpg_fill_seller(int16_t db, rpg_address *out) {
  seller_of(db, out);
}

std::string rpg_date_text(uint16_t day) {
  return date_text(day);
}
