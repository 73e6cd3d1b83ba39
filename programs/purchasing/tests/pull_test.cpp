// Pulling a purchase order into an invoice from the order prompt: the lines still due (the
// zero-line setting, an empty due quantity amounted at one), the accounts of the order's lines,
// the header alone into an invoice that has lines, the vendor checked or taken from the order,
// and the refusals that leave the invoice as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/userprefs.h"
#include "invoice_fixture.h"

namespace {

using purch_test::InvoiceFiling;

// One order line: due text, description, unit cost (four decimals), with the test's item.
struct order_line {
  const char *due, *description, *cost;
  bool item = true;
};

class InvoiceOrder : public InvoiceFiling {
 protected:
  void TearDown() override {
    up_store_set("", "PI ZERO LINES", "");
    InvoiceFiling::TearDown();
  }
  int64_t make_order(const char *number, int64_t vendor, const std::vector<order_line> &lines,
                     int64_t item = 0) {
    if (!item) item = item_;
    memory_module *r = rcalc(db_, po_file(db_));
    EXPECT_NE(r, nullptr);
    fld_put(r, po_fld_number, 0, number);
    fld_put_dint(r, po_fld_number, 0, low_word(vendor), high_word(vendor));
    fld_put(r, po_fld_oo, 0, "ORDERED BY PAT");
    fld_put(r, po_fld_ship_via, 0, "TRUCK");
    fld_put(r, po_fld_ob, 0, "BOB");
    fld_put(r, po_fld_terms, 0, "NET 30");
    for (size_t k = 0; k < lines.size(); ++k) {
      const auto e = static_cast<int16_t>(k + 1);
      fld_put(r, po_fld_ordered, e, lines[k].due);
      if (lines[k].item) fld_put_dint(r, po_fld_ordered, e, low_word(item), high_word(item));
      fld_put(r, po_fld_description, e, lines[k].description);
      fld_put(r, po_fld_unit_cost, e, lines[k].cost);
      fld_put(r, po_fld_due, e, lines[k].due);
      // The line's account: the expense account with center A.
      fld_put_dint(r, po_fld_description, static_cast<int16_t>(2 * e - 1), low_word(expense_),
                   high_word(expense_));
      fld_put_dint(r, po_fld_description, static_cast<int16_t>(2 * e), low_word(center_a_),
                   high_word(center_a_));
    }
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0);
    return dma;
  }
  // The order number typed into "PO" of w.
  void pull(PWS *w, const char *number) {
    msg_log_clear();
    as_screen(w, [&] {
      w->cur_prompt = session_prompt(s_, w, "PO");
      w->cur_line = 1;
      fld_put(nullptr, static_cast<int16_t>(w->cur_prompt), 1, number);
      w->pmt_ctl.exit_code = 1;
      w->pmt_ctl.end_key = 0;
      pi_order();
    });
  }
  void blank(PWS *w) {
    as_screen(w, [] { pi_clear(); });
  }
};

// The lines still due come in with their costs, amounts and accounts; an explicit zero only
// with "PI ZERO LINES", an empty due quantity with an empty quantity amounted at one.
TEST_F(InvoiceOrder, TheLinesStillDueComeInByTheZeroLineSetting) {
  const int64_t po = make_order("PO-1", vendor_,
                                {{"3", "Widget", "250000"},
                                 {"0", "Widget, none left", "250000"},
                                 {"", "Setup charge", "150000", false}});
  struct zero_case {
    const char *setting;
    std::string quantities, descriptions, amounts;
  } const cases[] = {
      {"N", "3||", "Widget|Setup charge|", "7500|1500|"},
      {"Y", "3|0|", "Widget|Widget, none left|Setup charge", "7500|0|1500"},
  };
  for (const zero_case &c : cases) {
    SCOPED_TRACE(c.setting);
    ASSERT_EQ(up_store_set("", "PI ZERO LINES", c.setting), up_ok);
    PWS *w = open("PI");
    ASSERT_NE(w, nullptr);
    blank(w);
    put(w, "NM", "ACME");
    put_link(w, "NM", vendor_);
    pull(w, "PO-1");
    EXPECT_EQ(column(w, "QR", 3), c.quantities) << msg_log_text(0);
    EXPECT_EQ(column(w, "DS", 3), c.descriptions);
    EXPECT_EQ(column(w, "AM", 3), c.amounts);
    EXPECT_EQ(value(w, "IN"), "WIDGET");
    EXPECT_EQ(link(w, "IN"), item_);
    EXPECT_EQ(link(w, "AC"), expense_);
    EXPECT_EQ(link(w, "AC", 1, 1), center_a_);
    EXPECT_EQ(link(w, "AC", 2), expense_);
    EXPECT_EQ(value(w, "PO"), "PO-1");
    EXPECT_EQ(link(w, "PO"), po);
    EXPECT_EQ(value(w, "OO"), "ORDERED BY PAT");
    EXPECT_EQ(value(w, "SV"), "TRUCK");
    EXPECT_EQ(value(w, "OB"), "BOB");
    EXPECT_EQ(value(w, "TR"), "NET 30");
    leave(w);
  }
}

