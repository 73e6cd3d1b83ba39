// Record reads on a real database file: reads by mlDMA and by one-of-a-kind slot, the file test,
// locked reads with their before-image and the release of their lock, the reuse buffer, the
// repairs a read may make (only under the allocator lock and only when the record is the MLE's)
// and the damage it must report without spreading it, and CountFields.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record_image.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/memory_module.h"
#include "common/rt/sysbase.h"
#include "platform/win/file.h"
#include "record/format.h"
#include "record/lock.h"
#include "record/reads.h"
#include "record/record.h"
#include "testsupport/db_fixture.h"

namespace {

// Table names that the dictionary would give.
const char *names_of(int16_t, uint16_t file) {
  switch (file) {
    case 4:
      return "CUSTOMER";
    case 5:
      return "VENDOR";
    default:
      return "";
  }
}

// Stands in for the record writer: one-of-a-kind records go into new space named by their slot.
int slot_writes = 0;
int64_t write_slot_record(int16_t db, memory_module *m) {
  ++slot_writes;
  const uint16_t file = rec_file(m->record);
  if (file < db_slot_file_base) return 0;
  const int32_t size = rec_size(m->record);
  const int64_t dma = dbalc(db, 0, size);
  if (!dma || !torout(db, low_word(dma), high_word(dma), static_cast<uint32_t>(size), m->record))
    return 0;
  uint8_t word[8];
  put_i64le(word, dma);
  rec_pws()->pws_flags10 |= pws10_header_write;
  if (!torout(db, low_word(hdr_slot(file - db_slot_file_base)), 0, 8, word)) return 0;
  return dma;
}

int32_t entries_with(const char *part) {
  int32_t n = 0;
  for (int32_t i = 0; i < msg_log_count(); ++i)
    if (std::strstr(msg_log_text(i), part)) ++n;
  return n;
}

// Releases a module at the end of a test.
struct held_module {
  memory_module *m = nullptr;
  explicit held_module(memory_module *p = nullptr) : m(p) {}
  ~held_module() {
    if (m) rcdmp(m);
  }
  held_module(const held_module &) = delete;
  held_module &operator=(const held_module &) = delete;
  memory_module *get() const { return m; }
  memory_module *operator->() const { return m; }
  memory_module *release() {
    memory_module *p = m;
    m = nullptr;
    return p;
  }
};

// A data database of this work space with records written straight through the space and I/O
// calls, and a second handle on the file that stands in for another workstation.
class reads : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    lock_table_reset();
    globals_block()->no_read_retry = 0;
    path_ = make_db();
    db_ = toropen(path_.c_str());
    ASSERT_GT(db_, 0);
    pws_->db_number = static_cast<uint16_t>(db_);
    int err = 0;
    other_ = win_file_open(path_.c_str(), win_open_read | win_open_write, &err);
    ASSERT_NE(other_, nullptr) << err;
    slot_writes = 0;
    msg_log_clear();
  }
  void TearDown() override {
    rec_set_read_services(nullptr);
    if (other_) win_file_close(other_);
    globals_block()->no_read_retry = 0;
    lock_table_reset();
    DbFixture::TearDown();
  }

  // A record of file with the texts as fields 1, 2, ... in a module (not written).
  static memory_module *image(uint16_t file, std::initializer_list<const char *> texts) {
    memory_module *m = sb_alloc_module(4096);
    rec_init_empty(m->record, file, 0);
    int16_t f = 1;
    for (const char *t : texts) EXPECT_EQ(fld_put(m, f++, 0, t), fld_ok);
    return m;
  }
  // Writes a new record with its MLE: its mlDMA.
  int64_t put_record(uint16_t file, std::initializer_list<const char *> texts) {
    memory_module *m = image(file, texts);
    pws_->pws_flags1 &= ~pws1_new_record;
    const int64_t ml = mlalc(db_, m);
    EXPECT_GE(ml, db_header_bytes);
    rec_set_mldma(m->record, ml);
    const int32_t size = rec_size(m->record);
    const int64_t dma = dbalc(db_, 0, size);
    EXPECT_EQ(torout(db_, low_word(dma), high_word(dma), static_cast<uint32_t>(size), m->record),
              1);
    mlput(db_, low_word(dma), high_word(dma), low_word(ml), high_word(ml), size);
    sb_free_module(m);
    return ml;
  }
  // Writes a one-of-a-kind record into slot: its DMA.
  int64_t put_slot(int slot, std::initializer_list<const char *> texts) {
    memory_module *m = image(static_cast<uint16_t>(db_slot_file_base + slot), texts);
    rec_set_mldma(m->record, slot);
    const int64_t dma = write_slot_record(db_, m);
    sb_free_module(m);
    --slot_writes;
    return dma;
  }
  int64_t dma_of(int64_t ml) const { return file_i64(path_, ml + 16); }
  int32_t mle_size(int64_t ml) const { return get_i32le(file_bytes(path_, ml + 24, 4).data()); }
  void put_i32_at(int64_t pos, int32_t v) const {
    uint8_t b[4];
    put_i32le(b, v);
    write_bytes(path_, pos, b, 4);
  }
  bool other_can_lock(int64_t key) const {
    return win_file_lock_test(other_, lock_record_pos(key), 1, 1) == win_ok;
  }
  static std::string record_bytes(const memory_module *m) {
    return std::string(reinterpret_cast<const char *>(m->record),
                       static_cast<size_t>(rec_size(m->record)));
  }

  std::string path_;
  int16_t db_ = 0;
  win_file *other_ = nullptr;
};

