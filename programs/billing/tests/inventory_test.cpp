// The invoice's item handler on the product's invoice screen of a session: barcode scans
// merged into the line holding the item, kits spread into their component lines and spread
// again, the auxiliary records an item requires, lots that do not hold the quantity, where the
// cursor goes next, and an installation's own item entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "billing.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/library_ids.h"
#include "common/record.h"
#include "common/report_blocks.h"
#include "pws_flags.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "testsupport/billing_session.h"
#include "testsupport/item_company.h"
#include "testsupport/name_company.h"

namespace {

using billing_test::billing_session_test;

// An item of the test's own: texts (field, element, text), 64-bit links and raw items.
struct part_text {
  int16_t field, element;
  const char *text;
};
struct part_link {
  int16_t field, element;
  int64_t value;
};
struct part_raw {
  int16_t item, width;
  int64_t value;
};

class InventorySession : public billing_session_test {
 protected:
  static void SetUpTestSuite() { make_suite_company("billing_inventory_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    billing_session_test::SetUp();
    begin();
  }
  // A session's company open in this thread; the clerk may also sell items (access 8) and
  // name their serials, lots and locations (access 0x400000, right 1 of class 8 item 11).
  void begin() {
    db_ = static_cast<int16_t>(globals_block()->current_db);
    EXPECT_EQ(up_store_set_access(billing_test::clerk, 4 | 8 | 0x400000), up_ok);
    EXPECT_EQ(up_store_set_right(billing_test::clerk, 8, 11, 1), up_ok);
  }
  // The settings a test set go with its session (the company is the suite's).
  void end() {
    for (const char *key :
         {"BARCODE PREFIX", "BARCODE SUFFIX", "PRINT KIT LINES", "SITE KEY", "LOT IN DESCRIPTION"})
      up_store_set(nullptr, key, nullptr);
    s_.stop();
  }
  void TearDown() override {
    if (s_.get()) end();
    billing_session_test::TearDown();
  }

  int64_t file_item(const char *number, std::vector<part_text> texts,
                    std::vector<part_link> links = {}, std::vector<part_raw> raws = {}) {
    memory_module *r = rcalc(db_, dadfil(db_, get_item_table));
    EXPECT_NE(r, nullptr);
    if (!r) return 0;
    fld_put(r, 1, 1, number);
    for (const part_text &t : texts) fld_put(r, t.field, t.element, t.text);
    for (const part_link &l : links)
      fld_put_dint(r, l.field, l.element, low_word(l.value), high_word(l.value));
    for (const part_raw &x : raws) {
      uint8_t bytes[8];
      put_i64le(bytes, x.value);
      fld_put(r, x.item, x.width, reinterpret_cast<const char *>(bytes));
    }
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0) << number;
    return dma;
  }
  // A priced item of the test's own (price with 4 decimals).
  // A priced item of the test's own (price with 4 decimals), 100 of it in stock at 5.00.
  int64_t priced(const char *number, const char *description, const char *price,
                 std::vector<part_raw> raws = {}) {
    const int64_t dma =
        file_item(number, {{2, 1, description}, {9, 1, price}}, {}, std::move(raws));
    EXPECT_TRUE(add_test_stock(db_, dma, 100 * 10000, 0, 0, 0, "50000"));
    return dma;
  }

  // Opens the invoice screen; the cursor on "IN" of line `line`.
  PWS *open_at_item(int16_t line = 1) {
    PWS *w = s_.open();
    EXPECT_NE(w, nullptr);
    if (!w) return nullptr;
    EXPECT_EQ(s_.wait(w), session_idle);
    w->cur_prompt = s_.prompt(w, "IN");
    w->cur_line = static_cast<uint16_t>(line);
    return w;
  }

  // The user leaves "IN" of line `line` with text, by event and key; the handler runs.
  void leave_item(PWS *w, int16_t line, const char *text, uint16_t event = 1, uint16_t key = 13) {
    s_.put(w, "IN", text, static_cast<uint16_t>(line));
    w->cur_prompt = s_.prompt(w, "IN");
    w->cur_line = static_cast<uint16_t>(line);
    w->pmt_ctl.exit_code = event;
    w->pmt_ctl.end_key = key;
    w->pws_flags1 = (w->pws_flags1 & ~pws1_stay) | pws1_value_changed;
    globals_block()->shared_result = 1;
    ASSERT_EQ(s_.call(w, "inventory", text), drive_ok);
  }

  const char *label_at(PWS *w) {
    for (const char *l : {"IN", "QO", "QS", "DS", "UP", "AC", "AM", "SI", "NM"})
      if (w->cur_prompt == s_.prompt(w, l)) return l;
    return "?";
  }

