// The demo company folder as demo_company makes it: a sound database whose System Defaults,
// colour scheme, settings, sample tables, orders and quotation read back as the sources give
// them, and a folder that is made whole or not at all; the orders as the order screens and
// order processing show them on the demo company.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "common/record_image.h"
#include "draw/colours.h"
#include "get/accounts.h"
#include "get/inv_adjust.h"
#include "programs/common/employee_payroll.h"
#include "programs/common/order_record.h"
#include "programs/common/ticket_record.h"
#include "pws.h"
#include "record/integrity.h"
#include "record/reads.h"
#include "record/writes.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/index.h"
#include "rt/screenmods.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/taxrate.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "testsupport/company_db.h"
#include "testsupport/demo_env.h"
#include "tools/demo/demo_company.h"
#include "tools/demo/demo_payroll.h"

namespace fs = std::filesystem;

namespace {

std::string text_of(memory_module *m, int16_t field, int16_t element) {
  std::string s;
  for (const char *t = fld_text(m, field, element); *t && static_cast<unsigned char>(*t) != 0xFF;
       ++t)
    s += *t;
  return s;
}

class DemoCompany : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("demo_company_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::vector<std::string> errors;
    ASSERT_TRUE(demo::read_sources(DEMO_SOURCES, &c_, &errors)) << errors.front();
    msg_log_clear();
  }
  void TearDown() override {
    if (db_ > 0) {
      pws_preamble()->db_number = 0;
      torclose(db_);
    }
    fs::remove_all(dir_);
  }
  // Opens the company's database as the host does and makes it current.
  int16_t open(const fs::path &folder) {
    db_ = toropen((folder / (c_.name + ".DB")).c_str());
    if (db_ > 0) {
      tordad(db_);
      pws_preamble()->db_number = static_cast<uint16_t>(db_);
    }
    return db_;
  }

  fs::path dir_;
  demo::company c_;
  int16_t db_ = 0;
};

TEST_F(DemoCompany, DatabaseHoldsWhatTheSourcesGive) {
  std::string error;
  ASSERT_TRUE(demo::make_company(c_, (dir_ / "co").string(), false, &error)) << error;
  ASSERT_GT(open(dir_ / "co"), 0);

  auto report = std::make_unique<rec_integrity_report>();
  EXPECT_EQ(rec_check_integrity(db_, report.get()), 0) << report->text;

  // System Defaults: the texts and links by element, and a record the writer takes again (the
  // slot holds a record of full size), as every program that changes a default needs.
  memory_module *d = rconel(db_, rec_slot_defaults);
  ASSERT_NE(d, nullptr);
  for (const auto &[element, text] : c_.defaults_texts)
    EXPECT_EQ(text_of(d, 2, static_cast<int16_t>(element)), text) << "element " << element;
  for (const auto &[element, value] : c_.defaults_links)
    EXPECT_EQ(fld_dint(d, 1, static_cast<int16_t>(element)), value) << "link " << element;
  EXPECT_EQ(text_of(d, 2, 44), "");  // no supervisor password is shipped
  ASSERT_EQ(fld_put(d, 2, 13, "FEDEX"), fld_ok);
  EXPECT_NE(rcwrtd(db_, d), 0);
  memory_module *again = rcone(db_, rec_slot_defaults);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(text_of(again, 2, 13), "FEDEX");
  sb_free_module(again);

  // The colour scheme, in use ("V2"), with a colour for each element.
  memory_module *s = rcone(db_, scheme_slot);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(text_of(s, scheme_field_names, 1), c_.scheme_name);
  EXPECT_EQ(text_of(s, scheme_field_versions, 1), scheme_version);
  for (int e = 0; e < scheme_element_count; ++e)
    EXPECT_EQ(text_of(s, static_cast<int16_t>(scheme_field_colours + e), 1), c_.scheme_colours[e])
        << scheme_elements[e];
  sb_free_module(s);

  // The company's settings, from its own store; "{folder}" became the company folder, and the
  // folder inside it that a setting names is there.
  const std::string home = fs::absolute(dir_ / "co").string();
  for (const auto &[key, value] : c_.settings) {
    std::string expected = value;
    if (expected.starts_with("{folder}")) {
      expected.replace(0, 8, home);
      EXPECT_TRUE(fs::is_directory(expected)) << key << ": " << expected;
    }
    char out[300];
    EXPECT_STREQ(up_setting(nullptr, 0, key.c_str(), out, sizeof out), expected.c_str()) << key;
  }
  char pdfs[300];
  EXPECT_EQ(std::string(up_setting(nullptr, -1, "PDF FOLDER", pdfs, sizeof pdfs)),
            home + "/printed")
      << "the forms print into the company's folder";

  // Each sample row found by its key through index 1 of its table (the wage table's rows are
  // the elements of one record, below).
  for (const demo::table &t : c_.tables)
    for (const auto &row : demo::is_wage_table(t) ? decltype(t.rows){} : t.rows) {
      const char *key[] = {row[0].c_str()};
      char out[200];
      ASSERT_EQ(up_keyed_get(db_, t.name.c_str(), key, 1, out, sizeof out), up_ok)
          << t.name << " " << row[0];
      EXPECT_EQ(std::string(out), row[1]) << t.name << " " << row[0];
    }
  // Nothing went wrong on the way (a new file's growth is only a notice).
  for (int32_t i = 0; i < msg_log_count(); ++i)
    EXPECT_NE(std::string(msg_log_text(i)).find("Expand database"), std::string::npos)
        << msg_log_text(i);
}

TEST_F(DemoCompany, FolderMadeWholeOrNotAtAll) {
  const fs::path folder = dir_ / "co";
  std::string error;
  ASSERT_TRUE(demo::make_company(c_, folder.string(), false, &error)) << error;
  std::ofstream(folder / "note.txt") << "kept";

  // An existing company is never overwritten unasked.
  EXPECT_FALSE(demo::make_company(c_, folder.string(), false, &error));
  EXPECT_NE(error.find("exists already"), std::string::npos) << error;
  EXPECT_TRUE(fs::exists(folder / "note.txt"));

  // A build that fails leaves the old folder as it was, and nothing half-made beside it.
  demo::company broken = c_;
  broken.tables.push_back(demo::table{"BAD", "1/4008/12", {"K"}, {{"A"}}, "bad.txt"});
  broken.tables.back().layout = "not a layout";
  EXPECT_FALSE(demo::make_company(broken, folder.string(), true, &error));
  EXPECT_TRUE(fs::exists(folder / "note.txt"));
  size_t entries = 0;
  for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 1u);

  // Asked to, a whole new company takes the old one's place.
  ASSERT_TRUE(demo::make_company(c_, folder.string(), true, &error)) << error;
  EXPECT_FALSE(fs::exists(folder / "note.txt"));
  EXPECT_TRUE(fs::exists(folder / (c_.name + ".DB")));
  entries = 0;
  for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 1u);
}