// Reads by mlDMA

TEST_F(reads, RcredGivesTheRecordAsWritten) {
  const int64_t ml = put_record(4, {"Smith", "12 Main St"});
  msg_log_clear();  // the file's first growth is announced
  held_module m(rcred(0, low_word(ml), high_word(ml)));
  ASSERT_NE(m.get(), nullptr);
  EXPECT_STREQ(fld_text(m.get(), 1, 0), "Smith");
  EXPECT_STREQ(fld_text(m.get(), 2, 0), "12 Main St");
  EXPECT_EQ(rec_mldma(m->record), ml);
  EXPECT_EQ(rec_file(m->record), 4);
  EXPECT_EQ(m->db, db_);
  EXPECT_EQ(m->flags, 0);
  EXPECT_EQ(m->partner, nullptr);
  EXPECT_EQ(join_i64(m->block->dma_lo, m->block->dma_hi), dma_of(ml));
  EXPECT_GE(m->block->capacity, static_cast<uint32_t>(rec_size(m->record)) + 2048);
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);

  held_module same(rcredf(db_, low_word(ml), high_word(ml), 4));
  ASSERT_NE(same.get(), nullptr);
  EXPECT_EQ(rccmp(m.get(), same.get()), 0);
  EXPECT_EQ(pws_->pws_flags1 & pws1_quiet, 0u);  // given back as it was
}

