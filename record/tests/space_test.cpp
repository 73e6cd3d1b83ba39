// Space allocation and the master list: where space comes from (chains, splits, high-water
// mark, growth), what is refused, freeing, the chain check, and the MLE chains of each file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/record_image.h"
#include "common/rt/memory_module.h"
#include "testsupport/db_fixture.h"

namespace {

// A database with one file of free blocks laid out by the test.
class SpaceTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    db_ = open_new();
    p_ = path("ACME.DB");
  }

  int64_t head(int chain) { return file_i64(p_, hdr_free_chain(chain)); }
  int64_t mark() { return file_i64(p_, hdr_high_water); }

  // A record of size bytes at new space: its DMA.
  int64_t record(int32_t size, int64_t mldma = 0) {
    const int64_t dma = dbalc(db_, 1, size);
    EXPECT_NE(dma, 0);
    std::vector<uint8_t> r(static_cast<size_t>(size), 0);
    fmt_record_head_encode(db_record_head{size, 0, mldma, 3, 0, 24}, r.data());
    EXPECT_EQ(torout(db_, low_word(dma), high_word(dma), uint32_t(size), r.data()), 1);
    return dma;
  }
  // A free block of size bytes (made as a record and freed): its DMA.
  int64_t free_block(int32_t size) {
    const int64_t dma = record(size);
    rcfre(db_, dma);
    return dma;
  }

  db_mle mle(int64_t at) {
    db_mle m{};
    auto b = file_bytes(p_, at, 32);
    fmt_mle_decode(b.data(), &m);
    return m;
  }
  // An MLE for a new record of file.
  int64_t new_mle(int file) {
    memory_module *m = sb_alloc_module(64);
    rec_set_file(m->record, static_cast<uint16_t>(file));
    const int64_t at = mlalc(db_, m);
    sb_free_module(m);
    return at;
  }

  int16_t db_ = 0;
  std::string p_;
};

}  // namespace

TEST_F(SpaceTest, FirstSpaceLandsAt4096AndTheFileGrows) {
  EXPECT_EQ(dbalc(db_, 0, 100), 4096);
  EXPECT_EQ(dbalc(db_, 0, 33), 4196);  // rounded up to even
  EXPECT_EQ(mark(), 4230);
  EXPECT_EQ(globals_block()->high_water[db_], 4230);
  // The first allocation reached the end of the 4096-byte file: it grew by 1 MiB and more.
  EXPECT_EQ(file_i64(p_, 0), 4096 + 1'049'600);
  EXPECT_EQ(same_size(db_), 1);
  EXPECT_EQ(test_freechains(db_), 1);
}

TEST_F(SpaceTest, FirstMleLandsAt4096AndHeadsItsChain) {
  const int64_t a = new_mle(3);
  EXPECT_EQ(a, 4096);
  EXPECT_EQ(file_i64(p_, hdr_ml_head(3)), a);
  EXPECT_EQ(file_i64(p_, hdr_count(3)), 1);
  db_mle m = mle(a);
  EXPECT_EQ(m.next, 0);
  EXPECT_EQ(m.prev, 1040);
  EXPECT_EQ(m.record, 0);
  EXPECT_EQ(m.size, 25);
  EXPECT_EQ(m.tag, 12348u);
  const int64_t b = new_mle(3);
  EXPECT_EQ(file_i64(p_, hdr_ml_head(3)), b);
  EXPECT_EQ(file_i64(p_, hdr_count(3)), 2);
  EXPECT_EQ(mle(b).next, a);
  EXPECT_EQ(mle(a).prev, b);
  EXPECT_EQ(mlfirst(db_, 3), b);
  EXPECT_EQ(get_ml_chain(db_, 3), b);
}