  int16_t db_ = 0;
};

// An item card shown by the lookup.
bool is_card(const std::string &m, const char *item) {
  return m.starts_with(std::string("{{hot}}{") + item + ";");
}
// The messages besides what the lookup itself shows: the item's card and its quantity pick
// list of the item's records.
std::vector<std::string> without_cards(const std::vector<std::string> &messages) {
  std::vector<std::string> out;
  for (const std::string &m : messages)
    if (!m.starts_with("{{hot}}{") && !m.starts_with("Pick list\xFESerial#")) out.push_back(m);
  return out;
}

// The scanner's settings of the station, read when the invoice screen starts.
void scanner(const char *prefix, const char *suffix) {
  EXPECT_EQ(up_store_set(nullptr, "BARCODE PREFIX", prefix), up_ok);
  EXPECT_EQ(up_store_set(nullptr, "BARCODE SUFFIX", suffix), up_ok);
}

TEST_F(InventorySession, ScanningAnItemTwiceGivesOneLineOfTwo) {
  const int64_t item = priced("R100", "Roses by the dozen", "125000");
  struct Case {
    const char *prefix, *suffix;
    char lead;            // the key that starts a scan
    const char *scanned;  // what the scanner types after it
  };
  const Case cases[] = {
      {"", "", '^', "R100"},        // no settings: the lead is '^'
      {"%B", "#", '%', "BR100#"},   // the rest of the prefix and the suffix come off
      {"~", "", '~', "R100"},       // a prefix of the lead alone
      {"%B", "#", '%', "%BR100#"},  // the whole prefix typed again
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " " + c.suffix + " " + c.scanned);
    if (!s_.get()) {
      ASSERT_TRUE(s_.start(company_));
      begin();
    }
    scanner(c.prefix, c.suffix);
    PWS *w = open_at_item();
    ASSERT_NE(w, nullptr);
    const auto *ps = static_cast<const printer_state *>(w->lib_data[lib_slot::printers]);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(ps->wedge_lead[0], c.lead);

    for (int16_t line : {1, 2}) {
      // The lead ends the input: the scan is pending and the cursor waits on the line.
      leave_item(w, line, "", 13, static_cast<unsigned char>(c.lead));
      EXPECT_EQ(s_.block(w)->scan_pending, 1);
      EXPECT_STREQ(label_at(w), "IN");
      EXPECT_EQ(w->cur_line, line);
      EXPECT_NE(w->pws_flags1 & pws1_stay, 0u);
      leave_item(w, line, c.scanned);
      EXPECT_EQ(s_.block(w)->scan_pending, 0);
    }
    // One line of two; the second scan's line lost its item.
    struct Want {
      const char *label;
      uint16_t line;
      const char *text;
    };
    const Want want[] = {{"IN", 1, "R100"}, {"QO", 1, "2"},    {"QS", 1, "2"},
                         {"UP", 1, "1250"}, {"AM", 1, "2500"}, {"DS", 1, "Roses by the dozen"},
                         {"IN", 2, ""},     {"QO", 2, ""},     {"AM", 2, ""}};
    for (const Want &x : want)
      EXPECT_EQ(s_.value(w, x.label, x.line), x.text) << x.label << " line " << x.line;
    EXPECT_EQ(s_.link(w, "IN", 1), item);
    EXPECT_EQ(s_.link(w, "IN", 2), 0);
    // What the user saw besides: the item's card at each lookup.
    for (const std::string &m : take_messages()) EXPECT_TRUE(is_card(m, "R100")) << m;
    end();
  }
}

// A kit of three components, 2, 1 and 0.5 of each per kit, priced as given ("" none).
struct kit_of_three {
  int64_t kit, parts[3];
};

class InventoryKits : public InventorySession {
 protected:
  kit_of_three file_kit(const char *number, const char *price) {
    kit_of_three k{};
    const char *names[] = {"KA", "KB", "KC"};
    for (int i = 0; i < 3; ++i) {
      const std::string n = std::string(number) + names[i];
      k.parts[i] = priced(n.c_str(), "Part", "20000");
    }
    std::vector<part_text> texts = {{2, 1, "Garden kit"},
                                    {13, 1, "20000"},
                                    {13, 2, "10000"},
                                    {13, 3, "5000"},
                                    {47, 2, "Second part"}};
    if (price) texts.push_back({9, 1, price});
    k.kit = file_item(number, texts, {{3, 1, k.parts[0]}, {3, 2, k.parts[1]}, {3, 3, k.parts[2]}},
                      {{-2, 2, 0x800}});
    // In stock, at no cost of its own (its components carry the cost).
    EXPECT_TRUE(add_test_stock(db_, k.kit, 100 * 10000, 0, 0, 0, "0"));
    return k;
  }
};

