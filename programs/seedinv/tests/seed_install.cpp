/*
 * Builds a seed company on disk and fills its database with the records a seed invoice needs.
 * seed_install_folder comes first, before a session runs on the folder; seed_install_fill then
 * defines the tables and files settings, accounts, names and rights; seed_install_corn adds a
 * priced item and lot, and seed_install_file_invoice joins the results of both into a journal
 * entry and an invoice. Records refer to one another by the 64-bit address rcwrt returns, 0
 * meaning not filed, so a record is written before another links to it.
 */
#include "seed_install.h"

#include <filesystem>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "programs/billing/invoice_record.h"
#include "testsupport/company_db.h"

namespace {

// These go to the three up_store_set calls that end seed_install_fill and open the seed invoice to
// the user.
constexpr uint32_t access_invoice = 4, option_class = 1, option_seed = 0x80;
constexpr uint32_t rights_class = 4, rights_item = 9, right_open = 1;

// The settings the installation stores, and what it stores them as.
const char *const settings[][2] = {
    {"SEED INSTALL", "Y"},
    {"TERMS NET30", "Net 30 days;30;0;0;0"},
};

// Files one new record from field and text pairs, each text in element 1, and returns its address.
// The table must already be defined: an unknown name gives file 0 and the result 0.
int64_t file_record(int16_t db, const char *table,
                    std::initializer_list<std::pair<int16_t, const char *>> texts,
                    uint16_t flags = 0) {
  const uint16_t file = dadfil(db, table);
  memory_module *r = file ? rcalc(db, file) : nullptr;
  if (!r) return 0;
  for (const auto &[f, t] : texts) fld_put(r, f, 1, t);
  // Item -2 is raw, so the flag word goes in as two bytes rather than as text; with flags 0 the
  // item is left as rcalc made it.
  if (flags) {
    uint8_t word[2];
    put_u16le(word, flags);
    fld_put(r, -2, 2, reinterpret_cast<const char *>(word));
  }
  const int64_t dma = rcwrt(db, r);
  sb_free_module(r);
  return dma;
}

// Sets one element of field 1 in the defaults record to an account's address, reading the record
// and writing it back so that its other elements stay.
bool put_default_link(int16_t db, int16_t element, int64_t value) {
  memory_module *d = rconel(db, 10);
  if (!d) return false;
  fld_put_dint(d, 1, element, low_word(value), high_word(value));
  return rcwrtd(db, d) != 0;
}

}  // namespace

bool seed_install_folder(const char *folder, const char *const *sources, uint32_t count) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (const char *lib : {"QUINTERA.LIB", "RVXWIN.LIB"}) {
    // Overwriting lets a folder be used again. The check after the copy also catches a folder that
    // could not be created, since the copy into it then fails.
    std::filesystem::copy_file(std::string(SEED_LIB_DIR) + "/" + lib,
                               std::string(folder) + "/" + lib,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return false;
  }
  return session_make_company(folder, "SEED", sources, count) == session_ok;
}

bool seed_install_fill(int16_t db, const char *user, seed_installation *out) {
  seed_installation s;
  // The tables come first because file_record finds them by name.
  if (up_define_store_tables(db) != up_ok || get_define_tables(db) != up_ok) return false;
  for (const auto &kv : settings)
    if (up_store_set(nullptr, kv[0], kv[1]) != up_ok) return false;
  // Field 2 holds the terms code, which must match the "TERMS NET30" setting stored above.
  if (!put_system_default(db, 2, "NET30") || !put_system_default(db, 13, "UPS GROUND") ||
      !put_system_default(db, 11, "0"))
    return false;
  s.ar_account = file_record(db, get_gl_table, {{1, seed_install_ar}, {2, "Receivables"}});
  s.tax_account = file_record(db, get_gl_table, {{1, seed_install_tax}, {2, "Sales tax"}});
  s.cash_account = file_record(db, get_gl_table, {{1, seed_install_cash}, {2, "Cash"}});
  s.card_account = file_record(db, get_gl_table, {{1, "1010"}, {2, "Card clearing"}});
  if (!s.ar_account || !s.tax_account || !s.cash_account || !s.card_account) return false;
  if (!put_default_link(db, 7, s.ar_account) || !put_default_link(db, 51, s.tax_account) ||
      !put_default_link(db, 65, s.cash_account) || !put_default_link(db, 81, s.card_account))
    return false;
  s.customer = file_record(db, get_name_table, {{1, "GREENACRES"}, {2, "Green Acres Farm"}},
                           get_name_customer);
  s.customer2 = file_record(db, get_name_table, {{1, "HILLSIDE"}, {2, "Hillside Growers"}},
                            get_name_customer);
  s.salesman =
      file_record(db, get_name_table, {{1, "REP1"}, {2, "Pat Rep"}, {3, user}}, get_name_employee);
  if (!s.customer || !s.customer2 || !s.salesman) return false;
  if (!file_seed_records(db, &s.seeds)) return false;
  if (up_store_set_access(user, access_invoice) != up_ok ||
      up_store_set_option(user, option_class, option_seed) != up_ok ||
      up_store_set_right(user, rights_class, rights_item, right_open) != up_ok)
    return false;
  // The caller's structure is filled only on full success, but settings and records stored before
  // a failure stay stored.
  if (out) *out = s;
  return true;
}

