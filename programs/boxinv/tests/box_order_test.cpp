// The box build pulling sales orders and quotes into its own invoice screen (BOXINV): the
// nursery link's busy and done marks on every way out, also when another thread runs the pull
// by name, the ship and due dates, the line names, the cost of a line without item, the tax
// letter a line already has; and the build's refusal style of the credited and purchase-order
// invoice prompts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "billing.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "programs/common/order_record.h"
#include "pws.h"
#include "pws_flags.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "screen/drive/drive.h"
#include "testsupport/invoice_company.h"
#include "testsupport/invoice_screen.h"
#include "testsupport/item_company.h"
#include "testsupport/name_company.h"

namespace {

// The nursery link's marks: pws3_driven_busy while its call runs, pws11_painted once the screen
// is done.

// One line of a test order: texts as the order programs store them, and its three names.
struct doc_line {
  int64_t item = 0;
  const char *open = "";  // field 14: what remains to invoice
  const char *price = "";
  const char *description = "";
  const char *tax = "";
  const char *cost = "";  // field 30
  int64_t name12 = 0, name13 = 0, name15 = 0;
  int64_t lot = 0;
};

struct test_doc {
  const char *number;
  int64_t customer = 0;
  std::vector<doc_line> lines;
  uint16_t flags = 0;
  uint16_t ship_day = 0;  // fixed item -8
  uint16_t day_10 = 0;    // fixed item -10
};

class BoxOrder : public billing_test::invoice_screen_test {
 protected:
  BoxOrder() : invoice_screen_test(billing_test::box_build) {}
  static void SetUpTestSuite() { make_suite_company("boxinv_order_"); }
  static void TearDownTestSuite() {
    remove_suite_company();
    names_.clear();
  }

  void SetUp() override {
    invoice_screen_test::SetUp();
    if (names_.empty()) {
      ASSERT_EQ(si_define_invoice_table(db_), up_ok);
      ASSERT_EQ(ord_define_table(db_), up_ok);
      const test_name names[] = {{"BOXA", "Box Alpha Nursery", tn_customer},
                                 {"BOXB", "Box Beta Gardens", tn_customer},
                                 {"GROWER", "Grower One", 0},
                                 {"SHIPPER", "Shipper Two", 0},
                                 {"BROKER", "Broker Three", 0}};
      for (const test_name &n : names) {
        names_[n.id] = file_test_name(db_, n);
        ASSERT_NE(names_[n.id], 0) << n.id;
      }
    }
    ASSERT_NO_FATAL_FAILURE(open_screen());
    si_terms_flags(b_) = 0;
    take_messages();
  }

  int64_t file_doc(const test_doc &d) {
    memory_module *r = rcalc(db_, ord_file(db_));
    EXPECT_NE(r, nullptr);
    if (!r) return 0;
    fld_put(r, ord_fld_number, 1, d.number);
    if (d.customer) ord_set_link(r, ord_link_customer, 1, d.customer);
    for (size_t i = 0; i < d.lines.size(); ++i) {
      const doc_line &l = d.lines[i];
      const auto n = static_cast<int16_t>(i + 1);
      if (l.item) ord_set_link(r, ord_link_item, n, l.item);
      if (l.lot) ord_set_link(r, ord_link_lot, n, l.lot);
      const std::pair<int16_t, const char *> texts[] = {
          {ord_fld_open_qty, l.open},    {ord_fld_quantity, l.open},
          {ord_fld_unit_price, l.price}, {ord_fld_description, l.description},
          {ord_fld_tax, l.tax},          {ord_fld_unit_cost, l.cost}};
      for (const auto &[field, text] : texts)
        if (*text) fld_put(r, field, n, text);
      const std::pair<int16_t, int64_t> names[] = {{12, l.name12}, {13, l.name13}, {15, l.name15}};
      for (const auto &[field, v] : names)
        if (v) ord_set_link(r, field, n, v);
    }
    ord_set_date(r, ord_item_date, 47000);
    if (d.ship_day) ord_set_date(r, ord_item_ship_date, d.ship_day);
    if (d.day_10) ord_set_date(r, ord_item_date_10, d.day_10);
    ord_set_flags(r, d.flags);
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0) << d.number;
    return dma;
  }

