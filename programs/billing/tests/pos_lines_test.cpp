// The point-of-sale screen's lines on the product's "POS" screen of a session: a typed amount
// turned into the line's discount, the build's line limit, a changed price behind the
// supervisor's password or the user's right, and a filed invoice shown on the counter's screen
// (its accounts, what was paid, the kind of sale).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/record.h"
#include "invoice_record.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "testsupport/billing_session.h"
#include "testsupport/invoice_company.h"
#include "testsupport/png_image.h"

namespace {

namespace fs = std::filesystem;
using billing_test::billing_session_test;

constexpr uint32_t right_price_override = 0x10000;

class PosLines : public billing_session_test {
 protected:
  static void SetUpTestSuite() { make_suite_company("billing_pos_lines_"); }
  static void TearDownTestSuite() { remove_suite_company(); }
  void TearDown() override {
    acc_set_supervisor_password(nullptr);
    globals_block()->shared_result = 0;
    billing_session_test::TearDown();
  }

  PWS *open_pos() {
    PWS *w = s_.open("POS");
    EXPECT_NE(w, nullptr);
    if (w) {
      EXPECT_EQ(s_.wait(w), session_idle);
    }
    return w;
  }

  // The user leaves prompt `label` of line `line` after typing `typed` over `before`.
  void leave(PWS *w, const char *label, uint16_t line, const char *typed, const char *before) {
    s_.put(w, label, typed, line);
    w->cur_prompt = s_.prompt(w, label);
    w->cur_line = line;
    std::strcpy(w->entry_value, before);
    w->pmt_ctl.exit_code = 1;
    w->pmt_ctl.end_key = 13;
    globals_block()->shared_result = std::strcmp(typed, before) != 0 ? 1 : 0;
    ASSERT_EQ(s_.call(w, "quantity", typed), drive_ok);
  }

  // Two at 10.00 with a 10 % discount: 18.00.
  void discounted_line(PWS *w) {
    s_.put(w, "DS", "Tulips");
    s_.put(w, "QS", "2");
    s_.put(w, "UP", "1000");
    s_.put(w, "UD", "200");
    s_.put(w, "DP", "1000");
    s_.put(w, "AM", "1800");
  }

  bool has_message(const std::vector<std::string> &messages, const char *text) {
    for (const std::string &m : messages)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(PosLines, ATypedAmountBecomesTheLinesDiscount) {
  billing_test::grant_invoice_rights(billing_test::clerk, right_price_override);
  struct Case {
    const char *amount;
    const char *ud, *dp, *up;
  };
  const Case cases[] = {
      {"1200", "800", "4000", "1000"},  // 12.00 on 2 x 10.00: 8.00 off, 40 %
      {"2000", "", "", "1000"},         // the whole price: no discount left
      {"2400", "-400", "", "1000"},     // above the price: no percentage, the rest added on
  };
  PWS *w = open_pos();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(s_.block(w)->up_mode, 2);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.amount);
    discounted_line(w);
    leave(w, "AM", 1, c.amount, "1800");
    EXPECT_EQ(s_.value(w, "AM"), c.amount);
    EXPECT_EQ(s_.value(w, "UD"), c.ud);
    EXPECT_EQ(s_.value(w, "DP"), c.dp);
    EXPECT_EQ(s_.value(w, "UP"), c.up);
  }
  take_messages();
}

// A price of four decimals is worked in the same hundredths as the amount.
TEST_F(PosLines, AFourDecimalPriceGivesTheSameDiscount) {
  billing_test::grant_invoice_rights(billing_test::clerk, right_price_override);
  PWS *w = open_pos();
  ASSERT_NE(w, nullptr);
  s_.block(w)->up_mode = 4;
  discounted_line(w);
  s_.put(w, "UP", "100000");
  leave(w, "AM", 1, "1200", "1800");
  s_.block(w)->up_mode = 2;
  EXPECT_EQ(s_.value(w, "UD"), "800");
  EXPECT_EQ(s_.value(w, "DP"), "4000");
  EXPECT_EQ(s_.value(w, "UP"), "100000");
  take_messages();
}

// A four-decimal price extends to a fraction of a hundredth: the amount rounds it once, half
// away from zero on sales and on returns alike.
TEST_F(PosLines, AnAmountOfHalfAHundredthRoundsAwayFromZero) {
  struct Case {
    const char *quantity, *amount;
  };
  const Case cases[] = {
      {"1", "1001"}, {"-1", "-1001"},  // 10.0050 is 1000.5 hundredths
      {"3", "3002"}, {"-3", "-3002"},  // 3001.5
      {"2", "2001"}, {"-2", "-2001"},  // 2001 exactly
  };
  PWS *w = open_pos();
  ASSERT_NE(w, nullptr);
  s_.block(w)->up_mode = 4;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.quantity);
    s_.put(w, "DS", "Tulips");
    s_.put(w, "UP", "100050");
    for (const char *l : {"UD", "DP", "AM"}) s_.put(w, l, "");
    leave(w, "QS", 1, c.quantity, "");
    EXPECT_EQ(s_.value(w, "AM"), c.amount);
  }
  s_.block(w)->up_mode = 2;
  take_messages();
}

