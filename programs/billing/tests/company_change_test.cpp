// A company closed and another opened under its database number: the invoices filed in each
// stay in its own file and indexes, whatever the invoice's caches named for the first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/record.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "rt/index.h"
#include "rt/userprefs.h"
#include "testsupport/invoice_company.h"

namespace {

class CompanyChange : public InvoiceCompany {
 protected:
  // Closes the open company and opens the one at path under the number it leaves free.
  void switch_to(const std::string &to) {
    ASSERT_EQ(torclose(db_), 1);
    open_under_number(to);
  }
  void open_under_number(const std::string &to) {
    companies_.clear();
    const int16_t before = db_;
    db_ = open_company(to);
    ASSERT_EQ(db_, before) << "another number: the case under test needs the same one";
    companies_.push_back(db_);
    pws_->db_number = static_cast<uint16_t>(db_);
  }

  // The numbers of the invoices the company's number index lists, in key order.
  std::vector<std::string> indexed_numbers() {
    std::vector<std::string> out;
    const uint16_t file = si_invoice_file(db_);
    EXPECT_NE(file, 0);
    memory_module *h = idx_open(db_, static_cast<int16_t>(file), 1);
    EXPECT_NE(h, nullptr);
    if (!h) return out;
    uint8_t element[96] = {};
    for (int64_t at = ixbest(db_, h, element); at > 0 && out.size() < 10;
         at = ixstep(db_, h, element, 1)) {
      const si_module_ptr r = si_read(db_, at, file);
      out.push_back(r ? si_field_text(r.get(), inv_fld_number, 0) : "?");
    }
    sb_free_module(h);
    return out;
  }

  size_t stored_invoices() { return table_records(db_, inv_table_name).size(); }
};

// The second company is the first as it stood before any invoice: the same tables, files and
// index layouts, so that nothing but the close tells the two apart.
TEST_F(CompanyChange, ACopyOfTheCompanyUnderItsNumberKeepsItsOwnInvoices) {
  ASSERT_EQ(torclose(db_), 1);
  const std::string first = path("ACME.DB"), second = path("BETA.DB");
  std::filesystem::copy_file(first, second);
  open_under_number(first);

  ASSERT_NE(file_test_invoice(db_, baker_invoice("A-1")).invoice, 0) << msg_log_text(0);
  EXPECT_EQ(indexed_numbers(), std::vector<std::string>{"A-1"});

  switch_to(second);
  EXPECT_EQ(stored_invoices(), 0u);
  EXPECT_TRUE(indexed_numbers().empty());
  ASSERT_NE(file_test_invoice(db_, baker_invoice("B-1")).invoice, 0) << msg_log_text(0);
  ASSERT_NE(file_test_invoice(db_, baker_invoice("B-2")).invoice, 0) << msg_log_text(0);
  EXPECT_EQ(stored_invoices(), 2u);
  EXPECT_EQ(indexed_numbers(), (std::vector<std::string>{"B-1", "B-2"}));
  EXPECT_TRUE(store_integrity_sound(db_));

  switch_to(first);
  EXPECT_EQ(stored_invoices(), 1u);
  EXPECT_EQ(indexed_numbers(), std::vector<std::string>{"A-1"});
  // The fixture checks the open company at the end.
}

// The second company defines its invoice table first: the first company's invoice file
// number names one of its other tables, whose records are filed before anything of the
// invoice runs there.
TEST_F(CompanyChange, ANewCompanyUnderTheNumberIndexesItsTablesInItsOwnFile) {
  ASSERT_NE(file_test_invoice(db_, baker_invoice("A-1")).invoice, 0) << msg_log_text(0);
  const std::string first = path("ACME.DB"), second = make_db("BETA.DB");
  ASSERT_EQ(torclose(db_), 1);
  open_under_number(second);
  ASSERT_EQ(up_define_store_tables(db_), up_ok);
  ASSERT_EQ(si_define_invoice_table(db_), up_ok);
  ASSERT_EQ(get_define_tables(db_), up_ok);
  EXPECT_NE(file_test_account(db_, {"1000", "Cash"}), 0);
  EXPECT_NE(file_test_name(db_, {"DUNN", "Dunn Nursery", tn_customer}), 0);
  EXPECT_NE(file_test_item(db_, {"P300", "Potted palm", "PLANT"}), 0);
  EXPECT_TRUE(store_integrity_sound(db_));
  EXPECT_EQ(stored_invoices(), 0u);
  EXPECT_TRUE(indexed_numbers().empty());

  switch_to(first);
  EXPECT_EQ(stored_invoices(), 1u);
  EXPECT_EQ(indexed_numbers(), std::vector<std::string>{"A-1"});
}

}  // namespace