// A setting may name a folder inside the company ("{folder}/..."), never one beside it.
TEST_F(DemoCompany, ASettingNamingAFolderOutsideTheCompanyIsRefused) {
  demo::company outside = c_;
  outside.settings.emplace_back("EXPORT FOLDER", "{folder}/../elsewhere");
  std::string error;
  EXPECT_FALSE(demo::make_company(outside, (dir_ / "co").string(), false, &error));
  EXPECT_NE(error.find("\"EXPORT FOLDER\" leaves the company folder"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir_ / "co"));
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
}

// What the sales invoice reads of the demo company: the default accounts as G/L records, the
// customers and items in the lookups' tables, the terms, the tax of the customers' state, the
// next invoice number and the invoice table.
TEST_F(DemoCompany, HoldsWhatTheSalesInvoiceReads) {
  std::string error;
  ASSERT_TRUE(demo::make_company(c_, (dir_ / "co").string(), false, &error)) << error;
  ASSERT_GT(open(dir_ / "co"), 0);
  const auto number_of = [this](int64_t dma) {
    memory_module *r = dma ? rcred(db_, low_word(dma), high_word(dma)) : nullptr;
    const std::string n = r ? text_of(r, 1, 1) : "";
    if (r) sb_free_module(r);
    return n;
  };
  memory_module *d = rcone(db_, rec_slot_defaults);
  ASSERT_NE(d, nullptr);
  const struct {
    int16_t element;
    const char *account;
  } defaults[] = {{7, "1100"}, {13, "4000"}, {51, "2100"}, {65, "1000"}, {81, "1010"}};
  for (const auto &x : defaults)
    EXPECT_EQ(number_of(fld_dint(d, 1, x.element)), x.account) << "element " << x.element;
  EXPECT_EQ(text_of(d, 2, 11), "72500") << "7.25 % with 6 decimals";
  sb_free_module(d);

  // A customer: its name record links to its customer record, which links back and holds the
  // terms; a vendor has a vendor record instead.
  const struct {
    const char *code;
    int16_t link;       // the name's field linking its own record
    const char *table;  // of that record
    uint16_t flag;
  } names[] = {{"ACME", 1, get_customer_table, get_name_customer},
               {"NORTHW", 2, get_vendor_table, get_name_vendor}};
  for (const auto &n : names) {
    SCOPED_TRACE(n.code);
    const int64_t name = get_exact_number(db_, dadfil(db_, get_name_table), n.code);
    memory_module *r = rcred(db_, low_word(name), high_word(name));
    ASSERT_NE(r, nullptr);
    uint8_t flags[2] = {};
    ASSERT_TRUE(fld_raw_copy(r, -2, flags, 2));
    EXPECT_EQ(get_u16le(flags) & n.flag, n.flag);
    EXPECT_EQ(text_of(r, 6, 1), "IL");
    const int64_t own = fld_dint(r, n.link, 1);
    sb_free_module(r);
    memory_module *o = own ? rcred(db_, low_word(own), high_word(own)) : nullptr;
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(acc_rec_fileno(o), dadfil(db_, n.table));
    EXPECT_EQ(fld_dint(o, 1, 1), name);
    if (n.link == 1) {
      EXPECT_EQ(text_of(o, 8, 1), "NET30");
    }
    sb_free_module(o);
  }

  // An item with its price and cost in 4 decimals and its inventory, cost and sales accounts.
  const int64_t item = get_exact_number(db_, dadfil(db_, get_item_table), "BOLT-10");
  memory_module *i = rcred(db_, low_word(item), high_word(item));
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(text_of(i, 9, 1), "149500");
  EXPECT_EQ(text_of(i, 8, 1), "1200000") << "120 on hand";
  EXPECT_EQ(number_of(fld_dint(i, 1, 1)), "1200");
  EXPECT_EQ(number_of(fld_dint(i, 1, 3)), "5000");
  EXPECT_EQ(number_of(fld_dint(i, 1, 5)), "4000");
  sb_free_module(i);

  acc_terms_block terms{};
  char text[100] = {};
  acc_terms(0, "NET30", &terms, text, sizeof text);
  EXPECT_STREQ(text, "NET 30");
  acc_terms(0, "COD", &terms, text, sizeof text);
  EXPECT_TRUE(terms.flags & acc_terms_cash);

  tax_rate rate{};
  ASSERT_EQ(tax_find(db_, "IL", 1, &rate), tax_ok);
  EXPECT_EQ(rate.rate, 72500);
  EXPECT_EQ(number_of(rate.account), "2100");
  char next[20] = {};
  EXPECT_STREQ(smod_next_number(db_, "si", "si", 0, nullptr, next, sizeof next - 1), "1001");
  EXPECT_NE(dadfil(db_, "SI"), 0) << "the invoice table";
}

