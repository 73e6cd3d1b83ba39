// The integrity check: a sound database passes with its counts, and each kind of damage to a
// chain, a record, a slot, an index or the free space is found and named.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/record_image.h"
#include "record/index_search.h"
#include "record/tests/engine_fixture.h"

namespace {

// A small company file: three records of file 5 (chain GAMMA, BETA, ACME from its head) with a
// name index and an index of the codes in field 3, and one one-of-a-kind record in slot 5.
struct sample {
  std::string path;
  int16_t db = 0;
  // These arrays are in writing order, the reverse of the chain: ml[2] (GAMMA) is the head and
  // ml[0] (ACME) the tail. The damage cases rely on it, since pointing ml[0]'s next link at ml[2]
  // closes a loop.
  int64_t ml[3] = {};   // ACME, BETA, GAMMA
  int64_t dma[3] = {};  // their records
  int32_t size[3] = {};
  int64_t slot_dma = 0;
  memory_module *name = nullptr;
  memory_module *code = nullptr;
};

class IntegrityCheck : public EngineFixture {
 protected:
  sample build(const std::string &file) {
    sample s;
    s.path = make_db(file);
    s.db = toropen(s.path.c_str());
    // EXPECT rather than ASSERT, because gtest's fatal checks need a function returning void and
    // this one returns the sample.
    EXPECT_GT(s.db, 0);
    db_ = s.db;
    pws_->db_number = static_cast<uint16_t>(s.db);
    s.name = make_test_index(s.db, 5, 1, {{1, ix_kind_text, 12}}, 12);
    s.code = make_test_index(s.db, 5, 2, {{3, ix_kind_text | ix_seg_repeat, 8}}, 8);
    handles_.insert(handles_.end(), {s.name, s.code});
    clear_test_indexes();
    // The indexes are listed before the first write. Nothing in build inserts elements itself, so
    // the elements counted later come from the writes.
    EXPECT_TRUE(list_test_indexes(s.db, 5, {s.name, s.code}));
    const std::string pad(40, 'p');
    // Field 3 holds two codes parted by 0xFF, and the repeating segment gives an element for each.
    // The literal is split because "\xFFBB" would be read as one long hex escape. With BETA's CC
    // that makes three codes; GAMMA has no field 3 and adds none.
    s.ml[0] = write_new(5, {"ACME", pad,
                            "AA\xFF"
                            "BB"});
    s.ml[1] = write_new(5, {"BETA", pad, "CC"});
    s.ml[2] = write_new(5, {"GAMMA", pad});
    for (int i = 0; i < 3; ++i) {
      s.dma[i] = mlpdma(s.db, s.ml[i]);
      s.size[i] = mle_at(s.ml[i]).size;
    }
    // File 1005 is the one-of-a-kind record kept in slot 5. It belongs to no chain, so its
    // position comes from rcwrt and not from an MLE.
    memory_module *one = record(1005, {"slot five"});
    s.slot_dma = rcwrt(s.db, one);
    sb_free_module(one);
    return s;
  }

