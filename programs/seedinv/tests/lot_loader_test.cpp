// The item and lot loader of the seed invoice's postings, on a seed installation: a lot's unit,
// name, factor and costs split into components with their shares, an item's single cost by its
// class, the same record found again, a factor of 0, a full table, and one table per work space.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "common/bytes.h"
#include "common/get.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "seed_install.h"
#include "seed_lots.h"
#include "testsupport/thread_pws.h"

namespace {

// Drives seed_load_lot with records written into a freshly installed company and checks the table
// entry it leaves. The fixture makes a folder, starts a session on it, signs on and takes the work
// space w_. file() writes one record and returns its dma, a test hands that to seed_load_lot, and
// seed_current_lot gives the entry to compare. Table and current entry hang on the work space, so
// loads within one test build on each other. Tear-down releases the table before it stops the
// session.
class SeedLots : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = "/tmp/seedlots_XXXXXX";
    // mkdtemp replaces the X's in place, so name holds the real path only after this call.
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder_ = name;
    msg_log_clear();
    ASSERT_TRUE(seed_install_folder(name.c_str())) << msg_log_text(0);
    session_options so{};
    so.company = name.c_str();
    ASSERT_EQ(session_start(&so, &s_), session_ok) << msg_log_text(0);
    db_ = static_cast<int16_t>(db_current());
    up_sign_on("CLERK");
    ASSERT_TRUE(seed_install_fill(db_, "CLERK", &install_)) << msg_log_text(0);
    w_ = pws_preamble();
    ASSERT_NE(w_, nullptr);
  }
  void TearDown() override {
    seed_lots_release(w_);
    // TearDown runs even when an ASSERT in SetUp gave up early, so s_ may still be null.
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
    up_sign_on("");
    seed_install_forget();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // Texts go in as field type 1, numbers included. The factor goes in as 8 raw little-endian bytes
  // with four decimals, so 20000 is 2.0; a factor_item of 0 leaves the factor unwritten.
  int64_t file(const char *table, std::initializer_list<std::pair<int16_t, const char *>> texts,
               int16_t factor_item = 0, int64_t factor = 0) {
    memory_module *r = rcalc(db_, dadfil(db_, table));
    // The ASSERT macros need a void function, so this one expects, then returns 0.
    EXPECT_NE(r, nullptr);
    if (!r) return 0;
    for (const auto &[f, t] : texts) fld_put(r, f, 1, t);
    if (factor_item) {
      uint8_t raw[8];
      put_i64le(raw, factor);
      fld_put(r, factor_item, 8, reinterpret_cast<const char *>(raw));
    }
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0);
    return dma;
  }

  std::string folder_;
  session *s_ = nullptr;
  PWS *w_ = nullptr;
  int16_t db_ = 0;
  seed_installation install_;
};

TEST_F(SeedLots, ALotsCostsBecomeComponentsWithTheirShares) {
  // Factor 2.0: the costs count twice; c1 (field 9) 30, c2 (field 10) 10, c13 (field 15) 0.
  const int64_t lot =
      file("LOT", {{2, "Lot A"}, {156, "K"}, {9, "15"}, {10, "5"}, {15, "0"}}, -8, 20000);
  seed_load_lot(w_, db_, lot, true);
  const seed_lot_entry *e = seed_current_lot(w_);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->dma, lot);
  EXPECT_DOUBLE_EQ(e->factor, 2.0);
  EXPECT_STREQ(e->unit, "K");
  EXPECT_STREQ(e->name, "Lot A");
  EXPECT_DOUBLE_EQ(e->cost[0], 30.0);
  EXPECT_DOUBLE_EQ(e->cost[1], 10.0);
  // The total is 30 + 10 = 40, so c2 has 10 / 40 = 0.25 and c1 keeps 1 - 0.25.
  EXPECT_DOUBLE_EQ(e->share[1], 0.25);
  EXPECT_DOUBLE_EQ(e->share[0], 0.75) << "the rest goes to c1";

  // Found again: the same entry; unit and name stay although the record changed.
  memory_module *r = rcredl(db_, low_word(lot), high_word(lot));
  ASSERT_NE(r, nullptr);
  fld_put(r, 2, 1, "Renamed");
  fld_put(r, 156, 1, "B");
  ASSERT_NE(rcwrtd(db_, r), 0);
  const int64_t other = file("LOT", {{2, "Lot B"}}, -8, 10000);
  seed_load_lot(w_, db_, other, true);
  EXPECT_STREQ(seed_current_lot(w_)->unit, "L") << "a lot without unit counts in pounds";
  seed_load_lot(w_, db_, lot, false);
  EXPECT_EQ(seed_current_lot(w_), e) << "the same entry";
  EXPECT_STREQ(e->name, "Lot A");
  EXPECT_STREQ(e->unit, "K");
  // The lot and the other one take slots 0 and 1; a dma of 0 marks a slot as free.
  EXPECT_EQ(seed_lots_of(w_)->entry[2].dma, 0) << "two entries only";
}