// What the demo sells with: a customer on hold, one near its credit limit, one with two ship-tos;
// an item with two cost layers, a kit of three parts, a serial item whose stock is its serials;
// the point-of-sale preferences with their items parted by the byte FE.
TEST_F(DemoCompany, HoldsTheCustomersAndItemsASaleNeeds) {
  std::string error;
  ASSERT_TRUE(demo::make_company(c_, (dir_ / "co").string(), false, &error)) << error;
  ASSERT_GT(open(dir_ / "co"), 0);
  const auto read = [this](int64_t dma) {
    return dma ? rcred(db_, low_word(dma), high_word(dma)) : nullptr;
  };
  const auto raw = [](memory_module *r, int16_t item, int32_t width) {
    uint8_t b[8] = {};
    fld_raw_copy(r, item, b, width);
    return width == 2 ? static_cast<int64_t>(get_u16le(b)) : get_i64le(b);
  };
  const auto code_of = [&](int64_t dma) {
    memory_module *r = read(dma);
    const std::string t = r ? text_of(r, 1, 1) : "";
    if (r) sb_free_module(r);
    return t;
  };
  const struct {
    const char *code, *limit;
    int64_t balance;
    bool hold;
    std::vector<std::string> ship_tos;
  } customers[] = {{"HOLDEN", "250000", 31000, true, {}},
                   {"MAPLE", "50000", 48650, false, {}},
                   {"RIVERS", "800000", 0, false, {"RIV-YARD", "RIV-SITE"}},
                   {"CASH", "", 0, false, {}}};
  for (const auto &c : customers) {
    SCOPED_TRACE(c.code);
    memory_module *n = read(get_exact_number(db_, dadfil(db_, get_name_table), c.code));
    ASSERT_NE(n, nullptr);
    memory_module *r = read(fld_dint(n, 1, 1));
    sb_free_module(n);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(text_of(r, 3, 1), c.limit) << "the credit limit in cents";
    EXPECT_EQ(raw(r, -16, 8), c.balance);
    EXPECT_EQ((raw(r, -22, 2) & 0x4) != 0, c.hold);
    std::vector<std::string> ships;
    for (int16_t e = 1; fld_dint(r, 2, e); ++e) ships.push_back(code_of(fld_dint(r, 2, e)));
    EXPECT_EQ(ships, c.ship_tos);
    sb_free_module(r);
  }
  // The cash customer's terms are in the terms table, as cash terms.
  acc_terms_block terms{};
  acc_terms(0, "COD", &terms, nullptr, 0);
  EXPECT_EQ(terms.flags & acc_terms_cash, acc_terms_cash);

  const auto item = [&](const char *number) {
    return read(get_exact_number(db_, dadfil(db_, get_item_table), number));
  };
  memory_module *drill = item("DRILL-18");
  ASSERT_NE(drill, nullptr);
  EXPECT_EQ(inv_read_layers(drill), (std::vector<inv_layer>{{500000, 60000}, {542000, 80000}}));
  EXPECT_EQ(raw(drill, get_item_cost, 8), 524000);
  sb_free_module(drill);

  memory_module *kit = item("STARTER");
  ASSERT_NE(kit, nullptr);
  EXPECT_EQ(raw(kit, -2, 2), 0x800) << "a kit";
  const struct {
    const char *part, *per_kit;
  } parts[] = {{"HAMMER", "10000"}, {"TAPE-25", "10000"}, {"GLOVE-L", "20000"}};
  for (int16_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(code_of(fld_dint(kit, 3, i)), parts[i - 1].part);
    EXPECT_EQ(text_of(kit, 13, i), parts[i - 1].per_kit);
  }
  EXPECT_EQ(fld_dint(kit, 3, 4), 0);
  sb_free_module(kit);

  memory_module *mower = item("MOWER-21");
  ASSERT_NE(mower, nullptr);
  const int64_t mower_dma = get_exact_number(db_, dadfil(db_, get_item_table), "MOWER-21");
  EXPECT_EQ(raw(mower, -2, 2), get_item_aux_required);
  std::vector<std::string> serials;
  for (const inv_layer &l : inv_read_layers(mower)) {
    EXPECT_EQ(l.quantity, 10000);
    EXPECT_EQ(l.cost, 2140000);
    memory_module *a = read(l.serial);
    ASSERT_NE(a, nullptr);
    serials.push_back(text_of(a, 1, 1));
    EXPECT_EQ(fld_dint(a, 2, 1), mower_dma);
    EXPECT_EQ(raw(a, -2, 2), get_aux_serial);
    uint8_t q[4] = {};
    fld_raw_copy(a, -6, q, 4);
    EXPECT_EQ(get_u32le(q), 10000u) << "one unit";
    sb_free_module(a);
  }
  EXPECT_EQ(serials, (std::vector<std::string>{"MW21-0481", "MW21-0482", "MW21-0483"}));
  sb_free_module(mower);

  memory_module *d = rcone(db_, rec_slot_defaults);
  ASSERT_NE(d, nullptr);
  EXPECT_NE(text_of(d, 2, 45).find("OD=27\xFE"
                                   "112\xFE"
                                   "0\xFE"
                                   "25\xFE"
                                   "250,"),
            std::string::npos)
      << text_of(d, 2, 45);
  sb_free_module(d);
  auto report = std::make_unique<rec_integrity_report>();
  EXPECT_EQ(rec_check_integrity(db_, report.get()), 0) << report->text;
}

