// Record writes and deletes: new records with their MLE and lock, rewrites in place and moves,
// one-of-a-kind slots, file-number changes, deletes, the index elements each of them keeps in
// step (splits included), the refusals and the failures, and a run of two real processes
// writing and deleting the same file under record locks. Every scenario ends with the
// integrity check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record_image.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "record/index_search.h"
#include "record/tests/engine_fixture.h"
#include "record/tests/peer_process.h"

namespace {

using layout = std::pair<std::vector<test_segment>, uint8_t>;
using elems = std::vector<test_element>;

// An index over one text field: its key is the text, width bytes.
layout text_on(int16_t field, uint8_t width, uint16_t extra = 0) {
  // The single segment's width is also the whole key length. The flags in extra share one 16-bit
  // word with the kind, so a repeating or word index differs from a plain text index only in that
  // word.
  return {{{field, static_cast<uint16_t>(ix_kind_text | extra), width}}, width};
}

const std::string filler(60, 'x');  // keeps records above the smallest free-chain size

// File 5 has a name index (field 1) and a code index over the elements of field 3; file 6 a
// name index.
class RecordWrite : public EngineFixture {
 protected:
  // The base set-up runs first because the indexes are made in the database it opens. The indexes
  // exist before a test writes its first record, so the record writer, not a later build, has to
  // fill them.
  void SetUp() override {
    EngineFixture::SetUp();
    // The order of the layouts fixes the index numbers: names are index 1 and codes index 2 of
    // file 5, and the expected log texts "file 5, index 1" and "file 5, index 2" depend on it.
    auto f5 = index_file(5, {text_on(1, 12), text_on(3, 8, ix_seg_repeat)});
    name5_ = f5[0];
    code5_ = f5[1];
    name6_ = index_file(6, {text_on(1, 12)})[0];
  }

  // The element of h for text and mlDMA, as the index stores it (K + 16 bytes of room).
  std::vector<uint8_t> element_of(memory_module *h, const std::string &text, int64_t ml) {
    // The key length comes from the handle's descriptor, so the helper fits an index of another
    // width too. Text longer than the key is cut, and shorter text keeps the zero fill: ACME in a
    // key of 12 is four letters and eight zero bytes.
    const uint32_t K = ix_desc_key_length(ix_handle_desc(h));
    std::vector<uint8_t> e(K + 16, 0);
    std::memcpy(e.data(), text.data(), std::min<size_t>(text.size(), K));
    ix_element_set_mldma(e.data(), K, ml);
    return e;
  }