TEST_F(SeedLots, AnItemsCostGoesToTheComponentOfItsClass) {
  struct Case {
    const char *classes;
    int component;
  };
  for (const Case &c :
       {Case{"TRT", 6}, Case{"CHM", 6}, Case{"PAK", 9}, Case{"TST", 8}, Case{"SEED", 0}}) {
    SCOPED_TRACE(c.classes);
    // Every pass files a new item, so its address is new and no earlier entry can answer for it.
    // Items carry the factor at -16, lots at -8; 10000 is 1.0 and leaves the cost at 12.
    const int64_t item =
        file(get_item_table, {{18, ""}, {28, "Treated"}, {5, "12"}, {36, c.classes}}, -16, 10000);
    seed_load_lot(w_, db_, item, true);
    const seed_lot_entry *e = seed_current_lot(w_);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name, "Treated") << "field 28 when 18 is empty";
    for (int k = 0; k < seed_lot_components; ++k) {
      EXPECT_DOUBLE_EQ(e->cost[k], k == c.component ? 12.0 : 0.0) << k;
      EXPECT_DOUBLE_EQ(e->share[k], k == c.component ? 1.0 : 0.0) << k;
    }
  }
}

TEST_F(SeedLots, AFactorOfZeroZeroesTheCostsAndAZeroAddressReadsNothing) {
  // No factor is passed to file(). The shares come from the costs before the factor: 5 of 15 + 5
  // is 0.25, though each cost ends as 0.
  const int64_t lot = file("LOT", {{2, "Empty"}, {9, "15"}, {127, "5"}});
  seed_load_lot(w_, db_, lot, true);
  const seed_lot_entry *e = seed_current_lot(w_);
  ASSERT_NE(e, nullptr);
  for (double c : e->cost) EXPECT_EQ(c, 0.0);
  EXPECT_DOUBLE_EQ(e->share[6], 0.25) << "the shares as computed";

  seed_lots_empty(w_);
  seed_load_lot(w_, db_, 0, true);
  e = seed_current_lot(w_);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->dma, 0);
  EXPECT_STREQ(e->name, "");
}

TEST_F(SeedLots, AFullTableIsEmptiedAndEachWorkSpaceKeepsItsOwn) {
  const int64_t lot = file("LOT", {{2, "Kept"}}, -8, 10000);
  seed_lot_table *t = seed_lots_of(w_);
  ASSERT_NE(t, nullptr);
  // Made-up addresses, none of them 0, leave no free slot for the lot.
  for (int i = 0; i < seed_lot_entries; ++i) t->entry[i].dma = 1000000 + 2 * i;
  seed_load_lot(w_, db_, lot, true);
  EXPECT_EQ(t->current, 0);
  EXPECT_EQ(t->entry[0].dma, lot);
  EXPECT_EQ(t->entry[1].dma, 0) << "the table emptied behind it";
  EXPECT_STREQ(t->entry[0].name, "Kept");

  ThreadPws other;
  // Both work spaces name the same database, so only the work space can tell their tables apart.
  other->db_number = static_cast<uint16_t>(db_);
  EXPECT_NE(seed_lots_of(other.get()), t);
  EXPECT_EQ(seed_current_lot(other.get()), nullptr);
  seed_lots_release(other.get());
}

}  // namespace