TEST_F(InventoryKits, AKitOfFourGivesItsComponentLinesTimesFour) {
  struct Case {
    const char *number, *price;
    const char *part_code;   // "KT" of the component lines
    const char *kit_price;   // "UP" of the kit line
    const char *part_price;  // "UP" of the first component line
  };
  const Case cases[] = {
      {"KITP", "500000", "2", "5000", ""},  // the kit's own price: components unpriced
      {"KITN", nullptr, "4", "", ""},       // no price: the kit is the components' total
      {"KITZ", "0", "3", "0", "200"},       // priced at zero: components priced one by one
  };
  ASSERT_EQ(up_store_set(nullptr, "PRINT KIT LINES", "+"), up_ok);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number);
    const kit_of_three k = file_kit(c.number, c.price);
    PWS *w = open_at_item();
    ASSERT_NE(w, nullptr);
    s_.put(w, "QO", "4");
    s_.put(w, "DS", "An ordinary line", 2);
    leave_item(w, 1, c.number);
    const char *quantities[] = {"8", "4", "2"};
    for (int16_t i = 0; i < 3; ++i) {
      const auto line = static_cast<uint16_t>(i + 2);
      EXPECT_EQ(s_.value(w, "QO", line), quantities[i]) << line;
      EXPECT_EQ(s_.value(w, "QS", line), quantities[i]) << line;
      EXPECT_EQ(s_.value(w, "KT", line), c.part_code) << line;
      EXPECT_EQ(s_.value(w, "+-", line), "+") << line;
      EXPECT_EQ(s_.link(w, "IN", line), k.parts[i]) << line;
      EXPECT_EQ(s_.value(w, "IN", line), std::string(c.number) + (i == 0   ? "KA"
                                                                  : i == 1 ? "KB"
                                                                           : "KC"));
    }
    EXPECT_EQ(s_.value(w, "DS", 3), "Second part");
    EXPECT_EQ(s_.value(w, "DS", 2), "Part");
    EXPECT_EQ(s_.value(w, "KT", 1), "1");
    EXPECT_EQ(s_.value(w, "DS", 1), "Garden kit");
    // (Without a price of its own the kit line's price is its components' total, which the
    // line extension rolls up; its scale is the line extension's.)
    if (c.price) {
      EXPECT_EQ(s_.value(w, "UP", 1), c.kit_price);
    }
    EXPECT_EQ(s_.value(w, "UP", 2), c.part_price);
    if (std::string(c.part_code) == "2") {
      EXPECT_EQ(s_.value(w, "AM", 2), "");
      EXPECT_EQ(s_.value(w, "AC", 2), "");
      EXPECT_EQ(s_.link(w, "AC", 2), 0);
    }
    // On to the kit's first component, the lines being there.
    EXPECT_STREQ(label_at(w), "QO");
    EXPECT_EQ(w->cur_line, 2);
    // The line that stood below the kit moved below its components.
    EXPECT_EQ(s_.value(w, "DS", 5), "An ordinary line");
    EXPECT_EQ(s_.block(w)->keep_price, 0);

    // Entered again, with another quantity: the components are replaced, not added.
    const char *again[] = {"4", "2", "1"};
    s_.put(w, "QO", "2");
    leave_item(w, 1, c.number);
    for (int16_t i = 0; i < 3; ++i)
      EXPECT_EQ(s_.value(w, "QO", static_cast<uint16_t>(i + 2)), again[i]) << "again " << i;
    EXPECT_EQ(s_.value(w, "DS", 5), "An ordinary line");
    EXPECT_EQ(s_.value(w, "DS", 6), "");
    EXPECT_EQ(s_.value(w, "IN", 6), "");
    take_messages();
    s_.stop();
    ASSERT_TRUE(s_.start(company_));
    begin();
    ASSERT_EQ(up_store_set(nullptr, "PRINT KIT LINES", "+"), up_ok);
  }
}