  // The screen's state as the nursery link leaves it before its call: its call runs (busy),
  // the screen not yet done, the event as given.
  void ready_for_pull(uint16_t event = 1) {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    w_->pws_flags3 |= pws3_driven_busy;
    w_->pws_flags11 &= ~pws11_painted;
    w_->cur_prompt = s_.prompt(w_, "SO");
    w_->cur_line = 1;
    w_->pmt_ctl.exit_code = event;
    w_->pmt_ctl.end_key = 0;
  }

  // Runs the box build's handler with input on the screen's work space (a question gets the
  // hold's own answer).
  void run(const char *handler, const char *input) {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    ASSERT_EQ(scr_drive_call(hold.get(), "_boxinv", handler, input, nullptr), drive_ok) << handler;
  }
  void pull(const char *number) {
    ASSERT_NO_FATAL_FAILURE(ready_for_pull());
    ASSERT_NO_FATAL_FAILURE(run("order", number));
  }

  // The nursery link: from a thread of its own, waits for the screen's key wait and runs
  // "order" by name with the order number as the current input.
  void pull_from_another_thread(const char *number) {
    int32_t waited = -1, called = -1;
    std::thread link([&] {
      scr_drive_hold hold(w_);
      if (!hold.held()) return;
      waited = scr_drive_wait_key(hold.get());
      called = scr_drive_call(hold.get(), "_boxinv", "order", number, nullptr);
    });
    link.join();
    EXPECT_EQ(waited, drive_ok);
    EXPECT_EQ(called, drive_ok);
  }

  void expect_marks() {
    EXPECT_EQ(w_->pws_flags3 & pws3_driven_busy, 0u) << "busy mark left set";
    EXPECT_EQ(w_->pws_flags11 & pws11_painted, pws11_painted) << "done mark not set";
  }

  void enter_customer(const char *code) {
    s_.put(w_, "NM", code);
    {
      scr_drive_hold hold(w_);
      w_->cur_prompt = s_.prompt(w_, "NM");
      w_->cur_line = 1;
      w_->pmt_ctl.exit_code = 1;
    }
    ASSERT_NO_FATAL_FAILURE(run("name", code));
    take_messages();
  }

  int64_t line_link(uint16_t prompt, uint16_t line) {
    return fld_dint(session_data(s_.get(), w_), static_cast<int16_t>(prompt),
                    static_cast<int16_t>(line));
  }
  std::string line_text(uint16_t prompt, uint16_t line) {
    return si_field_text(session_data(s_.get(), w_), static_cast<int16_t>(prompt),
                         static_cast<int16_t>(line));
  }

  static uint32_t flags_of(const char *text) {
    const int32_t at = msg_log_find(text);
    return at < 0 ? 0xFFFFFFFFu : msg_log_flags(at);
  }

  static inline std::map<std::string, int64_t> names_;
};

TEST_F(BoxOrder, AnOrderPulledFromAnotherThreadByAnUnknownNumberIsNotFoundAndEndsTheCall) {
  ASSERT_NO_FATAL_FAILURE(ready_for_pull());
  pull_from_another_thread("NO-SUCH-ORDER");
  expect_marks();
  EXPECT_GE(msg_log_find("Order not found"), 0);
  EXPECT_EQ(flags_of("Order not found"), 0x2000000u);
  EXPECT_EQ(s_.link(w_, "SO"), 0);
  EXPECT_EQ(s_.value(w_, "QO", 1), "");
  take_messages();
}