// An invoice that has lines takes only the order's header; one without a vendor takes the
// order's; the refusals leave the lines and the vendor as they were.
TEST_F(InvoiceOrder, TheHeaderAloneTheVendorAndTheRefusals) {
  const int64_t mine = make_order("PO-2", vendor_, {{"5", "Widget", "250000"}});
  const int64_t theirs = make_order("PO-3", other_vendor_, {{"7", "Widget", "100000"}});
  ASSERT_TRUE(mine && theirs);

  type(w_, "901", {{"1", "1", "Paper", "", "4000"}});
  pull(w_, "PO-2");
  EXPECT_EQ(column(w_, "DS", 2), "Paper|");
  EXPECT_EQ(value(w_, "QR"), "1");
  EXPECT_EQ(link(w_, "PO"), mine);
  EXPECT_EQ(value(w_, "OO"), "ORDERED BY PAT");

  struct refusal {
    const char *number, *said;
  } const refusals[] = {{"PO-99", "Order not found"}, {"PO-3", "Order does not belong to vendor"}};
  for (const refusal &r : refusals) {
    SCOPED_TRACE(r.number);
    type(w_, "902", {{"1", "1", "Paper", "", "4000"}});
    pull(w_, r.number);
    EXPECT_TRUE(shown(r.said)) << msg_log_text(0);
    EXPECT_EQ(column(w_, "DS", 2), "Paper|");
    EXPECT_EQ(link(w_, "NM"), vendor_);
    EXPECT_EQ(link(w_, "PO"), 0);
  }

  // No vendor yet: the order's comes in with its lines.
  blank(w_);
  put(w_, "PI", "903");
  put(w_, "DT", "12282026");
  pull(w_, "PO-3");
  EXPECT_EQ(link(w_, "NM"), other_vendor_) << msg_log_text(0);
  EXPECT_EQ(value(w_, "NM"), "BOLT");
  EXPECT_EQ(value(w_, "QR"), "7");
  EXPECT_EQ(value(w_, "AM"), "7000");
  EXPECT_EQ(link(w_, "PO"), theirs);

  // Filed, the invoice consumes the order's due quantity.
  EXPECT_NE(file(w_), 0) << msg_log_text(0);
  EXPECT_EQ(dues(theirs, 1), std::vector<std::string>{"0"});
  expect_ledger();
}

