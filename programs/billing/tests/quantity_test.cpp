// The invoice's line handler on a prepared invoice screen: barcode scans, cleared lines and
// kits, the 500-line limit, lowered quantities split off, gift certificates, default line
// accounts and the steps each prompt runs. The line detail, the line extension and the totals
// are recorded in place of running them, so that what the handler itself writes is seen; a
// few cases run them, one on the product's invoice screen of a session.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "billing.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/report_blocks.h"
#include "pws_flags.h"
#include "quantity.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "screen/defs/screen_source.h"
#include "screen/drive/drive.h"
#include "testsupport/billing_session.h"
#include "testsupport/invoice_company.h"
#include "testsupport/screen_env.h"

namespace {

// The invoice screen's prompts: the header and totals, then the line run from "+-" to the
// links after "HI" in the order of the real screen (a split copies it).
std::string invoice_screen() {
  const std::vector<std::string> run = {"+-", "QO", "QS", "DS", "IN", "UP", "PC", "TX",
                                        "KT", "KP", "UC", "AC", "AM", "#0", "HC", "HI"};
  auto prompt = [](const std::string &label) {
    std::string s = "prompt " + label + "\n  text \"" + label + "\"\n";
    int after = 0;
    if (label == "AC" || label == "HC" || label == "HI" || label == "TC" || label == "TN" ||
        label == "CC" || label == "GP")
      after = 5;
    else if (label == "IN")
      after = 3;
    else if (label == "UP" || label == "UC" || label == "AM")
      after = 1;  // the companion in the invoice's currency
    for (int k = 0; k < after; ++k) s += "prompt\n  text \"link\"\n";
    return s;
  };
  auto in_run = [&](const std::string &l) {
    for (const std::string &r : run)
      if (r == l) return true;
    return false;
  };
  std::string s = "screen QTYDESK\nnumber 9803\n";
  for (int i = 0; i < si_label_count; ++i)
    if (!in_run(si_label_text[i])) s += prompt(si_label_text[i]);
  for (const std::string &l : run) s += prompt(l);
  return s;
}

// What the handler ran of the other steps: "detail 2", "extend 1", "totals 0", "pos", each
// with the line hold as it stood then.
struct step {
  std::string what;
  uint16_t busy;
  bool keep_description;
};
std::vector<step> trail;
std::function<void()> on_line_detail;  // what a test's line detail does besides recording

PWS *calling_pws() {
  return pws_preamble();
}
uint16_t busy_now() {
  si_block *b = static_cast<si_block *>(calling_pws()->lib_data[lib_slot::billing]);
  return b ? b->line_fill_busy : 0;
}
void record_detail(PWS *w, uint16_t, memory_module *item) {
  if (item) sb_free_module(item);
  trail.push_back({"detail " + std::to_string(w->cur_line.load()), busy_now(),
                   (w->pws_flags14 & pws14_keep_description) != 0});
  if (on_line_detail) on_line_detail();
}
void record_extension(PWS *w, uint16_t) {
  trail.push_back({"extend " + std::to_string(w->cur_line.load()), busy_now(), false});
}
void record_totals(uint16_t, int16_t mode) {
  trail.push_back({"totals " + std::to_string(mode), busy_now(), false});
}
void record_pos(PWS *) {
  trail.push_back({"pos", busy_now(), false});
}
const si_quantity_steps recorders{record_detail, record_extension, record_totals, record_pos};

std::string joined() {
  std::string s;
  for (const step &t : trail) s += (s.empty() ? "" : ", ") + t.what;
  return s;
}

class Quantity : public InvoiceCompany, public billing_test::label_fields {
 protected:
  void SetUp() override {
    InvoiceCompany::SetUp();
    ASSERT_NO_FATAL_FAILURE(attach_block(pws_.get(), &out_, "invoice.scr", invoice_screen()));
    si_block *b = block_.get();
    b->taxable_default = 'Y';
    b->acct_def_d = gl("4000");
    std::snprintf(b->acct_def_d_text, sizeof b->acct_def_d_text, "4000");
    // The scanner's lead character, in the point-of-sale settings of the work space.
    if (!pws_->lib_data[lib_slot::printers]) {
      printers_ = std::make_unique<printer_state>();
      pws_->lib_data[lib_slot::printers] = printers_.get();
    }
    auto *ps = static_cast<printer_state *>(pws_->lib_data[lib_slot::printers]);
    std::memcpy(lead_before_, ps->wedge_lead, sizeof lead_before_);
    std::strcpy(ps->wedge_lead, "%");
    globals_block()->option_word2 = 0;
    globals_block()->shared_result = 0;
    si_set_quantity_steps(&recorders);
    trail.clear();
    on_line_detail = nullptr;
    msg_log_clear();
  }
  void TearDown() override {
    si_set_quantity_steps(nullptr);
    on_line_detail = nullptr;
    globals_block()->option_word2 = 0;
    auto *ps = static_cast<printer_state *>(pws_->lib_data[lib_slot::printers]);
    std::memcpy(ps->wedge_lead, lead_before_, sizeof lead_before_);
    if (printers_) pws_->lib_data[lib_slot::printers] = nullptr;
    detach_block(pws_.get(), &out_);
    for (int32_t i = 0; i < msg_log_count(); ++i) ADD_FAILURE() << "message: " << msg_log_text(i);
    InvoiceCompany::TearDown();
  }