  // The tests use these handles to look into the trees and to reach their roots; none of them
  // frees one.
  memory_module *name5_ = nullptr;
  memory_module *code5_ = nullptr;
  memory_module *name6_ = nullptr;
};

TEST_F(RecordWrite, NewRecordGetsItsMleCountLockAndKeys) {
  // 0xFF separates the elements of a repeating field. The literal is split after it because a hex
  // escape takes in every hex digit that follows, and the B's would be read as part of it.
  memory_module *m = record(5, {"ACME", filler,
                                "AA\xFF"
                                "BB"});
  const int64_t ml = rcwrt(db_, m);
  ASSERT_GE(ml, db_header_bytes);
  EXPECT_EQ(rec_mldma(m->record), ml);
  EXPECT_EQ(mlfirst(db_, 5), ml) << "the new MLE heads file 5's chain";
  EXPECT_EQ(count_of(5), 1);
  const db_mle e = mle_at(ml);
  // While the record is locked, the low word of the module's address carries the lock mark, which
  // has to be masked out before it can equal the address in the MLE.
  EXPECT_EQ(e.record, join_i64(m->block->dma_lo & ~mmd_lock_mark, m->block->dma_hi));
  EXPECT_EQ(e.size, rec_size(m->record));
  EXPECT_EQ(rec_size(m->record) % 2, 0);

  EXPECT_TRUE(m->flags & mmd_flag_locked_copy);
  EXPECT_TRUE(m->block->dma_lo & mmd_lock_mark);
  // The test itself asked for no lock: the one hold came with the new MLE inside rcwrt.
  EXPECT_EQ(lock_table_holds_of(db_, ml, pws_.get()), 1);
  ASSERT_NE(m->partner, nullptr);
  EXPECT_EQ(m->partner->flags, mmd_flag_before_image);
  EXPECT_EQ(rccmp(m, m->partner), 0) << "the before-image is what was written";

  EXPECT_EQ(elements(name5_), (elems{{"ACME", ml}}));
  // Two elements in field 3 give two index elements, both pointing at the same record and listed
  // in key order.
  EXPECT_EQ(elements(code5_), (elems{{"AA", ml}, {"BB", ml}}));
  EXPECT_TRUE(elements(name6_).empty());

  sb_free_module(m);
  EXPECT_EQ(lock_table_holds_of(db_, ml, pws_.get()), 0) << "releasing the module unlocks";
  memory_module *back = rcred(db_, low_word(ml), high_word(ml));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(field(back, 1), "ACME");
  sb_free_module(back);
  EXPECT_TRUE(integrity_sound(db_));
}

TEST_F(RecordWrite, SameSizeRewriteStaysInPlaceWithoutIndexWork) {
  const int64_t ml = write_new(5, {"ACME", "aaaa", "AA"});
  const int64_t dma = mlpdma(db_, ml);
  // These are raw bytes of the file, taken before the rewrite, so a change in the chain heads or
  // in the MLE shows up even if the values read through the engine would look alike.
  const auto chains = file_bytes(path("ACME.DB"), 0, hdr_chains_end);
  const auto mle = file_bytes(path("ACME.DB"), ml, db_mle_bytes);
  const int64_t n1 = test_index_changes(db_, name5_), n2 = test_index_changes(db_, code5_);

  memory_module *m = read_locked(ml);
  // Four letters replace four letters, so the record size stays as it was, and field 2 is in
  // neither index of file 5.
  ASSERT_EQ(fld_put(m, 2, 0, "bbbb"), fld_ok);
  EXPECT_EQ(rcwrt(db_, m), ml);
  EXPECT_EQ(mlpdma(db_, ml), dma);
  EXPECT_EQ(file_bytes(path("ACME.DB"), 0, hdr_chains_end), chains) << "no space taken or freed";
  EXPECT_EQ(file_bytes(path("ACME.DB"), ml, db_mle_bytes), mle) << "the MLE is not touched";
  EXPECT_EQ(test_index_changes(db_, name5_), n1) << "unchanged keys cost no index work";
  EXPECT_EQ(test_index_changes(db_, code5_), n2);

  // Written again unchanged: nothing at all happens to the indexes.
  EXPECT_EQ(rcwrt(db_, m), ml);
  EXPECT_EQ(test_index_changes(db_, name5_), n1);
  sb_free_module(m);

  memory_module *back = rcred(db_, low_word(ml), high_word(ml));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(field(back, 2), "bbbb");
  sb_free_module(back);
  // A message about the database being expanded may come at any time space is taken, so it is left
  // out of the count; the last log text is shown when something else was logged.
  EXPECT_EQ(messages_besides("Expand database"), 0) << msg_log_text(msg_log_count() - 1);
  EXPECT_TRUE(integrity_sound(db_));
}

TEST_F(RecordWrite, GrowingRecordMovesAndFreesItsOldSpace) {
  const int64_t ml = write_new(5, {"ACME", filler});
  const int64_t old_dma = mlpdma(db_, ml);
  memory_module *m = read_locked(ml);
  // Field 4 is new to this record, so the size grows and the old space no longer fits. The MLE
  // takes the new address, which is why ml stays good for whoever holds it.
  ASSERT_EQ(fld_put(m, 4, 0, "one more field"), fld_ok);
  ASSERT_EQ(rcwrt(db_, m), ml) << "the mlDMA stays";
  const db_mle e = mle_at(ml);
  EXPECT_NE(e.record, old_dma);
  EXPECT_EQ(e.size, rec_size(m->record));
  EXPECT_TRUE(heads_a_free_chain(old_dma)) << "the old space went into a free chain";
  EXPECT_EQ(elements(name5_), (elems{{"ACME", ml}}));

  // Shrinking moves it again, into space of the new size.
  ASSERT_EQ(fld_put(m, 4, 0, ""), fld_ok);
  ASSERT_EQ(rcwrt(db_, m), ml);
  // Compared with the grown record's place only: getting the very first block back from its free
  // chain would be just as right.
  EXPECT_NE(mle_at(ml).record, e.record);
  EXPECT_EQ(mle_at(ml).size, rec_size(m->record));
  sb_free_module(m);
  EXPECT_TRUE(integrity_sound(db_));
}

TEST_F(RecordWrite, KeyChangeTouchesOnlyTheIndexWhoseKeyChanged) {
  const int64_t ml = write_new(5, {"ACME", filler,
                                   "AA\xFF"
                                   "BB"});
  // Read before both writes, so the difference checked at the end covers the two together: the
  // name change adds 0, the code change adds 2.
  const int64_t codes = test_index_changes(db_, code5_);
  memory_module *m = read_locked(ml);
  ASSERT_EQ(fld_put(m, 1, 0, "BETA"), fld_ok);
  ASSERT_EQ(rcwrt(db_, m), ml);
  EXPECT_EQ(elements(name5_), (elems{{"BETA", ml}}));
  EXPECT_EQ(test_index_changes(db_, code5_), codes);

  // One code replaced: one delete and one insert, the other code stays.
  ASSERT_EQ(fld_put(m, 3, 0,
                    "AA\xFF"
                    "CC"),
            fld_ok);
  ASSERT_EQ(rcwrt(db_, m), ml);
  EXPECT_EQ(elements(code5_), (elems{{"AA", ml}, {"CC", ml}}));
  EXPECT_EQ(test_index_changes(db_, code5_), codes + 2);
  sb_free_module(m);
  EXPECT_TRUE(integrity_sound(db_));
}

TEST_F(RecordWrite, RepeatingFieldWithEqualElementsKeepsItsElement) {
  // Both elements give one and the same index element: changing the second one must not take
  // the first one's element away.
  const int64_t ml = write_new(5, {"ACME", filler,
                                   "AA\xFF"
                                   "AA"});
  // An index element is the key plus the record's mlDMA, so two equal codes of one record cannot
  // be told apart and are stored once.
  EXPECT_EQ(elements(code5_), (elems{{"AA", ml}}));
  memory_module *m = read_locked(ml);
  // The old set of keys is {AA} and the new one {AA, BB}, so the right work is one insert and no
  // delete. Comparing position by position would see AA turn into BB in the second place and
  // delete the element the first place still needs.
  ASSERT_EQ(fld_put(m, 3, 0,
                    "AA\xFF"
                    "BB"),
            fld_ok);
  ASSERT_EQ(rcwrt(db_, m), ml);
  EXPECT_EQ(elements(code5_), (elems{{"AA", ml}, {"BB", ml}}));
  sb_free_module(m);
  EXPECT_TRUE(integrity_sound(db_));
}

TEST_F(RecordWrite, FileNumberChangeMovesChainCountAndIndexes) {
  const int64_t other = write_new(5, {"OTHER", filler});
  // Written second, so it heads file 5's chain, in front of the other record. Taking it out
  // therefore has to change the head of the chain; the delete test further down covers a record
  // that is not at the head.
  const int64_t ml = write_new(5, {"ACME", filler, "AA"});
  memory_module *m = read_locked(ml);
  // This changes the number in the module's image only. The chain, the two counts and the elements
  // of both files' indexes follow when rcwrt finds that the number differs from the stored one.
  rec_set_file(m->record, 6);
  ASSERT_EQ(rcwrt(db_, m), ml);
  EXPECT_EQ(mlfirst(db_, 5), other);
  EXPECT_EQ(mlget(db_, other, 1), 0) << "file 5's chain holds only the other record";
  EXPECT_EQ(mlfirst(db_, 6), ml);
  EXPECT_EQ(count_of(5), 1);
  EXPECT_EQ(count_of(6), 1);
  EXPECT_EQ(elements(name5_), (elems{{"OTHER", other}}));
  EXPECT_TRUE(elements(code5_).empty());
  EXPECT_EQ(elements(name6_), (elems{{"ACME", ml}}));

  // Written again: it stays where it is.
  ASSERT_EQ(fld_put(m, 2, 0, "changed"), fld_ok);
  ASSERT_EQ(rcwrt(db_, m), ml);
  // The count would be 2 if the second write still took the record for one that comes from file 5.
  EXPECT_EQ(count_of(6), 1);
  EXPECT_EQ(mlfirst(db_, 6), ml);
  sb_free_module(m);
  EXPECT_TRUE(integrity_sound(db_));
}

TEST_F(RecordWrite, OneOfAKindRecordsGoThroughTheirSlot) {
  // File numbers from 1000 up stand for header slots: 1005 is slot 5. It has nothing to do with
  // file 5, whose chain has to stay empty below.
  memory_module *m = record(1005, {"slot five", filler});
  // For a one-of-a-kind record rcwrt returns the address of the record itself, not an mlDMA, so
  // the value changes when the record moves. The image keeps the slot number, 5, where other
  // records keep their mlDMA.
  const int64_t dma = rcwrt(db_, m);
  ASSERT_GE(dma, db_header_bytes);
  EXPECT_EQ(header_i64(hdr_slot(5)), dma);
  EXPECT_EQ(rec_mldma(m->record), 5);
  EXPECT_EQ(mlfirst(db_, 5), 0) << "no MLE";

  ASSERT_EQ(fld_put(m, 3, 0, "grown"), fld_ok);
  const int64_t moved = rcwrt(db_, m);
  ASSERT_GE(moved, db_header_bytes);
  EXPECT_NE(moved, dma);
  EXPECT_EQ(header_i64(hdr_slot(5)), moved);
  EXPECT_TRUE(heads_a_free_chain(dma));
  ASSERT_EQ(fld_put(m, 3, 0, "GROWN"), fld_ok);
  // The text changes only from small to capital letters, so the size is equal and the address
  // returned is the one of the write before.
  EXPECT_EQ(rcwrt(db_, m), moved) << "same size: in place";
  sb_free_module(m);

  memory_module *back = rcone(db_, 5);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(field(back, 3), "GROWN");
  sb_free_module(back);

  // An empty slot read is given an empty record, stored by the writer.
  const rec_read_services services{nullptr, rcwrt};
  // rcone writes the empty record through the writer given here; the other service is not needed
  // for this case and stays null.
  rec_set_read_services(&services);
  memory_module *made = rcone(db_, 3);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(rec_file(made->record), 1003);
  EXPECT_NE(header_i64(hdr_slot(3)), 0);
  sb_free_module(made);
  EXPECT_TRUE(integrity_sound(db_));
}

TEST_F(RecordWrite, SystemDefaultsNeedsAStoredRecordOfFullSize) {
  // Nothing is written into an empty slot 10.
  memory_module *first = record(1010, {std::string(200, 'd')});
  // The slot holds no record yet, and for slot 10 the writer does not make the first one, as it
  // does for slot 5. The zero result and the slot still being 0 show that no space was hung into
  // it.
  EXPECT_EQ(rcwrt(db_, first), 0);
  EXPECT_TRUE(logged("System Defaults record may be damaged"));
  EXPECT_EQ(header_i64(hdr_slot(10)), 0);
  sb_free_module(first);

  // A record placed into the slot as the company set-up leaves it.
  memory_module *seed = record(1010, {std::string(200, 'd')});
  // The writer refuses to fill this slot, so the test does its work by hand, beginning with the
  // slot number that a one-of-a-kind record carries in place of an mlDMA.
  rec_set_mldma(seed->record, 10);
  const int32_t size = rec_size(seed->record);
  const int64_t dma = dbalc(db_, 0, size);
  // The record's bytes go to the file before the header slot is set, so the slot points at a
  // complete record from the moment it is filled.
  ASSERT_EQ(torout(db_, low_word(dma), high_word(dma), static_cast<uint32_t>(size), seed->record),
            1);
  uint8_t word[8];
  put_i64le(word, dma);
  ASSERT_TRUE(write_header(db_, hdr_slot(10), word, 8));
  sb_free_module(seed);

  struct Case {
    size_t text;
    bool written;
  };
  // The stored record has 200 characters of text. The case of 98 shrinks it and is still written,
  // so it is not shrinking that is refused but a size under a fixed limit, which lies between the
  // first two cases.
  const Case cases[] = {{70, false}, {98, true}, {300, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    msg_log_clear();
    // Read afresh under its lock in each round, so a refused change from the round before does not
    // linger in the image.
    memory_module *m = rconel(db_, 10);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(fld_put(m, 1, 0, std::string(c.text, 'e').c_str()), fld_ok);
    const int64_t before = header_i64(hdr_slot(10));
    const int64_t r = rcwrt(db_, m);
    EXPECT_EQ(r != 0, c.written) << "size " << rec_size(m->record);
    EXPECT_EQ(logged("System Defaults record may be damaged"), !c.written);
    if (!c.written) {
      EXPECT_EQ(header_i64(hdr_slot(10)), before);
    }
    sb_free_module(m);
  }
  memory_module *back = rcone(db_, 10);
  ASSERT_NE(back, nullptr);
  // The text of the last case, 300 characters, which shows that growing past the size first stored
  // works as well.
  EXPECT_EQ(field(back, 1), std::string(300, 'e'));
  sb_free_module(back);
  EXPECT_TRUE(integrity_sound(db_));
}

TEST_F(RecordWrite, DeleteRemovesElementsMleCountAndSpace) {
  const int64_t ml = write_new(5, {"ACME", filler,
                                   "AA\xFF"
                                   "BB"});
  // New MLEs go to the head of the chain, so this record now stands in front of the one to be
  // deleted. The delete has to mend the link in a neighbour and leave the head alone.
  const int64_t keep = write_new(5, {"BETA", filler});
  memory_module *m = read_locked(ml);
  // Asked for before the delete, as the freed MLE no longer leads to the record's old place.
  const int64_t dma = mlpdma(db_, ml);
  // A delete that succeeds takes the module with it, so m is neither used nor freed after this
  // line.
  EXPECT_EQ(rcdel(db_, m), 1);
  EXPECT_TRUE(fmt_mle_is_freed(mle_at(ml)));
  EXPECT_EQ(count_of(5), 1);
  EXPECT_EQ(mlfirst(db_, 5), keep);
  EXPECT_EQ(elements(name5_), (elems{{"BETA", keep}}));
  EXPECT_TRUE(elements(code5_).empty());
  EXPECT_TRUE(heads_a_free_chain(dma));
  EXPECT_EQ(lock_table_holds_of(db_, ml, pws_.get()), 0) << "the module took its lock along";
  EXPECT_EQ(messages_besides("Expand database"), 0) << msg_log_text(msg_log_count() - 1);

  memory_module *gone = rcred(db_, low_word(ml), high_word(ml));
  EXPECT_EQ(gone, nullptr);
  sb_free_module(gone);
  EXPECT_TRUE(integrity_sound(db_));
}

TEST_F(RecordWrite, DeleteTakesTheStoredKeysNotUnsavedChanges) {
  const int64_t ml = write_new(5, {"ACME", filler, "AA"});
  memory_module *m = read_locked(ml);
  // The module now shows keys that were never stored. The delete has to look for ACME and AA, the
  // stored ones: looking for UNSAVED and ZZ would log missing keys and leave two elements pointing
  // at a deleted record.
  ASSERT_EQ(fld_put(m, 1, 0, "UNSAVED"), fld_ok);
  ASSERT_EQ(fld_put(m, 3, 0, "ZZ"), fld_ok);
  EXPECT_EQ(rcdel(db_, m), 1);
  EXPECT_TRUE(elements(name5_).empty());
  EXPECT_TRUE(elements(code5_).empty());
  EXPECT_FALSE(logged("key not found"));
  EXPECT_TRUE(integrity_sound(db_));
}

TEST_F(RecordWrite, DeleteOfAnUnlockedRecordWarnsAndDeletes) {
  const int64_t ml = write_new(5, {"ACME", filler});
  // Read without a lock, which rcdel reports in the log but does not refuse.
  memory_module *m = rcred(db_, low_word(ml), high_word(ml));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(rcdel(db_, m), 1);
  EXPECT_TRUE(logged("Record is not locked"));
  EXPECT_EQ(count_of(5), 0);
  EXPECT_TRUE(integrity_sound(db_));
}

TEST_F(RecordWrite, DeleteRefusals) {
  const int64_t ml = write_new(5, {"ACME", filler});
  // Has to be read before the delete below, since the record cannot be read once its MLE is freed.
  memory_module *twice = read_locked(ml);  // a second module of the record, deleted below
  {
    memory_module *m = read_locked(ml);
    ASSERT_EQ(rcdel(db_, m), 1);
  }
  memory_module *slot = record(1005, {"one"});
  memory_module *slot0 = record(1000, {"zero"});
  memory_module *fresh = record(5, {"NEW"});
  struct Case {
    const char *what;
    memory_module *m;
    const char *message;
  };
  const Case cases[] = {
      {"one-of-a-kind", slot, "Can't delete one-of-a-kind records"},
      {"slot 0", slot0, "Can't delete one-of-a-kind records"},
      {"never written", fresh, "Record doesn't reference its MLE"},
      {"deleted before", twice, "Record doesn't reference its MLE"},
  };
  // Taken after the one delete that succeeds, so whatever differs at the end was done by a refused
  // one.
  const int64_t mark = header_i64(hdr_high_water);
  const auto chains = file_bytes(path("ACME.DB"), 0, hdr_chains_end);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    msg_log_clear();
    EXPECT_EQ(rcdel(db_, c.m), 0);
    EXPECT_TRUE(logged(c.message));
    // The opposite of a successful delete: after a refusal the module still belongs to the caller,
    // who frees it on the next line.
    EXPECT_EQ(sb_module_check(c.m), mmd_ok) << "the module is kept";
    sb_free_module(c.m);
  }
  EXPECT_EQ(header_i64(hdr_high_water), mark);
  EXPECT_EQ(file_bytes(path("ACME.DB"), 0, hdr_chains_end), chains) << "nothing freed twice";
  EXPECT_EQ(count_of(5), 0);
  EXPECT_EQ(rcdel(db_, nullptr), 0);
  EXPECT_TRUE(logged("Uninitialized MMD"));
  EXPECT_TRUE(integrity_sound(db_));
}

TEST_F(RecordWrite, MissingKeyGivesItsTwoMessagesAndTheWriteGoesOn) {
  const int64_t ml = write_new(5, {"ACME", filler});
  auto e = element_of(name5_, "ACME", ml);
  // With the element gone from the tree, the writer's own delete of the old key ACME, when the
  // name becomes ZETA, finds nothing.
  ASSERT_EQ(ixeld(db_, name5_, e.data(), 5, 1), 1) << "taken out behind the writer's back";
  msg_log_clear();

  memory_module *m = read_locked(ml);
  ASSERT_EQ(fld_put(m, 1, 0, "ZETA"), fld_ok);
  EXPECT_EQ(rcwrt(db_, m), ml);
  const int32_t first =
      msg_log_find("Can't delete index element - key not found (file 5, index 1)");
  // The key is shown in hex at its full width of 12: the four letters of ACME, then eight zero
  // bytes of fill.
  const int32_t second = msg_log_find("Key was: 41 43 4d 45 00 00 00 00 00 00 00 00 ");
  ASSERT_GE(first, 0);
  ASSERT_EQ(second, first + 1);
  EXPECT_EQ(msg_log_flags(first), 4u);
  EXPECT_EQ(msg_log_flags(second), 2u);
  // The missing old key does not stop the insert of the new one, so the index is right again after
  // the write.
  EXPECT_EQ(elements(name5_), (elems{{"ZETA", ml}}));
  sb_free_module(m);
  EXPECT_TRUE(integrity_sound(db_));
}

TEST_F(RecordWrite, RootSplitsAtTheTwoHundredAndFifthElement) {
  // Keys of 12 bytes make elements of 20: the root leaf holds 204 (4084 bytes in use).
  const int64_t root = ix_desc_root_dma(ix_handle_desc(name5_));
  char name[16];
  std::vector<int64_t> mls;
  for (int i = 0; i < 205; ++i) {
    std::snprintf(name, sizeof name, "K%04d", i);
    mls.push_back(write_new(5, {name}));
    uint8_t b[ix_block_size];
    ASSERT_NE(torin(db_, low_word(root), high_word(root), ix_block_size, b), nullptr);
    // Counting starts at 0, so this is the state after the 204th record: full, but still a single
    // leaf.
    if (i == 203) {
      EXPECT_FALSE(ix_block_is_branch(b));
      EXPECT_EQ(ix_block_used_bytes(b), 4084);
    }
  }
  // The descriptor is not changed by the split. The former root's elements go into blocks of their
  // own and the root block becomes the branch above them, so handles opened earlier, in other
  // processes too, still find the tree.
  EXPECT_EQ(ix_desc_root_dma(ix_handle_desc(name5_)), root) << "the root keeps its DMA";
  uint8_t b[ix_block_size];
  ASSERT_NE(torin(db_, low_word(root), high_word(root), ix_block_size, b), nullptr);
  ASSERT_TRUE(ix_block_is_branch(b));
  ASSERT_EQ(ix_block_element_count(b, 12), 2u);
  // Elements of a branch also hold the address of a child and so have a size of their own; the
  // second one begins that many bytes after the first.
  const uint32_t bl = ix_element_size(12, true);
  uint8_t left[ix_block_size], right[ix_block_size];
  const int64_t l_dma = ix_element_child(b + ix_block_first, 12);
  const int64_t r_dma = ix_element_child(b + ix_block_first + bl, 12);
  ASSERT_NE(torin(db_, low_word(l_dma), high_word(l_dma), ix_block_size, left), nullptr);
  ASSERT_NE(torin(db_, low_word(r_dma), high_word(r_dma), ix_block_size, right), nullptr);
  // The full leaf is not halved: a key behind all the others gets a new leaf to itself, 204 to 1,
  // which keeps leaves full when keys arrive in order.
  EXPECT_EQ(ix_block_element_count(left, 12), 204u);
  EXPECT_EQ(ix_block_element_count(right, 12), 1u);
  EXPECT_EQ(ix_element_mldma(right + ix_block_first, 12), mls.back());

  const auto all = elements(name5_);
  ASSERT_EQ(all.size(), 205u);
  EXPECT_EQ(all.front(), (test_element{"K0000", mls.front()}));
  EXPECT_EQ(all.back(), (test_element{"K0204", mls.back()}));
  EXPECT_TRUE(integrity_sound(db_));

  // Deleting the right leaf's only element empties it: it leaves the tree.
  memory_module *m = read_locked(mls.back());
  ASSERT_EQ(rcdel(db_, m), 1);
  EXPECT_EQ(elements(name5_).size(), 204u);
  EXPECT_TRUE(integrity_sound(db_));
}

TEST_F(RecordWrite, FailedIndexInsertFailsTheWriteAndNothingOfItStays) {
  // A root whose used count is damage: the insert is refused by the index.
  const int64_t root = ix_desc_root_dma(ix_handle_desc(code5_));
  uint8_t zero[2] = {0, 0};
  // Just the first two bytes of the root, its used count, are overwritten. The damage is in index
  // 2 on purpose: the element for index 1 goes in first and then has to be taken out again when
  // index 2 refuses.
  ASSERT_EQ(torout(db_, low_word(root), high_word(root), sizeof zero, zero), 1);
  const int64_t mark = header_i64(hdr_high_water);
  msg_log_clear();

  memory_module *m = record(5, {"ACME", filler, "AA"});
  EXPECT_EQ(rcwrt(db_, m), 0) << "the caller hears of the failure";
  EXPECT_TRUE(logged("Can't add index element (file 5, index 2"));
  EXPECT_TRUE(logged("Can't write record"));
  // With no mlDMA in its image the module can be handed to rcwrt again, which then treats it as
  // new instead of looking for an MLE that was given back.
  EXPECT_EQ(rec_mldma(m->record), 0) << "the module is a new record again";
  EXPECT_TRUE(elements(name5_).empty()) << "index 1's element went back with the record";
  EXPECT_EQ(count_of(5), 0);
  EXPECT_EQ(header_i64(hdr_high_water), mark) << "its space went back";
  EXPECT_EQ(mlfirst(db_, 5), 0) << "no MLE stays";
  sb_free_module(m);
  EXPECT_FALSE(integrity_sound(db_)) << "the check still sees the broken index";
}

TEST_F(RecordWrite, WriteRefusals) {
  memory_module *no_file = record(0, {"x"});
  // 1200 stands for slot 200, which is beyond the slots there are, while plain 200 in the next
  // line is beyond the file numbers. The two are refused by different checks.
  memory_module *bad_slot = record(1200, {"x"});
  memory_module *big_file = record(200, {"x"});
  struct Case {
    const char *what;
    memory_module *m;
    const char *message;
  };
  const Case cases[] = {
      {"no module", nullptr, "Uninitialized MMD"},
      {"file 0", no_file, "Record file number is null"},
      {"slot 200", bad_slot, "Invalid one-of-a-kind slot"},
      {"file 200", big_file, "Invalid file number 200"},
  };
  const int64_t mark = header_i64(hdr_high_water);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    msg_log_clear();
    EXPECT_EQ(rcwrt(db_, c.m), 0);
    EXPECT_TRUE(logged(c.message));
    if (c.m) {
      EXPECT_EQ(rec_mldma(c.m->record), 0);
    }
  }
  // Compared once after all the cases: each refusal has to come before space is asked for, or the
  // mark would have moved.
  EXPECT_EQ(header_i64(hdr_high_water), mark) << "no space taken";
  for (const Case &c : cases) sb_free_module(c.m);
  EXPECT_TRUE(integrity_sound(db_));
}

