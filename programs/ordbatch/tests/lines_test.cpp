// Editing the current row's lines on the "ORDBATCH" screen: quantities, prices and amounts kept
// in step with the row's tax and total and the grand total, a line taken out, the 500-line
// limit, an item typed on a line, and a kit with its components.
#include <gtest/gtest.h>

#include <string>

#include "common/pws_flags.h"
#include "common/screen.h"
#include "invoicing_session.h"

namespace ordbatch_test {
namespace {

constexpr int event_entered = 1, event_removed = 11;

class OrdbatchLineEdits : public OrdbatchInvoicing {
 protected:
  void SetUp() override {
    OrdbatchInvoicing::SetUp();
    if (HasFatalFailure()) return;
    baker_ = customer("BAKER", "50000");  // 5 %
    roses_ = item("R100", "20000", 10);
    file({"SO1",
          baker_,
          {{roses_, "2", "20000", "Y", "Roses"}, {0, "1", "50000", "N", "Delivery"}}});
  }

  // The list selected with the first row current.
  PWS *listed() {
    PWS *w = selected();
    EXPECT_NE(w, nullptr);
    if (w) {
      EXPECT_EQ(block(w)->current_row, 1);
    }
    return w;
  }

  // What a user's typing leaves for `amount`: text on line `line` of the prompt, the cursor
  // there, and the step's event; then the handler runs as the screen runs it.
  void typed(PWS *w, const char *label, int16_t line, const char *text, int event = event_entered) {
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    const auto p = static_cast<uint16_t>(session_prompt(s_, w, label));
    ASSERT_NE(p, 0) << label;
    if (text) fld_put(session_data(s_, w), static_cast<int16_t>(p), line, text);
    w->cur_prompt = p;
    w->cur_line = static_cast<uint16_t>(line);
    w->pmt_ctl.exit_code = static_cast<decltype(w->pmt_ctl.exit_code)>(event);
    w->pws_flags1 |= pws1_value_changed;
    ASSERT_EQ(scr_drive_call(hold.get(), "ordbatch", "amount", text ? text : "", nullptr),
              drive_ok);
    w->pws_flags1 &= ~pws1_value_changed;
  }
  // The row's tax and total, the list's columns of them and the grand total.
  std::string totals(PWS *w) {
    return row(w, ob_row::tax, 1) + "/" + row(w, ob_row::total, 1) + " " + value(w, "TA") + "/" +
           value(w, "IT") + " " + value(w, "GT");
  }

