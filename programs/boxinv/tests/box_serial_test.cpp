// The box build's serial, lot and location picker on an invoice screen of its own: it gives out
// what the line orders, names the record's kind and number in the line's text, offers a lot
// again for what it still holds but never a serial number that another line sells, and plays
// no automatic keys while it runs.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "billing.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "programs/common/order_record.h"
#include "rt/error.h"
#include "rt/field.h"
#include "screen/drive/drive.h"
#include "testsupport/invoice_screen.h"
#include "testsupport/item_company.h"
#include "testsupport/name_company.h"

namespace {

// The sales invoice's screen with its handlers run by the box build, under the name the
// invoice's start looks for (the company's own screen wins over the product's).
std::string box_screen() {
  std::ifstream in(std::string(DEMO_SOURCES) + "/../screens/si.scr");
  std::stringstream all;
  all << in.rdbuf();
  std::string s = all.str();
  EXPECT_FALSE(s.empty());
  auto replace = [&s](const std::string &from, const std::string &to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
  };
  replace("billing,", "_boxinv,");
  return s;
}

// What auto_mode held whenever the picker showed something.
std::mutex seen_lock;
std::vector<int> seen_modes;
std::atomic<PWS *> watched{nullptr};
int32_t note_mode(msg_request *) {
  if (PWS *w = watched.load()) {
    std::lock_guard<std::mutex> g(seen_lock);
    seen_modes.push_back(w->auto_mode.load());
  }
  return 0;
}

class BoxSerialPicker : public billing_test::invoice_screen_test {
 protected:
  BoxSerialPicker() : invoice_screen_test(billing_test::box_build) {}
  static void SetUpTestSuite() { make_suite_company("boxinv_serial_", {box_screen()}); }
  static void TearDownTestSuite() { remove_suite_company(); }
  void SetUp() override {
    invoice_screen_test::SetUp();
    // The product's invoice screen, its handlers the box build's (box_screen).
    ASSERT_NO_FATAL_FAILURE(open_screen("SI"));
    take_messages();
  }