TEST_F(RecordWrite, OddSizeAndMissingTerminatorAreMended) {
  memory_module *m = record(5, {"ACME", filler});
  // The test needs an odd size to begin with. When the two fields give an even one, a third field
  // is tried, and the assertion below stops the test should the size still be even.
  if (rec_size(m->record) % 2 == 0) {
    ASSERT_EQ(fld_put(m, 3, 0, "A"), fld_ok);
  }
  const int32_t odd = rec_size(m->record);
  ASSERT_EQ(odd % 2, 1);
  const int64_t ml = rcwrt(db_, m);
  ASSERT_GE(ml, db_header_bytes);
  // The writer evens the size out by one byte, in the image as well as in the MLE; a record of 101
  // bytes would be stored as 102. This is ordinary work and logs nothing about the terminator.
  EXPECT_EQ(rec_size(m->record), odd + 1);
  EXPECT_EQ(mle_at(ml).size, odd + 1);
  EXPECT_FALSE(logged("terminator"));

  // The last byte of a record has to be zero. The writer reports the wrong one, puts the zero back
  // in the caller's image and goes on with the write.
  m->record[rec_size(m->record) - 1] = 'X';
  EXPECT_EQ(rcwrt(db_, m), ml);
  EXPECT_TRUE(logged("Record terminator not null[1]"));
  EXPECT_EQ(m->record[rec_size(m->record) - 1], 0);
  sb_free_module(m);
  EXPECT_TRUE(integrity_sound(db_));
}

