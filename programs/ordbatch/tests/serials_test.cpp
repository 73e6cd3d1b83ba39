// The current row's lines in the detail prompts with their items and sales accounts, and the
// serial numbers and lots of a line whose item needs them: the question, the pick list of the
// item's records, and the lines the records marked fill, as the user sees them on the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "list_session.h"
#include "platform/ui/keys.h"
#include "screen/drive/drive.h"
#include "testsupport/item_company.h"
#include "testsupport/name_company.h"

namespace ordbatch_test {
namespace {

constexpr char question[] = "This invoice requires serial numbers. Select them now";
constexpr char sep[] = "\xFE";

// One line of a row as selection leaves it: its texts and the line store's item, serial and
// sales account.
struct order_line {
  std::string quantity, description, price, amount;
  int64_t item = 0, serial = 0, account = 0;
};

class OrdbatchSerials : public list_session_test {
 protected:
  void SetUp() override {
    list_session_test::SetUp();
    if (HasFatalFailure()) return;
    customer_ = customer("Acme Corp", "ACME");
    sales_ = file_test_account(db_, {"4000", "Sales"});
    ASSERT_NE(sales_, 0);
    nails_ = file_test_item(db_, {"NAILS", "Box of nails"});
    drill_ = file_test_item(db_, {"DRILL", "Cordless drill", "", get_item_aux_required});
    ASSERT_NE(nails_, 0);
    ASSERT_NE(drill_, 0);
    for (const char *n : {"D1", "D2", "D3"})
      serials_.push_back(file_test_aux(db_, {n, get_aux_serial, drill_, 0, 10000}));
    file_test_aux(db_, {"D0", get_aux_serial | get_aux_dormant, drill_, 0, 0});  // sold
  }

  // The list with one row of these lines, the cursor taken into it (the row made current).
  void show(const std::vector<order_line> &lines) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(put_rows({{customer_, "SO1", "12282026", "", "0", "0"}}));
    {
      scr_drive_hold hold(w_);
      ASSERT_TRUE(hold.held());
      memory_module *d = data();
      std::string q, ds, up, la, tx;
      int16_t i = 0;
      for (const order_line &l : lines) {
        const std::string s = i ? sep : "";
        q += s + l.quantity;
        ds += s + l.description;
        up += s + l.price;
        la += s + l.amount;
        tx += s + "N";
        ++i;
        auto put = [&](int32_t k, int64_t v) {
          fld_put_dint(d, static_cast<int16_t>(ob_row::line_store(1, k)), i, low_word(v),
                       high_word(v));
        };
        put(1, l.item);
        put(2, l.account);
        put(20, l.serial);
      }
      fld_put(d, ob_row::quantities, 1, q.c_str());
      fld_put(d, ob_row::descriptions, 1, ds.c_str());
      fld_put(d, ob_row::unit_prices, 1, up.c_str());
      fld_put(d, ob_row::amounts, 1, la.c_str());
      fld_put(d, ob_row::taxable, 1, tx.c_str());
    }
    ASSERT_NO_FATAL_FAILURE(into_list());
  }

  order_line nails() const { return {"5", "Box of nails", "25000", "1250", nails_, 0, sales_}; }
  order_line drill(const char *quantity, int64_t serial = 0) const {
    return {quantity, "Cordless drill", "1000000", "", drill_, serial, sales_};
  }

  // Line `line` of the detail prompts: quantity|item|description|amount.
  std::string detail(uint16_t line) {
    return value("QO", line) + "|" + value("IN", line) + "|" + value("DS", line) + "|" +
           value("LA", line);
  }
  int64_t link(const char *label, uint16_t line, int after = 0) {
    scr_drive_hold hold(w_);
    return fld_dint(data(), static_cast<int16_t>(session_prompt(s_, w_, label) + after),
                    static_cast<int16_t>(line));
  }
  int64_t stored(int32_t k, int16_t line) {
    scr_drive_hold hold(w_);
    return fld_dint(data(), static_cast<int16_t>(ob_row::line_store(1, k)), line);
  }
  bool said(const char *text) { return msg_log_find(text) >= 0; }

