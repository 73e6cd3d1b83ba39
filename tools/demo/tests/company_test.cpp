// The demo company folder as demo_company makes it: a sound database whose System Defaults,
// colour scheme, settings and sample tables read back as the sources give them, and a folder
// that is made whole or not at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "common/record_image.h"
#include "get/accounts.h"
#include "get/inv_adjust.h"
#include "pws.h"
#include "record/integrity.h"
#include "record/reads.h"
#include "record/writes.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/screenmods.h"
#include "rt/sysbase.h"
#include "rt/taxrate.h"
#include "rt/userprefs.h"
#include "screen/paint/colours.h"
#include "tools/demo/demo_company.h"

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

  // Each sample row found by its key through index 1 of its table.
  for (const demo::table &t : c_.tables)
    for (const auto &row : t.rows) {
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

}  // namespace