// A sales record the sources get wrong is refused by name, and nothing is made.
TEST_F(DemoCompany, SalesRecordsTheSourcesGetWrongAreRefused) {
  struct Case {
    const char *table, *row, *column, *value, *fault;
  };
  const Case cases[] = {
      {"NAMES", "RIVERS", "SHIP TO", "RIV-YARD; NOWHERE",
       "the ship-to NOWHERE of RIVERS is no name of kind S"},
      {"NAMES", "RIVERS", "SHIP TO", "ACME", "the ship-to ACME of RIVERS is no name of kind S"},
      {"NAMES", "MAPLE", "LIMIT", "lots", "the credit limit of MAPLE is no amount"},
      {"NAMES", "MAPLE", "BALANCE", "4.005", "the balance of MAPLE is no amount"},
      {"NAMES", "HOLDEN", "HOLD", "maybe", "the hold of HOLDEN is Y or N"},
      {"NAMES", "NORTHW", "LIMIT", "100.00", "only a customer has a credit limit"},
      {"NAMES", "ACME", "KIND", "X", "the name ACME is of kind X (C, V or S)"},
      {"ITEMS", "DRILL-18", "ON HAND", "6 @ 50.00; eight @ 54.20", "the stock of DRILL-18 is"},
      {"ITEMS", "DRILL-18", "ON HAND", "-6", "the stock of DRILL-18 is"},
      {"ITEMS", "STARTER", "PARTS", "HAMMER * 1; WRENCH * 1",
       "the kit STARTER names WRENCH, no item above it"},
      {"ITEMS", "STARTER", "PARTS", "HAMMER", "a part of the kit STARTER is `ITEM * quantity`"},
      {"ITEMS", "HAMMER", "PARTS", "SAW-24 * 1", "a kit and only a kit names its PARTS (HAMMER)"},
      {"ITEMS", "MOWER-21", "ON HAND", "3", "the serial item MOWER-21 has the stock of its"},
      {"ITEMS", "SAW-24", "KIND", "BUNDLE", "the item SAW-24 is of kind BUNDLE (KIT or SERIAL)"},
      {"SERIALS", "MW21-0481", "ITEM", "HAMMER", "names HAMMER, which is no serial item"},
      {"SERIALS", "MW21-0481", "ITEM", "NOPE", "the serial MW21-0481 names no item NOPE"},
      {"EMPLOYEES", "E100", "HOURLY", "", "the employee E100 has an HOURLY rate or a SALARY"},
      {"EMPLOYEES", "E100", "SALARY", "1200.00",
       "the employee E100 has an HOURLY rate or a SALARY"},
      {"EMPLOYEES", "E100", "HOURS", "eighty", "the HOURS of E100 is no amount"},
      {"EMPLOYEES", "E100", "WITHHELD", "2999", "the WITHHELD account of E100 is no G/L account"},
      {"EMPLOYEES", "E100", "FORMULA", "", "a deduction of E100 has its DEDUCTION and its"},
      {"EMPLOYEES", "E200", "DEDUCTION KIND", "X", "the DEDUCTION KIND of E200 is one of B, A"},
      {"EMPLOYEES", "E300", "DEDUCTION EXPENSE", "", "paid by the employer (kind E) and only it"},
      {"EMPLOYEES", "E200", "DEDUCTION EXPENSE", "6200", "paid by the employer (kind E) and only"},
      {"ITEMS", "INSTALL", "ON HAND", "5", "the labor item INSTALL has no KIND and no ON HAND"},
      {"JOBS", "90", "CUSTOMER", "NOBODY", "the job 90 is for NOBODY, no name of names.txt"},
      {"JOBS", "90", "WIP", "1999", "the WIP account of the job 90 is no G/L account: 1999"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.row) + " " + k.column + " = " + k.value);
    demo::company broken = c_;
    bool set = false;
    for (demo::table &t : broken.tables) {
      if (t.name != k.table) continue;
      const auto col = std::find(t.columns.begin(), t.columns.end(), k.column) - t.columns.begin();
      ASSERT_LT(static_cast<size_t>(col), t.columns.size());
      for (auto &row : t.rows)
        if (row[0] == k.row) row[static_cast<size_t>(col)] = k.value, set = true;
    }
    ASSERT_TRUE(set);
    std::string error;
    const fs::path folder = dir_ / "broken";
    EXPECT_FALSE(demo::make_company(broken, folder.string(), false, &error));
    EXPECT_NE(error.find(k.fault), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder));
  }
}

// Sources that give no System Defaults texts (an empty defaults.txt) still make a company:
// the record gets the empty elements the writer needs, and its slot holds it.
TEST_F(DemoCompany, EmptyDefaultsStillMakeTheCompany) {
  demo::company bare = c_;
  bare.defaults_texts.clear();
  bare.defaults_links.clear();
  std::string error;
  ASSERT_TRUE(demo::make_company(bare, (dir_ / "bare").string(), false, &error)) << error;
  ASSERT_GT(open(dir_ / "bare"), 0);
  memory_module *d = rcone(db_, rec_slot_defaults);
  ASSERT_NE(d, nullptr);
  EXPECT_GE(rec_size(d->record), rec_defaults_min_size);
  EXPECT_EQ(text_of(d, 2, 60), "");
  sb_free_module(d);
}

// The quotation and the orders of orders.txt as the order programs read them: found by number
// in their own kind, with their customer, lines, open quantities, cycle and dates; the open
// orders listed by their items, which count what the orders have open; the next numbers past
// them; and a sound database.
TEST_F(DemoCompany, HoldsTheQuotationAndTheOrdersAsTheOrderProgramsReadThem) {
  std::string error;
  ASSERT_TRUE(demo::make_company(c_, (dir_ / "co").string(), false, &error)) << error;
  ASSERT_GT(open(dir_ / "co"), 0);
  const auto code_of = [this](int64_t dma) {
    memory_module *r = dma ? rcred(db_, low_word(dma), high_word(dma)) : nullptr;
    const std::string t = r ? text_of(r, 1, 1) : "";
    if (r) sb_free_module(r);
    return t;
  };
  const uint16_t item_file = dadfil(db_, get_item_table);
  struct Line {
    const char *item;
    int64_t quantity, open, price;
  };
  struct Doc {
    const char *number;
    int32_t which;
    const char *customer;
    uint16_t flags;  // the flag word
    const char *cycle, *cycles;
    const char *date, *last_invoiced;  // MMDDYYYY
    std::vector<Line> lines;
  };
  const Doc docs[] = {
      {"7001",
       ord_find_quotes,
       "ACME",
       ord_flag_quote,
       "",
       "",
       "12152026",
       "",
       {{"BOLT-10", 30000, 30000, 149500}, {"HAMMER", 20000, 20000, 199900}}},
      {"5001",
       ord_find_orders,
       "RIVERS",
       0,
       "30",
       "12",
       "11272026",
       "11272026",
       {{"GLOVE-L", 200000, 200000, 65000}, {"TAPE-25", 50000, 50000, 97500}}},
      {"5002",
       ord_find_orders,
       "ACME",
       ord_flag_backordered,
       "",
       "-1",
       "12052026",
       "12102026",
       {{"DRILL-18", 100000, 60000, 890000}}},
  };
  std::map<std::string, int64_t> found;
  for (const Doc &d : docs) {
    SCOPED_TRACE(d.number);
    const int64_t dma = ord_find_number(db_, d.number, d.which, 0, nullptr);
    ASSERT_NE(dma, 0);
    found[d.number] = dma;
    EXPECT_EQ(
        ord_find_number(db_, d.number,
                        d.which == ord_find_quotes ? ord_find_orders : ord_find_quotes, 0, nullptr),
        0)
        << "only of its own kind";
    EXPECT_EQ(ord_record_kind(db_, dma),
              d.which == ord_find_quotes ? ord_kind_quote : ord_kind_order);
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(code_of(ord_link(r, ord_link_customer, 1)), d.customer);
    EXPECT_EQ(ord_flags(r), d.flags);
    EXPECT_EQ(text_of(r, ord_fld_cycle_code, 1), d.cycle);
    EXPECT_EQ(text_of(r, ord_fld_cycles, 1), d.cycles);
    EXPECT_EQ(text_of(r, ord_fld_terms, 1), "NET30");
    EXPECT_EQ(ord_date(r, ord_item_date), str_to_date(d.date));
    EXPECT_EQ(ord_date(r, ord_item_date_12), str_to_date(d.last_invoiced));
    EXPECT_EQ(code_of(ord_receivable(r).gl_account), "1100");
    ASSERT_EQ(ord_line_count(r), static_cast<int32_t>(d.lines.size()));
    for (size_t i = 0; i < d.lines.size(); ++i) {
      const Line &l = d.lines[i];
      const auto line = static_cast<int16_t>(i + 1);
      SCOPED_TRACE(l.item);
      EXPECT_EQ(code_of(ord_link(r, ord_link_item, line)), l.item);
      EXPECT_EQ(ord_line_scaled(r, ord_fld_quantity, line, nullptr), l.quantity);
      EXPECT_EQ(ord_line_scaled(r, ord_fld_open_qty, line, nullptr), l.open);
      EXPECT_EQ(sb_text_to_int64(text_of(r, ord_fld_unit_price, line).c_str()), l.price);
      EXPECT_EQ(code_of(ord_line_account(r, line).gl_account), "4000");
      EXPECT_FALSE(text_of(r, ord_fld_description, line).empty());
    }
    sb_free_module(r);
  }
  EXPECT_EQ(table_records(db_, ord_table_name).size(), 3u) << "nothing else filed";

  // The items of the open orders list them and count their open quantities on sales orders; the
  // quotation's items neither. Their stock is what items.txt gives.
  const struct {
    const char *item;
    std::vector<std::string> orders;
    const char *on_orders;
    int64_t on_hand;
  } items[] = {{"DRILL-18", {"5002"}, "6", 140000},
               {"GLOVE-L", {"5001"}, "20", 3000000},
               {"TAPE-25", {"5001"}, "5", 850000},
               {"BOLT-10", {}, "", 1200000},
               {"HAMMER", {}, "", 420000}};
  for (const auto &x : items) {
    SCOPED_TRACE(x.item);
    const int64_t dma = get_exact_number(db_, item_file, x.item);
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    std::vector<std::string> listed;
    for (int16_t e = 1; e <= fld_dint_count(r, ord_item_backlinks); ++e)
      if (const int64_t o = fld_dint(r, ord_item_backlinks, e)) {
        memory_module *order = rcred(db_, low_word(o), high_word(o));
        ASSERT_NE(order, nullptr);
        listed.push_back(text_of(order, ord_fld_number, 1));
        sb_free_module(order);
      }
    EXPECT_EQ(listed, x.orders);
    EXPECT_EQ(text_of(r, 35, 1), x.on_orders);
    int64_t stock = 0;
    for (const inv_layer &l : inv_read_layers(r)) stock += l.quantity;
    EXPECT_EQ(stock, x.on_hand);
    sb_free_module(r);
  }

  char next[20] = {};
  EXPECT_STREQ(smod_next_number(db_, "so", "so", 0, nullptr, next, sizeof next - 1), "5003");
  EXPECT_STREQ(smod_next_number(db_, "quote", "qn", 0, nullptr, next, sizeof next - 1), "7002");
  EXPECT_TRUE(store_integrity_sound(db_));
}