TEST_F(RecordWrite, UnlockedRewriteWarnsAndWrites) {
  const int64_t ml = write_new(5, {"ACME", filler});
  memory_module *m = rcred(db_, low_word(ml), high_word(ml));
  ASSERT_NE(m, nullptr);
  // The module was read without a lock, so it may be out of date, and the old key to delete has to
  // come from the record in the file: that is ACME, not BETA.
  ASSERT_EQ(fld_put(m, 1, 0, "BETA"), fld_ok);
  EXPECT_EQ(rcwrt(db_, m), ml);
  EXPECT_TRUE(logged("Record is not locked"));
  EXPECT_EQ(elements(name5_), (elems{{"BETA", ml}})) << "keys compared with the stored record";
  sb_free_module(m);
  EXPECT_TRUE(integrity_sound(db_));
}

TEST_F(RecordWrite, NewSpaceFlagMovesTheRecordAndKeepsItsOldSpace) {
  const int64_t ml = write_new(5, {"ACME", filler});
  const int64_t old_dma = mlpdma(db_, ml);
  memory_module *m = read_locked(ml);
  // The flag sits in the workstation's own state and not in the call, so it is cleared right after
  // the one write; left set, it would send later rewrites to new places too.
  pws_->pws_flags6 |= pws6_new_space;
  EXPECT_EQ(rcwrt(db_, m), ml);
  pws_->pws_flags6 &= ~pws6_new_space;
  EXPECT_NE(mle_at(ml).record, old_dma);
  EXPECT_FALSE(heads_a_free_chain(old_dma)) << "the old space is left alone";
  EXPECT_EQ(elements(name5_), (elems{{"ACME", ml}}));
  sb_free_module(m);
  EXPECT_TRUE(integrity_sound(db_));
}