// The invoice's discount percent goes onto every priced line and is taken off each.
TEST_F(PosLines, TheInvoiceDiscountDiscountsEveryPricedLine) {
  billing_test::grant_invoice_rights(billing_test::clerk, right_price_override);
  PWS *w = open_pos();
  ASSERT_NE(w, nullptr);
  s_.put(w, "QS", "2", 1);
  s_.put(w, "UP", "1000", 1);
  s_.put(w, "AM", "2000", 1);
  s_.put(w, "QS", "1", 2);
  s_.put(w, "UP", "550", 2);
  s_.put(w, "AM", "550", 2);
  leave(w, "DI", 1, "2000", "");
  struct Case {
    uint16_t line;
    const char *dp, *ud, *am;
  };
  const Case cases[] = {{1, "2000", "400", "1600"}, {2, "2000", "110", "440"}};
  for (const Case &c : cases) {
    EXPECT_EQ(s_.value(w, "DP", c.line), c.dp) << c.line;
    EXPECT_EQ(s_.value(w, "UD", c.line), c.ud) << c.line;
    EXPECT_EQ(s_.value(w, "AM", c.line), c.am) << c.line;
  }
  EXPECT_EQ(w->cur_line.load(), 1);
  take_messages();
}

// A new price code prices the line from its item; the invoice's discount comes off it unless the
// item takes no discount, and stays for the other lines. Short stock keeps the quantity.
TEST_F(PosLines, ANewPriceCodePricesTheLineAndTheInvoiceDiscountComesOff) {
  billing_test::grant_invoice_rights(billing_test::clerk, right_price_override);
  const int16_t db = static_cast<int16_t>(globals_block()->current_db);
  auto item = [&](const char *number, uint32_t type) {
    memory_module *r = rcalc(db, dadfil(db, get_item_table));
    EXPECT_NE(r, nullptr);
    if (!r) return int64_t{0};
    fld_put(r, 1, 1, number);
    fld_put(r, 2, 1, "Counter flowers");
    fld_put(r, 9, 1, "100000");  // 10.00 in column 1
    fld_put(r, 11, 1, "A");
    uint8_t bytes[8] = {};
    put_i64le(bytes, type);
    fld_put(r, -50, 4, reinterpret_cast<const char *>(bytes));
    const int64_t dma = rcwrt(db, r);
    sb_free_module(r);
    return dma;
  };
  struct Case {
    const char *number;
    uint32_t type;
    const char *ud, *am;
  };
  const Case cases[] = {{"POSD1", 0, "400", "1600"}, {"POSN1", 0x2, "", "2000"}};
  PWS *w = open_pos();
  ASSERT_NE(w, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number);
    const int64_t dma = item(c.number, c.type);
    ASSERT_NE(dma, 0);
    s_.put(w, "DI", "2000");
    s_.put(w, "IN", c.number);
    s_.put(w, "QS", "2");
    s_.put(w, "UP", "");
    s_.put(w, "UD", "");
    s_.put(w, "DP", "");
    s_.put(w, "AM", "");
    ASSERT_EQ(fld_put_dint(session_data(s_.get(), w), static_cast<int16_t>(s_.prompt(w, "IN")), 1,
                           low_word(dma), high_word(dma)),
              fld_ok);
    leave(w, "PC", 1, "A", "");
    EXPECT_EQ(s_.value(w, "UP"), "1000");
    EXPECT_EQ(s_.value(w, "UD"), c.ud);
    EXPECT_EQ(s_.value(w, "AM"), c.am);
    EXPECT_EQ(s_.value(w, "DI"), "2000");
    EXPECT_EQ(s_.value(w, "QS"), "2") << "none on hand: only warned";
  }
  take_messages();
}