// The box invoice's data: the boxes (the category "BOX", in the category index the box list
// walks) with their sizes, box prices, weights and stock, and the category GLOVES, whose own
// item stands for its members.
TEST_F(DemoCompany, HoldsTheBoxesAndTheCategoryTheBoxInvoicePacksWith) {
  std::string error;
  ASSERT_TRUE(demo::make_company(c_, (dir_ / "co").string(), false, &error)) << error;
  ASSERT_GT(open(dir_ / "co"), 0);
  const uint16_t file = dadfil(db_, get_item_table);
  // The items of a category in the category index's order (index 4: category, then number).
  const auto category = [&](const char *name) {
    std::vector<std::string> codes;
    memory_module *index = idx_open(db_, static_cast<int16_t>(file), 4);
    if (!index) return codes;
    uint8_t want[12] = {};
    std::memcpy(want, name, std::strlen(name));
    uint8_t key[256] = {};
    std::memcpy(key, want, sizeof want);
    for (int64_t r = ixbest(db_, index, key); r; r = ixstep(db_, index, key, 1)) {
      if (std::memcmp(key, want, sizeof want) != 0) break;
      memory_module *item = rcred(db_, low_word(r), high_word(r));
      if (item) codes.push_back(text_of(item, 1, 1));
      if (item) sb_free_module(item);
    }
    sb_free_module(index);
    return codes;
  };
  EXPECT_EQ(category("BOX"), (std::vector<std::string>{"CTN-12", "CTN-24"}));
  EXPECT_EQ(category("GLOVES"), (std::vector<std::string>{"GLOVE-L", "GLOVE-M", "GLOVES"}));

  const struct {
    const char *item, *description, *price, *weight, *category;
    int64_t stock;
  } boxes[] = {{"CTN-12", "12 x 10 x 8 in", "15000", "4000", "BOX", 2000000},
               {"CTN-24", "24 x 18 x 12 in", "32500", "11000", "BOX", 1000000},
               {"GLOVES", "Work gloves, any size", "65000", "3000", "GLOVES", 0}};
  for (const auto &b : boxes) {
    SCOPED_TRACE(b.item);
    const int64_t dma = get_exact_number(db_, file, b.item);
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(text_of(r, 2, 1), b.description);
    EXPECT_EQ(text_of(r, 9, 1), b.price) << "the box price";
    EXPECT_EQ(text_of(r, 22, 1), b.weight);
    EXPECT_EQ(text_of(r, 26, 1), b.category);
    int64_t stock = 0;
    for (const inv_layer &l : inv_read_layers(r)) stock += l.quantity;
    EXPECT_EQ(stock, b.stock);
    EXPECT_NE(fld_dint(r, 1, 5), 0) << "a sales account";
    sb_free_module(r);
  }
}

