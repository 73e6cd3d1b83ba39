// The golden test of an invoice build's filing: the records an invoice's filings write, dumped
// (golden_records) after each filing with the chart's accounts and the customer named, and the
// journal entries the test made shown by the order they were first seen in.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/golden_records.h"
#include "testsupport/invoice_screen.h"

namespace billing_test {

class invoice_golden_test : public invoice_screen_test {
 protected:
  using invoice_screen_test::invoice_screen_test;

  // Once the company and the screen are made: the customer is named "customer ID" in the dump
  // (the accounts as "account NUMBER"), and the entries on file now are not the test's.
  void start_dump(const char *customer_id) {
    g_.emplace(db_);
    g_->name_each("account", accounts_);
    g_->name(customer_, std::string("customer ") + customer_id);
    entries_before_ = table_records(db_, trn_table_name);
  }
  // F10 on the invoice on the screen, its question answered Y, and the records dumped after
  // step: the invoice filed under number, the entries made since the start, then the records
  // kept (given with the first filing). The invoice's address (0: none is filed, with what the
  // screen said).
  int64_t file_and_dump(const char *number, const char *step,
                        std::initializer_list<golden_records::titled> kept = {}) {
    run("file", key_file, "Y");
    const int64_t dma = find_by_number(number);
    EXPECT_NE(dma, 0) << number << ": " << testing::PrintToString(take_messages());
    if (!dma || !g_) return 0;
    if (!invoice_) {
      invoice_ = dma;
      g_->keep({{std::string("invoice ") + number, dma}});
      g_->keep_since(trn_table_name, entries_before_, "entry");
      g_->keep(kept);
    }
    g_->dump(step);
    return dma;
  }

  static constexpr uint16_t key_file = 319;  // F10
  std::optional<golden_records> g_;          // from start_dump
  std::vector<int64_t> entries_before_;
  int64_t invoice_ = 0;
};

}  // namespace billing_test
