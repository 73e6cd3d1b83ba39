// Test support for the sales invoice: the company, and invoices filed with their entries.
#include "testsupport/invoice_company.h"

#include <string>

#include "common/bytes.h"
#include "common/record.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "rt/access.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/taxrate.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "si_prompt.h"

namespace {

std::string text(int64_t v) {
  return std::to_string(v);
}

void put_text(memory_module *r, int16_t field, int16_t element, const std::string &t) {
  // An empty text leaves the element unset, so callers can pass "" for a value that is absent.
  if (!t.empty()) fld_put(r, field, element, t.c_str());
}

void put_link(memory_module *r, int16_t field, int16_t element, int64_t v) {
  if (v) fld_put_dint(r, field, element, low_word(v), high_word(v));
}

void put_raw(memory_module *r, int16_t item, int width, int64_t v) {
  // The value is laid out low byte first and the first width bytes are stored, so width may be at
  // most 8 and the value must fit: 8250 (0x203A) in 2 bytes is 3A 20.
  uint8_t b[8];
  put_i64le(b, v);
  fld_put(r, item, static_cast<int16_t>(width), reinterpret_cast<const char *>(b));
}

trn_line line_of(int64_t amount, const RelGL &gl) {
  return trn_line{
      amount, gl.gl_account, {gl.center1, gl.center2, gl.center3, gl.center4}, gl.gl_job};
}

}  // namespace

test_invoice one_line_invoice(const char *number, const char *description, int64_t price,
                              int64_t amount, RelGL sales, RelGL receivable) {
  test_invoice inv;
  inv.number = number;
  test_invoice_line line;
  line.description = description;
  // Quantities have four implied decimals, so 10000 is one unit.
  line.shipped = 10000;
  line.price = price;
  line.amount = amount;
  line.sales = sales;
  line.taxable = "N";
  inv.lines.push_back(line);
  inv.receivable = receivable;
  return inv;
}