// A serialized item on an order line opens the serial entry as the order is typed in; every line
// it makes carries the order line's account.
TEST_F(InvoiceOrder, ASerializedLineOpensTheSerialEntry) {
  ASSERT_EQ(up_store_set_right(purch_test::clerk, 8, 11, 3), up_ok);
  const int64_t scanner =
      record(get_item_table, {{1, "SCANNER"}, {2, "Hand scanner"}}, {}, {{-2, 2, 0x400}});
  make_order("PO-S", vendor_, {{"2", "Hand scanner", "1250000"}}, scanner);
  blank(w_);
  put(w_, "NM", "ACME");
  put_link(w_, "NM", vendor_);
  const uint16_t po = session_prompt(s_, w_, "PO");
  for (int i = 0; i < 40 && w_->cur_prompt != po; ++i) {
    ASSERT_EQ(session_keys(s_, w_, "\t"), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  }
  ASSERT_EQ(w_->cur_prompt, po);
  ASSERT_EQ(session_keys(s_, w_, "PO-S\r"), session_ok);
  PWS *sub = nullptr;
  ASSERT_EQ(session_follow(s_, w_, session_wait_ms, &sub), session_ok);
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(session_keys(s_, sub, "100 TO 101\r"), session_ok);
  ASSERT_EQ(session_wait(s_, sub, session_wait_ms), session_idle);
  ASSERT_EQ(session_key(s_, sub, 320), session_ok);
  ASSERT_EQ(session_wait(s_, sub, session_wait_ms), session_ended);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  EXPECT_EQ(column(w_, "IN", 3), "SCANNER.100|SCANNER.101|");
  EXPECT_EQ(column(w_, "QR", 3), "1|1|");
  for (uint16_t n : {1, 2}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(link(w_, "AC", n), expense_);
    EXPECT_EQ(link(w_, "AC", n, 1), center_a_);
  }
  EXPECT_EQ(value(w_, "PO"), "PO-S");
}

// '*' in the order prompt lists the vendor's open orders (closed ones and other vendors' left
// out); the order chosen is pulled; a vendor without open orders is told so.
TEST_F(InvoiceOrder, TheStarListsTheVendorsOpenOrders) {
  const int64_t first = make_order("PO-11", vendor_, {{"2", "Widget", "250000"}});
  const int64_t closed = make_order("PO-12", vendor_, {{"1", "Widget", "250000"}});
  const int64_t second = make_order("PO-13", vendor_, {{"6", "Gadget", "100000", false}});
  make_order("PO-14", other_vendor_, {{"1", "Widget", "250000"}});
  memory_module *r = rcredl(db_, low_word(closed), high_word(closed));
  ASSERT_NE(r, nullptr);
  fld_put_dint(r, po_item_flags, 2, po_flag_closed, 0);
  ASSERT_NE(rcwrtd(db_, r), 0);
  const auto star = [&](const char *answer) {
    msg_log_clear();
    msg_script_clear();
    msg_script_answer(answer);
    as_screen(w_, [&] {
      w_->cur_prompt = session_prompt(s_, w_, "PO");
      w_->cur_line = 1;
      w_->pmt_ctl.exit_code = 13;
      w_->pmt_ctl.end_key = '*';
      pi_order();
    });
    msg_script_clear();
  };
  blank(w_);
  put(w_, "NM", "ACME");
  put_link(w_, "NM", vendor_);
  star("1");
  const db_pick_block &pb = w_->pick_list;
  std::vector<std::string> rows;
  for (int row = 0; row < db_pick_rows(&pb); ++row) {
    char number[40] = {}, description[80] = {};
    db_pick_cell(&pb, row, 0, number, sizeof number - 1);
    db_pick_cell(&pb, row, 2, description, sizeof description - 1);
    rows.push_back(std::string(number) + " " + description);
  }
  ASSERT_EQ(rows.size(), 2u);
  // The first row chosen is the order pulled.
  const bool gadget = rows[0] == "PO-13 Gadget";
  std::sort(rows.begin(), rows.end());
  const std::vector<std::string> want{"PO-11 Widget", "PO-13 Gadget"};
  EXPECT_EQ(rows, want);
  EXPECT_EQ(link(w_, "PO"), gadget ? second : first) << msg_log_text(0);
  EXPECT_EQ(value(w_, "PO"), gadget ? "PO-13" : "PO-11");
  EXPECT_EQ(value(w_, "DS"), gadget ? "Gadget" : "Widget");
  EXPECT_EQ(value(w_, "AM"), gadget ? "6000" : "5000");

  // A vendor with no open order.
  const int64_t lone =
      record(get_name_table, {{1, "LONE"}, {2, "Lone Vendor"}}, {}, {{-2, 2, get_name_vendor}});
  blank(w_);
  put(w_, "NM", "LONE");
  put_link(w_, "NM", lone);
  star("1");
  EXPECT_TRUE(shown("Vendor has no open orders"));
  EXPECT_EQ(value(w_, "PO"), "");
  EXPECT_EQ(link(w_, "PO"), 0);
  EXPECT_EQ(value(w_, "DS"), "");
}

}  // namespace
