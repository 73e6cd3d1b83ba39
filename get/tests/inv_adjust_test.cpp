// Inventory adjustments on the item company: each costing method receiving and selling over
// several cost layers, over-selling a lot, netting, dormant records, a kit, a reversed item, the
// unit divisor, margin prices, costing only, the seed refusal, and a write that fails halfway.
// After every case the database is sound and the layers add up to the stock moved.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/memory_module.h"
#include "get/get.h"
#include "get/inv_adjust.h"
#include "get/name_file.h"
#include "record/integrity.h"
#include "testsupport/item_company.h"

namespace {

// Quantities, costs, factors and divisors in these tests are integers with four decimal places, so
// 10 * one is ten units and a cost of 50000 is 5.0000.
constexpr int64_t one = 10000;

// Each test files or looks up records by their 64-bit address, changes stock through move, then
// reads the records back from the database with layers, on_hand, raw or text. None of these
// readers keeps a copy, so what a test compares is what was filed. The settings in the global
// blocks and the write failure counter live outside the fixture object, which is why SetUp and
// TearDown reset some of them.
class InvAdjust : public ItemCompany {
 protected:
  void SetUp() override {
    ItemCompany::SetUp();
    // A value of -1 turns the simulated write failure off. It is set again in TearDown because a
    // test that stops early could leave the counter armed for the next one.
    inv_test_fail_after_writes(-1);
  }
  void TearDown() override {
    inv_test_fail_after_writes(-1);
    // The complement is computed as an int, so it is cast back to the flag's 8 bits; only the seed
    // bit is cleared and the other install flags stay.
    globals_block()->install_flags &= static_cast<uint8_t>(~gb_install_seed);
    get_block()->seed_install = 0;
    ItemCompany::TearDown();
  }