// Leaving the description of a line without item empty ends the lines: the cursor goes to the
// first tender, and lines holding only the default quantity lose it.
TEST_F(PosLines, AnEmptyDescriptionWithoutItemGoesToTheTenders) {
  PWS *w = open_pos();
  ASSERT_NE(w, nullptr);
  s_.put(w, "QS", "1", 1);
  s_.put(w, "UP", "1000", 1);
  s_.put(w, "QS", "1", 2);
  s_.put(w, "QS", "1", 3);
  globals_block()->shared_result = 0;
  w->cur_prompt = s_.prompt(w, "DS");
  w->cur_line = 3;
  w->pmt_ctl.exit_code = 1;
  ASSERT_EQ(s_.call(w, "quantity", ""), drive_ok);
  EXPECT_EQ(w->cur_prompt.load(), s_.prompt(w, "TEN"));
  EXPECT_EQ(w->cur_line.load(), 1);
  EXPECT_EQ(s_.value(w, "QS", 1), "1") << "a priced line keeps its quantity";
  EXPECT_EQ(s_.value(w, "QS", 2), "");
  EXPECT_EQ(s_.value(w, "QS", 3), "");
  take_messages();
}

// Without the right, a changed price needs the supervisor's password: one try, and with no
// password set nobody changes it.
TEST_F(PosLines, AChangedPriceNeedsTheSupervisorOrTheRight) {
  struct Case {
    const char *name;
    uint32_t right;
    const char *password;  // set as the supervisor's, null none
    const char *typed;     // answer to the question, null not asked
    bool changed;
  };
  const Case cases[] = {
      {"the right", right_price_override, nullptr, nullptr, true},
      {"no right, no password", 0, nullptr, nullptr, false},
      {"the supervisor's password", 0, "Rosebud", "Rosebud", true},
      {"a wrong password", 0, "Rosebud", "rosebud", false},
  };
  PWS *w = open_pos();
  ASSERT_NE(w, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    billing_test::grant_invoice_rights(billing_test::clerk, c.right);
    ASSERT_EQ(acc_set_supervisor_password(c.password), 0);
    discounted_line(w);
    if (c.typed) msg_script_expect("supervisor password", c.typed);
    leave(w, "UP", 1, "1500", "1000");
    EXPECT_EQ(msg_script_pending(), 0);
    EXPECT_EQ(s_.value(w, "UP"), c.changed ? "1500" : "1000");
    EXPECT_EQ(s_.value(w, "AM"), c.changed ? "2700" : "1800");  // 2 x 15.00 less 10 %
    EXPECT_EQ(s_.value(w, "DP"), "1000");
    const std::vector<std::string> messages = take_messages();
    EXPECT_EQ(has_message(messages, "No supervisor password has been set."),
              !c.right && !c.password);
    EXPECT_FALSE(has_message(messages, "Rosebud")) << "the password is never shown or logged";
  }
}

TEST_F(PosLines, FiveHundredLinesAreTakenAndTheFiveHundredAndFirstIsRefused) {
  billing_test::grant_invoice_rights(billing_test::clerk, right_price_override);
  PWS *w = open_pos();
  ASSERT_NE(w, nullptr);
  s_.put(w, "UP", "1000", 500);
  s_.put(w, "TX", "Y", 500);
  leave(w, "QS", 500, "2", "1");
  EXPECT_EQ(s_.value(w, "AM", 500), "2000");
  EXPECT_TRUE(take_messages().empty());

  s_.put(w, "TX", "Y", 501);
  leave(w, "QS", 501, "1", "");
  const std::vector<std::string> messages = take_messages();
  EXPECT_TRUE(has_message(messages, "Invoice can't have more than 500 lines"));
  EXPECT_EQ(s_.value(w, "QS", 501), "");
  EXPECT_EQ(w->cur_line.load(), 500);
  EXPECT_EQ(s_.value(w, "TX", 501), "") << "the line refused";
  EXPECT_EQ(s_.value(w, "TX", 500), "Y");
  EXPECT_EQ(s_.value(w, "AM", 500), "2000");
  EXPECT_EQ(s_.value(w, "AM", 501), "");
}