// A read hands the work space's flag words back as it found them, but for its one-call
// requests: the large layout and the reuse buffer are asked for one read at a time, and a read
// that was quiet, or not, stays so, whichever way it ended.
TEST_F(reads, AReadGivesTheFlagWordsBackButForItsOneCallRequests) {
  const int64_t ml = put_record(4, {"Smith"});
  const int64_t gone = put_record(4, {"gone"});
  ASSERT_EQ(mlfre(db_, gone), 1);
  msg_log_clear();
  constexpr uint32_t other1 = pws1_overtype, other8 = 0x1;  // bits no read touches
  struct Case {
    uint32_t flags1, flags8;
    bool found;
  };
  const Case cases[] = {
      {0, 0, true},
      {pws1_quiet, 0, true},
      {pws1_large, 0, true},
      {pws1_quiet | pws1_large, pws8_reuse, true},
      {other1, other8 | pws8_reuse, true},
      {pws1_quiet | other1, other8, false},
      {other1, 0, false},
  };
  for (const Case &c : cases) {
    pws_->pws_flags1 = c.flags1;
    pws_->pws_flags8 = c.flags8;
    const int64_t at = c.found ? ml : gone;
    memory_module *m = rcred(db_, low_word(at), high_word(at));
    EXPECT_EQ(m != nullptr, c.found) << c.flags1;
    EXPECT_EQ(pws_->pws_flags1.load(), c.flags1 & ~pws1_large) << c.flags1;
    EXPECT_EQ(pws_->pws_flags8.load(), c.flags8 & ~pws8_reuse) << c.flags8;
    if (m) {
      EXPECT_EQ(m->cache != nullptr, (c.flags1 & pws1_large) != 0) << c.flags1;
    }
    sb_free_module(m);
  }
  pws_->pws_flags1 = 0;
  pws_->pws_flags8 = 0;
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
}

TEST_F(reads, ARecordRightBehindItsMleReadsWholeAtEverySizeAndAtTheFilesEnd) {
  struct Case {
    size_t text;  // bytes of field 1
    bool at_end;  // the file ends where the record does
  };
  const Case cases[] = {{10, false}, {150, false}, {300, false}, {10, true}, {300, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.text) + (c.at_end ? " at the end" : ""));
    const std::string text(c.text, 'q');
    const int64_t ml = put_record(4, {text.c_str(), "tail"});
    const int64_t dma = dma_of(ml);
    ASSERT_EQ(dma, ml + db_mle_bytes) << "the record lies right behind its MLE";
    if (c.at_end) {
      ASSERT_EQ(win_file_set_size(other_, dma + mle_size(ml)), win_ok);
    }
    held_module m(rcred(db_, low_word(ml), high_word(ml)));
    ASSERT_NE(m.get(), nullptr);
    EXPECT_EQ(fld_text(m.get(), 1, 0), text);
    EXPECT_STREQ(fld_text(m.get(), 2, 0), "tail");
    EXPECT_EQ(rec_mldma(m->record), ml);
  }
}

TEST_F(reads, RcredfOfAnotherFileIsRefusedWithOneMessage) {
  const int64_t ml = put_record(4, {"a customer"});
  struct Case {
    bool names;
    const char *text;
  };
  const Case cases[] = {
      {true, "File mismatch (was: CUSTOMER, should be: VENDOR)"},
      {false, "File number mismatch (was:4, should be 5)"},
  };
  for (const Case &c : cases) {
    const rec_read_services svc{names_of, nullptr};
    rec_set_read_services(c.names ? &svc : nullptr);
    msg_log_clear();
    EXPECT_EQ(rcredf(db_, low_word(ml), high_word(ml), 5), nullptr) << c.text;
    EXPECT_EQ(entries_with(c.text), 1) << c.text;
    EXPECT_EQ(msg_log_flags(msg_log_find(c.text)), 0x2800000u);
    EXPECT_EQ(msg_log_count(), 1);
    EXPECT_EQ(lock_entry_count(), 0);
  }
}

TEST_F(reads, ReadsWithoutARecordGiveNull) {
  const int64_t ml = put_record(4, {"gone"});
  ASSERT_EQ(mlfre(db_, ml), 1);
  msg_log_clear();
  EXPECT_EQ(rcred(db_, low_word(ml), high_word(ml)), nullptr);
  EXPECT_EQ(msg_log_count(), 0);  // a freed MLE is no damage

  // An MLE pointing into the header is.
  const int64_t bad = put_record(4, {"low"});
  write_i64(path_, bad + 16, 100);
  const rec_read_services svc{names_of, nullptr};
  rec_set_read_services(&svc);
  msg_log_clear();
  EXPECT_EQ(rcredf(db_, low_word(bad), high_word(bad), 4), nullptr);
  const std::string text = "Record's DMA too low, file: CUSTOMER, mldma: " + std::to_string(bad) +
                           " db=" + std::to_string(db_);
  EXPECT_EQ(entries_with(text.c_str()), 1);
}