  // Uses EXPECT_NE rather than ASSERT_NE because a fatal assertion can only stand in a function
  // that returns void. After a failure the test goes on with address 0.
  int64_t item(const char *number, uint16_t flags = 0) {
    const int64_t dma = file_test_item(db_, {number, "Test item", "", flags});
    EXPECT_NE(dma, 0);
    return dma;
  }
  // Stores a number in a raw, negative-numbered item, where the third argument is a width in bytes
  // and not an element. The value is laid out low byte first, so a width of 4 or 2 takes its low
  // part. A failed ASSERT leaves only this helper, and the calling test continues.
  void set_raw(int64_t dma, int16_t raw_item, int16_t width, int64_t value) {
    memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    uint8_t bytes[8];
    put_i64le(bytes, value);
    fld_put(r, raw_item, width, reinterpret_cast<const char *>(bytes));
    ASSERT_NE(rcwrtd(db_, r), 0);
  }
  void set_text(int64_t dma, int16_t field, int16_t element, const char *text) {
    memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    fld_put(r, field, element, text);
    ASSERT_NE(rcwrtd(db_, r), 0);
  }
  void set_link(int64_t dma, int16_t field, int16_t element, int64_t value) {
    memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    fld_put_dint(r, field, element, low_word(value), high_word(value));
    ASSERT_NE(rcwrtd(db_, r), 0);
  }
  // Reads back what set_raw stores; a record that can't be read gives 0. Four-byte values are
  // sign-extended, so a lot driven to -8 units comes back as -80000 and not as a large positive
  // number. Two-byte values get no such treatment, which suits the flag words read here.
  int64_t raw(int64_t dma, int16_t raw_item, int16_t width) {
    module_ptr r(rcred(db_, low_word(dma), high_word(dma)));
    if (!r) return 0;
    const int64_t v = fld_dint(r.get(), raw_item, width);
    return width == 4 ? static_cast<int32_t>(v) : v;
  }
  // Cuts the text at the first 0xFF byte. Without one, find returns npos and substr keeps the
  // whole string.
  std::string text(int64_t dma, int16_t field, int16_t element) {
    module_ptr r(rcred(db_, low_word(dma), high_word(dma)));
    std::string t = r ? fld_text(r.get(), field, element) : "";
    return t.substr(0, t.find('\xFF'));
  }
  // A record that can't be read gives an empty list, the same result as an item with no entries.
  std::vector<inv_layer> layers(int64_t dma) {
    module_ptr r(rcred(db_, low_word(dma), high_word(dma)));
    return r ? inv_read_layers(r.get()) : std::vector<inv_layer>{};
  }
  // Entries for stock owed have negative quantities and lower the sum, so the result can be below
  // zero.
  int64_t on_hand(int64_t dma) {
    int64_t q = 0;
    for (const inv_layer &l : layers(dma)) q += l.quantity;
    return q;
  }
  // One movement; -> the cost of the units moved (the item's new address in *address).
  int64_t move(int64_t dma, int64_t quantity, int64_t cost, inv_move m = {},
               const inv_options &o = {}, int64_t *address = nullptr) {
    // m is the helper's own copy, so a test can pass the same inv_move again without carrying over
    // the quantity or cost of the last call.
    m.item = dma;
    m.quantity = quantity;
    // The cost counts as given even when it is 0. inv_modify overwrites m.cost, and that result is
    // what the helper returns.
    m.has_cost = true;
    m.cost = cost;
    const int64_t a = inv_modify(db_, o, m);
    if (address) *address = a;
    return m.cost;
  }
  void expect_sound() {
    auto report = std::make_unique<rec_integrity_report>();
    EXPECT_EQ(rec_check_integrity(db_, report.get()), 0) << report->text;
  }
};

// One row of the costing table. A zero type or item_cost leaves that field of the new item
// untouched, and a zero factor makes the moves run without one. left is the full list of entries
// expected after both receipts and the sale.
struct layer_case {
  const char *name;
  uint16_t item_flags;
  uint32_t type;      // type word (-50)
  int64_t factor;     // for a fixed-cost item
  int64_t item_cost;  // -10 before the moves
  int64_t sale_cost;  // cost of the 15 sold
  std::vector<inv_layer> left;
};

TEST_F(InvAdjust, EachCostingMethodOverSeveralLayers) {
  const uint32_t fixed = get_type_fixed_cost | (50u << get_type_factor_shift);
  // Expected costs drop the fraction: fifo gives 850000 / 15 = 56666.67, listed as 56666.
  const std::vector<layer_case> cases = {
      // 10 at 5 and 10 at 7 in; 15 out.
      {"fifo", 0, 0, 0, 0, 56666, {{70000, 50000}}},                     // (10 x 5 + 5 x 7) / 15
      {"lifo", get_adj_newest_first, 0, 0, 0, 63333, {{50000, 50000}}},  // (10 x 7 + 5 x 5) / 15
      {"average", get_adj_average, 0, 0, 0, 60000, {{60000, 50000}}},
      {"item cost", get_adj_item_cost, 0, 0, 80000, 80000, {{70000, 50000}}},
      {"keep cost", get_adj_keep_cost, 0, 0, 80000, 80000, {{70000, 50000}}},
      // 50 x 2.0000 / 100: every unit in and out at 1.0000.
      {"fixed cost", 0, fixed, 20000, 0, 10000, {{10000, 50000}}},
  };
  int n = 0;
  for (const layer_case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets an item of its own, C1, C2 and so on, so entries left by one costing method
    // can't reach the next.
    const int64_t dma = item(("C" + std::to_string(++n)).c_str(), c.item_flags);
    if (c.type) set_raw(dma, get_item_type, 4, c.type);
    if (c.item_cost) set_raw(dma, get_item_cost, 8, c.item_cost);
    inv_move m;
    m.has_factor = c.factor != 0;
    m.factor = c.factor;
    const int64_t in1 = move(dma, 10 * one, 50000, m);
    const int64_t in2 = move(dma, 10 * one, 70000, m);
    // Only the fixed-cost row has a type word. Its receipts are passed in at 5 and 7, yet both
    // must come back at 1.0000.
    if (c.type) {
      EXPECT_EQ(in1, 10000);
      EXPECT_EQ(in2, 10000);
    }
    EXPECT_EQ(on_hand(dma), 20 * one);
    int64_t address = 0;
    EXPECT_EQ(move(dma, -15 * one, 0, m, {}, &address), c.sale_cost);
    // The rewritten item must keep its address, since the test goes on reading it through dma.
    EXPECT_EQ(address, dma);
    EXPECT_EQ(layers(dma), c.left);
    EXPECT_EQ(on_hand(dma), 5 * one);
    expect_sound();
  }
}

TEST_F(InvAdjust, AverageCostIsKeptOnEveryEntry) {
  const int64_t dma = item("AVG", get_adj_average);
  move(dma, 10 * one, 50000);
  move(dma, 30 * one, 90000);  // (10 x 5 + 30 x 9) / 40 = 8
  // The second receipt also restates the first entry at the new average, but the two entries are
  // not merged.
  EXPECT_EQ(layers(dma), (std::vector<inv_layer>{{80000, 10 * one}, {80000, 30 * one}}));
  // Uses up the first entry of 10 and takes 10 from the entry of 30, which leaves 20 at the same
  // average.
  EXPECT_EQ(move(dma, -20 * one, 0), 80000);
  EXPECT_EQ(layers(dma), (std::vector<inv_layer>{{80000, 20 * one}}));
  expect_sound();
}

TEST_F(InvAdjust, UsingALayerUpExactlyLeavesNoEntry) {
  const int64_t dma = item("EXACT");
  move(dma, 4 * one, 30000);
  move(dma, 6 * one, 40000);
  // The sale matches the oldest entry to the unit, so that entry must vanish and not stay behind
  // with a quantity of 0.
  EXPECT_EQ(move(dma, -4 * one, 0), 30000);
  EXPECT_EQ(layers(dma), (std::vector<inv_layer>{{40000, 6 * one}}));
  EXPECT_EQ(move(dma, -6 * one, 0), 40000);
  EXPECT_TRUE(layers(dma).empty());
  expect_sound();
}

TEST_F(InvAdjust, OverSellingALotTakesOtherLocationsThenAnyLotThenOwes) {
  const int64_t dma = at("R100");
  // This cost is used only once the stock runs out: units owed have no layer to take a cost from.
  set_raw(dma, get_item_cost, 8, 90000);
  const int64_t lot7 = at("LOT7@L1"), lot8 = at("LOT8"), l1 = at("L1"), l2 = at("L2");
  ASSERT_TRUE(add_test_stock(db_, dma, 3 * one, 0, lot8, l1, "10000"));
  ASSERT_TRUE(add_test_stock(db_, dma, 4 * one, 0, lot8, l2, "20000"));
  ASSERT_TRUE(add_test_stock(db_, dma, 2 * one, 0, lot7, l1, "30000"));
  inv_move m;
  m.lot = lot8;
  m.location = l2;
  // 4 of LOT8 at L2, 3 of LOT8 at L1, 1 of LOT7: (4 x 2 + 3 x 1 + 1 x 3) / 8.
  EXPECT_EQ(move(dma, -8 * one, 0, m), 17500);
  EXPECT_EQ(layers(dma), (std::vector<inv_layer>{{30000, one, 0, lot7, l1}}));
  // The last of LOT7, then 2 owed on LOT8 at L2 at the item's cost: (1 x 3 + 2 x 9) / 3.
  EXPECT_EQ(move(dma, -3 * one, 0, m), 70000);
  // The owed entry carries the lot and location named by the sale, not those of the stock that was
  // used up before it.
  EXPECT_EQ(layers(dma), (std::vector<inv_layer>{{90000, -2 * one, 0, lot8, l2}}));
  // The named lot is charged with everything sold, 8 + 3 = 11, although 3 of those units came from
  // LOT7. It started at 3, so it ends at -8.
  EXPECT_EQ(raw(lot8, -6, 4), 30000 - 11 * one);
  EXPECT_EQ(on_hand(dma), -2 * one);
  expect_sound();
}

TEST_F(InvAdjust, StockInNetsAnOwedEntryToNothing) {
  const int64_t dma = item("OWED");
  set_raw(dma, get_item_cost, 8, 60000);
  // With no stock at all the whole sale is owed, at the item's own cost of 6.
  EXPECT_EQ(move(dma, -5 * one, 0), 60000);
  EXPECT_EQ(layers(dma), (std::vector<inv_layer>{{60000, -5 * one}}));
  // 5 received against 5 owed is 0, so the entry goes away and no new one is added.
  move(dma, 5 * one, 60000);
  EXPECT_TRUE(layers(dma).empty());
  // A smaller receipt leaves the rest owed in the earlier entry.
  move(dma, -5 * one, 0);
  move(dma, 2 * one, 60000);
  EXPECT_EQ(layers(dma), (std::vector<inv_layer>{{60000, -3 * one}}));
  expect_sound();
}

// One sale from a lot or serial record. zero_lot_dormant and location_mode are the settings in
// force during the sale, and dormant is whether the record must carry the dormant bit afterwards.
struct dormant_case {
  const char *name;
  const char *record;
  bool zero_lot_dormant;
  bool location_mode;
  int64_t sold;
  bool dormant;
};

TEST_F(InvAdjust, RecordsGoDormantWhenEmpty) {
  const std::vector<dormant_case> cases = {
      {"lot emptied, switch on", "LOT8", true, false, 3 * one, true},
      {"lot emptied, switch off", "LOT8", false, false, 3 * one, false},
      {"lot not emptied", "LOT8", true, false, 2 * one, false},
      {"serial sold", "S100", false, false, one, true},
      {"serial at a location keeps its bit", "S100", false, true, one, false},
  };
  const int64_t dma = at("R100");
  for (const dormant_case &c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t aux = at(c.record);
    // The rows share the LOT8 and S100 records, so each row first puts back the quantity and the
    // whole flag word. Writing the whole word also clears a dormant bit set by an earlier row.
    set_raw(aux, -6, 4, std::string(c.record) == "S100" ? one : 3 * one);
    set_raw(aux, -2, 2, std::string(c.record) == "S100" ? get_aux_serial : get_aux_lot);
    ASSERT_TRUE(add_test_stock(db_, dma, c.sold, 0, 0, 0, "10000"));
    get_block()->zero_lot_dormant = c.zero_lot_dormant;
    globals_block()->location_mode = c.location_mode;
    inv_move m;
    (std::string(c.record) == "S100" ? m.serial : m.lot) = aux;
    move(dma, -c.sold, 0, m);
    // A lot needs both a zero quantity and the switch: 3 - 2 leaves 1, so the third row stays
    // awake. A sold serial goes dormant with the switch off, unless location mode is on.
    EXPECT_EQ((raw(aux, -2, 2) & get_aux_dormant) != 0, c.dormant);
    expect_sound();
  }
  // Stock coming back wakes the lot.
  get_block()->zero_lot_dormant = 1;
  globals_block()->location_mode = 0;
  inv_move m;
  m.lot = at("LOT8");
  move(dma, one, 10000, m);
  EXPECT_EQ(raw(at("LOT8"), -2, 2) & get_aux_dormant, 0);
}

TEST_F(InvAdjust, MarginsSetThePrices) {
  const int64_t dma = item("MARGIN");
  // Turns on pricing by margin for this item; the NOMARGIN item below has a margin but not this
  // setting, and its price stays empty.
  set_raw(dma, get_item_price_mode, 8, -1);
  // Element n of field 17 is the margin for price n in field 9, in hundredths of a percent. The
  // price is cost / (1 - margin): 75000 / 0.75 = 100000 for 2500 and 75000 / 0.5 = 150000 for
  // 5000.
  set_text(dma, 17, 1, "2500");
  set_text(dma, 17, 3, "5000");
  set_text(dma, 9, 2, "123");
  move(dma, one, 75000);
  EXPECT_EQ(text(dma, 9, 1), "100000");
  EXPECT_EQ(text(dma, 9, 2), "123");  // no margin: the price stays
  EXPECT_EQ(text(dma, 9, 3), "150000");
  // The layers' locations share field 9 with the prices: rewriting them keeps the prices.
  inv_move m;
  m.location = at("L1");
  move(dma, one, 90000, m);
  // The sale names L1, so it takes the unit received there at 9 although the one at 7.5 is older.
  // The prices still follow the 9: 90000 / 0.75 = 120000 and 90000 / 0.5 = 180000.
  move(dma, -one, 0, m);
  EXPECT_EQ(text(dma, 9, 1), "120000");
  EXPECT_EQ(text(dma, 9, 2), "123");
  EXPECT_EQ(text(dma, 9, 3), "180000");
  EXPECT_EQ(layers(dma), (std::vector<inv_layer>{{75000, one, 0, 0, 0}}));
  // Prices that do not follow the margins are left alone.
  const int64_t fixed_prices = item("NOMARGIN");
  set_text(fixed_prices, 17, 1, "2500");
  move(fixed_prices, one, 75000);
  EXPECT_EQ(text(fixed_prices, 9, 1), "");
  expect_sound();
}

TEST_F(InvAdjust, AKitTakesItsComponents) {
  const int64_t c1 = item("PART1"), c2 = item("PART2");
  move(c1, 10 * one, 50000);
  move(c2, 10 * one, 30000);
  const int64_t kit = item("KIT", get_adj_kit);
  // Field 3 links the components and the same element of field 13 holds how many go into one kit,
  // here 2 of PART1 and 1 of PART2.
  set_link(kit, 3, 1, c1);
  set_link(kit, 3, 2, c2);
  set_text(kit, 13, 1, "20000");
  set_text(kit, 13, 2, "10000");
  const int64_t klot = file_test_aux(db_, {"KLOT", get_aux_lot, kit, 0, 5 * one});
  inv_move m;
  m.lot = klot;
  // Two kits: 4 of PART1 at 5 and 2 of PART2 at 3, 26 / 2 a kit.
  EXPECT_EQ(move(kit, -2 * one, 0, m), 130000);
  // The kit never gets entries of its own; its stock is that of its components, and only its cost
  // field is updated.
  EXPECT_TRUE(layers(kit).empty());
  EXPECT_EQ(raw(kit, get_item_cost, 8), 130000);
  EXPECT_EQ(layers(c1), (std::vector<inv_layer>{{50000, 6 * one}}));
  EXPECT_EQ(layers(c2), (std::vector<inv_layer>{{30000, 8 * one}}));
  EXPECT_EQ(raw(c1, get_item_component_cost, 8), 50000);
  EXPECT_EQ(raw(klot, -6, 4), 3 * one);  // once, by the kits sold
  // A kit coming back puts its components back.
  move(kit, one, 0, m);
  EXPECT_EQ(on_hand(c1), 8 * one);
  EXPECT_EQ(on_hand(c2), 9 * one);
  EXPECT_EQ(raw(klot, -6, 4), 4 * one);
  expect_sound();
}

TEST_F(InvAdjust, AReversedItemMovesTheOtherWayByItsFactor) {
  const int64_t dma = item("REV");
  move(dma, 10 * one, 50000);
  // The type is set after the opening receipt, so those 10 units go in the ordinary way.
  set_raw(dma, get_item_type, 4, get_type_reversed);
  inv_move m;
  m.has_factor = true;
  m.factor = 20000;
  EXPECT_EQ(move(dma, 3 * one, 0, m), 50000);  // 3 in by the document: 6 out
  // The sign is turned and the factor applied: 3 x 2.0000 = 6 out of 10 leaves 4. The cost
  // returned above is per unit of stock, not per document unit.
  EXPECT_EQ(layers(dma), (std::vector<inv_layer>{{50000, 4 * one}}));
  move(dma, -one, 70000, m);  // 1 out: 2 in
  EXPECT_EQ(on_hand(dma), 6 * one);
  expect_sound();
}

TEST_F(InvAdjust, TheUnitDivisorScalesQuantityAndCost) {
  const int64_t dma = item("CASE");
  set_raw(dma, get_item_divisor, 4, 12 * one);  // 12 to the case
  inv_move m;
  m.flags = get_adj_divisor;
  // For stock in, the cost comes back per single unit, 240000 / 12 = 20000.
  EXPECT_EQ(move(dma, one, 240000, m), 20000);  // a case at 24: 12 at 2
  EXPECT_EQ(layers(dma), (std::vector<inv_layer>{{20000, 12 * one}}));
  EXPECT_EQ(raw(dma, get_item_cost, 8), 20000);
  // For stock out, the cost is scaled back up to the case, 20000 x 12 = 240000, while 0.5 x 12 = 6
  // units leave the layer.
  EXPECT_EQ(move(dma, -one / 2, 0, m), 240000);  // half a case: 6 at 2, 24 a case
  EXPECT_EQ(on_hand(dma), 6 * one);
  m.counter1 = one;
  // A quantity of 0 moves no stock but still applies the counter, scaled by the divisor: 1 x 12 =
  // 12.
  move(dma, 0, 0, m);
  EXPECT_EQ(raw(dma, get_item_counter1, 4), 12 * one);
  expect_sound();
}

TEST_F(InvAdjust, CostingOnlyWritesNothing) {
  const int64_t dma = item("QUOTE");
  move(dma, 10 * one, 50000);
  move(dma, 10 * one, 70000);
  const int64_t lot8 = at("LOT8");
  const int64_t lot_qty = raw(lot8, -6, 4);
  const auto before = layers(dma);
  inv_options o;
  o.cost_only = true;
  inv_move m;
  m.lot = lot8;
  // Starts at -1 so that the 0 expected below must have been stored by the call. An address of 0
  // means nothing was written.
  int64_t address = -1;
  EXPECT_EQ(move(dma, -15 * one, 0, m, o, &address), 56666);
  EXPECT_EQ(address, 0);
  EXPECT_EQ(layers(dma), before);
  EXPECT_EQ(raw(lot8, -6, 4), lot_qty);
  // The export reads costing only from the work space.
  pws_->pws_flags2 |= pws2_cost_only;
  int64_t item_dma = dma, quantity = -15 * one, cost = 0;
  EXPECT_EQ(invmod(0, &item_dma, nullptr, nullptr, nullptr, &quantity, nullptr, nullptr, &cost,
                   nullptr, nullptr, 0, 0),
            0);
  // The flag belongs to the shared work space, so it is cleared at once; left on, it would turn
  // later moves through the export into costing only.
  pws_->pws_flags2 &= ~pws2_cost_only;
  EXPECT_EQ(cost, 56666);
  EXPECT_EQ(layers(dma), before);
  expect_sound();
}

TEST_F(InvAdjust, TheCostFormulaAddsToTheCostOfStockOut) {
  // The formula gives an amount that is added to the layer's cost of 5: "*10" adds 5 x 10% = 0.50,
  // "/50" adds 5 / 50% = 10, and a plain number adds that many cents. An empty formula adds
  // nothing even with the flag set.
  const struct {
    const char *formula;
    int64_t cost;
  } cases[] = {{"*10", 55000}, {"/50", 150000}, {"2", 50200}, {"", 50000}};  // "2": 2 cents
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.formula);
    const int64_t dma = item(("F" + std::to_string(++n)).c_str());
    if (*c.formula) set_text(dma, 18, 1, c.formula);
    // Two units are received, one for the sale with the formula flag and one for the sale without
    // it.
    move(dma, 2 * one, 50000);
    inv_move m;
    m.flags = get_adj_formula;
    EXPECT_EQ(move(dma, -one, 0, m), c.cost);
    EXPECT_EQ(move(dma, -one, 0), 50000);  // without the call's flag: the layer's cost
    expect_sound();
  }
}