// A fault of orders.txt, or an order naming what the other sources lack, is refused by its
// file and line.
TEST_F(DemoCompany, OrdersTheSourcesGetWrongAreRefusedByTheirLine) {
  struct Case {
    const char *text, *fault;
  };
  const Case cases[] = {
      {"line BOLT-10 1\n", "orders.txt:1: `quote` or `order` must come first"},
      {"order 5009 ACME 12/01/2026\n", "orders.txt:1: the order 5009 has no line"},
      {"order 5009 ACME 12/32/2026\n  line BOLT-10 1\n", "orders.txt:1: the date is MM/DD/YYYY"},
      {"order 5009 ACME\n  line BOLT-10 1\n", "orders.txt:1: a document is `order NUMBER"},
      {"order 5009 NOBODY 12/01/2026\n  line BOLT-10 1\n",
       "orders.txt:1: NOBODY is no customer of names.txt"},
      {"quote 7009 NORTHW 12/01/2026\n  line BOLT-10 1\n",
       "orders.txt:1: NORTHW is no customer of names.txt"},
      {"order 5009 ACME 12/01/2026\n  line BOLT-10 1\norder 5009 ACME 12/02/2026\n"
       "  line BOLT-10 1\n",
       "orders.txt:3: the number 5009 is given twice"},
      {"order 5009 ACME 12/01/2026\n  line WRENCH 1\n", "orders.txt:2: WRENCH is no item"},
      {"order 5009 ACME 12/01/2026\n  line STARTER 1\n", "orders.txt:2: STARTER is a kit item"},
      {"order 5009 ACME 12/01/2026\n  line MOWER-21 1\n",
       "orders.txt:2: MOWER-21 is a serial item"},
      {"order 5009 ACME 12/01/2026\n  line BOLT-10 0\n",
       "orders.txt:2: the quantity ordered is a number above 0"},
      {"order 5009 ACME 12/01/2026\n  line BOLT-10 10 shipped 10\n",
       "orders.txt:2: what shipped is a number from 0 to below the quantity ordered"},
      {"order 5009 ACME 12/01/2026\n  line BOLT-10 10 sent 4\n", "orders.txt:2: a line is"},
      {"order 5009 ACME 12/01/2026\n  line BOLT-10 1 @ 1.23456\n",
       "orders.txt:2: the price is an amount"},
      {"quote 7009 ACME 12/01/2026\n  line BOLT-10 3 shipped 1\n",
       "orders.txt:2: nothing of a quotation ships"},
      {"quote 7009 ACME 12/01/2026\n  cycle 30\n  line BOLT-10 1\n",
       "orders.txt:2: a quotation has no `cycle` line"},
      {"order 5009 ACME 12/01/2026\n  expires 01/01/2027\n  line BOLT-10 1\n",
       "orders.txt:2: an order has no `expires` line"},
      {"order 5009 ACME 12/01/2026\n  cycles 0\n  line BOLT-10 1\n",
       "orders.txt:2: `cycles` is the invoices still to make"},
      {"order 5009 ACME 12/01/2026\n  last-invoiced yesterday\n  line BOLT-10 1\n",
       "orders.txt:2: `last-invoiced` takes one date"},
      {"order 5009 ACME 12/01/2026\n  deliver 12/02/2026\n  line BOLT-10 1\n",
       "orders.txt:2: unknown line `deliver`"},
      // company.txt stores the next order number 5003 and quotation number 7002.
      {"order 5003 ACME 12/01/2026\n  line BOLT-10 1\n",
       "company.txt:41: the next number of so (5003) is not past order 5003"},
      {"quote 7002 ACME 12/01/2026\n  line BOLT-10 1\n",
       "company.txt:42: the next number of quote (7002) is not past quotation 7002"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.text);
    demo::company c = c_;
    c.documents.clear();
    std::vector<std::string> errors;
    demo::read_source("orders.txt", k.text, &c, &errors);
    demo::check_documents(c, &errors);
    ASSERT_FALSE(errors.empty());
    std::string all;
    for (const std::string &e : errors) all += e + "\n";
    EXPECT_NE(all.find(k.fault), std::string::npos) << all;
  }

  // Read from a folder of sources, the fault names the file there and nothing is read whole.
  const fs::path sources = dir_ / "sources";
  fs::create_directories(sources);
  for (const auto &e : fs::directory_iterator(DEMO_SOURCES))
    if (e.path().extension() == ".txt") fs::copy_file(e.path(), sources / e.path().filename());
  // The withholding tables company.txt copies in, beside the sources as in data/.
  fs::create_directories(dir_ / "withhold");
  fs::copy_file(fs::path(DEMO_SOURCES) / ".." / "withhold" / "WITHHOLD.TXT",
                dir_ / "withhold" / "WITHHOLD.TXT", fs::copy_options::overwrite_existing);
  // And the report forms it copies in, from the sources' folder "forms".
  fs::copy(fs::path(DEMO_SOURCES) / "forms", sources / "forms", fs::copy_options::recursive);
  std::ofstream(sources / "orders.txt", std::ios::app) << "order 4001 ACME 12/01/2026\n"
                                                       << "  line WRENCH 2\n";
  demo::company c;
  std::vector<std::string> errors;
  EXPECT_FALSE(demo::read_sources(sources.string(), &c, &errors));
  std::string all;
  for (const std::string &e : errors) all += e + "\n";
  ASSERT_EQ(errors.size(), 1u) << all;
  EXPECT_EQ(fs::path(errors[0].substr(0, errors[0].find(':'))), sources / "orders.txt");
  EXPECT_NE(errors[0].find(": WRENCH is no item of items.txt"), std::string::npos) << errors[0];
}

// The demo's orders on the demo company's screens, headless: the sales order shows the partly
// shipped order with what is still open, the quotation its lines, and order processing lists the
// open orders by their cycle.
constexpr char demo_orders_prefix[] = "demo_orders_";

