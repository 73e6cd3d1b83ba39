// What the list shows and keeps: the status line of the current row, the detail prompts saved
// back into their row, the rows sorted by customer with their lines, and the switch between the
// list and the detail prompts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/rt/field.h"
#include "list_session.h"
#include "platform/ui/keys.h"
#include "screen/drive/drive.h"

namespace ordbatch_test {
namespace {

constexpr uint16_t key_f2 = ui_key_f1 + 1;
constexpr uint16_t key_f9 = ui_key_f1 + 8;
// Flag word 2 carries pws2_keep_across_open while the cursor is in the list, and
// pws2_displaying once the list was left lit.

class OrdbatchListPage : public list_session_test {
 protected:
  int64_t line_item(int32_t row, int32_t k, int16_t line) {
    return fld_dint(data(), static_cast<int16_t>(ob_row::line_store(row, k)), line);
  }
  int16_t pmt(ob_label l) { return static_cast<int16_t>(block()->pmt[l]); }
  // Row r's text in field f (its element alone).
  std::string text(int16_t f, int16_t r) {
    const std::string t = fld_text(data(), f, r);
    return t.substr(0, t.find('\xFF'));
  }
  // Runs a handler of the list on the screen's work space, as its entries would.
  void call(const char *handler) {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    ASSERT_EQ(scr_drive_call(hold.get(), "ordbatch", handler, nullptr, nullptr), drive_ok)
        << handler;
  }
};

TEST_F(OrdbatchListPage, StatusLineOfTheFirstRowNamesItsOrder) {
  const int64_t acme = customer("Acme Corp", "ACME");
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_NO_FATAL_FAILURE(put_rows(
      {{acme, "SO1001", "12282026", std::string("Hex bolts") + '\xFE' + "Nuts", "80", "1080"}}));
  ASSERT_NO_FATAL_FAILURE(into_list());
  EXPECT_EQ(value("@"), "Order No.: SO1001   12/28/2026   Acme Corp   Hex bolts");
  EXPECT_EQ(value("NA"), "Acme Corp");
  EXPECT_EQ(value("DE"), "Hex bolts");
  EXPECT_EQ(value("TA"), "80");
  EXPECT_EQ(value("IT"), "1080");
  // The detail prompts hold the row's lines.
  EXPECT_EQ(value("DS", 1), "Hex bolts");
  EXPECT_EQ(value("DS", 2), "Nuts");
  EXPECT_EQ(value("SO"), "SO1001");
}

TEST_F(OrdbatchListPage, ChangedDetailLinesGoBackIntoTheirRow) {
  const int64_t acme = customer("Acme Corp", "ACME");
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_NO_FATAL_FAILURE(put_numbered_rows(2, {acme}));
  ASSERT_NO_FATAL_FAILURE(into_list());
  {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    struct line {
      const char *qty, *desc, *level, *price, *tax, *amount;
      int64_t item, serial, sales, sales2, sales6, cost;
    };
    const line lines[] = {{"2", "Bolts", "A", "1.5000", "Y", "300", 501, 601, 701, 702, 706, 801},
                          {"", "Note", "", "4.0000", "N", "400", 0, 0, 0, 0, 0, 0}};
    memory_module *d = data();
    for (int16_t i = 1; i <= 2; ++i) {
      const line &l = lines[i - 1];
      fld_put(d, pmt(ob_QO), i, l.qty);
      fld_put(d, pmt(ob_DS), i, l.desc);
      fld_put(d, pmt(ob_CD), i, l.level);
      fld_put(d, pmt(ob_UP), i, l.price);
      fld_put(d, pmt(ob_TX), i, l.tax);
      fld_put(d, pmt(ob_LA), i, l.amount);
      fld_put_dint(d, pmt(ob_IN), i, static_cast<uint32_t>(l.item), 0);
      fld_put_dint(d, static_cast<int16_t>(pmt(ob_IN) + 1), i, static_cast<uint32_t>(l.serial), 0);
      fld_put_dint(d, pmt(ob_AC), i, static_cast<uint32_t>(l.sales), 0);
      fld_put_dint(d, static_cast<int16_t>(pmt(ob_AC) + 1), i, static_cast<uint32_t>(l.sales2), 0);
      // Link 6 is kept whether or not links 3 to 5 are there.
      fld_put_dint(d, static_cast<int16_t>(pmt(ob_AC) + 5), i, static_cast<uint32_t>(l.sales6), 0);
      fld_put_dint(d, pmt(ob_HC), i, static_cast<uint32_t>(l.cost), 0);
    }
    fld_put(d, pmt(ob_DA), 1, "12302026");
    block()->detail_changed = 1;
  }
  key(ui_key_down);
  EXPECT_EQ(block()->detail_changed, 0);
  EXPECT_EQ(block()->current_row, 2);
  const std::string fe = "\xFE";
  EXPECT_EQ(text(ob_row::quantities, 1), "2" + fe);
  EXPECT_EQ(text(ob_row::descriptions, 1), "Bolts" + fe + "Note");
  EXPECT_EQ(text(ob_row::price_levels, 1), "A" + fe);
  EXPECT_EQ(text(ob_row::unit_prices, 1), "1.5000" + fe + "4.0000");
  EXPECT_EQ(text(ob_row::taxable, 1), "Y" + fe + "N");
  EXPECT_EQ(text(ob_row::amounts, 1), "300" + fe + "400");
  EXPECT_EQ(text(ob_row::invoice_date, 1), "12302026");
  EXPECT_EQ(line_item(1, 1, 1), 501);
  EXPECT_EQ(line_item(1, 20, 1), 601);
  EXPECT_EQ(line_item(1, 2, 1), 701);
  EXPECT_EQ(line_item(1, 3, 1), 702);
  EXPECT_EQ(line_item(1, 4, 1), 0);
  EXPECT_EQ(line_item(1, 7, 1), 706);
  EXPECT_EQ(line_item(1, 8, 1), 801);
  // The second line had no item: nothing of the row's earlier store stays on it.
  EXPECT_EQ(line_item(1, 1, 2), 0);
  // Row 2 is untouched, and the details now show it.
  EXPECT_EQ(text(ob_row::descriptions, 2), "Line 2" + fe + "more of 2");
  EXPECT_EQ(value("DS", 1), "Line 2");
}

TEST_F(OrdbatchListPage, ResortOrdersRowsByCustomerAndKeepsTheirLines) {
  const int64_t cole = customer("Cole & Sons", "COLE"), acme = customer("Acme Corp", "ACME"),
                baker = customer("Baker Ltd", "BAKER");
  ASSERT_NO_FATAL_FAILURE(open());
  const std::string fe = "\xFE";
  ASSERT_NO_FATAL_FAILURE(put_rows({{cole, "SO1", "12282026", "Cole 1" + fe + "Cole 2", "1", "10"},
                                    {acme, "SO2", "12282026", "Acme 1", "2", "20"},
                                    {baker, "SO3", "12282026", "Baker 1", "3", "30"},
                                    {acme, "SO4", "12282026", "Acme again", "4", "40"}}));
  {
    // A row whose customer is gone stays where it is.
    scr_drive_hold hold(w_);
    fld_put_dint(data(), ob_row::name, 3, 0, 0);
    fld_put_dint(data(), ob_row::tax, 1, 7601, 0);
    fld_put_dint(data(), ob_row::number, 1, 7901, 0);
  }
  ASSERT_NO_FATAL_FAILURE(into_list());
  key(key_f9);
  struct want {
    const char *number, *lines;
    int64_t first_item;
  };
  const want rows[] = {{"SO2", "Acme 1", 201},
                       {"SO4", "Acme again", 401},
                       {"SO3", "Baker 1", 301},
                       {"SO1",
                        "Cole 1\xFE"
                        "Cole 2",
                        101}};
  for (int16_t r = 1; r <= 4; ++r) {
    const want &x = rows[r - 1];
    EXPECT_EQ(text(ob_row::number, r), x.number) << r;
    EXPECT_EQ(text(ob_row::descriptions, r), x.lines) << r;
    EXPECT_EQ(line_item(r, 1, 1), x.first_item) << r;
    EXPECT_EQ(fld_dint(data(), ob_row::order, r), 9000 + (x.first_item / 100)) << r;
  }
  EXPECT_EQ(line_item(4, 1, 2), 102);
  EXPECT_EQ(fld_dint_count(data(), static_cast<int16_t>(ob_row::line_store(1, 1))), 1);
  // The accounts of the row go with it.
  EXPECT_EQ(fld_dint(data(), ob_row::tax, 4), 7601);
  EXPECT_EQ(fld_dint(data(), ob_row::number, 4), 7901);
  EXPECT_EQ(column("DE"), "Acme 1|Acme again|Baker 1|Cole 1||||");
  EXPECT_EQ(value("@"), "");
}

TEST_F(OrdbatchListPage, F2SwitchesBetweenTheListAndTheDetails) {
  const int64_t acme = customer("Acme Corp", "ACME");
  ASSERT_NO_FATAL_FAILURE(open());
  // With nothing listed the key leaves the cursor where it is.
  key(key_f2);
  EXPECT_EQ(w_->cur_prompt, block()->pmt[ob_ED]);

  ASSERT_NO_FATAL_FAILURE(put_numbered_rows(20, {acme}));
  ASSERT_NO_FATAL_FAILURE(into_list());
  EXPECT_NE(w_->pws_flags2 & pws2_keep_across_open, 0u);
  // The list was entered from "ED": that is where the key goes back to.
  EXPECT_EQ(block()->return_prompt, block()->pmt[ob_ED]);
  key(ui_key_down);
  key(ui_key_down);
  key(key_f2);
  EXPECT_EQ(w_->cur_prompt, block()->pmt[ob_ED]);
  EXPECT_EQ(block()->return_prompt, block()->pmt[ob_LD]);
  EXPECT_EQ(w_->pws_flags2 & pws2_keep_across_open, 0u);
  key(key_f2);
  EXPECT_EQ(w_->cur_prompt, block()->pmt[ob_LD]);
  EXPECT_EQ(w_->cur_line, 3);
  EXPECT_EQ(block()->current_row, 3);

  // With no place kept the key goes to the first detail line.
  block()->return_prompt = 0;
  key(key_f2);
  EXPECT_EQ(w_->cur_prompt, block()->pmt[ob_QO]);
  EXPECT_EQ(w_->cur_line, 1);
  EXPECT_EQ(w_->pws_flags2 & pws2_keep_across_open, 0u);
  // From another detail prompt back to the list on the row it left, that prompt kept.
  key(ui_key_tab);
  const uint16_t detail = w_->cur_prompt;
  EXPECT_NE(detail, block()->pmt[ob_QO]);
  key(key_f2);
  EXPECT_EQ(w_->cur_prompt, block()->pmt[ob_LD]);
  EXPECT_EQ(w_->cur_line, 3);
  EXPECT_EQ(block()->return_prompt, detail);
  EXPECT_NE(w_->pws_flags2 & pws2_keep_across_open, 0u);
  key(key_f2);
  EXPECT_EQ(w_->cur_prompt, detail);
}

TEST_F(OrdbatchListPage, DetailLinesStopOneAfterTheLastFilledLine) {
  const int64_t acme = customer("Acme Corp", "ACME");
  ASSERT_NO_FATAL_FAILURE(open());
  const std::string fe = "\xFE";
  ASSERT_NO_FATAL_FAILURE(put_rows({{acme, "SO1", "12282026", "One" + fe + "Two", "0", "0"}}));
  ASSERT_NO_FATAL_FAILURE(into_list());
  block()->return_prompt = 0;
  key(key_f2);
  ASSERT_EQ(w_->cur_prompt, block()->pmt[ob_QO]);
  ASSERT_EQ(value("DS", 2), "Two");
  struct step {
    uint16_t key;
    uint16_t line;
  };
  const step steps[] = {{ui_key_down, 2}, {ui_key_down, 3}, {ui_key_down, 3},
                        {ui_key_up, 2},   {ui_key_up, 1},   {ui_key_up, 1}};
  for (const step &s : steps) {
    key(s.key);
    EXPECT_EQ(w_->cur_prompt, block()->pmt[ob_QO]);
    EXPECT_EQ(w_->cur_line, s.line);
  }
}

TEST_F(OrdbatchListPage, ClickReleaseFromTheDetailsMakesTheListTheReturnPlace) {
  const int64_t acme = customer("Acme Corp", "ACME");
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_NO_FATAL_FAILURE(put_numbered_rows(12, {acme}));
  ASSERT_NO_FATAL_FAILURE(into_list());
  block()->return_prompt = 0;
  key(key_f2);
  ASSERT_EQ(w_->cur_prompt, block()->pmt[ob_QO]);
  ASSERT_EQ(block()->return_prompt, block()->pmt[ob_LD]);
  // Only the release of a click makes the list the place to go back to.
  block()->return_prompt = block()->pmt[ob_DS];
  w_->mouse_code = ui_mouse_left_down;
  ASSERT_NO_FATAL_FAILURE(call("mouse_click"));
  EXPECT_EQ(block()->return_prompt, block()->pmt[ob_DS]);
  w_->mouse_code = ui_mouse_left_up;
  w_->pws_flags2 |= pws2_keep_across_open;
  ASSERT_NO_FATAL_FAILURE(call("mouse_click"));
  EXPECT_EQ(block()->return_prompt, block()->pmt[ob_LD]);
  EXPECT_EQ(w_->pws_flags2 & pws2_keep_across_open, 0u);
  EXPECT_NE(w_->pws_flags1 & pws1_stay, 0u);
}

TEST_F(OrdbatchListPage, LeavingTheListByAClickTakesTheRowOfTheLineClicked) {
  const int64_t acme = customer("Acme Corp", "ACME");
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_NO_FATAL_FAILURE(put_numbered_rows(12, {acme}));
  ASSERT_NO_FATAL_FAILURE(into_list());
  const uint16_t line = w_->cur_line;
  const uint16_t event = w_->pmt_ctl.exit_code;
  w_->mouse_code = ui_mouse_left_up;
  w_->cur_line = 5;
  ASSERT_NO_FATAL_FAILURE(call("leave_hilited"));
  EXPECT_EQ(block()->current_row, 5);
  EXPECT_EQ(block()->display_line, 5);
  EXPECT_EQ(value("SO"), "SO5");
  EXPECT_EQ(block()->return_prompt, block()->pmt[ob_QO]);
  EXPECT_NE(w_->pws_flags2 & pws2_keep_across_open, 0u);
  EXPECT_NE(w_->pws_flags2 & pws2_displaying, 0u);
  EXPECT_EQ(w_->pmt_ctl.exit_code, event);
  // Without the release only the flags change.
  w_->mouse_code = 0;
  w_->cur_line = 2;
  w_->pws_flags2 &= ~pws2_displaying;
  ASSERT_NO_FATAL_FAILURE(call("leave_hilited"));
  EXPECT_EQ(block()->current_row, 5);
  EXPECT_NE(w_->pws_flags2 & pws2_displaying, 0u);
  w_->cur_line = line;
}

}  // namespace
}  // namespace ordbatch_test