TEST_F(InventoryKits, AnotherItemInAPricedKitAsksWhetherToPriceTheComponents) {
  file_kit("KITQ", "500000");
  priced("SWAP", "Swapped part", "30000");
  struct Case {
    const char *answer;
    const char *code, *price;  // "KT" and "UP" of the line changed
  };
  const Case cases[] = {{"N", "2", ""}, {"Y", "", "300"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    PWS *w = open_at_item();
    ASSERT_NE(w, nullptr);
    s_.put(w, "QO", "1");
    leave_item(w, 1, "KITQ");
    ASSERT_EQ(s_.value(w, "KT", 3), "2");
    take_messages();
    s_.put(w, "IN", "SWAP", 3);
    w->cur_prompt = s_.prompt(w, "IN");
    w->cur_line = 3;
    w->pmt_ctl.exit_code = 1;
    w->pws_flags1 |= pws1_value_changed;
    globals_block()->shared_result = 1;
    msg_script_expect("Price the components too", c.answer);
    ASSERT_EQ(s_.call(w, "inventory", "SWAP", nullptr, c.answer), drive_ok);
    EXPECT_EQ(s_.value(w, "DS", 3), "Swapped part");
    EXPECT_EQ(s_.value(w, "KT", 3), c.code);
    EXPECT_EQ(s_.value(w, "UP", 3), c.price);
    // Yes frees every component of the kit.
    EXPECT_EQ(s_.value(w, "KT", 2), c.code);
    EXPECT_EQ(s_.value(w, "KT", 1), "1");
    msg_script_clear();
    take_messages();
    end();
    ASSERT_TRUE(s_.start(company_));
    begin();
  }
}

TEST_F(InventoryKits, AFullInvoiceTakesNoComponentLines) {
  file_kit("KITF", "500000");
  PWS *w = open_at_item();
  ASSERT_NE(w, nullptr);
  s_.put(w, "QO", "1");
  s_.put(w, "DS", "Second line", 2);
  s_.put(w, "DS", "Last line", 500);
  leave_item(w, 1, "KITF");
  EXPECT_EQ(without_cards(take_messages()),
            std::vector<std::string>{"Invoice can't have more than 500 lines"});
  EXPECT_EQ(s_.value(w, "DS", 2), "Second line");
  EXPECT_EQ(s_.value(w, "DS", 500), "Last line");
  EXPECT_EQ(s_.value(w, "DS", 501), "");
  EXPECT_EQ(s_.value(w, "KT", 1), "1");
}

TEST_F(InventoryKits, AKitWithoutComponentsIsNotAKit) {
  const int64_t kit =
      file_item("EMPTYKIT", {{2, 1, "Empty kit"}, {9, 1, "300000"}}, {}, {{-2, 2, 0x800}});
  ASSERT_TRUE(add_test_stock(db_, kit, 10 * 10000, 0, 0, 0, "0"));
  PWS *w = open_at_item();
  ASSERT_NE(w, nullptr);
  s_.put(w, "DS", "Below", 2);
  leave_item(w, 1, "EMPTYKIT");
  EXPECT_EQ(without_cards(take_messages()), std::vector<std::string>{"Not a kit"});
  // The kit line keeps its item and the price the line detail gave it; nothing is added.
  EXPECT_EQ(s_.link(w, "IN", 1), kit);
  EXPECT_EQ(s_.value(w, "UP", 1), "3000");
  EXPECT_EQ(s_.value(w, "DS", 2), "Below");
  EXPECT_EQ(s_.value(w, "IN", 2), "");
}

TEST_F(InventorySession, AnItemThatRequiresARecordIsRefusedWithoutOne) {
  const int64_t tagged = priced("TAGX", "Tagged shrub", "100000", {{-2, 2, get_item_aux_required}});
  const int64_t lot = file_test_aux(db_, {"LOTX", get_aux_lot, tagged, 0, 50000, "Lot X"});
  ASSERT_NE(lot, 0);
  PWS *w = open_at_item();
  ASSERT_NE(w, nullptr);
  // No record typed: the picker offers the item's lot; none picked: refused, the line marked
  // for filing to refuse.
  leave_item(w, 1, "TAGX");
  const std::vector<std::string> said = without_cards(take_messages());
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back(), "Auxiliary record required");
  EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const std::string &m) {
    return m.starts_with("Pick list") && m.find("LOTX") != std::string::npos;
  }));
  si_block *b = s_.block(w);
  EXPECT_EQ(b->inv_error, s_.prompt(w, "IN"));
  EXPECT_EQ(b->inv_error_line, 1);
  EXPECT_NE(w->pws_flags1 & pws1_stay, 0u);
  EXPECT_EQ(b->keep_price, 0);

  // With the lot typed the line takes it, and the mark goes.
  s_.put(w, "QS", "2", 2);
  leave_item(w, 2, "TAGX.LOTX");
  EXPECT_EQ(without_cards(take_messages()), std::vector<std::string>{});
  EXPECT_EQ(s_.link(w, "IN", 2), tagged);
  EXPECT_EQ(b->inv_error, 0);
  EXPECT_EQ(s_.link(w, "IN2", 2), lot);
}