TEST_F(InvAdjust, ANegativeCostIsSaid) {
  const int64_t dma = item("NEG");
  set_raw(dma, get_item_cost, 8, -5000);
  // The log is emptied first so that a message found below can only come from this move.
  msg_log_clear();
  // The negative cost is reported but doesn't stop the sale, which still returns it unchanged.
  EXPECT_EQ(move(dma, -one, 0), -5000);
  EXPECT_GE(msg_log_find("?Item NEG has a negative cost"), 0);
  expect_sound();
}

TEST_F(InvAdjust, StockWithoutALocationGoesToTheDefaultOne) {
  const int64_t dma = item("DEFLOC");
  globals_block()->default_location = at("L2");
  inv_move m;
  EXPECT_EQ(move(dma, 3 * one, 40000, m), 40000);
  EXPECT_EQ(layers(dma), (std::vector<inv_layer>{{40000, 3 * one, 0, 0, at("L2")}}));
  expect_sound();
}

TEST_F(InvAdjust, InvaddChangesTheCallersBuffer) {
  const int64_t dma = item("ADD");
  // The record is held in memory from here to rcwrtd. invadd changes only this copy, which is why
  // layers, reading from the database, still finds nothing in between.
  memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
  ASSERT_NE(r, nullptr);
  int64_t item_dma = dma, quantity = 2 * one, cost = 30000, extra = 1000, lot = at("LOT8"),
          location = at("L1");
  invadd(static_cast<uint16_t>(db_), get_adj_divisor, &quantity, &cost, &extra, r, &item_dma,
         nullptr, &lot, &location, 7, 0);
  EXPECT_TRUE(layers(dma).empty());  // nothing written yet: the caller writes it
  ASSERT_NE(rcwrtd(db_, r), 0);
  // The entry's cost includes the extra amount, 30000 + 1000 = 31000, while the item's own cost
  // below stays at 30000. The divisor flag changes nothing here, as no divisor was set on the
  // item.
  EXPECT_EQ(layers(dma), (std::vector<inv_layer>{{31000, 2 * one, 0, at("LOT8"), at("L1"), 7}}));
  EXPECT_EQ(raw(dma, get_item_cost, 8), 30000);
  expect_sound();
}

