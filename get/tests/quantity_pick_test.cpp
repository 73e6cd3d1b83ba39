// The quantity pick on the item company: no list when the records asked for cover the
// quantity, the free combinations listed otherwise, and a choice above the free quantity cut
// down to it with "Insufficient quantity".
#include <cstring>
#include <string>

#include "common/get.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "get/item_dir.h"
#include "get/tests/item_display_company.h"

namespace {

class QuantityPick : public ItemDisplayCompany {
 protected:
  // The pick for WIDGET with the records asked for; answer chooses a row ("" = no list
  // expected).
  int32_t pick(int64_t lot, int64_t location, int64_t *quantity, const char *answer) {
    if (*answer) msg_script_answer(answer);
    serial_ = 0, lot_ = lot, location_ = location;
    const int32_t e =
        get_quantity_pick(db_, 0, at("WIDGET"), &serial_, &lot_, &location_, quantity);
    EXPECT_EQ(msg_script_pending(), 0);
    return e;
  }
  int64_t serial_ = 0, lot_ = 0, location_ = 0;
};

TEST_F(QuantityPick, CoveredQuantitiesNeedNoList) {
  struct Case {
    const char *lot;
    int64_t quantity;
  };
  const Case cases[] = {{"L1", 50000}, {"L1", 10000}, {"L2", 30000}, {"L1", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.lot) + " " + std::to_string(c.quantity));
    int64_t q = c.quantity;
    msg_log_clear();
    EXPECT_EQ(pick(at(c.lot), 0, &q, ""), 0);
    EXPECT_EQ(q, c.quantity);
    EXPECT_EQ(lot_, at(c.lot));
    EXPECT_EQ(msg_log_find("Insufficient quantity"), -1);
  }
  // An item without serials, lots or locations is never picked from.
  int64_t q = 990000, none = 0;
  EXPECT_EQ(get_quantity_pick(db_, 0, at("BOX10"), &none, &none, &none, &q), 0);
}

TEST_F(QuantityPick, MoreThanTheLotHoldsListsTheCombinationsAndCutsTheQuantity) {
  // 4 of L2 (3 on hand) at BIN1: the location is not held to, and L2 has one combination.
  int64_t q = 40000;
  msg_log_clear();
  const int32_t e = pick(at("L2"), at("BIN1"), &q, "1");
  EXPECT_EQ(e, 2);
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0], "|L2|BIN1|3.00");
  EXPECT_EQ(lot_, at("L2"));
  EXPECT_EQ(location_, at("BIN1"));
  EXPECT_EQ(q, 30000) << "cut to what the row holds";
  EXPECT_GE(msg_log_find("Insufficient quantity"), 0);

  // Nothing asked for: every combination is offered; a row that covers it changes nothing.
  q = 20000;
  msg_log_clear();
  EXPECT_EQ(pick(0, 0, &q, "1"), 1);
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_EQ(rows()[0], "|L1||5.00");
  EXPECT_EQ(rows()[1], "|L2|BIN1|3.00");
  EXPECT_EQ(lot_, at("L1"));
  EXPECT_EQ(q, 20000);
  EXPECT_EQ(msg_log_find("Insufficient quantity"), -1);

  // Leaving the list changes nothing.
  q = 90000;
  EXPECT_EQ(pick(at("L1"), 0, &q, "0"), 0);
  EXPECT_EQ(lot_, at("L1"));
  EXPECT_EQ(q, 90000);
}

TEST_F(QuantityPick, NothingAskedForTriesTheDefaultLocationOnce) {
  // WIDGET: 5 of L1 at no location, 3 of L2 at BIN1.
  struct Case {
    const char *default_location;
    int64_t quantity;
    const char *answer;  // "" = no list expected
    size_t listed;
  };
  const Case cases[] = {
      {"BIN1", 20000, "", 0},
      {"BIN1", 30000, "", 0},
      {"BIN1", 40000, "1", 2},  // not enough there: every location
      {"", 20000, "1", 2},      // no default location
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.default_location) + " " + std::to_string(c.quantity));
    globals_block()->default_location = at(c.default_location);
    db_pick_start(&pws_->pick_list);
    int64_t q = c.quantity;
    EXPECT_EQ(pick(0, 0, &q, c.answer), *c.answer ? 1 : 0);
    EXPECT_EQ(rows().size(), c.listed);
    EXPECT_EQ(lot_, *c.answer ? at("L1") : 0);
    EXPECT_EQ(location_, 0) << "the location is left for the line to take";
  }
  globals_block()->default_location = 0;
}

TEST_F(QuantityPick, WhatOtherLinesOfTheInvoiceTookIsNotOfferedAgain) {
  // A sales invoice: the item in prompt 1, its serial, lot and location in 2 to 4, the
  // quantity in the prompt labelled "QS" (6). Line 2 took 2 of L2 at BIN1, line 3 another 1.
  std::strcpy(pws_->screen_name, "SI");
  pws_->screen_rec = rctmp();
  ASSERT_NE(pws_->screen_rec, nullptr);
  fld_put(pws_->screen_rec, scr_field::label, 6, "QS");
  const int64_t widget = at("WIDGET"), l2 = at("L2"), bin = at("BIN1");
  for (int16_t line : {2, 3}) {
    fld_put_dint(nullptr, 1, line, low_word(widget), high_word(widget));
    fld_put_dint(nullptr, 3, line, low_word(l2), high_word(l2));
    fld_put_dint(nullptr, 4, line, low_word(bin), high_word(bin));
  }
  fld_put(nullptr, 6, 2, "2");
  fld_put(nullptr, 6, 3, "0.5");
  int64_t q = 990000;
  EXPECT_EQ(pick(0, 0, &q, "2"), 2);
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_EQ(rows()[1], "|L2|BIN1|0.50");
  EXPECT_EQ(q, 5000);
  // All of L2 taken: only L1 is offered.
  fld_put(nullptr, 6, 3, "1");
  q = 990000;
  EXPECT_EQ(pick(0, 0, &q, "1"), 1);
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0], "|L1||5.00");
  sb_free_module(pws_->screen_rec);
  pws_->screen_rec = nullptr;
  pws_->screen_name[0] = 0;
}

}  // namespace