TEST_F(InventorySession, ALotThatDoesNotHoldTheQuantityIsRefused) {
  const int64_t item = priced("LOTTED", "Lotted seed", "100000");
  ASSERT_NE(file_test_aux(db_, {"LOT5", get_aux_lot, item, 0, 25000, "Lot five"}), 0);
  struct Case {
    const char *shipped;
    bool refused;
  };
  const Case cases[] = {{"3", true}, {"2.5", false}, {"2", false}};
  PWS *w = open_at_item();
  ASSERT_NE(w, nullptr);
  int16_t line = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shipped);
    s_.put(w, "QO", c.shipped, static_cast<uint16_t>(line));
    s_.put(w, "QS", c.shipped, static_cast<uint16_t>(line));
    leave_item(w, line, "LOTTED.LOT5");
    EXPECT_EQ(without_cards(take_messages()),
              c.refused ? std::vector<std::string>{"Insufficient quantity of Lot/Location"}
                        : std::vector<std::string>{});
    EXPECT_EQ(s_.value(w, "QS", static_cast<uint16_t>(line)), c.shipped);
    if (c.refused) {
      EXPECT_STREQ(label_at(w), "IN");
      EXPECT_EQ(w->cur_line, line);
    }
    ++line;
  }
}

TEST_F(InventorySession, TheCursorGoesWhereTheLineNeedsInputNext) {
  priced("PLAIN", "Plain item", "100000");
  file_item("NOPRICE", {{2, 1, "No price"}});
  priced("TYPEPRICE", "Price typed", "100000", {{-2, 2, 0x1000}});
  priced("TYPEDESC", "Description typed", "100000", {{-50, 4, 0x8}});
  struct Case {
    const char *item;
    uint16_t event;
    const char *ordered;  // the line's quantity typed before its item ("" none)
    const char *label;
    int16_t line;
  };
  const Case cases[] = {
      {"PLAIN", 1, "2", "QO", 2},     // all there: on to the next line
      {"PLAIN", 1, "", "QO", 1},      // all but its quantity (a pick): the line's quantity
      {"NOPRICE", 1, "", "UP", 1},    // no price
      {"TYPEPRICE", 1, "", "UP", 1},  // a price that must be typed
      {"TYPEDESC", 1, "", "DS", 1},   // a description that must be typed
      {"PLAIN", 4, "", "IN", 1},      // Tab: where the user goes
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.item) + " event " + std::to_string(c.event) + " ordered \"" +
                 c.ordered + "\"");
    PWS *w = open_at_item();
    ASSERT_NE(w, nullptr);
    if (c.ordered[0]) s_.put(w, "QO", c.ordered, 1);
    leave_item(w, 1, c.item, c.event);
    EXPECT_STREQ(label_at(w), c.label);
    EXPECT_EQ(w->cur_line, c.line);
    EXPECT_EQ(s_.block(w)->keep_price, 0);
    take_messages();
    s_.stop();
    ASSERT_TRUE(s_.start(company_));
    begin();
  }
}

int32_t site_runs = 0;
int32_t site_routine(const char *) {
  ++site_runs;
  return 0;
}

TEST_F(InventorySession, AnInstallationsOwnItemEntryRunsOnlyWhenItsRoutineIsThere) {
  priced("SITE1", "Site item", "100000");
  ASSERT_EQ(up_store_set(nullptr, "SITE KEY", "TANFEL"), up_ok);
  // The site key without its routine: the invoice's own entry.
  PWS *w = open_at_item();
  ASSERT_NE(w, nullptr);
  site_runs = 0;
  leave_item(w, 1, "SITE1");
  EXPECT_EQ(site_runs, 0);
  EXPECT_EQ(s_.value(w, "UP", 1), "1000");
  take_messages();

  // With the routine registered it does all of the work.
  static const sb_export site_exports[] = {{1, "inventory_si_tanfel", site_routine}};
  ASSERT_EQ(sb_register_exports(lib_sitecode, "sitecode", site_exports, 1), sb_ok);
  leave_item(w, 2, "SITE1");
  EXPECT_EQ(site_runs, 1);
  EXPECT_EQ(s_.value(w, "UP", 2), "");
  EXPECT_EQ(s_.link(w, "IN", 2), 0);
  sb_unregister_exports(lib_sitecode);
}

}  // namespace