class DemoOrders : public demo_env::menu_session_test<demo_orders_prefix> {
 protected:
  // Tabs to the prompt labelled label, types text and leaves it with Tab (or the key given), as
  // the user does.
  void type(PWS *w, const char *label, const char *text, const char *end = "\t") {
    const uint16_t p = session_prompt(s_, w, label);
    ASSERT_NE(p, 0) << label;
    for (int i = 0; i < 40 && w->cur_prompt != p; ++i) {
      ASSERT_EQ(session_keys(s_, w, "\t"), session_ok);
      ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
    }
    ASSERT_EQ(w->cur_prompt, p) << label;
    ASSERT_EQ(session_keys(s_, w, (std::string(text) + end).c_str()), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }
  // Esc, saying yes should the screen ask first; the question it asked is all it may leave in
  // the message log.
  void leave(PWS *w) {
    session_answer("Y");
    ASSERT_EQ(session_keys(s_, w, "\x1b"), session_ok);
    session_wait(s_, w, session_wait_ms);
    EXPECT_TRUE(session_has_ended(s_, w));
    msg_script_clear();
    for (int32_t i = 0; i < msg_log_count(); ++i)
      if (!msg_log_answer(i)[0]) ADD_FAILURE() << "message: " << msg_log_text(i);
    msg_log_clear();
  }
  // The order numbers order processing lists (field 79 of its record: one element per row).
  std::vector<std::string> listed(PWS *w) {
    std::vector<std::string> numbers;
    memory_module *data = session_data(s_, w);
    for (int16_t r = 1; r <= fld_text_count(data, 79); ++r) {
      const std::string n = text_of(data, 79, r);
      if (!n.empty()) numbers.push_back(n);
    }
    return numbers;
  }
};

TEST_F(DemoOrders, TheSalesOrderScreenShowsThePartlyShippedOrderWithSixOpen) {
  PWS *so = open_from_menu("\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "SO");
  ASSERT_NE(so, nullptr);
  // The cursor starts on the customer, which a new order needs before it goes on; Enter on the
  // number shows the order of that number, whose customer it is.
  type(so, "NM", "ACME");
  EXPECT_GE(msg_log_find("Acme Hardware"), 0) << "the customer's card";
  msg_log_clear();
  session_answer("Y");  // should it ask whether the customer typed may go
  type(so, "SO", "5002", "\r");
  msg_script_clear();
  for (int32_t i = 0; i < msg_log_count(); ++i)
    if (!msg_log_answer(i)[0]) ADD_FAILURE() << "message: " << msg_log_text(i);
  msg_log_clear();
  EXPECT_EQ(value(so, "SO"), "5002");
  EXPECT_EQ(value(so, "IN", 1), "DRILL-18");
  EXPECT_EQ(value(so, "QO", 1), "10");
  EXPECT_EQ(value(so, "ND", 1), "6") << "ordered 10, shipped 4";
  EXPECT_EQ(value(so, "PO"), "A-4410");
  EXPECT_EQ(value(so, "IN", 2), "");
  leave(so);
}

TEST_F(DemoOrders, TheQuotationScreenShowsTheQuotationsLines) {
  PWS *quote = open_from_menu("\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "QUOTE");
  ASSERT_NE(quote, nullptr);
  type(quote, "QN", "7001", "\r");
  EXPECT_EQ(value(quote, "QN"), "7001");
  EXPECT_EQ(value(quote, "IN", 1), "BOLT-10");
  EXPECT_EQ(value(quote, "QO", 1), "3");
  EXPECT_EQ(value(quote, "IN", 2), "HAMMER");
  EXPECT_EQ(value(quote, "QO", 2), "2");
  leave(quote);
}

// Keys that put the cursor on a prompt (1024 + its number) and on a line of it (2048 + line).
constexpr uint16_t goto_prompt = 1024, goto_line = 2048;

// A box invoice of two boxes on the demo company, typed as the user does it: the items, then
// a box over the first item of each box (the box line opens there and the item moves below
// it), filed with F10: the invoice takes the next number, and the boxes and the packed items
// leave the stock.
TEST_F(DemoOrders, ABoxInvoiceOfTwoBoxesIsTypedAndFiled) {
  PWS *box = open_from_menu("\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "BOXINV");
  ASSERT_NE(box, nullptr);
  const int16_t db = static_cast<int16_t>(box->db_number);
  const uint16_t items = dadfil(db, get_item_table);
  const auto stock = [&](const char *item) {
    const int64_t dma = get_exact_number(db, items, item);
    memory_module *r = dma ? rcred(db, low_word(dma), high_word(dma)) : nullptr;
    int64_t q = 0;
    if (r)
      for (const inv_layer &l : inv_read_layers(r)) q += l.quantity;
    if (r) sb_free_module(r);
    return q;
  };
  const struct {
    const char *item;
    int64_t before, after;
  } moved[] = {{"CTN-12", 2000000, 1990000},
               {"CTN-24", 1000000, 990000},
               {"GLOVE-L", 3000000, 2960000},
               {"HAMMER", 420000, 410000}};
  for (const auto &m : moved) EXPECT_EQ(stock(m.item), m.before) << m.item;

  // Puts the cursor on the prompt's line, as a click does, and types there.
  const auto at = [&](const char *label, uint16_t line, const char *keys) {
    const uint16_t p = session_prompt(s_, box, label);
    ASSERT_NE(p, 0) << label;
    {
      scr_drive_hold hold(box, "N");
      ASSERT_TRUE(hold.held());
      ASSERT_EQ(scr_drive_key(hold.get(), static_cast<uint16_t>(goto_prompt + p)), drive_ok);
      ASSERT_EQ(scr_drive_key(hold.get(), static_cast<uint16_t>(goto_line + line)), drive_ok);
      ASSERT_EQ(scr_drive_type(hold.get(), keys), drive_ok);
    }
    ASSERT_EQ(session_wait(s_, box, session_wait_ms), session_idle);
  };
  at("NM", 1, "ACME\t");
  EXPECT_GE(msg_log_find("Acme Hardware"), 0) << "the customer's card";
  msg_log_clear();
  at("IN", 1, "GLOVE-L\r");
  at("QO", 1, "4\t");
  at("QS", 1, "4\t");
  at("IN", 1, "CTN-12\r");
  at("IN", 3, "HAMMER\r");
  at("QO", 3, "1\t");
  at("QS", 3, "1\t");
  at("IN", 3, "CTN-24\r");
  const char *const lines[] = {"CTN-12", "GLOVE-L", "CTN-24", "HAMMER", ""};
  for (uint16_t i = 0; i < 5; ++i) EXPECT_EQ(value(box, "IN", i + 1), lines[i]) << "line " << i + 1;
  EXPECT_EQ(value(box, "UP", 1), "150") << "the small box's price";
  EXPECT_EQ(value(box, "UP", 3), "325") << "the large box's price";
  // Each item entered shows its card; what the standing order holds of the gloves is not
  // available to sell.
  const int32_t gloves = msg_log_find("Work gloves, large");
  ASSERT_GE(gloves, 0);
  EXPECT_NE(std::string(msg_log_text(gloves)).find("{Available:}{{x60}}280.00"), std::string::npos)
      << msg_log_text(gloves);
  for (int32_t i = 0; i < msg_log_count(); ++i)
    if (std::string(msg_log_text(i)).find("{On Hand:}") == std::string::npos)
      ADD_FAILURE() << "message: " << msg_log_text(i);
  msg_log_clear();

  ASSERT_EQ(session_key(s_, box, 320), session_ok);  // F10 files
  ASSERT_EQ(session_wait(s_, box, session_wait_ms), session_idle);
  for (int32_t i = 0; i < msg_log_count(); ++i) ADD_FAILURE() << "message: " << msg_log_text(i);
  msg_log_clear();
  char next[20] = {};
  EXPECT_STREQ(smod_next_number(db, "si", "si", 0, nullptr, next, sizeof next - 1), "1002");
  for (const auto &m : moved) EXPECT_EQ(stock(m.item), m.after) << m.item;
  EXPECT_TRUE(store_integrity_sound(db));
  leave(box);
}

TEST_F(DemoOrders, OrderProcessingListsTheOpenOrdersByTheirCycle) {
  const struct {
    const char *cycle;
    std::vector<std::string> listed;
  } runs[] = {{"", {"5002"}}, {"30", {"5001"}}, {">30", {"5001"}}};
  bool first = true;
  for (const auto &run : runs) {
    SCOPED_TRACE(std::string("cycle '") + run.cycle + "'");
    // The menu keeps its line: after the first run Enter opens the list again.
    PWS *list = open_from_menu(first ? "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r" : "\r", "ORDBATCH");
    first = false;
    ASSERT_NE(list, nullptr);
    // The demo company has no work date: the dates start at today's, which the user types.
    char today[12] = {};
    acc_today(today);
    EXPECT_EQ(value(list, "ED"), today);
    EXPECT_EQ(value(list, "DI"), today);
    type(list, "ED", today);
    if (run.cycle[0]) type(list, "CY", run.cycle);
    type(list, "DI", today);
    ASSERT_EQ(session_key(s_, list, 315), session_ok);  // F5 selects
    ASSERT_EQ(session_wait(s_, list, session_wait_ms), session_idle);
    EXPECT_EQ(listed(list), run.listed);
    leave(list);
    // The menu takes keys again on the line it opened.
    ASSERT_EQ(session_wait(s_, menu_, session_wait_ms), session_idle);
  }
}

// The payroll the batch pays: the wage table's one record, the labor item, the employer's
// deduction on its two accounts, and the ticket of the last period filed unpaid, its overtime
// line at time and a half, as the time ticket files one.
TEST_F(DemoCompany, HoldsThePayrollTheBatchPays) {
  std::string error;
  ASSERT_TRUE(demo::make_company(c_, (dir_ / "co").string(), false, &error)) << error;
  ASSERT_GT(open(dir_ / "co"), 0);
  const int64_t table = get_exact_number(db_, dadfil(db_, tt_wage_table_name), "WAGETABLE");
  memory_module *w = rcred(db_, low_word(table), high_word(table));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(text_of(w, 6, 1) + "," + text_of(w, 6, 2) + "," + text_of(w, 6, 3), "REG,OT,SAL");
  EXPECT_EQ(text_of(w, 7, 2), "Overtime hours");
  EXPECT_EQ(text_of(w, 8, 3), "SAL");
  sb_free_module(w);

  const uint16_t items = dadfil(db_, get_item_table);
  const int64_t labor = get_exact_number(db_, items, "INSTALL");
  memory_module *item = rcred(db_, low_word(labor), high_word(labor));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(fld_dint(item, -2, 2), get_item_labor);
  EXPECT_EQ(fld_dint(item, get_item_cost, 8), 240000);
  EXPECT_EQ(fld_dint(item, 1, 1), get_exact_number(db_, dadfil(db_, get_gl_table), "6100"))
      << "a labor line's wages go to the wage account";
  sb_free_module(item);

  const uint16_t names = dadfil(db_, get_name_table);
  const auto payroll = [&](const char *code) {
    const int64_t n = get_exact_number(db_, names, code);
    memory_module *name = rcred(db_, low_word(n), high_word(n));
    const int64_t pay = name ? fld_dint(name, 3, 1) : 0;
    if (name) sb_free_module(name);
    return rcred(db_, low_word(pay), high_word(pay));
  };
  memory_module *maria = payroll("E300");
  ASSERT_NE(maria, nullptr);
  EXPECT_EQ(text_of(maria, 19, 1), "E");
  EXPECT_EQ(fld_dint(maria, 3, 1), get_exact_number(db_, dadfil(db_, get_gl_table), "6200"));
  EXPECT_EQ(fld_dint(maria, 5, 1), get_exact_number(db_, dadfil(db_, get_gl_table), "2200"));
  EXPECT_EQ(emp_i32(maria, emp_item::salary), 200000);
  sb_free_module(maria);

  const int64_t lee = get_exact_number(db_, names, "E200");
  const int64_t ticket = tt_first_ticket_of(db_, lee);
  ASSERT_NE(ticket, 0);
  memory_module *t = rcred(db_, low_word(ticket), high_word(ticket));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(fld_dint(t, tt_field::dates, 0), lee);
  EXPECT_EQ(fld_dint(t, tt_field::period_start, 2), str_date_from_ymd(2026, 12, 14));
  EXPECT_EQ(fld_dint(t, tt_field::period_end, 2), str_date_from_ymd(2026, 12, 27));
  EXPECT_EQ(fld_dint(t, tt_field::flag_word, 2), 0) << "not paid";
  EXPECT_EQ(fld_dint(t, tt_field::hours, 0), 0) << "no paycheck used it";
  EXPECT_EQ(fld_text_count(t, tt_field::rates), 6);
  EXPECT_EQ(text_of(t, tt_field::dates, 3), "12152026");
  EXPECT_EQ(text_of(t, tt_field::hours, 3), "200");
  EXPECT_EQ(text_of(t, tt_field::rates, 3), "3300");
  EXPECT_EQ(text_of(t, tt_field::pay_codes, 3), "1");
  EXPECT_EQ(text_of(t, tt_field::wage_codes, 3), "OT");
  EXPECT_EQ(fld_dint(t, tt_field::times_from, 5),
            get_exact_number(db_, dadfil(db_, get_gl_table), "6100"))
      << "line 3's account";
  EXPECT_EQ(fld_dint(t, tt_field::pay_codes, 0), 0) << "no labor posted";
  sb_free_module(t);
  EXPECT_EQ(tt_first_ticket_of(db_, get_exact_number(db_, names, "E400")), 0)
      << "Sam's ticket is the user's to key";
}

}  // namespace