TEST_F(SpaceTest, ChainsSplitsAndRemainders) {
  struct Case {
    const char *what;
    int32_t block;        // free block laid out first (0 = none)
    int32_t request;      // bytes asked for
    int32_t whole_new;    // skip the chains
    int64_t offset;       // expected DMA from the block's start; -1 = from the high-water mark
    int remainder_chain;  // chain left holding the block's front part, -1 = none
  };
  const Case cases[] = {
      {"100 serves 40 from its end", 100, 40, 0, 60, 0},
      {"90 serves 60 whole", 90, 60, 0, 0, -1},
      {"64 serves 33 whole", 64, 33, 0, 0, -1},
      {"class 0 not searched for 33", 60, 33, 0, -1, 0},
      {"4096 serves 1000", 4096, 1000, 0, 3096, 6},
      {"whole-new flag skips the chains", 100, 40, 1, -1, 1},
      {"600,000 skips the chains", 1'000'000, 600'000, 0, -1, 14},
      {"a large block serves a small request", 1'000'000, 100, 0, 999'900, 14},
  };
  for (const auto &c : cases) {
    reset_engine_tables();
    std::filesystem::remove(p_);
    db_ = open_new();
    const int64_t at = c.block ? free_block(c.block) : 0;
    const int64_t before = mark();
    msg_log_clear();
    const int64_t got = dbalc(db_, c.whole_new, c.request);
    if (c.offset < 0) {
      EXPECT_EQ(got, before) << c.what;
    } else {
      EXPECT_EQ(got, at + c.offset) << c.what;
      EXPECT_EQ(mark(), before) << c.what;
    }
    for (int i = 0; i < db_free_chains; ++i) {
      const int64_t want = i == c.remainder_chain ? at : 0;
      EXPECT_EQ(head(i), want) << c.what << ", chain " << i;
    }
    if (c.remainder_chain >= 0 && c.offset > 0) {
      db_free_block fb{};
      fmt_free_decode(file_bytes(p_, at, 32).data(), &fb);
      EXPECT_EQ(fb.marker, -1) << c.what;
      EXPECT_EQ(int64_t(fb.size), c.offset) << c.what;
      EXPECT_EQ(fb.mldma, 0) << c.what;
    }
    EXPECT_EQ(test_freechains(db_), 1) << c.what;
    EXPECT_EQ(messages_besides("Expand database"), 0) << c.what << ": " << msg_log_text(0);
  }
}

TEST_F(SpaceTest, RequestSizesOutOfRangeAreRefused) {
  const int32_t bad[] = {0, -1, -5, 10'000'001};
  for (int32_t b : bad) {
    msg_log_clear();
    EXPECT_EQ(dbalc(db_, 0, b), 0) << b;
    EXPECT_TRUE(logged("Invalid allocation request size")) << b;
  }
  EXPECT_NE(dbalc(db_, 0, 10'000'000), 0);
  msg_log_clear();
  EXPECT_EQ(dbalc(0, 0, 10), 0);
  EXPECT_TRUE(logged("Database number (dbcur) is invalid"));
  EXPECT_EQ(mark(), 4096 + 10'000'000);
}

TEST_F(SpaceTest, FreedFirstRecordIsReused) {
  const int64_t r = record(150, 4500);
  EXPECT_EQ(r, 4096);
  rcfre(db_, r);
  EXPECT_EQ(head(2), 4096);
  db_free_block fb{};
  fmt_free_decode(file_bytes(p_, r, 32).data(), &fb);
  EXPECT_EQ(fb.size, 150u);
  EXPECT_EQ(fb.mldma, 4500);  // the record's MLE, kept for dmamlp
  EXPECT_EQ(dmamlp(db_, r), 4500);
  EXPECT_EQ(pws_->ml_size_hint, 0xFFFFFFFFu);
  EXPECT_EQ(test_freechains(db_), 1);
  rcfre(db_, r);  // already free: nothing changes
  EXPECT_EQ(head(2), 4096);
  EXPECT_EQ(dbalc(db_, 0, 128), 4096);  // 22 left over is too little to keep
  EXPECT_EQ(head(2), 0);
}

TEST_F(SpaceTest, FreeRefusesBadAddressesAndSizes) {
  struct Case {
    int64_t dma;
    const char *message;
  };
  const Case cases[] = {{0, "Attempt to delete a record with zero DMA"},
                        {100, "Attempt to delete a record within database header"},
                        {4097, "Attempt to delete a record with odd DMA"}};
  for (const auto &c : cases) {
    msg_log_clear();
    rcfre(db_, c.dma);
    EXPECT_TRUE(logged(c.message)) << c.dma;
  }
  // A size word reaching past the high-water mark never enters a chain.
  const int64_t r = record(100);
  uint8_t size[4];
  put_i32le(size, 5000);
  write_bytes(p_, r, size, 4);
  msg_log_clear();
  rcfre(db_, r);
  EXPECT_TRUE(logged("Attempt to delete a record with invalid size"));
  for (int i = 0; i < db_free_chains; ++i) EXPECT_EQ(head(i), 0);
  // Small size words are not freed.
  put_i32le(size, 30);
  write_bytes(p_, r, size, 4);
  rcfre(db_, r);
  EXPECT_EQ(head(0), 0);
}

TEST_F(SpaceTest, SameSpaceIsNeverHandedOutTwice) {
  EXPECT_EQ(dbalc(db_, 0, 1000), 4096);
  // The header's mark went back (a restored or damaged header): nothing more is handed out.
  write_i64(p_, hdr_high_water, 4096);
  EXPECT_EQ(dbalc(db_, 0, 100), 0);
  EXPECT_TRUE(logged("Database new high water is less than old (1), file=1"));
  EXPECT_TRUE(logged("Database new high water is less than old (2), file=1"));
  msg_log_clear();
  EXPECT_EQ(test_freechains(db_), 0);
  EXPECT_TRUE(logged("Database new high water is less than old (3), file=1"));

  // A free block whose size word reaches past the mark is not used.
  write_i64(p_, hdr_high_water, 5096);
  const int64_t b = free_block(64);
  uint8_t size[4];
  put_u32le(size, 100'000);
  write_bytes(p_, b + 16, size, 4);
  msg_log_clear();
  const int64_t got = dbalc(db_, 0, 40);
  EXPECT_EQ(got, b + 64);  // from the mark, not from the damaged block
  EXPECT_TRUE(logged("Record in free chain extends above high water"));
  EXPECT_EQ(head(1), 0);
}

TEST_F(SpaceTest, DamagedChainsAreReportedAndEmptied) {
  struct Case {
    const char *what;
    int64_t pos;    // where the damage goes, relative to the block (-1: the chain head itself)
    int64_t value;  // 8-byte value written there
    const char *allocator;  // message of the allocator
    const char *check;      // message of test_freechains
  };
  const Case cases[] = {
      {"head above the mark", -1, 900'000, "Free record pointer above high water",
       "Record in free chain extends above high water"},
      {"head odd", -1, 4097 + 64, "Free record pointer odd", "Free record pointer odd"},
      {"marker", 0, 0, "Invalid free record marker", "Invalid free record marker"},
      {"next odd", 8, 4097, "Free record next pointer odd", "Free record next pointer odd"},
      {"next above the mark", 8, 900'000, "Free record next pointer too high[1]",
       "Free record next pointer too high[1]"},
  };
  for (const auto &c : cases) {
    reset_engine_tables();
    std::filesystem::remove(p_);
    db_ = open_new();
    const int64_t blk = free_block(100);  // chain 1
    record(64);                           // so that the mark lies beyond the block
    write_i64(p_, c.pos < 0 ? hdr_free_chain(1) : blk + c.pos, c.value);
    msg_log_clear();
    EXPECT_EQ(test_freechains(db_), 0) << c.what;
    EXPECT_TRUE(logged(c.check)) << c.what << ": " << msg_log_text(0);
    EXPECT_EQ(log_count(), 1) << c.what;
    msg_log_clear();
    const int64_t before = mark();
    EXPECT_EQ(dbalc(db_, 0, 40), before) << c.what;  // served from the mark
    EXPECT_TRUE(logged(c.allocator)) << c.what;
    EXPECT_EQ(head(1), 0) << c.what;
    EXPECT_EQ(test_freechains(db_), 1) << c.what;
  }
}

TEST_F(SpaceTest, CircularChainEndsTheCheck) {
  const int64_t a = free_block(100);
  const int64_t b = free_block(100);
  EXPECT_EQ(head(1), b);
  write_i64(p_, a + 8, b);  // a -> b -> a
  EXPECT_EQ(test_freechains(db_), 0);
  EXPECT_TRUE(logged("Free chain is circular"));
  msg_log_clear();
  // A block filed in too low a chain.
  reset_engine_tables();
  std::filesystem::remove(p_);
  db_ = open_new();
  const int64_t c = free_block(64);
  write_i64(p_, hdr_free_chain(1), 0);
  write_i64(p_, hdr_free_chain(2), c);
  EXPECT_EQ(test_freechains(db_), 0);
  EXPECT_TRUE(logged("Free record in wrong free chain"));
}

TEST_F(SpaceTest, IndexBlocksAreZeroed) {
  const int64_t r = record(4096);
  std::vector<uint8_t> junk(4096, 0x5A);
  rec_set_size(junk.data(), 4096);
  ASSERT_EQ(torout(db_, low_word(r), 0, 4096, junk.data()), 1);
  rcfre(db_, r);
  EXPECT_EQ(head(7), r);
  const int64_t blk = bktalc(db_);
  EXPECT_EQ(blk, r);
  EXPECT_EQ(file_bytes(p_, blk, 4096), std::vector<uint8_t>(4096, 0));
  EXPECT_EQ(bktalc(9), 0);
  EXPECT_TRUE(logged("Database (dbcur) not set"));
}

TEST_F(SpaceTest, FileNumbersOutsideTheTablesAreRefused) {
  const auto slots_before = file_bytes(p_, 2048, 2048);
  for (int f : {0, 129, 1000, 1005}) {
    msg_log_clear();
    EXPECT_EQ(new_mle(f), 0) << f;
    EXPECT_TRUE(logged("Invalid file number")) << f;
    EXPECT_EQ(mlfirst(db_, static_cast<int16_t>(f)), 0) << f;
  }
  EXPECT_EQ(file_bytes(p_, 2048, 2048), slots_before);
  EXPECT_EQ(mark(), 4096);  // no space taken for a refused MLE
  const int64_t a = new_mle(128);
  EXPECT_EQ(file_i64(p_, hdr_ml_head(128)), a);
  EXPECT_EQ(file_i64(p_, hdr_count(128)), 1);
  EXPECT_EQ(mlChangeFile(db_, a, 128, 129), 0);
  EXPECT_EQ(file_i64(p_, hdr_ml_head(128)), a);
}

TEST_F(SpaceTest, FreedMleIsUnlinkedAndMarked) {
  const int64_t a = new_mle(3), b = new_mle(3), c = new_mle(3);  // chain: c, b, a
  EXPECT_EQ(mlput(db_, 9000, 0, low_word(b), 0, 120), 9000);
  EXPECT_EQ(mlpdma(db_, b), 9000);
  EXPECT_EQ(pws_->ml_size_hint, 120u);
  EXPECT_EQ(mlfre(db_, b), 1);
  EXPECT_EQ(mle(c).next, a);
  EXPECT_EQ(mle(a).prev, c);
  auto raw = file_bytes(p_, b, 32);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(raw[i], 0xFF);
  EXPECT_EQ(get_i32le(&raw[24]), 0);
  EXPECT_EQ(get_u32le(&raw[28]), 0u);
  msg_log_clear();
  EXPECT_EQ(mlpdma(db_, b), 0);  // a freed MLE: no record, no message
  EXPECT_EQ(log_count(), 0);
  EXPECT_EQ(mlfre(db_, b), 1);  // freed again: nothing changes
  EXPECT_EQ(log_count(), 0);
  const int64_t top = mark();
  EXPECT_EQ(dbalc(db_, 0, 32), top);  // freed MLEs are never handed out again

  EXPECT_EQ(mlfre(db_, c), 1);  // the head
  EXPECT_EQ(file_i64(p_, hdr_ml_head(3)), a);
  EXPECT_EQ(mle(a).prev, hdr_ml_head(3));
  EXPECT_EQ(mlfre(db_, 100), 0);
  EXPECT_TRUE(logged("Can't free MLE"));
}

TEST_F(SpaceTest, BrokenLinksAreReportedStepByStep) {
  const int64_t a = new_mle(3), b = new_mle(3);  // chain: b, a
  write_i64(p_, hdr_ml_head(3), 0);              // the head no longer names b
  EXPECT_EQ(mlfre(db_, b), 1);
  EXPECT_TRUE(logged("MLE pointer error [2]"));
  EXPECT_EQ(file_i64(p_, hdr_ml_head(3)), 0);  // that step skipped
  EXPECT_EQ(mle(a).prev, hdr_ml_head(3));      // the next step done
}

TEST_F(SpaceTest, WalkingAndMovingChains) {
  const int64_t a = new_mle(3);
  EXPECT_EQ(mlget(db_, a, 1), 0);
  EXPECT_EQ(mlget(db_, a, -1), 0);
  EXPECT_EQ(mlget(db_, a, 0), a);
  const int64_t b = new_mle(3), c = new_mle(3);  // chain: c, b, a
  EXPECT_EQ(mlget(db_, c, 2), a);
  EXPECT_EQ(mlget(db_, a, -2), c);
  EXPECT_EQ(mlget(db_, c, 3), 0);

  EXPECT_EQ(mlChangeFile(db_, b, 3, 5), 1);
  EXPECT_EQ(mlfirst(db_, 5), b);
  EXPECT_EQ(mle(b).prev, hdr_ml_head(5));
  EXPECT_EQ(mle(b).tag, 12348u);  // the tag stays
  EXPECT_EQ(mlget(db_, c, 1), a);
  EXPECT_EQ(mlChangeFile(db_, a, 3, 5), 1);
  EXPECT_EQ(mlfirst(db_, 5), a);
  EXPECT_EQ(mle(b).prev, a);
  EXPECT_EQ(mlfirst(db_, 3), c);
  EXPECT_EQ(mle(c).next, 0);
}

TEST_F(SpaceTest, RecordAndMleAddressChecks) {
  struct Case {
    int64_t mldma;
    const char *message;
  };
  const Case cases[] = {
      {0, "mlDMA is zero file=1"}, {200, "mlDMA too low file=1"}, {4097, "mlDMA odd file=1"}};
  for (const auto &c : cases) {
    msg_log_clear();
    EXPECT_EQ(mlpdma(db_, c.mldma), 0);
    EXPECT_TRUE(logged(c.message)) << c.mldma;
  }
  EXPECT_EQ(dmamlp(db_, 100), 0);
  EXPECT_TRUE(logged("DMA too low"));
  EXPECT_EQ(dmamlp(db_, 5001), 0);
  EXPECT_TRUE(logged("rcdDMA odd"));
  const int64_t r = record(60, 7000);
  EXPECT_EQ(dmamlp(db_, r), 7000);
  EXPECT_EQ(pws_->ml_size_hint, 60u);
  msg_log_clear();
  EXPECT_EQ(mlput(db_, 0, 0, 4097, 0, 10), 0);
  EXPECT_TRUE(logged("mlDMA odd"));
}