test_filed_invoice file_test_invoice(int16_t db, const test_invoice &inv) {
  acc_terms_block terms{};
  acc_terms(0, inv.terms, &terms, nullptr, 0);
  // This decides below whether the whole total goes to the cash account or the unpaid part to the
  // receivable account.
  const bool paid_at_once = terms.flags & (acc_terms_cash | acc_terms_card);
  // A credit invoice is kept (and posted) with its quantities and amounts negated.
  const int64_t sign = inv.credit ? -1 : 1;

  memory_module *r = rcalc(db, si_invoice_file(db));
  if (!r) return {};
  put_text(r, inv_fld_number, 1, inv.number);
  put_text(r, inv_fld_terms, 1, inv.terms);
  put_text(r, inv_fld_po, 1, inv.po);
  put_text(r, inv_fld_tax_code, 1, inv.tax_code);
  put_link(r, inv_fld_salesman, 1, inv.salesman);
  put_link(r, inv_fld_ship_to, 1, inv.ship_to);

  std::vector<trn_line> lines;
  // balance is what the lines so far still lack to sum to zero, with the invoice's sign applied.
  // total stays as typed, without the sign, and starts with the tax.
  int64_t balance = 0;
  int64_t total = inv.tax;
  for (size_t i = 0; i < inv.lines.size(); ++i) {
    const test_invoice_line &l = inv.lines[i];
    const auto n = static_cast<int16_t>(i + 1);
    put_text(r, inv_fld_ordered, n, l.ordered ? si_quantity_text(sign * l.ordered) : "");
    put_text(r, inv_fld_shipped, n, l.shipped ? si_quantity_text(sign * l.shipped) : "");
    put_text(r, inv_fld_describe, n, l.description);
    put_text(r, inv_fld_price, n, l.price ? text(l.price) : "");
    put_text(r, inv_fld_taxable, n, l.taxable);
    if (l.item) fld_put_dint(r, inv_fld_items, n, low_word(l.item), high_word(l.item));
    const int16_t companion_fields[] = {inv_fld_lot, inv_fld_serial, inv_fld_sales};
    // The third companion, the location, is linked under inv_fld_sales, the field whose text
    // receives the number of the sales line below.
    for (int k = 0; k < 3; ++k) put_link(r, companion_fields[k], n, l.companions[k]);
    total += l.amount;
    if (l.amount) {
      lines.push_back(line_of(-sign * l.amount, l.sales));
      balance += sign * l.amount;
      // The size just after push_back is the line's number in the entry, counted from 1. The text
      // must be put after the push and before the next one.
      put_text(r, inv_fld_sales, n, text(static_cast<int64_t>(lines.size())));
    }
    if (l.unit_cost && l.shipped && l.cost.gl_account) {
      // Four decimals times four gives eight, and dividing by 1,000,000 leaves the two of an
      // amount: 20000 * 55000 = 1,100,000,000 becomes 1100, or 11.00. The sign comes after the
      // rounding, so a credit invoice gets the same figure negated.
      int64_t c = l.shipped * l.unit_cost;
      sb_div_round(&c, 1000000, 0);
      c *= sign;
      lines.push_back(line_of(c, l.cost));
      put_text(r, inv_fld_cost, n, text(static_cast<int64_t>(lines.size())));
      // Cost and inventory cancel each other, so balance is not touched.
      lines.push_back(line_of(-c, l.inventory));
      put_text(r, inv_fld_inventory, n, text(static_cast<int64_t>(lines.size())));
    }
  }
  // A tax account alone is enough for a line, even with a tax of 0.
  if (inv.tax || inv.tax_account.gl_account) {
    lines.push_back(line_of(-sign * inv.tax, inv.tax_account));
    balance += sign * inv.tax;
    put_text(r, inv_fld_tax, 1, text(static_cast<int64_t>(lines.size())));
  }
  // inv.cash counts only for charged invoices; with cash terms it is ignored.
  const int64_t charged = paid_at_once ? sign * total : sign * (total - inv.cash);
  if (charged) {
    lines.push_back(line_of(charged, paid_at_once ? inv.cash_account : inv.receivable));
    balance -= charged;
    put_text(r, inv_fld_receivable, 1, text(static_cast<int64_t>(lines.size())));
  }
  // What is left is the cash received on a charged invoice. With a total of 3173 and cash of 1000,
  // 2173 is charged and the remaining 1000 goes to the cash account, bringing the entry to zero.
  if (balance) {
    lines.push_back(line_of(balance, inv.cash_account));
    put_text(r, inv_fld_cash, 1, text(static_cast<int64_t>(lines.size())));
  }
  // The block carries a pointer to the lines but no count, so this marker has to be the last one.
  lines.push_back(trn_line{0, trn_end_of_lines, {}, 0});

  // Filing marks a credit invoice paid as well as credit.
  uint16_t flags = inv.credit ? inv_flag_credit | inv_flag_paid : 0;
  const int64_t paid = paid_at_once ? sign * total : sign * inv.cash;
  // Both sides carry the sign, so the test holds for credit invoices too. A paid amount of 0 does
  // not set the flag, even when the total is 0.
  if (paid && paid == sign * total) flags |= inv_flag_paid;
  if (paid) put_raw(r, inv_item_paid, 8, paid);
  if (inv.tax_rate) put_raw(r, inv_item_tax_rate, 2, inv.tax_rate);
  if (flags) put_raw(r, inv_item_flags, 2, flags);
  // The record is filed before its entry because the entry's block needs the record's address as
  // its document.
  const int64_t dma = rcwrt(db, r);
  sb_free_module(r);
  if (!dma) return {};

  trn_block block{};
  block.name = inv.customer;
  block.document = dma;
  // The paid bit is passed on unchanged, so the entry is marked paid together with the invoice.
  block.flags = static_cast<uint16_t>(trn_flag_posted | (flags & inv_flag_paid));
  block.date = inv.date;
  block.type = trn_type_sales_invoice;
  // Taken after the last push_back: a growing vector may move its elements and leave the pointer
  // invalid.
  block.lines = lines.data();
  const uint16_t journal = dadfil(db, trn_table_name);
  const int64_t entry = trn_post(db, journal, &block);
  if (!entry) return {};
  if (inv.voided && !trn_void(db, entry)) return {};

  // The entry's address is known only now, so the filed record is read again to receive the link.
  memory_module *w = rcredl(db, low_word(dma), high_word(dma));
  if (!w) return {};
  fld_put_dint(w, inv_fld_number, 1, low_word(entry), high_word(entry));
  // flags still holds the credit and paid bits, so the void bit joins them instead of replacing
  // them.
  if (inv.voided) put_raw(w, inv_item_flags, 2, flags | inv_flag_void);
  if (!rcwrtd(db, w)) return {};
  return {dma, entry};
}