// Repairs and damage

TEST_F(reads, AnMleSizeIsCorrectedUnderTheAllocatorLock) {
  const int64_t ml = put_record(4, {"fits", "exactly"});
  const int32_t size = mle_size(ml);
  struct Case {
    int32_t mle_size;
    bool other_holds_allocator;
    bool repaired;
  };
  const Case cases[] = {
      {size + 6, false, true},
      {size - 6, false, true},
      {size + 6, true, false},
  };
  for (const Case &c : cases) {
    put_i32_at(ml + 24, c.mle_size);
    if (c.other_holds_allocator) {
      ASSERT_EQ(win_file_lock(other_, lock_record_pos(lock_key_space), 1, 1), win_ok);
      pws_->pws_flags5 |= pws5_no_wait;
    }
    msg_log_clear();
    held_module m(rcred(db_, low_word(ml), high_word(ml)));
    if (c.repaired) {
      ASSERT_NE(m.get(), nullptr) << c.mle_size;
      EXPECT_STREQ(fld_text(m.get(), 2, 0), "exactly");
      EXPECT_EQ(mle_size(ml), size);
      EXPECT_EQ(entries_with("MLE size corrected to the record's, "), 1);
    } else {
      EXPECT_EQ(m.get(), nullptr);
      EXPECT_EQ(mle_size(ml), c.mle_size);  // not written without the lock
      EXPECT_EQ(entries_with("Record size differs from its MLE, "), 1);
      ASSERT_EQ(win_file_unlock(other_, lock_record_pos(lock_key_space), 1), win_ok);
      pws_->pws_flags5 &= ~(pws5_no_wait | pws5_refused);
    }
    EXPECT_TRUE(other_can_lock(lock_key_space));
    EXPECT_EQ(lock_entry_count(), 0);
  }
}

TEST_F(reads, ADamagedHeaderIsReportedNotSpread) {
  const int64_t ml = put_record(4, {"record"});
  const int64_t dma = dma_of(ml);
  const int32_t size = mle_size(ml);
  put_i32_at(dma, 7);  // size word of the record damaged
  msg_log_clear();
  EXPECT_EQ(rcred(db_, low_word(ml), high_word(ml)), nullptr);
  EXPECT_EQ(entries_with(("Record size invalid, mldma: " + std::to_string(ml)).c_str()), 1);
  EXPECT_EQ(mle_size(ml), size);  // the MLE keeps what it had
  EXPECT_EQ(get_i32le(file_bytes(path_, dma, 4).data()), 7);
  EXPECT_EQ(lock_entry_count(), 0);
}

TEST_F(reads, AHeaderMldmaIsCorrectedOnlyWhenNoOtherMleOwnsTheRecord) {
  // The record's header names an address that is no MLE: rewritten, the read succeeds.
  const int64_t ml = put_record(4, {"stray"});
  const int64_t dma = dma_of(ml);
  write_i64(path_, dma + 8, 1'000'000);
  msg_log_clear();
  {
    held_module m(rcred(db_, low_word(ml), high_word(ml)));
    ASSERT_NE(m.get(), nullptr);
    EXPECT_EQ(rec_mldma(m->record), ml);
  }
  EXPECT_EQ(file_i64(path_, dma + 8), ml);
  EXPECT_EQ(entries_with("Record header mlDMA corrected, "), 1);

  // A damaged MLE pointing at another MLE's record: the record stays that MLE's.
  const int64_t owner = put_record(4, {"owner"});
  const int64_t stray = put_record(4, {"other"});
  const int64_t owner_dma = dma_of(owner);
  write_i64(path_, stray + 16, owner_dma);
  put_i32_at(stray + 24, mle_size(owner));
  msg_log_clear();
  EXPECT_EQ(rcred(db_, low_word(stray), high_word(stray)), nullptr);
  EXPECT_EQ(entries_with("Record belongs to another MLE, "), 1);
  EXPECT_EQ(file_i64(path_, owner_dma + 8), owner);
  held_module kept(rcred(db_, low_word(owner), high_word(owner)));
  ASSERT_NE(kept.get(), nullptr);
  EXPECT_STREQ(fld_text(kept.get(), 1, 0), "owner");
}