TEST_F(InvAdjust, ASeedInstallationIsRefused) {
  const int64_t dma = item("SEED");
  move(dma, 10 * one, 50000);
  // The refusal is tested with the install flag on and seed_install at 0. Both are set after the
  // receipt, which has to go through normally.
  globals_block()->install_flags |= gb_install_seed;
  get_block()->seed_install = 0;
  msg_log_clear();
  // The cost starts at a value other than 0 so that the 0 expected below shows the refused call
  // cleared it.
  int64_t item_dma = dma, quantity = -one, cost = 12345;
  // invmod returns 0 here just as it does for a successful costing, so the refusal is recognised
  // by the cost, the message and the unchanged stock.
  EXPECT_EQ(invmod(0, &item_dma, nullptr, nullptr, nullptr, &quantity, nullptr, nullptr, &cost,
                   nullptr, nullptr, 0, 0),
            0);
  EXPECT_EQ(cost, 0);
  EXPECT_GE(msg_log_find("seed variety record"), 0);
  EXPECT_EQ(on_hand(dma), 10 * one);
  expect_sound();
}

TEST_F(InvAdjust, AWriteFailingHalfwayLeavesNeitherHalf) {
  const int64_t dma = item("HALF");
  move(dma, 10 * one, 50000);
  const int64_t lot8 = at("LOT8"), s100 = at("S100");
  const int64_t lot_qty = raw(lot8, -6, 4), serial_qty = raw(s100, -6, 4);
  const auto before = layers(dma);
  inv_move m;
  m.lot = lot8;
  m.serial = s100;
  // n is the number of writes that succeed before one fails. The move changes the item, the lot
  // and the serial, so 0, 1 and 2 break it at the first, second and third write.
  for (int32_t n : {0, 1, 2}) {
    SCOPED_TRACE(n);
    // Armed again on each pass, and after the starting stock was received, so the failure falls
    // within the move being tested.
    inv_test_fail_after_writes(n);
    int64_t address = -1;
    move(dma, -4 * one, 0, m, {}, &address);
    EXPECT_EQ(address, 0);
    // Each pass must leave all three records as they were, or the next pass would start from a
    // different state and compare against stale values.
    EXPECT_EQ(layers(dma), before);
    EXPECT_EQ(raw(lot8, -6, 4), lot_qty);
    EXPECT_EQ(raw(s100, -6, 4), serial_qty);
    expect_sound();
  }
  // The same move goes through once the writes succeed, and the records are free again.
  inv_test_fail_after_writes(-1);
  int64_t address = 0;
  move(dma, -4 * one, 0, {}, {}, &address);
  EXPECT_EQ(address, dma);
  EXPECT_EQ(on_hand(dma), 6 * one);
  expect_sound();
}

}  // namespace