// The line step refuses the line past the build's limit: the box build's counter holds 200.
TEST_F(PosLines, TheBuildsLineLimitRefusesTheLineAfterIt) {
  billing_test::grant_invoice_rights(billing_test::clerk, right_price_override);
  si_profile box = si_current_profile();
  box.pos_line_limit = 200;
  const si_profile *sales = &si_current_profile();
  si_set_profile(&box);
  struct restore {
    const si_profile *p;
    ~restore() { si_set_profile(p); }
  } restored{sales};
  PWS *w = open_pos();
  ASSERT_NE(w, nullptr);
  s_.put(w, "UP", "1000", 200);
  leave(w, "QS", 200, "3", "");
  EXPECT_EQ(s_.value(w, "AM", 200), "3000");
  EXPECT_TRUE(take_messages().empty());

  s_.put(w, "UP", "1000", 201);
  s_.put(w, "TX", "Y", 201);
  leave(w, "QS", 201, "1", "");
  const std::vector<std::string> messages = take_messages();
  EXPECT_TRUE(has_message(messages, "Invoice can't have more than 200 lines"));
  EXPECT_FALSE(has_message(messages, "500"));
  EXPECT_EQ(s_.value(w, "QS", 201), "");
  EXPECT_EQ(s_.value(w, "TX", 201), "");
  EXPECT_EQ(s_.value(w, "AM", 201), "");
  EXPECT_EQ(w->cur_line.load(), 200);
}

// An invoice whose filing posted a cash transfer shows each sold line on the sales account its
// item gives the line's price code; without the transfer, on the account it was posted to. The
// counter's screen and the invoice screen show it alike.
TEST_F(PosLines, AnInvoiceWithACashTransferShowsItsLinesOnTheirItemsAccounts) {
  const int16_t db = static_cast<int16_t>(globals_block()->current_db);
  ASSERT_EQ(si_define_invoice_table(db), up_ok);
  std::map<std::string, int64_t> gl;
  for (const char *n : {"4981", "4982", "4983", "4984", "1181"})
    gl[n] = file_test_account(db, {n, "Counter test"});
  auto relgl = [&](const char *n) {
    RelGL g{};
    g.gl_account = gl[n];
    return g;
  };
  struct column {
    const char *code, *account;
  };
  // An item with price columns (code, sales account) and its own sales account (or none).
  auto item = [&](const char *number, std::vector<column> columns, const char *own) {
    memory_module *r = rcalc(db, dadfil(db, get_item_table));
    EXPECT_NE(r, nullptr);
    if (!r) return int64_t{0};
    fld_put(r, 1, 1, number);
    fld_put(r, 2, 1, "Counter item");
    int16_t c = 0;
    for (const column &k : columns) {
      fld_put(r, 9, ++c, "10000");
      fld_put(r, 11, c, k.code);
      fld_put_dint(r, 4, c, low_word(gl[k.account]), high_word(gl[k.account]));
    }
    if (own) fld_put_dint(r, 1, 5, low_word(gl[own]), high_word(gl[own]));
    const int64_t dma = rcwrt(db, r);
    sb_free_module(r);
    return dma;
  };
  const int64_t columns = item("POSK1", {{"A", "4981"}, {"B", "4982"}}, "4983");
  const int64_t bare = item("POSK2", {}, nullptr);
  ASSERT_NE(columns, 0);
  ASSERT_NE(bare, 0);

  struct line_case {
    int64_t item;
    const char *code;
    const char *from_item;  // the account shown with the transfer; null: the invoice default
  };
  const line_case lines[] = {
      {columns, "B", "4982"},                          // the column whose code is the line's
      {columns, "A", "4981"}, {columns, "Z", "4983"},  // no such column: the item's own account
      {columns, "", "4983"},                           // no price code
      {bare, "A", nullptr},  // an item without accounts: the invoice default
      {0, "A", "4984"},      // a line without item keeps its posted account
  };
  for (const char *screen : {"POS", "SI"})
    for (const uint16_t flags : {uint16_t{0}, inv_flag_cash_transfer}) {
      SCOPED_TRACE(std::string(screen) + " " + std::to_string(flags));
      test_invoice inv;
      const std::string number = std::string("P-3") + screen + std::to_string(flags);
      inv.number = number.c_str();
      inv.customer = file_test_name(db, {inv.number, "Transfer Customer", tn_customer});
      inv.receivable = relgl("1181");
      for (const line_case &c : lines) {
        test_invoice_line l;
        l.item = c.item;
        l.description = "Counter item";
        l.ordered = l.shipped = 10000;
        l.price = 10000;
        l.amount = 100;
        l.sales = relgl("4984");
        l.taxable = "N";
        inv.lines.push_back(l);
      }
      const test_filed_invoice f = file_test_invoice(db, inv);
      ASSERT_NE(f.invoice, 0) << msg_log_text(0);
      {
        memory_module *r = rcredl(db, low_word(f.invoice), high_word(f.invoice));
        ASSERT_NE(r, nullptr);
        int16_t p = 0;
        for (const line_case &c : lines) fld_put(r, 8, ++p, c.code);
        uint8_t raw[2] = {};
        fld_raw_copy(r, inv_item_flags, raw, 2);
        put_i16le(raw, static_cast<int16_t>((raw[0] | raw[1] << 8) | flags));
        fld_put(r, inv_item_flags, 2, reinterpret_cast<const char *>(raw));
        ASSERT_NE(rcwrtd(db, r), 0);
      }
      pws_preamble()->handoff_dma = f.invoice;
      PWS *w = s_.open(screen);
      ASSERT_NE(w, nullptr);
      ASSERT_EQ(s_.wait(w), session_idle);
      const std::string fallback = s_.block(w)->acct_def_d_text;
      ASSERT_FALSE(fallback.empty());
      uint16_t p = 0;
      for (const line_case &c : lines) {
        ++p;
        const std::string want = !flags ? "4984" : c.from_item ? c.from_item : fallback;
        EXPECT_EQ(s_.value(w, "AC", p), want) << "line " << p;
        const int64_t link = !flags || c.from_item ? gl[want] : s_.block(w)->acct_def_d.gl_account;
        EXPECT_EQ(s_.link(w, "AC", p), link) << "line " << p;
        EXPECT_EQ(s_.value(w, "AM", p), "100") << "line " << p;
      }
      EXPECT_EQ(s_.value(w, "GT"), "600");
      take_messages();
    }
}