  int64_t baker_ = 0, roses_ = 0;
};

TEST_F(OrdbatchLineEdits, QuantityPriceAndAmountKeepTheLineAndTotalsInStep) {
  PWS *w = listed();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(totals(w), "20/920 20/920 920");
  const struct {
    const char *label, *text;
    const char *amount, *price;  // line 1 afterwards
    const char *totals;
  } steps[] = {
      {"QO", "3", "600", "20000", "30/1130 30/1130 1130"},
      {"UP", "25000", "750", "25000", "38/1288 38/1288 1288"},  // 5 % of 7.50 rounds up
      {"LA", "900", "900", "30000", "45/1445 45/1445 1445"},    // 9.00 for 3 is 3.00 each
      {"QO", "2.5", "750", "30000", "38/1288 38/1288 1288"},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(std::string(s.label) + " " + s.text);
    typed(w, s.label, 1, s.text);
    EXPECT_EQ(value(w, "LA", 1), s.amount);
    EXPECT_EQ(value(w, "UP", 1), s.price);
    EXPECT_EQ(totals(w), s.totals);
  }
  EXPECT_EQ(block(w)->detail_changed, 1);
}

TEST_F(OrdbatchLineEdits, PriceLevelTypedPricesTheLineAgain) {
  // The roses sell at level A for 2.00 and at level B for 1.50.
  {
    memory_module *r = rcredl(db_, low_word(roses_), high_word(roses_));
    ASSERT_NE(r, nullptr);
    fld_put(r, 11, 1, "A");
    fld_put(r, 11, 2, "B");
    fld_put(r, 9, 2, "15000");
    ASSERT_NE(rcwrtd(db_, r), 0);
  }
  PWS *w = listed();
  ASSERT_NE(w, nullptr);
  typed(w, "CD", 1, "B");
  EXPECT_EQ(value(w, "CD", 1), "B");
  EXPECT_EQ(value(w, "UP", 1), "15000");
  EXPECT_EQ(value(w, "LA", 1), "300");
  EXPECT_EQ(value(w, "TX", 1), "Y");
  EXPECT_EQ(totals(w), "15/815 15/815 815");
}

TEST_F(OrdbatchLineEdits, LineTakenOutLeavesTheRowTotals) {
  PWS *w = listed();
  ASSERT_NE(w, nullptr);
  typed(w, "QO", 1, nullptr, event_removed);
  EXPECT_EQ(value(w, "UP", 1), "");
  EXPECT_EQ(value(w, "LA", 1), "");
  // Only the delivery is left, and it is not taxed.
  EXPECT_EQ(totals(w), "0/500 0/500 500");
}

TEST_F(OrdbatchLineEdits, LineBeyondFiveHundredIsRefused) {
  PWS *w = listed();
  ASSERT_NE(w, nullptr);
  msg_log_clear();
  typed(w, "QO", 501, "1");
  EXPECT_GE(msg_log_find("Invoice can't have more than 500 lines"), 0);
  EXPECT_EQ(value(w, "QO", 501), "");
  EXPECT_EQ(w->cur_line, 500);
  EXPECT_EQ(totals(w), "20/920 20/920 920");
}

TEST_F(OrdbatchLineEdits, ItemTypedOnALineIsDescribedPricedAndTotalled) {
  PWS *w = listed();
  ASSERT_NE(w, nullptr);
  typed(w, "IN", 3, "R100");
  EXPECT_EQ(value(w, "DS", 3), "R100");
  EXPECT_EQ(value(w, "UP", 3), "20000");
  EXPECT_EQ(value(w, "LA", 3), "200");  // one unit without a quantity
  EXPECT_EQ(value(w, "TX", 3), "Y");
  {
    scr_drive_hold hold(w);
    const auto in = static_cast<int16_t>(session_prompt(s_, w, "IN"));
    EXPECT_EQ(fld_dint(session_data(s_, w), in, 3), roses_);
    EXPECT_EQ(w->cur_prompt, session_prompt(s_, w, "QO"));
    EXPECT_EQ(w->cur_line, 4);
  }
  EXPECT_EQ(totals(w), "30/1130 30/1130 1130");
}

TEST_F(OrdbatchLineEdits, KitBringsItsComponentsAndAKitOfNoneIsSaid) {
  const int64_t boxes = item("B200", "10000", 10);
  const int64_t kit = file_test_record(
      db_, get_item_table,
      {{1, 1, "K1"}, {2, 1, "Kit"}, {9, 1, "0"}, {13, 1, "20000"}, {13, 2, "10000"}},
      {{3, 1, roses_}, {3, 2, boxes}}, {{-2, 2, 0x800}});
  ASSERT_NE(kit, 0);
  ASSERT_NE(
      file_test_record(db_, get_item_table, {{1, 1, "K0"}, {2, 1, "Empty kit"}, {9, 1, "10000"}},
                       {}, {{-2, 2, 0x800}}),
      0);
  PWS *w = listed();
  ASSERT_NE(w, nullptr);
  put(w, "QO", "2", 3);
  typed(w, "IN", 3, "K1");
  // Two kits: four roses and two boxes under the kit line, each priced from its item.
  EXPECT_EQ(value(w, "DS", 3), "Kit");
  EXPECT_EQ(value(w, "QO", 4), "4");
  EXPECT_EQ(value(w, "IN", 4), "R100");
  EXPECT_EQ(value(w, "UP", 4), "20000");
  EXPECT_EQ(value(w, "LA", 4), "800");
  EXPECT_EQ(value(w, "QO", 5), "2");
  EXPECT_EQ(value(w, "IN", 5), "B200");
  EXPECT_EQ(value(w, "LA", 5), "200");
  {
    scr_drive_hold hold(w);
    const auto in = static_cast<int16_t>(session_prompt(s_, w, "IN"));
    EXPECT_EQ(fld_dint(session_data(s_, w), in, 4), roses_);
    EXPECT_EQ(fld_dint(session_data(s_, w), in, 5), boxes);
  }

  msg_log_clear();
  typed(w, "IN", 6, "K0");
  EXPECT_GE(msg_log_find("Not a kit"), 0);
  EXPECT_EQ(value(w, "DS", 6), "Empty kit");
  EXPECT_EQ(value(w, "IN", 7), "");
}

}  // namespace
}  // namespace ordbatch_test