void InvoiceCompany::SetUp() {
  // The base class goes first, since the tables and records below are put in its db_.
  ItemCompany::SetUp();
  ASSERT_EQ(si_define_invoice_table(db_), up_ok);
  ASSERT_EQ(tax_define_table(db_), tax_ok);
  const test_account chart[] = {
      {"1000", "Cash"},
      {"1010", "Card clearing"},
      {"1100", "Receivables"},
      {"1300", "Inventory"},
      {"2300", "Sales tax"},
      {"4000", "Sales"},
      {"4010-0000", "Flower sales"},
      {"40-9", "Masked sales"},
      {"40-0-0000", "Masked sales"},
      {"5000", "Cost of sales"},
      {".10", "East", get_acct_center},
  };
  for (const test_account &a : chart) records_[a.number] = file_test_account(db_, a);
  records_["BAKER"] = file_test_name(db_, {"BAKER", "Baker Floral", tn_customer, 0, "Springfield",
                                           "IL", "62701", "", "", "12 Elm Street"});
  records_["CRANE"] = file_test_name(db_, {"CRANE", "Crane Gardens", tn_customer});
  // A record that was not filed has address 0; the check names it here, before a test uses it.
  for (const auto &[number, dma] : records_) ASSERT_NE(dma, 0) << number;
  // of() finds the account in records_, so the chart must be filed before the tax table is stored.
  const tax_rate il{82500, of("2300"), 0, 0};
  ASSERT_EQ(tax_store(db_, "IL", &il, 1), tax_ok);
  // Messages logged during the set-up are dropped, so they do not mix with those of the test.
  msg_log_clear();
}

RelGL InvoiceCompany::gl(const std::string &number) const {
  RelGL g{};
  g.gl_account = of(number);
  return g;
}

int64_t InvoiceCompany::of(const std::string &number) const {
  // The company's own records are searched before the stock, so they win if a number is in both.
  // An unknown number marks the test failed but lets it run on with 0.
  if (auto i = records_.find(number); i != records_.end()) return i->second;
  if (auto i = stock_.find(number); i != stock_.end()) return i->second;
  ADD_FAILURE() << "no record " << number;
  return 0;
}

test_invoice InvoiceCompany::baker_invoice(const char *number) const {
  test_invoice inv;
  inv.number = number;
  inv.customer = of("BAKER");
  inv.terms = "NET 30";
  inv.date = str_date_from_ymd(2026, 12, 1);
  // A line of the item, its quantity ordered and shipped, on the sales account.
  const auto item_line = [&](const char *item, const char *description, int64_t quantity,
                             int64_t price, int64_t amount) {
    test_invoice_line l;
    l.item = of(item);
    l.description = description;
    l.ordered = l.shipped = quantity;
    l.price = price;
    l.amount = amount;
    l.sales = gl("4000");
    return l;
  };
  // 2 x 12.3456 = 24.6912, kept as 2469. Only this line has a unit cost, so it alone brings a cost
  // and inventory pair.
  test_invoice_line roses = item_line("R100", "Roses by the dozen", 20000, 123456, 2469);
  roses.unit_cost = 55000;
  roses.cost = gl("5000");
  roses.inventory = gl("1300");
  test_invoice_line box = item_line("B200", "Rose box", 10000, 50000, 500);
  box.taxable = "N";
  inv.lines = {roses, box};
  // 8.25 % of the taxable 24.69 is 2.04. With the default of no cash received, the entry reads
  // -2469, 1100, -1100, -500, -204 and 3173 on the receivable account, which sums to zero.
  inv.tax = 204;
  inv.tax_account = gl("2300");
  inv.receivable = gl("1100");
  inv.cash_account = gl("1000");
  inv.tax_code = "IL";
  inv.tax_rate = 8250;
  return inv;
}