TEST_F(RecordWrite, WordIndexKeepsOneElementPerDistinctWord) {
  // Words are split at blanks and commas, turned to capitals and stored once each: the four words
  // of "RED BLUE, red car" give three elements.
  memory_module *words = index_file(7, {{{{2, ix_kind_text | ix_seg_word, 10}}, 10}})[0];
  const int64_t ml = write_new(7, {"W1", "RED BLUE, red car"});
  EXPECT_EQ(elements(words), (elems{{"BLUE", ml}, {"CAR", ml}, {"RED", ml}}));
  memory_module *m = read_locked(ml);
  const int64_t n = test_index_changes(db_, words);
  ASSERT_EQ(fld_put(m, 2, 0, "blue sky"), fld_ok);
  ASSERT_EQ(rcwrt(db_, m), ml);
  EXPECT_EQ(elements(words), (elems{{"BLUE", ml}, {"SKY", ml}}));
  EXPECT_EQ(test_index_changes(db_, words), n + 3) << "BLUE stays: two deletes and one insert";
  EXPECT_TRUE(integrity_sound(db_));
  // The delete has to work out the words of the stored text, blue sky, anew and take out each of
  // their elements, not just the first.
  EXPECT_EQ(rcdel(db_, m), 1);
  EXPECT_TRUE(elements(words).empty()) << "every word leaves with the record";
  EXPECT_TRUE(integrity_sound(db_));
}

