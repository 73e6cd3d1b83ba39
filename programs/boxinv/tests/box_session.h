// The box build's own invoice screen (BOXINV) in a running session, with a chart, a customer,
// an item in stock and the clerk's rights: invoices filed on it by its file handler and read
// back from the record engine (the screen's side is the invoice screen fixture's).
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "pws.h"
#include "record/integrity.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "testsupport/company_db.h"
#include "testsupport/invoice_company.h"
#include "testsupport/invoice_screen.h"

namespace box_test {

using billing_test::clerk;
using billing_test::text_at;

constexpr uint16_t key_f8 = 318, key_file = 320;
constexpr uint32_t right_add = 0x2, right_edit = 0x4, right_void = 0x8, right_change = 0x40,
                   right_delete = 0x80;
constexpr uint32_t all_rights = right_add | right_edit | right_void | right_change | right_delete;
constexpr int64_t fixture_total = 3000;  // "TT" of the fixture invoice

// The product's point-of-sale screen run by the box build, its tenders under the box build's
// label "TE".
inline std::string box_pos_screen() {
  std::ifstream in(std::string(DEMO_SOURCES) + "/../screens/pos.scr");
  std::stringstream all;
  all << in.rdbuf();
  std::string s = all.str();
  EXPECT_FALSE(s.empty());
  for (size_t at = s.find("billing,"); at != std::string::npos; at = s.find("billing,", at))
    s.replace(at, 8, "_boxinv,");
  for (const char *word : {"prompt ", "group "}) {
    const std::string from = std::string(word) + "TEN\n", to = std::string(word) + "TE\n";
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at))
      s.replace(at, from.size(), to);
  }
  EXPECT_NE(s.find("\nprompt TE\n"), std::string::npos);
  return s;
}

class BoxSession : public billing_test::invoice_screen_test {
 protected:
  BoxSession() : invoice_screen_test(billing_test::box_build) {}

  void SetUp() override {
    invoice_screen_test::SetUp();
    ASSERT_EQ(si_define_invoice_table(db_), up_ok);
    ASSERT_EQ(get_define_tables(db_), up_ok);
    ASSERT_NO_FATAL_FAILURE(
        file_company("Box", '5', {"BOXCO", "Box Company", tn_customer}, {"BOX1", "Tulips"}));
    ASSERT_TRUE(add_test_stock(db_, item_, 100000, 0, 0, 0, "10000"));
    billing_test::grant_invoice_rights(clerk, all_rights);
    ASSERT_NO_FATAL_FAILURE(open_screen());
    take_messages();
  }

  void TearDown() override {
    global_block *gb = globals_block();
    gb->system_flags &= ~gb_sys_refuse_outside_period;
    msg_script_clear();
    invoice_screen_test::TearDown();
  }

  // Files an invoice of three tulips at 10.00 on the box screen's file handler. -> its address.
  int64_t file_invoice(const char *number) {
    new_invoice();
    const text_at texts[] = {
        {"SI", 1, number},   {"NM", 1, "BOXCO"}, {"DT", 1, "12032026"}, {"IN", 1, "BOX1"},
        {"DS", 1, "Tulips"}, {"QO", 1, "3"},     {"QS", 1, "3"},        {"UP", 1, "100000"},
        {"AM", 1, "3000"},   {"TX", 1, "N"},     {"TT", 1, "3000"},
    };
    put_texts(texts);
    s_.put_link(w_, "NM", customer_);
    s_.put_link(w_, "IN", item_);
    put_accounts();
    si_terms_flags(b_) = 0;
    b_->access_bit = 0;
    b_->entered = 1;
    run("file", key_file);
    const int64_t dma = find_by_number(number);
    EXPECT_NE(dma, 0) << number << ": " << testing::PrintToString(take_messages());
    return dma;
  }

  // Line `line` of the screen's prompt by number, and its 64-bit value.
  std::string line_of(uint16_t prompt, int16_t line) {
    std::string v;
    as_screen([&] { v = si_prompt_value(prompt, line); });
    return v;
  }
  int64_t link_of(uint16_t prompt, int16_t line) {
    int64_t v = 0;
    as_screen([&] { v = si_prompt_link(prompt, line); });
    return v;
  }
};

}  // namespace box_test
