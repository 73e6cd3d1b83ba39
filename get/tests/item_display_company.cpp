// The item displays' company: items, lots and serials, documents and purchases filed the way
// the inventory screens and documents leave them.
#include "get/tests/item_display_company.h"

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/record_image.h"
#include "common/rt/database.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "testsupport/item_company.h"

namespace {

constexpr char doc_table[] = "TESTDOC";  // documents: lines of items and quantities
// Purchase invoices: index 1 the number, 2 the vendor's number, 3 one key per line item (field
// 2's links), which the item card walks; field 1 element 1 links the invoice's transaction.
constexpr char purchase_table[] = "PURCHINV";
constexpr const char *purchase_indexes[] = {"10/4008/20", "1/4008/20", "2/A00B/8"};
constexpr char journal_table[] = "TESTTJ";  // transactions: item -2 the date, field 2 the vendor

// Adds the indexes after the first to the table's definition and builds them.
void add_indexes(int16_t db, const char *table, const char *const *layouts, int count) {
  for (int16_t k = 2; k <= count; ++k) {
    memory_module *found = dadfilEX(db, table, nullptr);
    ASSERT_NE(found, nullptr);
    const int64_t at = rec_mldma(found->record);
    sb_free_module(found);
    memory_module *d = rcredl(db, low_word(at), high_word(at));
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(idx_describe(d, k, layouts[k - 1]), 1);
    ASSERT_EQ(idx_setup(db, dadfil(db, table), d, k, table), idx_ok);
    ASSERT_NE(rcwrtd(db, d), 0);
  }
}

}  // namespace

void ItemDisplayCompany::SetUp() {
  NameCompany::SetUp();
  uint16_t file = 0;
  ASSERT_EQ(up_define_table(db_, doc_table, "1/4008/12", &file), up_ok);
  ASSERT_EQ(up_define_table(db_, journal_table, "1/4008/12", nullptr), up_ok);
  ASSERT_EQ(up_define_table(db_, purchase_table, purchase_indexes[0], &file), up_ok);
  add_indexes(db_, purchase_table, purchase_indexes, 3);

  const int64_t widget = file_item("WIDGET", "Blue widget", "PARTS", 0, "P-100");
  at_["BIN1"] = file_aux("BIN1", "Back bin", 0, get_aux_location, 0);
  at_["L1"] = file_aux("L1", "First lot", widget, get_aux_lot, 50000);
  at_["L2"] = file_aux("L2", "Second lot", widget, get_aux_lot, 30000, at("BIN1"));
  set_entries(widget, {{50000, 0, at("L1")}, {30000, 0, at("L2"), at("BIN1")}});
  // DOC1 commits 2 of lot L1 (fields 2, 7, 9, 10: item, serial, lot, location; 14 quantity);
  // PO1 has 4 on order (fields 2, 5, 7, 8; 11 quantity).
  at_["DOC1"] = file_test_record(db_, doc_table, {{1, 1, "DOC1"}, {14, 1, "2"}},
                                 {{2, 1, widget}, {9, 1, at("L1")}});
  at_["PO1"] = file_test_record(db_, doc_table, {{1, 1, "PO1"}, {11, 1, "4"}}, {{2, 1, widget}});
  link_docs(widget, 12, {at("DOC1")});
  link_docs(widget, 11, {at("PO1")});

  file_item("WIDGET2", "Red widget", "PARTS");
  set_entries(file_item("BOX10", "Ten-inch box", "BOX"), {{40000}});
  set_entries(file_item("CASE12", "Case of twelve", "CASE"), {{10000}});
  set_entries(file_item("OLDPART", "Old part", "PARTS", get_item_dormant), {{10000}});
  file_item("LABOR1", "Install labor", "LABOR", get_item_labor);
  const int64_t saw = file_item("SAW", "Table saw", "TOOLS");
  at_["S1"] = file_aux("S1", "Saw one", saw, get_aux_serial, 10000);
  at_["S2"] = file_aux("S2", "Saw two", saw, get_aux_serial, 10000);
  set_entries(saw, {{10000, at("S1")}, {10000, at("S2")}});

  // Two purchase invoices of WIDGET from one vendor; the later due day is the last purchase.
  // The vendor's name is field 2 of its name record, the date item -2 of the transaction.
  at_["VENDOR"] = file_test_record(db_, doc_table, {{1, 1, "V1"}, {2, 1, "Acme Supply"}});
  const int64_t tj7 = file_test_record(db_, journal_table, {{1, 1, "T7"}}, {{2, 1, at("VENDOR")}},
                                       {{-2, 2, 45000}});
  const int64_t tj9 = file_test_record(db_, journal_table, {{1, 1, "T9"}}, {{2, 1, at("VENDOR")}},
                                       {{-2, 2, 45100}});
  at_["PI9"] = file_test_record(db_, purchase_table, {{10, 0, "PI-9"}},
                                {{1, 1, tj9}, {2, 1, widget}}, {{-16, 2, 45130}});
  at_["PI7"] = file_test_record(db_, purchase_table, {{10, 0, "PI-7"}},
                                {{1, 1, tj7}, {2, 1, widget}}, {{-16, 2, 45030}});
  // The invoices' file stands in the purchase invoices' group once they are filed: the
  // engine keeps a group's keys through the group's own index handles, which tests have not.
  globals_block()->std_files[gb_std_purchase_inv].file_no[db_] = file;
  for (const auto &[number, dma] : at_) ASSERT_NE(dma, 0) << number;
  memory_module *w = rcredl(db_, low_word(widget), high_word(widget));
  ASSERT_NE(w, nullptr);
  fld_put(w, 16, 1, "Keep dry.");
  fld_put(w, 16, 2, "Order in dozens from the east coast warehouse only.");
  ASSERT_NE(rcwrtd(db_, w), 0);
  msg_log_clear();
  globals_block()->shared_result = 0;
}

void ItemDisplayCompany::TearDown() {
  globals_block()->location_mode = 0;
  globals_block()->default_location = 0;
  globals_block()->std_files[gb_std_purchase_inv].file_no[db_] = 0;
  NameCompany::TearDown();
}

int64_t ItemDisplayCompany::at(const std::string &number) const {
  const auto it = at_.find(number);
  return it == at_.end() ? 0 : it->second;
}

int64_t ItemDisplayCompany::file_item(const char *number, const char *description,
                                      const char *category, uint16_t flags, const char *part) {
  const int64_t dma = file_test_item(db_, {number, description, category, flags, part});
  at_[number] = dma;
  return dma;
}

int64_t ItemDisplayCompany::file_aux(const char *number, const char *description, int64_t item,
                                     uint16_t kind, int32_t quantity, int64_t location) {
  return file_test_aux(db_, {number, kind, item, location, quantity, description});
}

void ItemDisplayCompany::set_entries(int64_t item, const std::vector<test_qty> &entries) {
  for (const test_qty &q : entries)
    ASSERT_TRUE(add_test_stock(db_, item, q.quantity, q.serial, q.lot, q.location, "12500"));
}

void ItemDisplayCompany::link_docs(int64_t item, int16_t field, const std::vector<int64_t> &docs) {
  memory_module *r = rcredl(db_, low_word(item), high_word(item));
  ASSERT_NE(r, nullptr);
  for (size_t i = 0; i < docs.size(); ++i)
    fld_put_dint(r, field, static_cast<int16_t>(i + 1), low_word(docs[i]), high_word(docs[i]));
  ASSERT_NE(rcwrtd(db_, r), 0);
}

std::vector<std::string> ItemDisplayCompany::rows() const {
  return test_pick_rows(pws_.get());
}