TEST_F(BoxOrder, EveryWayOutOfThePullLeavesTheScreenDoneAndNotBusy) {
  file_doc({"BM-1", names_["BOXA"], {{0, "1", "10000", "Alpha line"}}});
  struct Case {
    const char *what;
    uint16_t event;
    const char *customer;  // typed at "NM" first (null: none)
    const char *input;
    const char *message;  // what the pull says (null: nothing)
  };
  const Case cases[] = {
      {"up", 3, nullptr, "BM-1", nullptr},
      {"back", 5, nullptr, "BM-1", nullptr},
      {"empty input", 1, nullptr, "", nullptr},
      {"not found", 1, nullptr, "BM-404", "Order not found"},
      {"a quote not found", 1, nullptr, "BM-404/Q", "Quote not found"},
      {"another customer's", 1, "BOXB", "BM-1", "Order does not belong to customer"},
      {"nothing open", 1, "BOXB", "*", "Customer has no open orders"},
      {"pulled", 1, "BOXA", "BM-1", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(run("clear", ""));
    if (c.customer) {
      ASSERT_NO_FATAL_FAILURE(enter_customer(c.customer));
    }
    take_messages();
    ASSERT_NO_FATAL_FAILURE(ready_for_pull(c.event));
    ASSERT_NO_FATAL_FAILURE(run("order", c.input));
    expect_marks();
    const std::vector<std::string> said = take_messages();
    if (c.message) {
      ASSERT_EQ(said.size(), 1u);
      EXPECT_EQ(said.front(), c.message);
    } else {
      EXPECT_TRUE(said.empty()) << said.front();
    }
  }
  // The last case pulled its line.
  EXPECT_EQ(s_.value(w_, "DS", 1), "Alpha line");
}

TEST_F(BoxOrder, TheShipAndDueDatesComeFromTheOrderAlsoIntoAnInvoiceWithLines) {
  file_doc({"BD-1", names_["BOXA"], {{0, "1", "10000", "Dated"}}, 0, 47010, 47030});
  file_doc({"BD-2", names_["BOXA"], {{0, "1", "10000", "Undated"}}});
  char ship[16] = "", due[16] = "";
  str_from_date8(47010, ship, sizeof ship);
  str_from_date8(47030, due, sizeof due);
  ASSERT_EQ(std::string(ship).size(), 8u);

  ASSERT_NO_FATAL_FAILURE(pull("BD-1"));
  take_messages();
  EXPECT_EQ(s_.value(w_, "SD"), ship);
  EXPECT_EQ(s_.value(w_, "DD"), due);
  EXPECT_EQ(s_.value(w_, "DS", 1), "Dated");

  // The invoice has lines now: the next order changes the header only, its empty dates too.
  ASSERT_NO_FATAL_FAILURE(pull("BD-2"));
  take_messages();
  EXPECT_EQ(s_.value(w_, "SD"), "");
  EXPECT_EQ(s_.value(w_, "DD"), "");
  EXPECT_EQ(s_.value(w_, "DS", 1), "Dated");
  EXPECT_EQ(s_.value(w_, "SO"), "BD-2");
}

TEST_F(BoxOrder, TheLineNamesComeFromTheOrderLineThatTheInvoiceLineReceives) {
  const uint16_t ln[3] = {s_.prompt(w_, "LN1"), s_.prompt(w_, "LN2"), s_.prompt(w_, "LN3")};
  ASSERT_EQ(ln[0], 46);
  ASSERT_EQ(ln[1], 47);
  ASSERT_EQ(ln[2], 48);
  const int64_t grower = names_["GROWER"], shipper = names_["SHIPPER"], broker = names_["BROKER"];
  doc_line named{0, "1", "10000", "Named"};
  named.name12 = grower;
  named.name15 = shipper;
  named.name13 = broker;
  doc_line shipped{0, "0", "10000", "Shipped already"};
  shipped.name12 = broker;
  doc_line partly{0, "2", "10000", "Grower only"};
  partly.name12 = shipper;
  file_doc({"BN-1", names_["BOXA"], {named, shipped, partly}});
  ASSERT_NO_FATAL_FAILURE(pull("BN-1"));
  take_messages();

  struct Want {
    uint16_t line;
    const char *description;
    int64_t link[3];  // prompts 46, 47, 48
    const char *text[3];
  };
  // Field 12 into 46, field 15 into 47, field 13 into 48; the order's second line is not
  // invoiced, so its third goes into the invoice's second.
  const Want want[] = {{1, "Named", {grower, shipper, broker}, {"GROWER", "SHIPPER", "BROKER"}},
                       {2, "Grower only", {shipper, 0, 0}, {"SHIPPER", "", ""}},
                       {3, "", {0, 0, 0}, {"", "", ""}}};
  for (const Want &w : want) {
    SCOPED_TRACE(w.line);
    EXPECT_EQ(s_.value(w_, "DS", w.line), w.description);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(line_link(ln[c], w.line), w.link[c]) << "prompt " << ln[c];
      EXPECT_EQ(line_text(ln[c], w.line), w.text[c]) << "prompt " << ln[c];
    }
  }
}

TEST_F(BoxOrder, ALineWithoutItemComesInAtNoCost) {
  doc_line costed{0, "1", "10000", "Freight"};
  costed.cost = "12345";
  file_doc({"BC-1", names_["BOXA"], {costed}});
  ASSERT_NO_FATAL_FAILURE(pull("BC-1"));
  take_messages();
  EXPECT_EQ(s_.value(w_, "DS", 1), "Freight");
  EXPECT_EQ(s_.value(w_, "UC", 1), "0");
}