  // The element of h for text and mlDMA (K + 16 bytes of room).
  static std::vector<uint8_t> element_of(memory_module *h, const std::string &text, int64_t ml) {
    // The buffer is zeroed first, so a short text is padded with zeros to the key length K, and a
    // longer one is cut at K.
    const uint32_t K = ix_desc_key_length(ix_handle_desc(h));
    std::vector<uint8_t> e(K + 16, 0);
    std::memcpy(e.data(), text.data(), std::min<size_t>(text.size(), K));
    ix_element_set_mldma(e.data(), K, ml);
    return e;
  }
};

TEST_F(IntegrityCheck, SoundDatabasePassesWithItsCounts) {
  sample s = build("SOUND.DB");
  auto r = std::make_unique<rec_integrity_report>();
  EXPECT_EQ(rec_check_integrity(s.db, r.get()), 0) << r->text;
  EXPECT_EQ(r->problems, 0);
  EXPECT_EQ(r->records, 4) << "three chained records and the slot's";
  EXPECT_EQ(r->indexes, 2);
  EXPECT_EQ(r->elements, 3 + 3) << "three names, three codes";
  EXPECT_STREQ(r->text, "");
}

TEST_F(IntegrityCheck, ClosedDatabaseIsAProblem) {
  auto r = std::make_unique<rec_integrity_report>();
  EXPECT_EQ(rec_check_integrity(9, r.get()), 1);
  EXPECT_NE(std::string(r->text).find("database 9 is not open"), std::string::npos);
  // The report is optional: with null the problems are still counted and returned.
  EXPECT_EQ(rec_check_integrity(0, nullptr), 1);
}

// Each case damages a fresh database that has just passed as sound, so what the check finds comes
// from that one change.
TEST_F(IntegrityCheck, EachKindOfDamageIsFound) {
  struct Case {
    const char *what;
    // The fixture is passed in so that lambdas without captures can reach element_of. That
    // function is protected, and a test body may call it through a plain IntegrityCheck reference
    // because it is static.
    std::function<void(IntegrityCheck &, sample &)> damage;
    const char *found;  // part of the report's text
  };
  auto i32 = [](const std::string &p, int64_t pos, int32_t v) {
    uint8_t b[4];
    put_i32le(b, v);
    write_bytes(p, pos, b, 4);
  };
  // Offsets used below: an MLE has its next link at 0, previous link at 8, record position at 16
  // and size at 24; a record has its mlDMA at 8 and its file number at 16.
  const Case cases[] = {
      {"MLE size", [&](IntegrityCheck &, sample &s) { i32(s.path, s.ml[0] + 24, s.size[0] + 2); },
       "MLE size"},
      {"record's mlDMA",
       [](IntegrityCheck &, sample &s) { write_i64(s.path, s.dma[1] + 8, s.ml[0]); },
       "record names mlDMA"},
      {"record count", [](IntegrityCheck &, sample &s) { write_i64(s.path, hdr_count(5), 4); },
       "record count 4, chain holds 3"},
      {"back link", [](IntegrityCheck &, sample &s) { write_i64(s.path, s.ml[1] + 8, s.ml[0]); },
       "previous link"},
      {"chain loop", [](IntegrityCheck &, sample &s) { write_i64(s.path, s.ml[0], s.ml[2]); },
       "reached twice"},
      {"MLE without record",
       [](IntegrityCheck &, sample &s) { write_i64(s.path, s.ml[1] + 16, 0); }, "no record stored"},
      {"two MLEs, one record",
       [](IntegrityCheck &, sample &s) { write_i64(s.path, s.ml[1] + 16, s.dma[0]); }, "overlaps"},
      {"terminator",
       [](IntegrityCheck &, sample &s) {
         // The record's last byte is at its position plus its size less one.
         const char x = 'X';
         write_bytes(s.path, s.dma[2] + s.size[2] - 1, &x, 1);
       },
       "not a sound record image"},
      {"slot's file",
       [](IntegrityCheck &, sample &s) {
         uint8_t b[2];
         put_u16le(b, 1006);
         write_bytes(s.path, s.slot_dma + 16, b, 2);
       },
       "slot 5: record of file 1006"},
      {"missing element",
       [](IntegrityCheck &t, sample &s) {
         // Taking the element out through ixeld leaves a well-formed tree, so the loss shows only
         // when records are compared with the index.
         auto e = t.element_of(s.name, "BETA", s.ml[1]);
         ASSERT_EQ(ixeld(s.db, s.name, e.data(), 5, 1), 1);
       },
       "missing"},
      {"element of no record",
       [](IntegrityCheck &t, sample &s) {
         auto e = t.element_of(s.name, "ZULU", 999990);
         ASSERT_EQ(ixela(s.db, s.name, e.data()), 1);
       },
       "points at no live record"},
      {"element with a wrong key",
       [](IntegrityCheck &t, sample &s) {
         // GAMMA is a live record but has no codes, so the element's mlDMA is good and its key is
         // what fails.
         auto e = t.element_of(s.code, "ZZ", s.ml[2]);
         ASSERT_EQ(ixela(s.db, s.code, e.data()), 1);
       },
       "is not a key of that record"},
      {"index order",
       [](IntegrityCheck &, sample &s) {
         // Three elements fit in the root, which is therefore also the leaf. They start at byte 4
         // and take 20 bytes each (12 of key, 8 of mlDMA), so swapping 4..23 with 24..43 puts BETA
         // before ACME.
         const int64_t root = ix_desc_root_dma(ix_handle_desc(s.name));
         auto b = file_bytes(s.path, root, ix_block_size);
         std::vector<uint8_t> first(b.begin() + 4, b.begin() + 24);
         std::copy(b.begin() + 24, b.begin() + 44, b.begin() + 4);
         std::copy(first.begin(), first.end(), b.begin() + 24);
         write_bytes(s.path, root, b.data(), b.size());
       },
       "out of index order"},
      {"index block used count",
       [](IntegrityCheck &, sample &s) {
         uint8_t b[2];
         // 5 cannot describe whole 20-byte elements, whether or not the 4 bytes before them are
         // counted.
         put_u16le(b, 5);
         write_bytes(s.path, ix_desc_root_dma(ix_handle_desc(s.name)), b, 2);
       },
       "used count 5"},
      {"free chain into a record",
       [](IntegrityCheck &, sample &s) { write_i64(s.path, hdr_free_chain(3), s.dma[0]); },
       "free chains unsound"},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    sample s = build("CASE" + std::to_string(n++) + ".DB");
    ASSERT_TRUE(integrity_sound(s.db));
    c.damage(*this, s);
    auto r = std::make_unique<rec_integrity_report>();
    EXPECT_GT(rec_check_integrity(s.db, r.get()), 0);
    // A second run without a report must give the same count, so the first run may not have
    // altered what it checks.
    EXPECT_EQ(r->problems, rec_check_integrity(s.db, nullptr));
    EXPECT_NE(std::string(r->text).find(c.found), std::string::npos) << r->text;
    torclose(s.db);
    clear_test_indexes();
  }
}

// Mending rebuilds an index only when its tree is broken, its file's records read soundly and
// the free space holds up; everything else is left as it was, byte for byte.
TEST_F(IntegrityCheck, MendingRebuildsOnlyWhatItIsSureOf) {
  // Overwrites the used count at the start of the name index's root, directly in the file. 0xFFFF
  // reaches far past the block, so the tree can't be read.
  auto used_count = [](sample &s, uint16_t v) {
    uint8_t b[2];
    put_u16le(b, v);
    write_bytes(s.path, ix_desc_root_dma(ix_handle_desc(s.name)), b, 2);
  };
  struct Case {
    const char *what;
    std::function<void(IntegrityCheck &, sample &)> damage;
    bool mended;
    const char *said;
  };
  // The middle two cases repeat the first one's broken root and add one more fault, which alone
  // must turn the rebuild into a refusal. In the last case the tree is intact and just holds a
  // wrong element.
  const Case cases[] = {
      {"broken root", [&](IntegrityCheck &, sample &s) { used_count(s, 0xFFFF); }, true,
       "file 5 index 1: rebuilt from its 3 records"},
      {"broken root and a damaged record",
       [&](IntegrityCheck &, sample &s) {
         used_count(s, 0xFFFF);
         uint8_t b[4];
         put_i32le(b, 7);
         write_bytes(s.path, s.dma[1], b, 4);
       },
       false, "not rebuilt, some records of the file are damaged"},
      {"broken root and free space into a record",
       [&](IntegrityCheck &, sample &s) {
         used_count(s, 0xFFFF);
         write_i64(s.path, hdr_free_chain(3), s.dma[0]);
       },
       false, "not rebuilt, the free space of the file is damaged"},
      {"sound tree that disagrees",
       [](IntegrityCheck &t, sample &s) {
         auto e = t.element_of(s.code, "ZZ", s.ml[2]);
         ASSERT_EQ(ixela(s.db, s.code, e.data()), 1);
       },
       false, "not rebuilt, it disagrees with records that read soundly"},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    sample s = build("MEND" + std::to_string(n++) + ".DB");
    c.damage(*this, s);
    // Taken after the damage and before the mending, so a refused rebuild has to leave the damaged
    // bytes exactly as they are.
    const std::vector<uint8_t> before = file_bytes(s.path, 0, 65536);
    auto r = std::make_unique<rec_integrity_report>();
    // The result is the number of problems left after mending, so 0 means the rebuilt index passes
    // too.
    const int32_t left = rec_mend_integrity(s.db, r.get());
    EXPECT_NE(std::string(r->text).find(c.said), std::string::npos) << r->text;
    if (c.mended) {
      EXPECT_EQ(left, 0) << r->text;
      EXPECT_EQ(r->records, 4);  // three of file 5 and the slot: none lost
      for (const char *name : {"ACME", "BETA", "GAMMA"}) {
        // An mlDMA of 0 finds the first element with that key. The lookup uses the handle opened
        // before the damage, so that handle must lead into the rebuilt tree.
        auto e = element_of(s.name, name, 0);
        EXPECT_GT(ixexac(s.db, s.name, e.data()), 0) << name;
      }
    } else {
      EXPECT_GT(left, 0);
      EXPECT_EQ(file_bytes(s.path, 0, 65536), before);
    }
    torclose(s.db);
    clear_test_indexes();
  }
}

}  // namespace