TEST_F(PosLines, AFiledInvoiceIsShownOnTheCountersScreen) {
  const int16_t db = static_cast<int16_t>(globals_block()->current_db);
  ASSERT_EQ(si_define_invoice_table(db), up_ok);
  auto account = [&](const char *n) {
    RelGL g{};
    g.gl_account = file_test_account(db, {n, "Counter test"});
    return g;
  };
  test_invoice inv;
  inv.number = "P-100";
  inv.customer = file_test_name(db, {"COUNTER", "Counter Company", tn_customer, 0, "Lincoln", "NE",
                                     "68508", "4025550123", "", "7 Elm Road"});
  inv.tax_rate = 7250;  // 7.25 %
  inv.date = str_date_from_ymd(2026, 12, 3);
  test_invoice_line line;
  line.item = file_test_item(db, {"POS1", "Counter item"});
  line.description = "Counter item";
  line.ordered = line.shipped = 20000;
  line.price = 40000;
  line.amount = 800;
  line.sales = account("4998");
  inv.lines = {line};
  inv.receivable = account("1198");
  inv.cash_account = account("1098");
  const test_filed_invoice f = file_test_invoice(db, inv);
  ASSERT_NE(f.invoice, 0) << msg_log_text(0);

  PWS *host = pws_preamble();
  host->handoff_dma = f.invoice;
  PWS *w = s_.open("POS");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(s_.wait(w), session_idle);
  EXPECT_EQ(host->handoff_dma, 0) << "taken by the counter's screen";
  struct Case {
    const char *label, *text;
  };
  const Case cases[] = {{"@", "Select:"}, {"SI", "P-100"},   {"NM", "COUNTER"}, {"IN", "POS1"},
                        {"QS", "2"},      {"AM", "800"},     {"AC", "4998"},    {"GT", "800"},
                        {"SU", "800"},    {"DT", "12032026"}};
  for (const Case &c : cases) EXPECT_EQ(s_.value(w, c.label), c.text) << c.label;
  // The customer display: name, address, city line, phone, terms and the invoice's own rate.
  const char *customer[] = {"Counter Company",        "7 Elm Road", "Lincoln, NE 68508",
                            "(402)555-0123",          "",           "Terms: NET 30",
                            "Sales tax rate:  7.2500"};
  for (int16_t n = 1; n <= 7; ++n)
    EXPECT_EQ(s_.value(w, "DN", n), customer[n - 1]) << "DN line " << n;
  si_block *b = s_.block(w);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->pos_mode, 1);
  EXPECT_EQ(b->doc_dma, f.invoice);
  EXPECT_EQ(b->tj_dma, f.entry);
  take_messages();
}

