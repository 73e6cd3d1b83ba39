// The demo company folder as demo_company makes it: a sound database whose System Defaults,
// colour scheme, settings and sample tables read back as the sources give them, and a folder
// that is made whole or not at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "common/record_image.h"
#include "get/accounts.h"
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

  // The company's settings, from its own store.
  for (const auto &[key, value] : c_.settings) {
    char out[200];
    EXPECT_STREQ(up_setting(nullptr, 0, key.c_str(), out, sizeof out), value.c_str()) << key;
  }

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