  // A line's columns, as (label, text) pairs.
  void line(int16_t n, std::initializer_list<std::pair<si_label, const char *>> columns) {
    for (const auto &[l, t] : columns) put(l, t, n);
  }

  // The user leaves the prompt at line `at` with text in it (changed: the value is not what
  // it was), by the event and the key given; the handler runs.
  void leave(si_label l, int16_t at, const std::string &text, bool changed = true,
             uint16_t event = 1, uint16_t key = 13, const std::string &before = "") {
    put(l, text, at);
    pws_->cur_prompt = prompt_of(l);
    pws_->cur_line = static_cast<uint16_t>(at);
    str_copy(text.c_str(), pws_->input_buf, sizeof pws_->input_buf - 1);
    str_copy(before.c_str(), pws_->entry_value, sizeof pws_->entry_value - 1);
    pws_->pmt_ctl.exit_code = event;
    pws_->pmt_ctl.end_key = key;
    pws_->pws_flags1 &= ~pws1_stay;
    globals_block()->shared_result = changed ? 1 : 0;
    trail.clear();
    quantity();
    EXPECT_EQ(block_->line_fill_busy, 0) << "the line stays held";
  }

  std::vector<std::string> take_messages() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < msg_log_count(); ++i) out.push_back(msg_log_text(i));
    msg_log_clear();
    return out;
  }

  // An item (or, with table get_aux_table, a lot of item_of_lot_) filed with a raw item set.
  int64_t item_with(const char *number, int16_t item, int16_t width, int64_t v,
                    const char *table = get_item_table) {
    const int64_t dma = std::strcmp(table, get_item_table) == 0
                            ? file_test_item(db_, {number, "Gift certificate"})
                            : file_test_aux(db_, {number, get_aux_lot, item_of_lot_});
    EXPECT_NE(dma, 0) << number;
    memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
    EXPECT_NE(r, nullptr);
    if (!r) return 0;
    uint8_t bytes[8];
    put_i64le(bytes, v);
    fld_put(r, item, width, reinterpret_cast<const char *>(bytes));
    EXPECT_NE(rcwrtd(db_, r), 0);
    return dma;
  }

  scr_output out_{};
  std::unique_ptr<printer_state> printers_;
  char lead_before_[sizeof printer_state::wedge_lead] = {};
  int64_t item_of_lot_ = 0;
};