// The kind of sale the terms make is shown below the change, whole inside its cell and in line
// with the counter's values above it.
TEST_F(PosLines, AFiledInvoiceShowsTheKindOfSaleItsTermsMake) {
  const int16_t db = static_cast<int16_t>(globals_block()->current_db);
  ASSERT_EQ(si_define_invoice_table(db), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "TERMS LAYAWAY", "LAYAWAY;30;0;0;4000"), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "TERMS SERVICE", "SERVICE;0;0;0;800"), up_ok);
  RelGL sales{}, receivable{};
  sales.gl_account = file_test_account(db, {"4979", "Counter test"});
  receivable.gl_account = file_test_account(db, {"1179", "Counter test"});
  struct Case {
    const char *number, *terms, *kind;
  };
  const Case cases[] = {
      {"P-401", "NET 30", "S"}, {"P-402", "LAYAWAY", "L"}, {"P-403", "SERVICE", "R"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.terms);
    test_invoice inv = one_line_invoice(c.number, "Counter sale", 800, 800, sales, receivable);
    inv.customer = file_test_name(db, {c.number, "Kind Customer", tn_customer});
    inv.terms = c.terms;
    const test_filed_invoice f = file_test_invoice(db, inv);
    ASSERT_NE(f.invoice, 0) << msg_log_text(0);
    pws_preamble()->handoff_dma = f.invoice;
    PWS *w = s_.open("POS");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(s_.wait(w), session_idle);
    EXPECT_EQ(s_.value(w, "OP"), c.kind);
    take_messages();
    if (std::strcmp(c.kind, "R") != 0) continue;

    // The last one on the picture: the caption and the letter drawn whole in their cells.
    const prompt_rec *op = pws_prompt_slot(w, s_.prompt(w, "OP"));
    const prompt_rec *above = pws_prompt_slot(w, s_.prompt(w, "CB"));
    ASSERT_NE(op, nullptr);
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(op->patch.x, above->patch.x);
    EXPECT_EQ(op->patch.width, above->patch.width);
    EXPECT_EQ(op->mask.x, above->mask.x);
    EXPECT_EQ(op->mask.width, above->mask.width);
    EXPECT_GE(op->patch.y, above->patch.y + above->patch.height);
    EXPECT_TRUE(op->page == 0 || op->page == 1);
    const fs::path shot =
        fs::temp_directory_path() / ("pos_kind_" + std::to_string(getpid()) + ".png");
    ASSERT_EQ(session_screenshot(s_.get(), w, shot.c_str()), session_ok);
    const png_image pic(shot.string());
    if (!std::getenv("KEEP_SHOT")) fs::remove(shot);
    ASSERT_GT(pic.width, 0);
    for (const prompt_cell *c : {&op->patch, &op->mask}) {
      const int x1 = c->x + c->width, y1 = c->y + c->height;
      ASSERT_LE(x1, pic.width);
      ASSERT_LE(y1, pic.height);
      const ink k = ink_in(pic, c->x + 2, c->y + 2, x1 - 2, y1 - 2, pic.at(x1 - 3, c->y + 3));
      EXPECT_GT(k.rows, 5) << (c == &op->patch ? "caption" : "value");
      EXPECT_LT(k.right, x1 - 3) << (c == &op->patch ? "caption" : "value") << " is cut off";
    }
    // No other prompt of the page is drawn over it.
    for (uint16_t n = 1; n <= w->maxprompt; ++n) {
      const prompt_rec *r = pws_prompt_slot(w, n);
      if (!r || r == op || r->shown == 1 || (r->flags & pr_hidden)) continue;
      if (r->page != 0 && r->page != 1) continue;
      for (const prompt_cell *a : {&r->patch, &r->mask}) {
        if (a->width <= 0 || a->height <= 0 || (a->x == 0 && a->y == 0 && a->width >= 990))
          continue;  // the background
        for (const prompt_cell *b : {&op->patch, &op->mask})
          EXPECT_FALSE(a->x < b->x + b->width && b->x < a->x + a->width &&
                       a->y < b->y + b->height && b->y < a->y + a->height)
              << "prompt " << n << " overlaps the kind";
      }
    }
  }
}