  // A line of the invoice: the item, what it orders and ships, its price.
  void line(uint16_t n, int64_t item_dma, const char *text, const char *description,
            const char *ordered, const char *shipped, const char *price = "100") {
    s_.put(w_, "IN", text, n);
    s_.put_link(w_, "IN", item_dma, n);
    s_.put(w_, "DS", description, n);
    s_.put(w_, "QO", ordered, n);
    s_.put(w_, "QS", shipped, n);
    s_.put(w_, "UP", price, n);
    s_.put(w_, "TX", "N", n);
  }
  int64_t link_of(uint16_t n, int after) { return invoice_screen_test::link_of("IN", n, after); }
  // The flags of the last message that held text, 0xFFFFFFFF when none did.
  static uint32_t flags_of(const char *text) {
    const int32_t at = msg_log_find(text);
    return at < 0 ? 0xFFFFFFFFu : msg_log_flags(at);
  }
};

struct line_is {
  uint16_t line;
  const char *quantity, *in, *ds, *am;
};

void expect_lines(billing_test::billing_session &s, PWS *w, std::initializer_list<line_is> lines) {
  for (const line_is &l : lines) {
    SCOPED_TRACE(l.line);
    EXPECT_EQ(s.value(w, "QO", l.line), l.quantity);
    EXPECT_EQ(s.value(w, "QS", l.line), l.quantity);
    EXPECT_EQ(s.value(w, "IN", l.line), l.in);
    EXPECT_EQ(s.value(w, "DS", l.line), l.ds);
    EXPECT_EQ(s.value(w, "AM", l.line), l.am);
  }
}

TEST_F(BoxSerialPicker, GivesOutWhatTheLineOrdersFromALotThatHoldsMore) {
  const int64_t seed = item("SEED1", "Grass seed");
  const int64_t lot = aux("L5", get_aux_lot, seed, 50000);
  // The line ships 1 but orders 3: the box build gives out the 3 ordered.
  line(1, seed, "SEED1", "Grass seed", "3", "1");
  pick(1, "1");
  EXPECT_EQ(test_pick_rows(w_),
            (std::vector<std::string>{std::string(db_pick_check_mark) + "|L5|5.00||4"}));
  expect_lines(s_, w_, {{1, "3", "SEED1.L5", "Grass seed, Lot:L5", "300"}});
  EXPECT_EQ(link_of(1, 2), lot);
  EXPECT_EQ(s_.value(w_, "IN", 2), "");
  const std::vector<std::string> said = take_messages();
  ASSERT_FALSE(said.empty());
  EXPECT_NE(said.front().find("SEED1 - Grass seed"), std::string::npos) << said.front();
  EXPECT_NE(said.front().find("\rSelect 3 Items "), std::string::npos) << said.front();
}

TEST_F(BoxSerialPicker, TwoSmallLotsFillTheLineAndALineBelowIt) {
  const int64_t seed = item("SEED2", "Grass seed");
  const int64_t a = aux("LA", get_aux_lot, seed, 20000, "Spring lot");
  const int64_t b = aux("LB", get_aux_lot, seed, 20000);
  line(1, seed, "SEED2", "Grass seed", "3", "3");
  s_.put(w_, "DS", "Note below", 2);
  pick(1, "1,2");
  expect_lines(s_, w_,
               {{1, "2", "SEED2.LA", "Grass seed, Spring lot, Lot:LA", "200"},
                {2, "1", "SEED2.LB", "Grass seed, Lot:LB", "100"}});
  EXPECT_EQ(link_of(1, 2), a);
  EXPECT_EQ(link_of(2, 2), b);
  EXPECT_EQ(link_of(2, 0), seed) << "the inserted line's item";
  EXPECT_EQ(s_.value(w_, "DS", 3), "Note below") << "the line below moves down";
  EXPECT_EQ(s_.value(w_, "GT"), "300") << "the totals step ran";
  take_messages();
}

// Quantities are four-decimal texts: an order of 2.5 takes 2.5 of the lot, not 2.
TEST_F(BoxSerialPicker, AFractionOrderedIsGivenOutWhole) {
  const int64_t oil = item("OIL4", "Lamp oil");
  aux("O1", get_aux_lot, oil, 50000);
  line(1, oil, "OIL4", "Lamp oil", "2.5", "2.5", "1000");
  pick(1, "1");
  expect_lines(s_, w_, {{1, "2.5", "OIL4.O1", "Lamp oil, Lot:O1", "2500"}});
  take_messages();
}

TEST_F(BoxSerialPicker, TheTextNamesTheRecordsKindAndNumber) {
  struct Case {
    const char *item, *number;
    uint16_t kind;
    const char *description;  // the record's own
    const char *ds;           // what the line's description becomes
    int companion;            // the link prompt after "IN" that takes the record
  };
  const Case cases[] = {
      {"TOOL3", "SN7", get_aux_serial, "Blue handle", "Hand tool, Blue handle, SN:SN7", 1},
      {"TOOL4", "LOT9", get_aux_lot, "", "Hand tool, Lot:LOT9", 2},
      {"TOOL5", "BIN3", get_aux_location, "Back shelf", "Hand tool, Back shelf, Loc:BIN3", 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number);
    const int64_t tool = item(c.item, "Hand tool");
    const int64_t r = aux(c.number, c.kind, tool, 10000, c.description);
    line(1, tool, c.item, "Hand tool", "1", "1");
    for (int k = 1; k <= 3; ++k) s_.put_link(w_, "IN", 0, 1, k);
    pick(1, "1");
    EXPECT_EQ(s_.value(w_, "DS", 1), c.ds);
    EXPECT_EQ(s_.value(w_, "IN", 1), std::string(c.item) + "." + c.number);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(link_of(1, k), k == c.companion ? r : 0) << k;
    take_messages();
  }
}

// A serial number cannot be sold twice; a lot may go on a second line for what it still holds.
TEST_F(BoxSerialPicker, ASerialOnAnotherLineIsNotOfferedButALotIsForWhatItHoldsStill) {
  const int64_t saw = item("SAW9", "Table saw");
  const int64_t s1 = aux("S1", get_aux_serial, saw, 10000);
  const int64_t s2 = aux("S2", get_aux_serial, saw, 10000);
  line(1, saw, "SAW9", "Table saw", "1", "1");
  pick(1, "1");
  EXPECT_EQ(link_of(1, 1), s1);
  line(2, saw, "SAW9", "Table saw", "1", "1");
  pick(2, "1");
  EXPECT_EQ(test_pick_rows(w_),
            (std::vector<std::string>{std::string(db_pick_check_mark) + "|S2|1.00||2"}));
  expect_lines(s_, w_,
               {{1, "1", "SAW9.S1", "Table saw, SN:S1", "100"},
                {2, "1", "SAW9.S2", "Table saw, SN:S2", "100"}});
  EXPECT_EQ(link_of(2, 1), s2);
  // The line's own serial is offered when it is picked again.
  pick(2, "0");
  ASSERT_EQ(test_pick_rows(w_).size(), 1u);
  EXPECT_NE(test_pick_rows(w_)[0].find("|S2|"), std::string::npos);
  EXPECT_EQ(link_of(2, 1), s2) << "nothing chosen leaves the line";

  const int64_t bulb = item("BULB9", "Tulip bulbs");
  const int64_t lot = aux("B5", get_aux_lot, bulb, 50000);
  line(3, bulb, "BULB9", "Tulip bulbs", "3", "3");
  pick(3, "1");
  line(4, bulb, "BULB9", "Tulip bulbs", "4", "4");
  pick(4, "1");
  EXPECT_EQ(test_pick_rows(w_),
            (std::vector<std::string>{std::string(db_pick_check_mark) + "|B5|2.00||4"}))
      << "what line 3 takes is not offered again";
  expect_lines(s_, w_,
               {{3, "3", "BULB9.B5", "Tulip bulbs, Lot:B5", "300"},
                {4, "2", "BULB9.B5", "Tulip bulbs, Lot:B5", "200"}});
  EXPECT_EQ(link_of(4, 2), lot);
  // Once the lot is all on lines, a further line finds nothing to pick.
  line(5, bulb, "BULB9", "Tulip bulbs", "1", "1");
  take_messages();
  pick(5, nullptr);
  EXPECT_EQ(s_.value(w_, "IN", 5), "BULB9");
  EXPECT_EQ(flags_of("No serial/lot/location numbers found"), 4u);
  take_messages();
}

// Every way out puts back the automatic-keystroke state; while the picker runs no keys play.
TEST_F(BoxSerialPicker, EveryWayOutPutsBackTheAutomaticKeystrokeState) {
  const int64_t bare = item("BARE2", "No records");
  const int64_t gone = item("GONE2", "Sold out");
  aux("G1", get_aux_serial | get_aux_dormant, gone, 0);
  const int64_t pump = item("PUMP3", "Garden pump");
  aux("P1", get_aux_serial, pump, 10000);
  aux("P2", get_aux_serial, pump, 10000);
  struct Case {
    const char *what;
    int64_t item;
    const char *answer;   // the rows picked; null = no list
    const char *message;  // what the user is told ("" = nothing)
    uint32_t flags;
  };
  const Case cases[] = {
      {"no item", 0, nullptr, "You must specify an item first", 0x800},
      {"no records", bare, nullptr, "No serial/lot/location numbers found", 4},
      {"none listed", gone, nullptr, "No serial/lot/location numbers found", 4},
      {"nothing chosen", pump, "0", "", 0},
      {"one chosen", pump, "1", "", 0},
  };
  for (const uint8_t before : {uint8_t{0}, uint8_t{3}}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + " from " + std::to_string(before));
      line(1, c.item, "TYPED", "As typed", "1", "1");
      for (int k = 1; k <= 3; ++k) s_.put_link(w_, "IN", 0, 1, k);
      w_->auto_mode = before;
      {
        std::lock_guard<std::mutex> g(seen_lock);
        seen_modes.clear();
      }
      watched = w_;
      // Only the shows are watched: a list is answered by the script.
      if (!c.answer) msg_set_backend(note_mode);
      pick(1, c.answer);
      msg_set_backend(nullptr);
      watched = nullptr;
      EXPECT_EQ(w_->auto_mode.load(), before);
      if (*c.message) {
        EXPECT_EQ(flags_of(c.message), c.flags);
        std::lock_guard<std::mutex> g(seen_lock);
        ASSERT_FALSE(seen_modes.empty());
        for (int m : seen_modes) EXPECT_EQ(m, 0xFF) << "keys wait while the picker runs";
      }
      const bool filled = c.item == pump && *c.answer != '0';
      EXPECT_EQ(s_.value(w_, "IN", 1), filled ? "TYPED.P1" : "TYPED");
      take_messages();
    }
  }
  w_->auto_mode = 0;
}