TEST_F(Quantity, LoweringTheOrderedQuantitySplitsTheRestOffOnlyWithTheOption) {
  struct Case {
    bool option;
    const char *before, *typed;
    const char *rest;  // "QO" and "QS" of the new line; null: no new line
  };
  const Case cases[] = {
      {true, "5", "3", "2"},      {true, "5", "2.5", "2.5"}, {true, "1.75", "0.5", "1.25"},
      {false, "5", "3", nullptr}, {true, "3", "5", nullptr}, {true, "", "3", nullptr},
      {true, "5", "5", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.before) + " -> " + c.typed + (c.option ? " split" : ""));
    for (si_label l : {si_QO, si_QS, si_DS, si_IN, si_UP, si_AM, si_KT})
      fld_del_text(nullptr, static_cast<int16_t>(prompt_of(l)), 0);
    fld_del_dint(nullptr, static_cast<int16_t>(prompt_of(si_IN)), 0);
    fld_del_dint(nullptr, static_cast<int16_t>(prompt_of(si_HI) + 4), 0);
    globals_block()->option_word2 = c.option ? gb_opt2_split_lines : 0;
    line(1, {{si_QS, c.before},
             {si_DS, "Roses by the dozen"},
             {si_IN, "R100"},
             {si_UP, "125000"},
             {si_AM, "62500"}});
    put_link(si_IN, of("R100"));
    put_link(si_HI, of("1300"), 1, 4);  // the last prompt the copy takes
    line(2, {{si_QO, "7"}, {si_QS, "7"}, {si_DS, "Rose box"}, {si_IN, "B200"}});
    put_link(si_IN, of("B200"), 2);
    leave(si_QO, 1, c.typed, true, 1, 13, c.before);

    EXPECT_EQ(value(si_QO), c.typed);
    EXPECT_EQ(value(si_QS), c.typed);
    if (!c.rest) {
      EXPECT_EQ(value(si_DS, 2), "Rose box");
      EXPECT_EQ(joined(), "extend 1, totals 0");
      continue;
    }
    // The rest is a copy of the line, texts and links, with its own quantity and no amount.
    EXPECT_EQ(value(si_QO, 2), c.rest);
    EXPECT_EQ(value(si_QS, 2), c.rest);
    EXPECT_EQ(value(si_DS, 2), "Roses by the dozen");
    EXPECT_EQ(value(si_IN, 2), "R100");
    EXPECT_EQ(link(si_IN, 2), of("R100"));
    EXPECT_EQ(link(si_HI, 2, 4), of("1300"));
    EXPECT_EQ(value(si_UP, 2), "125000");
    EXPECT_EQ(value(si_AM, 2), "");
    // The line below moved down with its links.
    EXPECT_EQ(value(si_DS, 3), "Rose box");
    EXPECT_EQ(link(si_IN, 3), of("B200"));
    EXPECT_EQ(link(si_HI, 3, 4), 0);
    // The new line is extended, then the line typed at.
    EXPECT_EQ(joined(), "extend 2, extend 1, totals 0");
    EXPECT_EQ(pws_->cur_line, 1);
  }
}

TEST_F(Quantity, AFullInvoiceKeepsItsLastLineRatherThanSplit) {
  globals_block()->option_word2 = gb_opt2_split_lines;
  line(3, {{si_QS, "5"}, {si_DS, "Roses by the dozen"}, {si_UP, "125000"}});
  line(4, {{si_DS, "Rose box"}});
  put(si_DS, "Last line", 500);
  leave(si_QO, 3, "3", true, 1, 13, "5");
  EXPECT_EQ(take_messages(), std::vector<std::string>{"Invoice can't have more than 500 lines"});
  EXPECT_EQ(value(si_QO, 3), "3");
  EXPECT_EQ(value(si_QS, 3), "3");
  EXPECT_EQ(value(si_DS, 4), "Rose box");
  EXPECT_EQ(value(si_DS, 500), "Last line");
  EXPECT_EQ(value(si_DS, 501), "");

  // With line 500 free the split goes through.
  put(si_DS, "", 500);
  leave(si_QO, 3, "1", true, 1, 13, "3");
  EXPECT_EQ(value(si_QO, 4), "2");
  EXPECT_EQ(value(si_DS, 5), "Rose box");
}

TEST_F(Quantity, FiveHundredLinesAreTakenAndTheFiveHundredAndFirstIsRefused) {
  struct Case {
    int16_t line;
    bool refused;
  };
  for (const Case c : {Case{500, false}, Case{501, true}}) {
    SCOPED_TRACE(c.line);
    put(si_TX, "Y", c.line);
    put(si_UP, "10000", c.line);
    leave(si_QO, c.line, "2");
    if (c.refused) {
      EXPECT_EQ(take_messages(),
                std::vector<std::string>{"Invoice can't have more than 500 lines"});
      EXPECT_EQ(value(si_QO, c.line), "");
      EXPECT_EQ(value(si_TX, c.line), "");
      EXPECT_EQ(pws_->cur_line, 500);
      EXPECT_EQ(joined(), "");  // nothing worked out again
    } else {
      EXPECT_EQ(value(si_QO, c.line), "2");
      EXPECT_EQ(value(si_QS, c.line), "2");
      EXPECT_EQ(value(si_TX, c.line), "Y");
      EXPECT_EQ(pws_->cur_line, 500);
      EXPECT_EQ(joined(), "extend 500, totals 0");
    }
  }
}