// Needs the tables seed_install_fill defines. Item and lot point at each other, so the item is
// written first, then the lot with the item's address, and last the item is read back to take the
// lot's.
bool seed_install_corn(int16_t db, seed_corn *out) {
  seed_corn c;
  c.sales_account = file_record(db, get_gl_table, {{1, "4000"}, {2, "Seed sales"}});
  c.cost_account = file_record(db, get_gl_table, {{1, "5000"}, {2, "Cost of seed"}});
  c.inventory_account = file_record(db, get_gl_table, {{1, "1300"}, {2, "Seed inventory"}});
  const uint16_t items = dadfil(db, get_item_table), lots = dadfil(db, "LOT");
  memory_module *item = items ? rcalc(db, items) : nullptr;
  if (!item || !lots || !c.sales_account || !c.cost_account || !c.inventory_account) return false;
  for (const auto &[f, t] :
       {std::pair<int16_t, const char *>{1, "CORN"}, {2, "Seed corn"}, {18, "50LB BAG"}, {71, "L"}})
    fld_put(item, f, 0, t);
  // The order is fixed by field 4: element 1 inventory, 2 cost of sales, 3 sales.
  const int64_t accounts[] = {c.inventory_account, c.cost_account, c.sales_account};
  for (int16_t e = 1; e <= 3; ++e)
    fld_put_dint(item, 4, e, low_word(accounts[e - 1]), high_word(accounts[e - 1]));
  c.item = rcwrt(db, item);
  sb_free_module(item);
  memory_module *lot = c.item ? rcalc(db, lots) : nullptr;
  if (!lot) return false;
  // Amounts carry four implied decimals: "4000" is 0.40 a pound and "10000000" is 1,000 pounds, or
  // 20 bags of 50.
  for (const auto &[f, t] : {std::pair<int16_t, const char *>{1, "L1"},
                             {8, "4000"},
                             {39, "50LB BAG"},
                             {66, "L"},
                             {90, "10000000"},
                             {156, "L"}})
    fld_put(lot, f, 0, t);
  // The breaks: 0.60 a pound from nothing, 0.50 from 1,000 pounds.
  fld_put(lot, 43, 1, "6000");
  fld_put(lot, 43, 2, "5000");
  // Elements pair up across fields 43, 45 and 65: element 2 means 0.50 per "1LB" once 1,000.0000
  // pounds are reached.
  fld_put(lot, 45, 1, "0");
  fld_put(lot, 45, 2, "10000000");
  fld_put(lot, 65, 1, "1LB");
  fld_put(lot, 65, 2, "1LB");
  fld_put_dint(lot, 2, 0, low_word(c.item), high_word(c.item));
  c.lot = rcwrt(db, lot);
  sb_free_module(lot);
  memory_module *r = c.lot ? rcredl(db, low_word(c.item), high_word(c.item)) : nullptr;
  if (!r) return false;
  fld_put_dint(r, 1, 1, low_word(c.lot), high_word(c.lot));
  if (!rcwrtd(db, r)) return false;
  if (out) *out = c;
  return true;
}

int64_t seed_install_file_invoice(int16_t db, const seed_installation &in, const seed_corn &corn,
                                  const seed_filed &f) {
  uint16_t file = 0;
  if (up_define_table(db, inv_table_name, inv_table_indexes[0], &file) != up_ok) return 0;
  // Whatever is not paid in cash stays receivable, so the lines sum to zero. The default sale of
  // 50000 and tax of 3500 leave 53500; with 10000 in cash it is 43500, and -50000 - 3500 + 43500 +
  // 10000 = 0.
  const int64_t receivable = f.sale + f.tax - f.cash;
  // The invoice refers to these lines by position through fields 11, 14, 15 and 16, so a change of
  // order here must be made there too. The cash line stays in place even when it is zero.
  const trn_line lines[] = {{-f.sale, corn.sales_account, {}, 0},
                            {-f.tax, in.tax_account, {}, 0},
                            {receivable, in.ar_account, {}, 0},
                            {f.cash, in.cash_account, {}, 0},
                            {0, trn_end_of_lines, {}, 0}};
  trn_block blk{};
  blk.name = in.customer;
  blk.flags = trn_flag_posted;
  blk.date = str_date_from_ymd(2026, 12, 20);
  blk.type = trn_type_sales_invoice;
  blk.lines = lines;
  // The entry is posted before the invoice because the invoice stores its address. A result of 0
  // after this point can therefore leave an entry without an invoice.
  const int64_t entry = trn_post(db, 0, &blk);
  if (!entry || ((f.flags & inv_flag_void) && !trn_void(db, entry))) return 0;
  memory_module *r = rcalc(db, file);
  if (!r) return 0;
  fld_put(r, 1, 1, f.number);
  const std::pair<int16_t, int64_t> links[] = {
      {1, entry}, {2, corn.item}, {8, corn.lot}, {4, in.salesman}};
  for (const auto &[field, link] : links)
    fld_put_dint(r, field, 1, low_word(link), high_word(link));
  // The price has four implied decimals, "250000" being 25.00 a bag, while the shipped quantity
  // "20" is in whole bags; together they give the default sale of 500.00.
  const std::pair<int16_t, const char *> texts[] = {{6, "20"}, {7, "Seed corn"}, {9, "250000"},
                                                    {32, "U"}, {11, "1"},        {14, "2"},
                                                    {15, "3"}, {18, "NET30"}};
  for (const auto &[field, text] : texts) fld_put(r, field, 1, text);
  if (f.cash) fld_put(r, 16, 1, "4");
  const std::pair<int16_t, uint16_t> items[] = {{-14, f.flags}, {-18, 7000}, {-26, f.flags2}};
  for (const auto &[item, v] : items) {
    uint8_t word[2];
    put_u16le(word, v);
    fld_put(r, item, 2, reinterpret_cast<const char *>(word));
  }
  const int64_t dma = rcwrt(db, r);
  sb_free_module(r);
  return dma;
}

// Walks the same table seed_install_fill stores from, so a setting added there is removed here as
// well. The user's rights and the database records are left as they are.
void seed_install_forget() {
  for (const auto &kv : settings) up_store_set(nullptr, kv[0], nullptr);
}