TEST_F(reads, TerminatorAndHeaderOffsetsAreMendedInTheBufferOnly) {
  const int64_t ml = put_record(4, {"abc"});
  const int64_t dma = dma_of(ml);
  const int32_t size = mle_size(ml);
  const uint8_t x = 'x';
  write_bytes(path_, dma + size - 1, &x, 1);
  msg_log_clear();
  {
    held_module m(rcred(db_, low_word(ml), high_word(ml)));
    ASSERT_NE(m.get(), nullptr);
    EXPECT_EQ(m->record[size - 1], 0);
    EXPECT_EQ(entries_with("(S) Record terminator not NULL, "), 1);
  }
  EXPECT_EQ(file_bytes(path_, dma + size - 1, 1)[0], 'x');

  const uint8_t nul = 0;
  write_bytes(path_, dma + size - 1, &nul, 1);
  put_i32_at(dma + 20, size + 10);  // first-field offset past the end
  put_i32_at(dma + 4, size + 20);
  held_module m(rcred(db_, low_word(ml), high_word(ml)));
  ASSERT_NE(m.get(), nullptr);
  EXPECT_EQ(rec_first_text(m->record), 24u);
  EXPECT_EQ(rec_bin_offset(m->record), 0u);
  EXPECT_STREQ(fld_text(m.get(), 1, 0), "abc");
  EXPECT_EQ(get_i32le(file_bytes(path_, dma + 20, 4).data()), size + 10);
}

TEST_F(reads, NoRetryHandsTheFirstAttemptOut) {
  const int64_t ml = put_record(4, {"abc"});
  const int32_t size = mle_size(ml);
  const uint8_t x = 'x';
  write_bytes(path_, dma_of(ml) + size - 1, &x, 1);
  globals_block()->no_read_retry = 1;
  held_module m(rcred(db_, low_word(ml), high_word(ml)));
  ASSERT_NE(m.get(), nullptr);
  EXPECT_EQ(m->record[size - 1], 'x');  // as read: the mend comes only on later attempts
}

// Locked reads

TEST_F(reads, RcredlGivesAWorkingCopyBesideTheRecordAsRead) {
  const int64_t ml = put_record(4, {"locked", "record"});
  held_module m(rcredl(db_, low_word(ml), high_word(ml)));
  ASSERT_NE(m.get(), nullptr);
  memory_module *image = m->partner;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->partner, m.get());
  EXPECT_EQ(m->flags, mmd_flag_locked_copy);
  EXPECT_EQ(image->flags, mmd_flag_before_image);
  EXPECT_NE(m->block->dma_lo & mmd_lock_mark, 0u);
  EXPECT_EQ(image->block->dma_lo & mmd_lock_mark, 0u);
  EXPECT_EQ(join_i64(m->block->dma_lo & ~mmd_lock_mark, m->block->dma_hi), dma_of(ml));
  EXPECT_EQ(record_bytes(m.get()), record_bytes(image));
  EXPECT_EQ(m->db, db_);
  EXPECT_EQ(image->db, db_);
  EXPECT_FALSE(other_can_lock(ml));
  EXPECT_EQ(lock_table_holds_of(db_, ml, pws_.get()), 1);

  // Changing the copy leaves the image as read.
  ASSERT_EQ(fld_put(m.get(), 2, 0, "changed"), fld_ok);
  EXPECT_STREQ(fld_text(image, 2, 0), "record");

  rcdmp(m.release());
  EXPECT_TRUE(other_can_lock(ml));
  EXPECT_EQ(lock_entry_count(), 0);
}