TEST_F(BoxOrder, TheTaxLetterGoesOnlyIntoAnEmptyTaxColumn) {
  struct Case {
    const char *before;  // "TX" of the line before the pull
    const char *after;
  };
  // A first byte of 0x80 and above counts as empty.
  const Case cases[] = {{"", "Y"}, {"N", "N"}, {"\xA0", "Y"}};
  std::vector<doc_line> lines;
  for (size_t i = 0; i < std::size(cases); ++i) lines.push_back({0, "1", "10000", "Taxed", "Y"});
  file_doc({"BT-1", names_["BOXA"], lines});
  for (size_t i = 0; i < std::size(cases); ++i)
    s_.put(w_, "TX", cases[i].before, static_cast<uint16_t>(i + 1));
  ASSERT_NO_FATAL_FAILURE(pull("BT-1"));
  take_messages();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(s_.value(w_, "DS", static_cast<uint16_t>(i + 1)), "Taxed");
    EXPECT_EQ(s_.value(w_, "TX", static_cast<uint16_t>(i + 1)), cases[i].after);
  }
}

TEST_F(BoxOrder, AQuestionAskedWhileDrivenTakesItsDefaultAnswerAndIsLogged) {
  // A quote of another customer asks whether to use it; no one watches the driven screen.
  file_doc({"BQ-1", names_["BOXA"], {{0, "1", "10000", "Quoted"}}, ord_flag_quote});
  ASSERT_NO_FATAL_FAILURE(enter_customer("BOXB"));
  ASSERT_NO_FATAL_FAILURE(ready_for_pull());
  pull_from_another_thread("BQ-1");
  expect_marks();
  const int32_t asked = msg_log_find("Quote does not belong to customer. Use anyway");
  ASSERT_GE(asked, 0);
  EXPECT_EQ(msg_log_kind(asked), msg_kind_driven);
  EXPECT_STREQ(msg_log_answer(asked), "N");
  EXPECT_EQ(msg_log_kind(asked - 1), msg_kind_ask);
  // No: nothing is pulled.
  EXPECT_EQ(s_.link(w_, "SO"), 0);
  EXPECT_EQ(s_.value(w_, "DS", 1), "");
  take_messages();
}

TEST_F(BoxOrder, ASerialItemWithALotButNoSerialNeedsNoFurtherRecord) {
  const int64_t item = file_test_item(db_, {"BSER", "Serial trees", "", get_item_aux_required});
  ASSERT_NE(item, 0);
  const int64_t lot = file_test_aux(db_, {"BL1", get_aux_lot, item, 0, 50000});
  ASSERT_NE(lot, 0);
  doc_line with_lot{item, "1", "500000", "Trees"};
  with_lot.lot = lot;
  file_doc({"BS-1", names_["BOXA"], {with_lot, {item, "1", "500000", "Bare trees"}}});
  ASSERT_NO_FATAL_FAILURE(pull("BS-1"));
  EXPECT_EQ(flags_of("Auxiliary record required"), 4u);
  const std::vector<std::string> said = take_messages();
  int required = 0;
  for (const std::string &m : said) required += m == "Auxiliary record required";
  // Only the line without any record of its own is marked.
  EXPECT_EQ(required, 1);
  EXPECT_EQ(b_->inv_error_line, 2);
}

TEST_F(BoxOrder, TheCreditedAndPurchaseOrderPromptsRefuseInTheBuildsStyle) {
  struct Case {
    const char *handler, *label, *input, *message;
  };
  const Case cases[] = {{"credit_invoice", "TO", "NO-SUCH-INVOICE", "Invoice not found"},
                        {"purchase_invoice", "PO", "*", "Customer must be specified"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.handler);
    ASSERT_NO_FATAL_FAILURE(run("clear", ""));
    take_messages();
    s_.put(w_, c.label, c.input);
    {
      scr_drive_hold hold(w_);
      w_->cur_prompt = s_.prompt(w_, c.label);
      w_->cur_line = 1;
      w_->pmt_ctl.exit_code = 1;
    }
    ASSERT_NO_FATAL_FAILURE(run(c.handler, c.input));
    EXPECT_EQ(flags_of(c.message), 4u);
    take_messages();
  }
}

}  // namespace