TEST_F(Quantity, ANewQuantityClearsTheAmountAndTheSameQuantityKeepsATypedOne) {
  struct Case {
    si_label at;
    const char *shipped, *typed, *price;
    const char *amount, *shipped_after, *steps;
  };
  const Case cases[] = {
      // A new shipped quantity: the amount follows from the price again.
      {si_QS, "2", "3", "125000", "", "3", "extend 1, totals 0"},
      // Without a price there is nothing to follow from.
      {si_QS, "2", "3", "", "", "3", ""},
      // An ordered quantity other than the shipped one becomes the shipped one.
      {si_QO, "2", "3", "125000", "", "3", "extend 1, totals 0"},
      // The same quantity again: the typed amount stays and rules the price.
      {si_QO, "2", "2", "125000", "3000", "2", "extend 1, totals 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(si_label_text[c.at]) + " " + c.typed);
    line(1, {{si_QO, "2"}, {si_QS, c.shipped}, {si_UP, c.price}, {si_AM, "3000"}});
    leave(c.at, 1, c.typed);
    EXPECT_EQ(value(si_AM), c.amount);
    EXPECT_EQ(value(si_QS), c.shipped_after);
    EXPECT_EQ(joined(), c.steps);
  }
}

TEST_F(Quantity, WithTheInvoicesOwnStepsTheLineAndTheTotalsFollowTheQuantity) {
  si_set_quantity_steps(nullptr);
  block_->up_mode = 2;
  block_->taxable_default = 'N';
  struct Case {
    si_label at;
    const char *typed;
    const char *price, *amount, *total;
  };
  const Case cases[] = {
      // A new quantity: the amount follows from the price of 12.50.
      {si_QS, "3", "1250", "3750", "3750"},
      {si_QO, "4", "1250", "5000", "5000"},
      // The quantity shipped typed again: the typed amount stays and the price follows it.
      {si_QO, "2", "1500", "3000", "3000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(si_label_text[c.at]) + " " + c.typed);
    line(1, {{si_QO, "2"}, {si_QS, "2"}, {si_UP, "1250"}, {si_AM, "3000"}});
    leave(c.at, 1, c.typed);
    EXPECT_EQ(value(si_UP), c.price);
    EXPECT_EQ(value(si_AM), c.amount);
    EXPECT_EQ(value(si_GT), c.total);
  }
}

TEST_F(Quantity, AScanEndingInTheLeadCharacterMovesToTheNextItem) {
  line(1, {{si_IN, "R100"}, {si_QO, "1"}});
  line(2, {{si_IN, "B200"}, {si_QO, "1"}});
  leave(si_QO, 2, "4", true, 13, '%');
  EXPECT_EQ(pws_->cur_prompt, prompt_of(si_IN));
  EXPECT_EQ(pws_->cur_line, 3);
  EXPECT_NE(pws_->pws_flags1 & pws1_stay, 0u);
  EXPECT_EQ(block_->scan_pending, 1);
  EXPECT_EQ(joined(), "");
  EXPECT_EQ(value(si_QS, 2), "");  // the scan is not taken as a quantity

  // Another exit key is a quantity like any other.
  block_->scan_pending = 0;
  leave(si_QO, 2, "4", true, 13, '*');
  EXPECT_EQ(block_->scan_pending, 0);
  EXPECT_EQ(value(si_QS, 2), "4");
}

TEST_F(Quantity, ClearingAKitLineDissolvesItsParts) {
  line(1, {{si_KT, "1"}, {si_QO, "1"}, {si_UP, "400000"}, {si_AM, "4000"}});
  line(2, {{si_KT, "4"}, {si_QO, "2"}, {si_KP, "10000"}});
  line(3, {{si_KT, "2"}, {si_QO, "1"}});
  line(4, {{si_QO, "1"}, {si_UP, "5000"}});
  line(5, {{si_KT, "4"}, {si_QO, "1"}});  // a part of the next kit
  leave(si_QO, 1, "1", true, 11);

  EXPECT_EQ(value(si_UP), "");
  EXPECT_EQ(value(si_AM), "");
  for (int16_t n : {2, 3}) EXPECT_EQ(value(si_KT, n), "") << n;
  EXPECT_EQ(value(si_KT, 5), "4");
  EXPECT_EQ(value(si_UP, 4), "5000");
  EXPECT_EQ(block_->entered, 1);  // marked changed
  // Each part priced and run as a line of its own, then the line cleared is worked out.
  EXPECT_EQ(joined(),
            "detail 2, extend 2, totals 0, detail 3, extend 3, totals 0, extend 1, totals 0");
  // The parts are priced with the line free (their own runs take it); the rest runs holding it.
  for (const step &s : trail) EXPECT_EQ(s.busy, s.what.starts_with("detail") ? 0 : 1) << s.what;
  EXPECT_EQ(pws_->cur_prompt, prompt_of(si_QO));
  EXPECT_EQ(pws_->cur_line, 1);
  EXPECT_EQ(pws_->pmt_ctl.exit_code, 11);
}

TEST_F(Quantity, ClearingTheHeaderTotalsIsNoLineCleared) {
  for (si_label l : {si_CA, si_TA, si_PD}) {
    SCOPED_TRACE(si_label_text[l]);
    put(si_AM, "4000");
    leave(l, 1, "", true, 11);
    EXPECT_EQ(value(si_AM), "4000");
    EXPECT_EQ(block_->entered, 0);
  }
}

TEST_F(Quantity, AKitLineWhosePriceIsClearedPricesItsUnpricedParts) {
  line(1, {{si_KT, "1"}, {si_QO, "1"}, {si_UP, "400000"}});
  line(2, {{si_KT, "4"}, {si_QO, "2"}, {si_KP, "10000"}});
  line(3, {{si_KT, "4"}, {si_QO, "2"}, {si_KP, "10000"}});
  line(4, {{si_KT, "2"}, {si_QO, "1"}});
  leave(si_UP, 1, "");
  for (int16_t n : {1, 2, 3}) EXPECT_EQ(value(si_KT, n), "") << n;
  EXPECT_EQ(value(si_KT, 4), "2");
  EXPECT_EQ(value(si_UP), "");
  EXPECT_EQ(joined(),
            "detail 2, extend 2, totals 0, detail 3, extend 3, totals 0, totals 0, extend 1, "
            "totals 0");
  EXPECT_EQ(pws_->cur_line, 1);
}

TEST_F(Quantity, ANestedRunReturnsAtOnceAndThePartsRunsTakeTheLineAgain) {
  // The line detail runs the handler again, as it does when the line is free.
  size_t nested_steps = 0;
  uint16_t busy_after_nested = 0;
  on_line_detail = [&] {
    const size_t before = trail.size();
    quantity();
    nested_steps = trail.size() - before;
    busy_after_nested = block_->line_fill_busy;
  };
  leave(si_PC, 1, "B");
  EXPECT_EQ(nested_steps, 0u);
  EXPECT_EQ(busy_after_nested, 1);
  EXPECT_EQ(joined(), "detail 1, extend 1, totals 0");
  for (const step &s : trail) EXPECT_EQ(s.busy, 1) << s.what;

  // Under a kit being dissolved the line detail finds the line free: its own run of the
  // handler goes through and lets the line go again, and the dissolving run takes it back.
  line(1, {{si_KT, "1"}, {si_QO, "1"}});
  line(2, {{si_KT, "4"}, {si_QO, "2"}});
  leave(si_UP, 1, "");
  EXPECT_EQ(nested_steps, 2u);  // extend 2, totals 0
  EXPECT_EQ(busy_after_nested, 0);
  EXPECT_EQ(trail.back().busy, 1);
}

TEST_F(Quantity, ThePointOfSaleScreenTakesItsOwnLineEntry) {
  block_->pos_mode = 1;
  line(1, {{si_UP, "10000"}, {si_AM, "3000"}});
  leave(si_QS, 1, "2");
  block_->pos_mode = 0;
  EXPECT_EQ(joined(), "pos");
  EXPECT_EQ(value(si_AM), "3000");
}

TEST_F(Quantity, ARedeemedGiftCertificateIsCutToWhatIsLeftOnIt) {
  const int64_t gift = item_with("GIFT", -50, 2, 0x80);
  item_of_lot_ = gift;
  const int64_t card = item_with("GC1", -6, 4, 250000, get_aux_table);   // 25.00 left
  const int64_t small = item_with("GC2", -6, 4, 123450, get_aux_table);  // 12.345 left
  struct Case {
    si_label at;
    uint16_t up_mode;
    int64_t lot;
    const char *typed, *after, *message;
  };
  const Case cases[] = {
      {si_UP, 4, card, "-300000", "-250000", "Gift Certificate has only $25 remaining"},
      {si_UP, 2, card, "-3000", "-2500", "Gift Certificate has only $25 remaining"},
      {si_AM, 4, card, "-3000", "-2500", "Gift Certificate has only $25 remaining"},
      {si_AM, 4, small, "-2000", "-1234", "Gift Certificate has only $12.345 remaining"},
      {si_AM, 4, card, "-2500", "-2500", nullptr},  // all that is left
      {si_AM, 4, card, "-2000", "-2000", nullptr},
      {si_UP, 4, card, "500000", "500000", nullptr},  // a certificate sold
      {si_AM, 4, 0, "-3000", "-3000", nullptr},       // no certificate named
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(si_label_text[c.at]) + " " + c.typed);
    block_->up_mode = c.up_mode;
    line(1, {{si_IN, "GIFT"}, {si_QO, "3"}, {si_QS, "3"}, {si_UP, ""}, {si_AM, ""}});
    put_link(si_IN, gift);
    put_link(si_IN, c.lot, 1, 2);
    leave(c.at, 1, c.typed);
    EXPECT_EQ(value(c.at), c.after);
    EXPECT_EQ(value(si_QO), "1");  // one certificate a line
    EXPECT_EQ(value(si_QS), "1");
    EXPECT_EQ(take_messages(),
              c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }

  // Another item sells as many as typed, whatever its price.
  line(1, {{si_IN, "R100"}, {si_QO, "3"}, {si_QS, "3"}});
  put_link(si_IN, of("R100"));
  leave(si_AM, 1, "-3000");
  EXPECT_EQ(value(si_QO), "3");
  EXPECT_EQ(value(si_AM), "-3000");
}

TEST_F(Quantity, APricedLineWithoutAccountGetsTheDefaultOne) {
  struct Case {
    const char *customer;  // the customer's own account, "" none
    const char *mask;      // the ship-to's account mask
    const char *existing;  // the line's account before, "" none
    const char *text, *account;
  };
  const Case cases[] = {
      {"", "", "", "4000", "4000"},
      {"4010-0000", "", "", "4010-0000", "4010-0000"},
      {"4010-0000", "?\?-9", "", "40-9", "40-9"},
      {"4010-0000", "?\?-*", "", "40-0-0000", "40-0-0000"},
      {"", "77", "", "4000", "4000"},  // a mask naming no account keeps the default
      {"", "", "5000", "5000", "5000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.customer) + " " + c.mask + " " + c.existing);
    block_->acct_name_c = c.customer[0] ? gl(c.customer) : RelGL{};
    std::snprintf(block_->ship_text, sizeof block_->ship_text, "%s", c.mask);
    for (int k = 0; k < 6; ++k) put_link(si_AC, 0, 1, k);
    put(si_AC, c.existing);
    if (c.existing[0]) put_link(si_AC, of(c.existing));
    put_link(si_AC, of(".10"), 1, 5);  // a job link the default has not
    leave(si_UP, 1, "125000");
    EXPECT_EQ(value(si_AC), c.text);
    EXPECT_EQ(link(si_AC), of(c.account));
    EXPECT_EQ(link(si_AC, 1, 5), c.existing[0] ? of(".10") : 0);
  }
  block_->acct_name_c = RelGL{};
  block_->ship_text[0] = 0;

  // An amount or a description on an ordered line gives it the account too; a line with no
  // quantity is not yet a line.
  for (si_label l : {si_AM, si_DS}) {
    for (const char *ordered : {"1", ""}) {
      SCOPED_TRACE(std::string(si_label_text[l]) + " ordered " + ordered);
      for (int k = 0; k < 6; ++k) put_link(si_AC, 0, 1, k);
      put(si_AC, "");
      put(si_QO, ordered);
      leave(l, 1, l == si_AM ? "2500" : "Roses");
      EXPECT_EQ(value(si_AC), ordered[0] ? "4000" : "");
      EXPECT_EQ(link(si_AC), ordered[0] ? of("4000") : 0);
    }
  }
}

TEST_F(Quantity, ALineInsideAKitTakesItsPlaceThere) {
  struct Case {
    const char *above, *kit, *below;  // "KT" of lines 1 to 3
    si_label at;
    const char *after;
    const char *steps;
    bool keep_description;
  };
  const Case cases[] = {
      // Inserted between a kit line and its part: a part too, priced as one.
      {"1", "", "4", si_QS, "4", "detail 2, extend 2, totals 0", false},
      {"1", "", "4", si_QO, "4", "detail 2, extend 2, totals 0", true},
      {"1", "", "2", si_QS, "2", "detail 2, extend 2, totals 0", false},
      // A part with no kit line above becomes one.
      {"", "2", "", si_QS, "1", "extend 2, totals 0", false},
      // An ordinary line stays one.
      {"", "", "", si_QS, "", "extend 2, totals 0", false},
      {"1", "", "", si_QS, "", "extend 2, totals 0", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.above) + "|" + c.kit + "|" + c.below + " at " + si_label_text[c.at]);
    line(1, {{si_KT, c.above}, {si_QO, "1"}});
    line(2, {{si_KT, c.kit}, {si_QO, "1"}, {si_QS, "1"}, {si_UP, "10000"}});
    line(3, {{si_KT, c.below}, {si_QO, "1"}});
    leave(c.at, 2, "2");
    EXPECT_EQ(value(si_KT, 2), c.after);
    EXPECT_EQ(joined(), c.steps);
    if (!trail.empty() && trail[0].what.starts_with("detail")) {
      EXPECT_EQ(trail[0].keep_description, c.keep_description);
    }
    EXPECT_EQ(pws_->pws_flags14 & pws14_keep_description, 0u);
  }
}

TEST_F(Quantity, EachPromptRunsItsOwnSteps) {
  struct Case {
    si_label at;
    const char *typed;
    bool changed;
    const char *steps;
    const char *amount;  // "AM" of the line afterwards (it held "3000")
  };
  const Case cases[] = {
      {si_IN, "R100", true, "extend 1, totals 0", ""},
      {si_IN, "R100", false, "extend 1, totals 0", "3000"},
      {si_PC, "B", true, "detail 1, extend 1, totals 0", ""},
      // A discount reprices the line, and the tax follows it.
      {si_DP, "1000", true, "detail 1, extend 1, totals 0", ""},
      {si_TX, "N", true, "extend 1, totals 0", "3000"},
      {si_DS, "Red roses", true, "extend 1, totals 1", "3000"},
      {si_UC, "55000", true, "totals 1", "3000"},
      {si_CA, "1000", true, "totals 1", "3000"},
      {si_XR, "72500", true, "totals 0", "3000"},
      {si_TA, "500", true, "totals 1", "3000"},
      {si_PD, "1500", true, "", "3000"},
      {si_SV, "UPS", true, "totals 1", "3000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(si_label_text[c.at]) + " " + c.typed);
    line(1, {{si_QO, "2"}, {si_QS, "2"}, {si_UP, "15000"}, {si_AM, "3000"}});
    leave(c.at, 1, c.typed, c.changed);
    EXPECT_EQ(joined(), c.steps);
    EXPECT_EQ(value(si_AM), c.amount);
  }
  EXPECT_DOUBLE_EQ(block_->cur_tax_rate, 0.0725);
  EXPECT_EQ(block_->paid_typed, 1);
  EXPECT_EQ(block_->paid_amount, 1500);
}

TEST_F(Quantity, TheCursorGoesWhereTheLineNeedsAValueNext) {
  struct Case {
    si_label at;
    const char *typed;
    uint16_t event;
    const char *price;  // "UP" of the line before
    si_label cursor;    // where the cursor stands after (the prompt itself: it stays)
  };
  const Case cases[] = {
      {si_UP, "", 1, "", si_AM},  // no price: the amount is typed instead
      {si_UP, "0", 1, "", si_AM},
      {si_UP, "", 3, "", si_UP},  // leaving upwards or back goes where the user goes
      {si_UP, "", 5, "", si_UP},
      {si_DS, "Roses", 1, "", si_UP},  // a described line without price asks for one
      {si_DS, "Roses", 1, "15000", si_DS},
      {si_TA, "500", 1, "", si_TC},  // a typed tax goes on to its account
      {si_TA, "0", 1, "", si_TA},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(si_label_text[c.at]) + " '" + c.typed + "' event " +
                 std::to_string(c.event));
    line(1, {{si_QO, "2"}, {si_UP, c.price}, {si_TA, ""}});
    leave(c.at, 1, c.typed, true, c.event);
    EXPECT_EQ(pws_->cur_prompt, prompt_of(c.cursor));
    EXPECT_EQ((pws_->pws_flags1 & pws1_stay) != 0, c.cursor != c.at);
  }
}

TEST_F(Quantity, APriceTypedForAnUnpricedPartIsThePartsOwn) {
  line(1, {{si_KT, "1"}, {si_QO, "1"}});
  line(2, {{si_KT, "4"}, {si_QO, "2"}});
  leave(si_UP, 2, "10000");
  EXPECT_EQ(value(si_KP, 2), "10000");
  EXPECT_EQ(value(si_UP, 2), "");
  EXPECT_EQ(value(si_AC, 2), "");  // no account for a price that is not the line's
}

TEST_F(Quantity, ATypedUnitCostIsMarkedOnTheLine) {
  struct Case {
    const char *kit, *cost, *after;
  };
  const Case cases[] = {
      {"", "55000", "08"}, {"4", "55000", "48"}, {"48", "", "4"},
      {"08", "", "0"},     {"", "", ""},         {"1A", "55000", "18A"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.kit) + " " + c.cost);
    put(si_KT, c.kit);
    leave(si_UC, 1, c.cost);
    EXPECT_EQ(value(si_KT), c.after);
  }
}

// The handler as the product's invoice screen runs it, with the invoice's own steps.
class QuantitySession : public billing_test::billing_session_test {
 protected:
  static void SetUpTestSuite() { make_suite_company("billing_quantity_"); }
  static void TearDownTestSuite() { remove_suite_company(); }
  void TearDown() override {
    globals_block()->option_word2 = 0;
    billing_session_test::TearDown();
  }
};

TEST_F(QuantitySession, LoweringTheOrderedQuantityOnTheInvoiceScreenSplitsTheLine) {
  globals_block()->option_word2 = gb_opt2_split_lines;
  PWS *w = s_.open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(s_.wait(w), session_idle);
  ASSERT_EQ(s_.block(w)->up_mode, 2);
  s_.put(w, "DS", "Roses by the dozen");
  s_.put(w, "QS", "5");
  s_.put(w, "UP", "1250");
  s_.put(w, "TX", "N");
  s_.put(w, "QO", "3");
  w->cur_prompt = s_.prompt(w, "QO");
  w->cur_line = 1;
  std::strcpy(w->entry_value, "5");
  w->pmt_ctl.exit_code = 1;
  w->pmt_ctl.end_key = 13;
  globals_block()->shared_result = 1;
  ASSERT_EQ(s_.call(w, "quantity", "3"), drive_ok);

  struct Case {
    const char *label;
    uint16_t line;
    const char *text;
  };
  const Case cases[] = {
      {"QO", 1, "3"},    {"QS", 1, "3"}, {"AM", 1, "3750"},
      {"QO", 2, "2"},    {"QS", 2, "2"}, {"AM", 2, "2500"},
      {"UP", 2, "1250"}, {"TX", 2, "N"}, {"DS", 2, "Roses by the dozen"},
      {"GT", 1, "6250"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(s_.value(w, c.label, c.line), c.text) << c.label << " line " << c.line;
  EXPECT_EQ(s_.block(w)->line_fill_busy, 0);
}

}  // namespace