TEST_F(reads, ALockedReadWithoutCopyGivesTheRecordItself) {
  const int64_t ml = put_record(5, {"vendor"});
  pws_->pws_flags7 |= pws7_no_copy;
  held_module m(rcredlf(db_, low_word(ml), high_word(ml), 5));
  pws_->pws_flags7 &= ~pws7_no_copy;
  ASSERT_NE(m.get(), nullptr);
  EXPECT_EQ(m->partner, nullptr);
  EXPECT_EQ(m->flags, mmd_flag_locked_copy);
  EXPECT_NE(m->block->dma_lo & mmd_lock_mark, 0u);
  EXPECT_FALSE(other_can_lock(ml));
}

TEST_F(reads, AFailedLockedReadLeavesNoLock) {
  const int64_t ml = put_record(4, {"customer"});
  EXPECT_EQ(rcredlf(db_, low_word(ml), high_word(ml), 5), nullptr);
  EXPECT_TRUE(other_can_lock(ml));
  EXPECT_EQ(lock_entry_count(), 0);

  // Held by another workstation while the work space does not wait: refused at once.
  ASSERT_EQ(win_file_lock(other_, lock_record_pos(ml), 1, 1), win_ok);
  pws_->pws_flags5 |= pws5_no_wait;
  EXPECT_EQ(rcredl(db_, low_word(ml), high_word(ml)), nullptr);
  EXPECT_EQ(lock_entry_count(), 0);
}

TEST_F(reads, FreeingALockedReadReleasesItsHoldOnce) {
  const int64_t ml = put_record(4, {"twice"});
  memory_module *first = rcredl(db_, low_word(ml), high_word(ml));
  memory_module *second = rcredl(db_, low_word(ml), high_word(ml));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(lock_table_holds_of(db_, ml, pws_.get()), 2);
  rec_release_read_lock(first);
  rec_release_read_lock(first);  // the mark is gone: nothing more
  EXPECT_EQ(lock_table_holds_of(db_, ml, pws_.get()), 1);
  EXPECT_FALSE(other_can_lock(ml));
  rcdmp(first);
  EXPECT_EQ(lock_table_holds_of(db_, ml, pws_.get()), 1);
  // sb_free_module releases the hold itself once the memory module calls the hook; until then
  // rcdmp does.
  rcdmp(second);
  EXPECT_TRUE(other_can_lock(ml));
  EXPECT_EQ(lock_entry_count(), 0);
}

TEST_F(reads, SbFreeModuleOfALockedReadReleasesItsHold) {
  const int64_t ml = put_record(4, {"freed"});
  memory_module *m = rcredl(db_, low_word(ml), high_word(ml));
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(other_can_lock(ml));
  EXPECT_EQ(sb_free_module(m), 1);
  EXPECT_TRUE(other_can_lock(ml));
  EXPECT_EQ(lock_entry_count(), 0);
}

// Copies of locked records

TEST_F(reads, CopyingALockedRecordLocksTheDestination) {
  const int64_t ml = put_record(4, {"source"});
  const int64_t target = put_record(4, {"target"});
  held_module src(rcredl(db_, low_word(ml), high_word(ml)));
  ASSERT_NE(src.get(), nullptr);
  struct Case {
    bool no_lock;
    bool locked_after;
  };
  const Case cases[] = {{true, false}, {false, true}};
  for (const Case &c : cases) {
    held_module dst(rcalc(db_, 4));
    rec_set_mldma(dst->record, target);
    if (c.no_lock) pws_->pws_flags13 |= pws13_no_copy_lock;
    ASSERT_EQ(rccpy(src.get(), dst.get()), 1);
    EXPECT_EQ(rec_mldma(dst->record), target);
    EXPECT_STREQ(fld_text(dst.get(), 1, 0), "source");
    EXPECT_EQ((dst->flags & mmd_flag_locked_copy) != 0, c.locked_after) << c.no_lock;
    EXPECT_EQ(!other_can_lock(target), c.locked_after) << c.no_lock;
    EXPECT_EQ(pws_->pws_flags13 & pws13_no_copy_lock, 0u);
  }
  EXPECT_TRUE(other_can_lock(target));  // the locked copy released its hold when freed
}