// What was paid with a filed invoice: all of it on cash terms, else what is due and the cash
// received on account.
TEST_F(PosLines, AFiledInvoiceShowsWhatIsDueAndWhatWasPaid) {
  const int16_t db = static_cast<int16_t>(globals_block()->current_db);
  ASSERT_EQ(si_define_invoice_table(db), up_ok);
  auto account = [&](const char *n) {
    RelGL g{};
    g.gl_account = file_test_account(db, {n, "Counter test"});
    return g;
  };
  const RelGL sales = account("4997"), receivable = account("1197"), cash = account("1097");
  struct Case {
    const char *number, *terms;
    int64_t cash;
    const char *tt, *tn, *ch, *cc;
  };
  const Case cases[] = {
      {"P-201", "CASH", 0, "", "", "800", "1097"},
      {"P-202", "NET 30", 300, "500", "1197", "300", "1097"},
      {"P-203", "NET 30", 0, "800", "1197", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number);
    test_invoice inv = one_line_invoice(c.number, "Counter sale", 800, 800, sales, receivable);
    inv.customer = file_test_name(db, {c.number, "Counter Payer", tn_customer});
    inv.terms = c.terms;
    inv.cash_account = cash;
    inv.cash = c.cash;
    const test_filed_invoice f = file_test_invoice(db, inv);
    ASSERT_NE(f.invoice, 0) << msg_log_text(0);
    PWS *host = pws_preamble();
    host->handoff_dma = f.invoice;
    PWS *w = s_.open("POS");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(s_.wait(w), session_idle);
    EXPECT_EQ(s_.value(w, "GT"), "800");
    EXPECT_EQ(s_.value(w, "TT"), c.tt);
    EXPECT_EQ(s_.value(w, "CH"), c.ch);
    if (c.tn[0]) {
      EXPECT_EQ(s_.value(w, "TN"), c.tn);
    }
    if (c.cc[0]) {
      EXPECT_EQ(s_.value(w, "CC"), c.cc);
    }
    take_messages();
  }
}

}  // namespace

namespace {

// At the counter a price typed with four decimals extends as on the invoice screen: three at
// 10.0000 are 30.00, however the price comes onto the line.
TEST_F(PosLines, AFourDecimalPriceExtendsToTheAmountAtTheCounter) {
  billing_test::grant_invoice_rights(billing_test::clerk, right_price_override);
  ASSERT_EQ(up_store_set(nullptr, "UNIT PRICE DECIMALS", "4"), up_ok);
  PWS *w = open_pos();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(s_.block(w)->up_mode, 4);
  constexpr uint16_t goto_prompt = 1024, goto_line = 2048;
  const auto type_at = [&](const char *label, const char *text) {
    scr_drive_hold hold(w, "N");
    ASSERT_TRUE(hold.held());
    ASSERT_EQ(scr_drive_key(hold.get(), goto_prompt + s_.prompt(w, label)), drive_ok);
    ASSERT_EQ(scr_drive_key(hold.get(), goto_line + 1), drive_ok);
    ASSERT_EQ(scr_drive_type(hold.get(), (std::string(text) + "\r").c_str()), drive_ok);
  };
  type_at("DS", "Tulips");
  ASSERT_EQ(s_.wait(w), session_idle);
  type_at("QS", "3");
  ASSERT_EQ(s_.wait(w), session_idle);
  type_at("UP", "10.0000");
  ASSERT_EQ(s_.wait(w), session_idle);
  EXPECT_EQ(s_.value(w, "UP"), "100000");
  EXPECT_EQ(s_.value(w, "AM"), "3000");
  ASSERT_EQ(up_store_set(nullptr, "UNIT PRICE DECIMALS", "2"), up_ok);
  for (const std::string &m : take_messages()) ADD_FAILURE() << m;
}

}  // namespace