// Pushes the high-water mark to the end of the addressable file, so that every allocation not
// served by a free chain fails; restores it when the scope ends.
class space_exhausted {
 public:
  // The mark is kept in two places, the header in the file and this process's global block. Both
  // are remembered here, since an allocation that fails may leave the false value behind in
  // memory.
  space_exhausted(int16_t db, const std::string &path) : db_(db), path_(path) {
    g_mark_ = globals_block()->high_water[db];
    uint8_t b[8];
    torin(db, low_word(hdr_high_water), 0, 8, b);
    mark_ = get_i64le(b);
    set(db_max_position - 16);
  }
  ~space_exhausted() {
    set(mark_);
    // set() changes the file alone, so the copy in memory is put back by hand.
    globals_block()->high_water[db_] = g_mark_;
  }

 private:
  void set(int64_t v) {
    uint8_t b[8];
    put_i64le(b, v);
    // Written through a stream of its own, past the engine. Opening for input as well as output
    // keeps the file's contents, as output alone would empty it, and the stream is closed and
    // flushed when set() returns.
    std::fstream out(path_, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(hdr_high_water);
    out.write(reinterpret_cast<const char *>(b), 8);
  }
  int16_t db_;
  std::string path_;
  int64_t mark_ = 0;
  int64_t g_mark_ = 0;
};

TEST_F(RecordWrite, FailedMoveLeavesRecordChainAndIndexesAsStored) {
  const int64_t ml = write_new(5, {"ACME", filler});
  memory_module *m = read_locked(ml);
  ASSERT_EQ(fld_put(m, 1, 0, "BETA"), fld_ok);
  // 5000 characters fit neither the record's own place nor a block freed so far, so the write
  // depends on new space. A new name and a new file number wait in the same write, to show that
  // none of the three is half done.
  ASSERT_EQ(fld_put(m, 4, 0, std::string(5000, 'g').c_str()), fld_ok);
  rec_set_file(m->record, 6);
  {
    space_exhausted full(db_, path("ACME.DB"));
    EXPECT_EQ(rcwrt(db_, m), 0);
    EXPECT_TRUE(logged("Can't write record"));
  }
  EXPECT_EQ(elements(name5_), (elems{{"ACME", ml}})) << "nothing was stored";
  EXPECT_EQ(mlfirst(db_, 5), ml) << "nor moved";
  EXPECT_EQ(count_of(5), 1);
  // The module still holds the long field and file 6 from the failed write. Its old key must still
  // be ACME: had the failure made BETA the stored state, this write would look for BETA in file 5
  // and leave ACME there.
  ASSERT_EQ(fld_put(m, 1, 0, "GAMMA"), fld_ok);
  ASSERT_EQ(rcwrt(db_, m), ml);
  EXPECT_TRUE(elements(name5_).empty()) << "ACME, the stored key, went";
  EXPECT_EQ(elements(name6_), (elems{{"GAMMA", ml}}));
  EXPECT_EQ(count_of(5), 0);
  EXPECT_EQ(count_of(6), 1);
  sb_free_module(m);
  EXPECT_TRUE(integrity_sound(db_));
}

TEST_F(RecordWrite, NewRecordWhoseFirstStoreFailedIsStoredByTheNextWrite) {
  // A free block of 32 bytes serves the MLE; the record itself finds no space.
  const int64_t spare = dbalc(db_, 0, 32);
  uint8_t head[32] = {};
  // rcfre is given only an address, so the block has to state its own length, 32, in its first
  // four bytes.
  put_i32le(head, 32);
  ASSERT_EQ(torout(db_, low_word(spare), high_word(spare), sizeof head, head), 1);
  rcfre(db_, spare);
  memory_module *m = record(5, {"ACME", filler});
  {
    space_exhausted full(db_, path("ACME.DB"));
    EXPECT_EQ(rcwrt(db_, m), 0);
  }
  // The failed write took its MLE back with it, and the lock that came with the MLE.
  EXPECT_EQ(rec_mldma(m->record), 0);
  // The MLE was placed in the spare block, so its lock was held under that address. A hold left
  // over here would keep others from the block's next user.
  EXPECT_EQ(lock_table_holds_of(db_, spare, pws_.get()), 0);
  EXPECT_EQ(mlfirst(db_, 5), 0);

  const int64_t ml = rcwrt(db_, m);
  EXPECT_EQ(ml, spare) << "the free block serves the MLE again";
  EXPECT_NE(mle_at(ml).record, 0);
  EXPECT_EQ(elements(name5_), (elems{{"ACME", ml}}));
  EXPECT_EQ(count_of(5), 1);
  sb_free_module(m);
  EXPECT_EQ(lock_table_holds_of(db_, ml, pws_.get()), 0);
  EXPECT_TRUE(integrity_sound(db_));
}

// Two processes: this test program started again as a peer, with the database, the roots of
// the indexes, a seed, a number of operations and the path of its log in its environment. It
// runs its operations before any test and ends; its log says what it committed.
constexpr char peer_env[] = "VANTA_WRITE_PEER";
constexpr uint16_t rnd_file = 5;
constexpr int16_t rnd_counter_slot = 7;  // one-of-a-kind record holding the operation counter
constexpr int rnd_names = 60;
// Name number n is locked under this base plus 2 * n: R00 under 900000000000, R59 under
// 900000000118.
constexpr int64_t rnd_name_key = 900'000'000'000;  // lock keys of the names, far from mlDMAs

// Both processes have to describe the three trees alike, as each keeps them current by its own
// description. Segments and widths here match the ones the test makes the indexes with, and the
// name index comes first because rnd_run looks names up in it.
std::vector<memory_module *> rnd_indexes(int64_t r1, int64_t r2, int64_t r3) {
  return {open_test_index(rnd_file, 1, r1, {{1, ix_kind_text, 12}}, 12),
          open_test_index(rnd_file, 2, r2, {{3, ix_kind_text | ix_seg_repeat, 8}}, 8),
          open_test_index(rnd_file, 3, r3, {{2, ix_kind_text | ix_seg_word, 10}}, 10)};
}

// One committed operation: its place in the order of all operations, the name it was on,
// C(reate), U(pdate) or D(elete), and the texts of fields 2 to 5 written.
struct rnd_op {
  int64_t seq = 0;
  std::string name;
  char op = 0;
  std::string f2, f3, f4, f5;
};

// One line per operation with tabs between the parts, which works because no generated text holds
// a tab. The separators inside the codes become commas and rnd_parse turns them back.
std::string rnd_line(const rnd_op &o) {
  std::string codes = o.f3;
  for (char &c : codes)
    if (static_cast<unsigned char>(c) == text_sep_element) c = ',';
  return std::to_string(o.seq) + '\t' + o.name + '\t' + o.op + '\t' + o.f2 + '\t' + codes + '\t' +
         o.f4 + '\t' + o.f5;
}

bool rnd_parse(const std::string &line, rnd_op *o) {
  std::vector<std::string> parts;
  std::stringstream ss(line);
  for (std::string p; std::getline(ss, p, '\t');) parts.push_back(p);
  // A delete writes no texts, so its line ends in tabs. Reading up to each tab gives no part for
  // the empty text after the last one: such a line yields six parts, which are filled up to seven,
  // and fewer than three is no operation.
  if (parts.size() < 3) return false;
  while (parts.size() < 7) parts.push_back("");
  o->seq = std::atoll(parts[0].c_str());
  o->name = parts[1];
  o->op = parts[2].empty() ? 0 : parts[2][0];
  o->f2 = parts[3];
  o->f3 = parts[4];
  for (char &c : o->f3)
    if (c == ',') c = static_cast<char>(text_sep_element);
  o->f4 = parts[5];
  o->f5 = parts[6];
  return o->seq > 0;
}

// Runs ops random operations on db from seed; each one under the lock of its name. Returns an
// empty text, or what went wrong.
std::string rnd_run(int16_t db, memory_module *by_name, uint32_t seed, int ops,
                    std::vector<rnd_op> *log) {
  static const char *const vocabulary[] = {"RED", "BLUE", "GREEN", "TREE", "CAR",
                                           "SKY", "SUN",  "MOON",  "ROAD", "LEAF"};
  static const char *const codes[] = {"AA", "BB", "CC", "DD"};
  // 8 and 40 stand twice, so they are drawn twice as often as 300. Moving between the three makes
  // rewrites stay in place, grow or shrink.
  static const size_t fillers[] = {8, 8, 40, 40, 300};
  std::mt19937 rng(seed);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  for (int i = 0; i < ops; ++i) {
    const int n = static_cast<int>(pick(rnd_names));
    char name[8];
    std::snprintf(name, sizeof name, "R%02d", n);
    const int64_t name_key = rnd_name_key + 2 * n;
    // Held from before the lookup until the operation is logged. Without it both processes could
    // find the same name missing and each create a record for it.
    if (rcdlok(db, low_word(name_key), high_word(name_key)) < 1) return "name lock refused";

    // The operation's number, from the counter record under its slot lock.
    memory_module *counter = rconel(db, rnd_counter_slot);
    if (!counter) return "counter unreadable";
    rnd_op o;
    // Drawn while the name is locked, so of two operations on one name the higher number is always
    // the later one; the test picks the final state of a name by that. The counter starts at "0",
    // so the first number is 1 and 0 can mean "no operation".
    o.seq = std::atoll(fld_text(counter, 1, 0)) + 1;
    o.name = name;
    fld_put(counter, 1, 0, std::to_string(o.seq).c_str());
    if (!rcwrtd(db, counter)) return "counter not written";

    // Looked up under the index lock, which the writers take while they change the tree.
    const int64_t ix_key = lock_key_index(rnd_file);
    rcdlok(db, low_word(ix_key), high_word(ix_key));
    uint8_t e[40] = {};
    std::memcpy(e, name, std::strlen(name));
    const int64_t found = ixexac(db, by_name, e);
    // The index lock can go before the record is touched: the name's lock is still held, so the
    // other process can neither create nor delete this name, and what was found stays true.
    rcdunlok(db, low_word(ix_key), high_word(ix_key));

    // A name that is missing can only be created. One that exists is deleted in about one case of
    // three and rewritten otherwise, so names come and go during the run.
    o.op = !found ? 'C' : pick(3) == 0 ? 'D' : 'U';
    if (o.op != 'D') {
      const size_t words = 1 + pick(4);
      for (size_t w = 0; w < words; ++w) o.f2 += std::string(w ? " " : "") + vocabulary[pick(10)];
      // From 0 to 3 codes out of four, drawn with repeats: an empty field and doubles such as AA,
      // AA both occur, the latter being the case of equal elements tested alone above.
      const size_t nc = pick(4);
      for (size_t c = 0; c < nc; ++c) o.f3 += std::string(c ? "\xFF" : "") + codes[pick(4)];
      o.f4 = std::to_string(o.seq);
      o.f5 = std::string(fillers[pick(5)], static_cast<char>('a' + pick(26)));
    }
    memory_module *m =
        o.op == 'C' ? rcalc(db, rnd_file) : rcredl(db, low_word(found), high_word(found));
    if (!m) return "record " + std::string(name) + " unreadable";
    if (o.op == 'D') {
      if (rcdel(db, m) != 1) return "delete refused";
    } else {
      fld_put(m, 1, 0, name);
      fld_put(m, 2, 0, o.f2.c_str());
      fld_put(m, 3, 0, o.f3.c_str());
      fld_put(m, 4, 0, o.f4.c_str());
      fld_put(m, 5, 0, o.f5.c_str());
      const int64_t ml = rcwrtd(db, m);
      // An update has to return the mlDMA it was read with, even when the record moved; for a new
      // record any value but 0 will do.
      if (ml == 0 || (found && ml != found)) return "write failed";
    }
    // Logged only after the write or delete reported success, so the log is the list of what must
    // be found in the database.
    log->push_back(o);
    if (rcdunlok(db, low_word(name_key), high_word(name_key)) != 1) return "name unlock failed";
  }
  return "";
}

void run_peer(const char *arg) {
  char db_path[512] = "", log_path[512] = "";
  long long r1 = 0, r2 = 0, r3 = 0;
  unsigned seed = 0;
  int ops = 0;
  // Each path is cut at 511 characters to leave room for the closing zero. The bar separates the
  // parts, so a path must not contain one, and fewer than seven parts end the peer with status 2.
  if (std::sscanf(arg, "%511[^|]|%lld|%lld|%lld|%u|%d|%511[^|]", db_path, &r1, &r2, &r3, &seed,
                  &ops, log_path) != 7)
    _exit(2);
  static ThreadPws pws;
  const int16_t db = toropen(db_path);
  if (db < 1) _exit(3);
  pws->db_number = static_cast<uint16_t>(db);
  std::vector<memory_module *> hs = rnd_indexes(r1, r2, r3);
  // Listing the handles is what makes this process's writer keep the three trees current; opening
  // them alone would serve lookups only.
  list_test_indexes(db, rnd_file, hs);
  std::vector<rnd_op> log;
  // The file is closed at the end of this statement and so is there for the test, which waits for
  // it before it begins its own run.
  std::ofstream(std::string(log_path) + ".ready").put('1');  // both start together
  const std::string fault = rnd_run(db, hs[0], seed, ops, &log);
  std::ofstream out(log_path, std::ios::binary | std::ios::trunc);
  for (const rnd_op &o : log) out << rnd_line(o) << '\n';
  if (!fault.empty()) out << "FAIL " << fault << '\n';
  // Closed by hand because _exit runs no destructors, and lines still in the stream's buffer would
  // be lost.
  out.close();
  _exit(fault.empty() ? 0 : 1);
}

const bool write_peer_started = peer_run_if_named(peer_env, run_peer);

class RecordWriteTwoProcesses : public EngineFixture {};

TEST_F(RecordWriteTwoProcesses, MixedWritesAndDeletesLeaveASoundFileThatReadsBack) {
  constexpr int ops_each = 1500;
  memory_module *h1 = make_test_index(db_, rnd_file, 1, {{1, ix_kind_text, 12}}, 12);
  memory_module *h2 = make_test_index(db_, rnd_file, 2, {{3, ix_kind_text | ix_seg_repeat, 8}}, 8);
  memory_module *h3 = make_test_index(db_, rnd_file, 3, {{2, ix_kind_text | ix_seg_word, 10}}, 10);
  handles_.insert(handles_.end(), {h1, h2, h3});
  ASSERT_TRUE(list_test_indexes(db_, rnd_file, {h1, h2, h3}));
  // Stored before the peer is started, as both processes read the counter in their first
  // operation.
  memory_module *counter = record(1000 + rnd_counter_slot, {"0"});
  ASSERT_NE(rcwrtd(db_, counter), 0);

  auto root = [](memory_module *h) { return std::to_string(ix_desc_root_dma(ix_handle_desc(h))); };
  const std::string log_path = path("peer.log");
  const pid_t pid =
      peer_spawn(peer_env, path("ACME.DB") + "|" + root(h1) + "|" + root(h2) + "|" + root(h3) +
                               "|77|" + std::to_string(ops_each) + "|" + log_path);
  ASSERT_GT(pid, 0);
  // Waits at most 3000 times 10 ms, 30 seconds. If the peer never gets ready the run goes on, and
  // the peer's exit status and log tell of it afterwards.
  for (int i = 0; i < 3000 && !std::ifstream(log_path + ".ready"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<rnd_op> ours;
  // A seed other than the peer's 77, so the two do not walk through the same names and choices in
  // step.
  const std::string fault = rnd_run(db_, h1, 11, ops_each, &ours);
  const int status = peer_wait(pid, 280);
  EXPECT_EQ(fault, "");
  std::vector<rnd_op> all = ours;
  std::map<int64_t, bool> by_us;
  for (const rnd_op &o : ours) by_us[o.seq] = true;
  std::ifstream in(log_path, std::ios::binary);
  std::string peer_fault;
  size_t theirs = 0;
  for (std::string line; std::getline(in, line);) {
    rnd_op o;
    if (line.rfind("FAIL", 0) == 0)
      peer_fault = line;
    else if (rnd_parse(line, &o))
      all.push_back(o), ++theirs, by_us[o.seq] = false;
  }
  ASSERT_EQ(status, 0) << peer_fault;
  EXPECT_EQ(theirs, static_cast<size_t>(ops_each));

  // The last operation on each name decides what must be stored under it.
  std::map<std::string, rnd_op> last;
  std::map<int64_t, int> seqs;
  for (const rnd_op &o : all) {
    EXPECT_EQ(++seqs[o.seq], 1) << "operation numbers are handed out once";
    // Our operations stand in the list before the peer's, so its order says nothing about time;
    // the highest number decides.
    if (!last.count(o.name) || last[o.name].seq < o.seq) last[o.name] = o;
  }
  EXPECT_EQ(seqs.size(), static_cast<size_t>(2 * ops_each));
  int turns = 0;  // how often the operation order passes from one process to the other
  // The map is sorted by operation number, so neighbours are operations that followed each other.
  // The order us, us, them, us counts as 2 turns; two runs one after the other would give just 1.
  for (auto it = by_us.begin(); std::next(it) != by_us.end(); ++it)
    turns += it->second != std::next(it)->second;
  EXPECT_GT(turns, 20) << "the two processes ran side by side";
  std::map<std::string, int64_t> stored;
  for (const test_element &e : elements(h1)) {
    EXPECT_EQ(stored.count(e.first), 0u) << "one record per name: " << e.first;
    stored[e.first] = e.second;
  }
  int64_t live = 0;
  for (const auto &[name, o] : last) {
    SCOPED_TRACE(name);
    // A name whose last operation was a delete must have no element left, whatever was written
    // under it before.
    if (o.op == 'D') {
      EXPECT_EQ(stored.count(name), 0u);
      continue;
    }
    ++live;
    ASSERT_EQ(stored.count(name), 1u);
    memory_module *m = rcred(db_, low_word(stored[name]), high_word(stored[name]));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(field(m, 1), name);
    EXPECT_EQ(field(m, 2), o.f2);
    EXPECT_EQ(field(m, 3), o.f3);
    EXPECT_EQ(field(m, 4), o.f4);
    EXPECT_EQ(field(m, 5), o.f5);
    sb_free_module(m);
  }
  // Three counts kept in different ways have to agree: the names left alive according to the logs,
  // the record count of the file and the elements of the name index.
  EXPECT_EQ(count_of(rnd_file), live);
  EXPECT_EQ(static_cast<int64_t>(stored.size()), live);
  EXPECT_TRUE(integrity_sound(db_));
}

}  // namespace