TEST_F(reads, ACopiedSlotRecordLocksItsSlotKey) {
  const int64_t ml = put_record(4, {"source"});
  held_module src(rcredl(db_, low_word(ml), high_word(ml)));
  ASSERT_NE(src.get(), nullptr);
  held_module dst(rcalc(db_, 1012));
  rec_set_mldma(dst->record, 12);
  ASSERT_EQ(rccpy(src.get(), dst.get()), 1);
  EXPECT_EQ(lock_table_holds_of(db_, lock_key_slot(12), pws_.get()), 1);
  EXPECT_FALSE(other_can_lock(lock_key_slot(12)));
  EXPECT_EQ(lock_table_find(db_, 12), nullptr);  // never the slot number as a key
  EXPECT_TRUE(other_can_lock(12));
}

// One-of-a-kind records

TEST_F(reads, RconeOfEmptySlots) {
  const int16_t another = toropen(make_db("OTHER.DB").c_str());
  ASSERT_GT(another, 0);
  struct Case {
    int16_t db;
    int16_t slot;
    bool made;
  };
  const Case cases[] = {
      {db_, 12, true},
      {0, 13, true},
      {db_, 10, false},  // System Defaults are never made here
      {another, 12, false},
  };
  const rec_read_services svc{nullptr, write_slot_record};
  rec_set_read_services(&svc);
  for (const Case &c : cases) {
    slot_writes = 0;
    held_module m(rcone(c.db, c.slot));
    EXPECT_EQ(slot_writes, c.made ? 1 : 0) << c.slot;
    if (!c.made) {
      EXPECT_EQ(m.get(), nullptr) << c.slot;
      continue;
    }
    ASSERT_NE(m.get(), nullptr) << c.slot;
    EXPECT_EQ(rec_file(m->record), db_slot_file_base + c.slot);
    EXPECT_EQ(rec_mldma(m->record), c.slot);
    EXPECT_EQ(rec_size(m->record), 25);
    EXPECT_EQ(m->handed_out, 0u);
    EXPECT_NE(file_i64(path_, hdr_slot(c.slot)), 0);
  }
  // Without a writer an empty slot stays empty and the read ends.
  rec_set_read_services(nullptr);
  EXPECT_EQ(rcone(db_, 20), nullptr);
}

TEST_F(reads, RconeReadsTheSlotAndMendsItsHeaderInTheBuffer) {
  const int64_t dma = put_slot(11, {"printers"});
  write_i64(path_, dma + 8, 4242);  // a header that names no slot
  held_module m(rcone(db_, 11));
  ASSERT_NE(m.get(), nullptr);
  EXPECT_STREQ(fld_text(m.get(), 1, 0), "printers");
  EXPECT_EQ(rec_mldma(m->record), 11);
  EXPECT_EQ(rec_file(m->record), 1011);
  EXPECT_EQ(file_i64(path_, dma + 8), 4242);

  EXPECT_EQ(rcone(db_, 128), nullptr);
  EXPECT_EQ(rcone(db_, -1), nullptr);
}

TEST_F(reads, RconelLocksTheSlotKey) {
  put_slot(10, {"defaults"});
  held_module m(rconel(db_, 10));
  ASSERT_NE(m.get(), nullptr);
  ASSERT_NE(m->partner, nullptr);
  EXPECT_FALSE(other_can_lock(lock_key_defaults));
  EXPECT_TRUE(other_can_lock(10));
  rcdmp(m.release());
  EXPECT_TRUE(other_can_lock(lock_key_defaults));
}

// The reuse buffer