// An order pulled in runs the picker for a line whose item needs a serial number: the line
// ordered twice takes both serials, on itself and on a line below.
TEST_F(BoxSerialPicker, AnOrderPulledInPicksTheSerialsItsLineNeeds) {
  ASSERT_EQ(ord_define_table(db_), up_ok);
  const int64_t customer = file_test_name(db_, {"BOXPULL", "Box Pull Florist", tn_customer});
  ASSERT_NE(customer, 0);
  const int64_t pump = file_test_item(db_, {"PSER", "Serial pumps", "", get_item_aux_required});
  ASSERT_NE(pump, 0);
  const int64_t s1 = aux("PS1", get_aux_serial, pump, 10000);
  const int64_t s2 = aux("PS2", get_aux_serial, pump, 10000);
  const int64_t order = file_test_order(
      "BX-1", customer,
      {{.item = pump, .open = "2", .quantity = "2", .price = "500000", .description = "Pump"}},
      47000);
  ASSERT_NE(order, 0);

  s_.put(w_, "SO", "BX-1");
  w_->cur_prompt = s_.prompt(w_, "SO");
  w_->cur_line = 1;
  w_->pmt_ctl.exit_code = 1;
  w_->pmt_ctl.end_key = 0;
  msg_script_expect("Serial/Lot #", "1,2");
  ASSERT_EQ(call("order", "BX-1"), drive_ok);
  EXPECT_EQ(msg_script_pending(), 0) << "the picker ran";
  msg_script_clear();
  EXPECT_EQ(s_.link(w_, "SO"), order);
  EXPECT_EQ(s_.value(w_, "IN", 1), "PSER.PS1");
  EXPECT_EQ(s_.value(w_, "DS", 1), "Pump, SN:PS1");
  EXPECT_EQ(s_.value(w_, "QO", 1), "1");
  EXPECT_EQ(link_of(1, 1), s1);
  EXPECT_EQ(s_.value(w_, "IN", 2), "PSER.PS2");
  EXPECT_EQ(s_.value(w_, "DS", 2), "Pump, SN:PS2");
  EXPECT_EQ(link_of(2, 1), s2);
  EXPECT_EQ(s_.value(w_, "IN", 3), "");
  EXPECT_EQ(msg_log_find("Auxiliary record required"), -1);
  take_messages();
}

}  // namespace