  int64_t customer_ = 0, sales_ = 0, nails_ = 0, drill_ = 0;
  std::vector<int64_t> serials_;
};

// Every line shows its item (with its serial) and its sales account; nothing is asked when the
// item that needs a serial number has one.
TEST_F(OrdbatchSerials, LinesShowTheirItemsAndAccounts) {
  ASSERT_NO_FATAL_FAILURE(show({nails(), drill("1", serials_[1])}));
  EXPECT_EQ(detail(1), "5|NAILS|Box of nails|1250");
  EXPECT_EQ(detail(2), "1|DRILL.D2|Cordless drill|");
  EXPECT_EQ(value("AC", 1), "4000");
  EXPECT_EQ(value("AC", 2), "4000");
  EXPECT_EQ(link("IN", 2), drill_);
  EXPECT_EQ(link("IN", 2, 1), serials_[1]);
  EXPECT_EQ(link("AC", 1), sales_);
  EXPECT_FALSE(said(question));
}

// Yes to the question lists the item's serials (not the sold one) and the two marked fill the
// line and a new line below it, one unit each, with their amounts; the row keeps them.
TEST_F(OrdbatchSerials, MarkedSerialsFillTheLines) {
  msg_script_expect(question, "Y");
  msg_script_expect("Serial/Lot #", "1,3");
  ASSERT_NO_FATAL_FAILURE(show({nails(), drill("2")}));
  EXPECT_EQ(msg_script_pending(), 0);
  EXPECT_EQ(test_pick_rows(w_).size(), 3u);
  EXPECT_EQ(detail(1), "5|NAILS|Box of nails|1250");
  EXPECT_EQ(detail(2), "1.0000|DRILL.D1|Cordless drill|10000");
  EXPECT_EQ(detail(3), "1.0000|DRILL.D3|Cordless drill|10000");
  EXPECT_EQ(detail(4), "|||");
  EXPECT_EQ(value("AC", 3), "4000");
  EXPECT_EQ(link("IN", 3), drill_);
  EXPECT_EQ(link("IN", 2, 1), serials_[0]);
  EXPECT_EQ(link("IN", 3, 1), serials_[2]);
  EXPECT_EQ(stored(20, 2), serials_[0]);
  EXPECT_EQ(stored(20, 3), serials_[2]);
  EXPECT_EQ(stored(1, 3), drill_);
  EXPECT_EQ(stored(2, 3), sales_);
  {
    scr_drive_hold hold(w_);
    EXPECT_STREQ(fld_text(data(), ob_row::quantities, 1),
                 "5\xFE"
                 "1.0000\xFE"
                 "1.0000");
  }
  EXPECT_TRUE(said("DRILL - Cordless drill"));
}

// No leaves the lines as they were, and the question comes again when the row is shown again.
TEST_F(OrdbatchSerials, NoLeavesTheLinesAndAsksAgain) {
  msg_script_expect(question, "N");
  ASSERT_NO_FATAL_FAILURE(show({drill("2")}));
  EXPECT_EQ(detail(1), "2|DRILL|Cordless drill|");
  EXPECT_EQ(detail(2), "|||");
  EXPECT_EQ(stored(20, 1), 0);
  msg_script_expect(question, "N");
  ASSERT_NO_FATAL_FAILURE(key(static_cast<uint16_t>(ui_key_ctrl_block + ui_kb_home)));
  EXPECT_EQ(msg_script_pending(), 0);
}

// A serial on another line of the same item is not offered; a lot gives as much as the line
// still needs on one line; an item without records says so.
TEST_F(OrdbatchSerials, WhatIsOffered) {
  const int64_t lot = file_test_aux(db_, {"L9", get_aux_lot, drill_, 0, 50000});
  msg_script_expect(question, "Y");
  msg_script_expect("Serial/Lot #", "3");
  ASSERT_NO_FATAL_FAILURE(show({drill("1", serials_[0]), drill("3")}));
  std::vector<std::string> numbers;
  for (const std::string &r : test_pick_rows(w_)) numbers.push_back(r.substr(r.find('|') + 1, 2));
  EXPECT_EQ(numbers, (std::vector<std::string>{"D2", "D3", "L9"}));
  EXPECT_EQ(detail(2), "3.0000|DRILL.L9|Cordless drill|30000");
  EXPECT_EQ(link("IN", 2, 2), lot);
  EXPECT_EQ(stored(21, 2), lot) << "the row keeps a lot without a serial";
  EXPECT_EQ(detail(3), "|||");
}

// An invoice holds 500 lines: a pick on the 500th line fills that line only and says why.
// A location the item is kept at is offered beside its serials and lots, and the line takes it
// in its location link; the row keeps it.
TEST_F(OrdbatchSerials, ALocationIsOfferedAndFillsTheLinesLocation) {
  const int64_t shelf = file_test_aux(db_, {"W7", get_aux_location, drill_, 0, 40000, "Shelf 7"});
  ASSERT_NE(shelf, 0);
  msg_script_expect(question, "Y");
  msg_script_expect("Serial/Lot #", "4");
  ASSERT_NO_FATAL_FAILURE(show({drill("2")}));
  EXPECT_EQ(msg_script_pending(), 0);
  std::vector<std::string> numbers;
  for (const std::string &r : test_pick_rows(w_)) numbers.push_back(r.substr(r.find('|') + 1, 2));
  EXPECT_EQ(numbers, (std::vector<std::string>{"D1", "D2", "D3", "W7"}));
  EXPECT_EQ(detail(1), "2.0000|DRILL.W7|Cordless drill, Shelf 7|20000");
  EXPECT_EQ(link("IN", 1, 3), shelf);
  EXPECT_EQ(link("IN", 1, 1), 0);
  EXPECT_EQ(stored(22, 1), shelf);
  EXPECT_EQ(detail(2), "|||");
}

TEST_F(OrdbatchSerials, FiveHundredLinesAtMost) {
  std::vector<order_line> lines(499, nails());
  lines.push_back(drill("2"));
  msg_script_expect(question, "Y");
  msg_script_expect("Serial/Lot #", "1,2");
  ASSERT_NO_FATAL_FAILURE(show(lines));
  EXPECT_TRUE(said("Invoice may contain no more than 500 lines"));
  EXPECT_EQ(detail(500), "1.0000|DRILL.D1|Cordless drill|10000");
  EXPECT_EQ(detail(501), "|||");
}

TEST_F(OrdbatchSerials, NoRecordsSaysSo) {
  const int64_t saw = file_test_item(db_, {"SAW", "Band saw", "", get_item_aux_required});
  msg_script_expect(question, "Y");
  ASSERT_NO_FATAL_FAILURE(show({{"1", "Band saw", "500000", "5000", saw, 0, sales_}}));
  EXPECT_TRUE(said("No serial numbers found"));
  EXPECT_EQ(detail(1), "1|SAW|Band saw|5000");
}

}  // namespace
}  // namespace ordbatch_test