TEST_F(reads, TheReuseBufferIsRefilledInPlace) {
  const std::string big(3000, 'b');
  const int64_t small = put_record(4, {"small"});
  const int64_t large = put_record(4, {big.c_str()});
  memory_module *buffer = sb_alloc_module(100);
  pws_->reuse_mmd = buffer;
  for (int64_t ml : {small, large}) {
    pws_->pws_flags8 |= pws8_reuse;
    memory_module *m = rcred(db_, low_word(ml), high_word(ml));
    EXPECT_EQ(m, buffer);
    EXPECT_EQ(pws_->pws_flags8 & pws8_reuse, 0u);
    EXPECT_EQ(sb_module_check(buffer), mmd_ok);
  }
  EXPECT_EQ(std::string(fld_text(buffer, 1, 0)), big);

  // A read that finds nothing gives null and leaves the buffer to the work space.
  ASSERT_EQ(mlfre(db_, small), 1);
  pws_->pws_flags8 |= pws8_reuse;
  EXPECT_EQ(rcred(db_, low_word(small), high_word(small)), nullptr);
  EXPECT_EQ(sb_module_check(buffer), mmd_ok);

  // A large-record read lays the buffer out with a cache.
  pws_->pws_flags8 |= pws8_reuse;
  pws_->pws_flags1 |= pws1_large;
  EXPECT_EQ(rcred(db_, low_word(large), high_word(large)), buffer);
  EXPECT_NE(buffer->cache, nullptr);
  EXPECT_EQ(std::string(fld_text(buffer, 1, 0)), big);

  // A locked read with a working copy does not take it: the copy owns what it was read into.
  pws_->pws_flags8 |= pws8_reuse;
  memory_module *copy = rcredl(db_, low_word(large), high_word(large));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, buffer);
  EXPECT_NE(copy->partner, buffer);
  rcdmp(copy);
  EXPECT_EQ(sb_module_check(buffer), mmd_ok);
  pws_->reuse_mmd = nullptr;
  sb_free_module(buffer);
}

// Counting fields

TEST_F(reads, CountFieldsMeasuresTextsAndNumbers) {
  const int64_t ml = put_record(4, {"a\xff"
                                    "b\xff"
                                    "c",
                                    "", "d"});
  int32_t text_end = -1, most = -1, dint_end = -1, most_dint = -1;
  EXPECT_EQ(CountFields(db_, low_word(ml), high_word(ml), nullptr, &text_end, &most, &dint_end,
                        &most_dint),
            1000);
  EXPECT_EQ(text_end, 4);
  EXPECT_EQ(most, 3);
  EXPECT_EQ(dint_end, 1);
  EXPECT_EQ(most_dint, 0);

  held_module m(rcred(db_, low_word(ml), high_word(ml)));
  ASSERT_EQ(fld_put_dint(m.get(), 1, 2, 5, 0), fld_ok);
  ASSERT_EQ(fld_put_dint(m.get(), 2, 0, 7, 0), fld_ok);
  EXPECT_EQ(CountFields(db_, 0, 0, m.get(), nullptr, nullptr, &dint_end, &most_dint), 1000);
  EXPECT_EQ(dint_end, 3);
  EXPECT_EQ(most_dint, 2);

  EXPECT_EQ(CountFields(db_, 0, 0, nullptr, &text_end, nullptr, nullptr, nullptr), 0);
}

TEST_F(reads, CountFieldsSignalsMoreThanAThousand) {
  memory_module *m = sb_alloc_module(4096);
  ASSERT_EQ(fld_put(m, 1001, 0, "last"), fld_ok);
  sb_beep_reset();
  int32_t text_end = 0;
  EXPECT_EQ(CountFields(db_, 0, 0, m, &text_end, nullptr, nullptr, nullptr), 1000);
  EXPECT_EQ(text_end, 1002);
  EXPECT_EQ(sb_beep_count(0), 1u);
  sb_free_module(m);
}

}  // namespace
