// Database file format: the byte places of the header, descriptors, MLEs and free blocks, the
// size classes, and the header of a new database.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/bytes.h"
#include "record/format.h"
#include "record/record.h"
#include "testsupport/db_fixture.h"

namespace {

// Each byte is its index times 7 plus 3, cut to eight bits: 3, 10, 17, and after 255 at index 36
// comes 6. Since 7 is odd, values repeat only after 256 bytes, so a byte written to a wrong nearby
// place shows up in a comparison.
std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

}  // namespace

TEST(Format, NewHeaderHasSizeAndMarkOnly) {
  // The 0xAA fill makes sure the zeros found below were written by fmt_header_new and were not
  // there before.
  std::vector<uint8_t> b(4096, 0xAA);
  fmt_header_new(b.data());
  EXPECT_EQ(get_i64le(&b[0]), 4096);
  EXPECT_EQ(get_i64le(&b[8]), 4096);
  for (size_t i = 16; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << "byte " << i;
}

TEST(Format, HeaderFieldsLieAtTheirOffsets) {
  std::vector<uint8_t> b(4096, 0);
  db_header h{};
  fmt_header_decode(b.data(), &h);
  h.file_size = 1;
  h.high_water = 2;
  h.free_head[7] = 3;
  h.free_head[14] = 4;
  h.open_stamp = 0x1234;
  h.lock_wait_word = 0x5678;
  h.ml_head[1] = 5;
  h.ml_head[128] = 6;
  h.slot[0] = 7;
  h.slot[127] = 8;
  h.record_count[1] = 9;
  h.record_count[128] = 10;
  // The ten bytes lie at 522 to 531, directly before open_stamp at 532, so a longer copy would run
  // into it.
  std::memcpy(h.version, "1.0(A)\0\0\0\0", 10);
  fmt_header_encode(h, b.data());
  struct Place {
    size_t at;
    int64_t v;
  };
  // Array entries are eight bytes apart, and testing a low and a high entry fixes both base and
  // stride: free_head[7] at 80 and free_head[14] at 136 put free_head[0] at 24. File numbers count
  // from 1, so ml_head[1] is at 1024 and ml_head[128] at 1024 + 127 * 8 = 2040.
  const Place places[] = {{0, 1},    {8, 2},    {80, 3},   {136, 4},  {1024, 5},
                          {2040, 6}, {2048, 7}, {3064, 8}, {3072, 9}, {4088, 10}};
  for (const auto &p : places) EXPECT_EQ(get_i64le(&b[p.at]), p.v) << "offset " << p.at;
  EXPECT_EQ(get_u16le(&b[532]), 0x1234);
  EXPECT_EQ(get_u16le(&b[540]), 0x5678);
  EXPECT_EQ(std::memcmp(&b[522], "1.0(A)", 6), 0);
}

TEST(Format, HeaderEncodeKeepsReservedBytes) {
  const std::vector<uint8_t> orig = pattern(4096);
  db_header h{};
  fmt_header_decode(orig.data(), &h);
  std::vector<uint8_t> again = orig;
  // Encoding goes over a copy of the original bytes, so it must both write every decoded field
  // back unchanged and leave alone what db_header does not carry.
  fmt_header_encode(h, again.data());
  EXPECT_EQ(again, orig);
}

TEST(Format, IndexDescriptorAndHandle) {
  db_index_desc d{};
  d.file = 1;
  d.index = 2;
  d.root = 0x0102030405060708;
  d.key_length = 36;
  d.second = 9;
  d.segments[0] = {1, 0x4008, 30};
  d.segments[1] = {-2, 2, 2};
  // Segment 2 stays zero from the initializer and ends the list.
  d.segments[3] = {5, 2, 2};  // after the terminator: never copied into a handle
  std::vector<uint8_t> b(db_index_desc_bytes, 0xEE);
  fmt_index_desc_encode(d, b.data());
  EXPECT_EQ(b[4], 0xEE);  // reserved bytes are left as they were
  EXPECT_EQ(get_u16le(&b[0]), 1);
  EXPECT_EQ(get_u16le(&b[2]), 2);
  EXPECT_EQ(get_i64le(&b[8]), d.root);
  EXPECT_EQ(b[16], 36);
  EXPECT_EQ(b[17], 9);
  EXPECT_EQ(get_i16le(&b[18 + 8]), -2);
  EXPECT_EQ(get_u16le(&b[18 + 8 + 4]), 2);
  db_index_desc back{};
  fmt_index_desc_decode(b.data(), &back);
  EXPECT_EQ(back.root, d.root);
  // Decoding keeps even what follows the terminator; only filling a handle stops there.
  EXPECT_EQ(back.segments[3].field, 5);

  std::vector<uint8_t> h(db_index_handle_bytes, 0xEE);
  fmt_index_handle_fill(back, h.data());
  EXPECT_EQ(get_i64le(&h[8]), d.root);
  EXPECT_EQ(get_u16le(&h[18 + 2]), 0x4008);      // segment 0 flags
  EXPECT_EQ(get_i16le(&h[18 + 26]), -2);         // segment 1 at the handle's 26-byte stride
  // The buffer held 0xEE, so a zero here means the fill clears unused segments as well as not
  // copying them.
  EXPECT_EQ(get_u16le(&h[18 + 26 * 3 + 4]), 0);  // segment 3 not copied
  EXPECT_EQ(h[784], 0);                          // flags cleared
  EXPECT_EQ(get_i64le(&h[544]), 0);              // search path cleared
}

TEST(Format, MasterListEntryAndItsFreedMark) {
  db_mle m{4128, 1040, 8192, 25, 12348};
  uint8_t b[32];
  fmt_mle_encode(m, b);
  EXPECT_EQ(get_i64le(b + 8), 1040);
  EXPECT_EQ(get_i32le(b + 24), 25);
  EXPECT_EQ(get_u32le(b + 28), 12348u);
  fmt_mle_mark_freed(b);
  // Three 64-bit places are overwritten with ones, while size and tag, in the last eight bytes,
  // become zero.
  for (int i = 0; i < 24; ++i) EXPECT_EQ(b[i], 0xFF);
  db_mle f{};
  fmt_mle_decode(b, &f);
  EXPECT_TRUE(fmt_mle_is_freed(f));
  EXPECT_EQ(f.size, 0);
  EXPECT_EQ(f.tag, 0u);
}

TEST(Format, FreeBlockKeepsItsUnwrittenBytes) {
  std::vector<uint8_t> b = pattern(32);
  const std::vector<uint8_t> orig = b;
  fmt_free_encode(db_free_block{-1, 8192, 4096, 4160}, b.data());
  EXPECT_EQ(get_i32le(&b[0]), -1);
  EXPECT_EQ(get_i64le(&b[8]), 8192);
  EXPECT_EQ(get_u32le(&b[16]), 4096u);
  EXPECT_EQ(get_i64le(&b[24]), 4160);
  // These are the gaps after the 4-byte fields at 0 and 16, before the 8-byte fields at 8 and 24.
  for (size_t i : {4, 5, 6, 7, 20, 21, 22, 23}) EXPECT_EQ(b[i], orig[i]) << "byte " << i;
}

TEST(Format, RecordHeader) {
  db_record_head r{40, 0, 4128, 3, 0, 24};
  uint8_t b[24];
  fmt_record_head_encode(r, b);
  db_record_head back{};
  fmt_record_head_decode(b, &back);
  EXPECT_EQ(back.size, 40);
  EXPECT_EQ(back.mldma, 4128);
  EXPECT_EQ(get_u16le(b + 16), 3);
  EXPECT_EQ(get_u32le(b + 20), 24u);
}

TEST(Format, SizeClasses) {
  struct Case {
    int64_t size;
    int filed;  // chain a free block of this size goes into
  };
  // Chain c takes sizes from 32 * 2^c up to just below twice that: 100 lies in 64 to 127, so chain
  // 1. Chain 14 has no upper limit, and below 32 bytes no chain fits.
  const Case filed[] = {{31, -1},  {32, 0},   {40, 0},      {63, 0},      {64, 1},         {100, 1},
                        {4095, 6}, {4096, 7}, {524287, 13}, {524288, 14}, {10'000'000, 14}};
  for (const auto &c : filed) EXPECT_EQ(fmt_chain_of_size(c.size), c.filed) << c.size;
  struct First {
    int64_t u;
    int chain;  // first chain searched for a request of u bytes
  };
  // A request rounds up where filing rounds down, so that any block in the chain is large enough.
  // For 34 bytes chain 0 might offer only 32, so the search starts at chain 1. 524290 gives 15,
  // past the last chain blocks are filed in, because even chain 14 may hold a block of just
  // 524288.
  const First first[] = {{2, 0},  {32, 0},   {34, 1},      {64, 1},
                         {66, 2}, {4096, 7}, {524288, 14}, {524290, 15}};
  for (const auto &c : first) EXPECT_EQ(fmt_first_chain_for(c.u), c.chain) << c.u;
}

class CreateTest : public DbFixture {};

TEST_F(CreateTest, NewDatabaseHeaderAsSpecified) {
  const std::string p = make_db();
  EXPECT_EQ(file_size(p), 4096);
  auto b = file_bytes(p);
  ASSERT_EQ(b.size(), 4096u);
  db_header h{};
  fmt_header_decode(b.data(), &h);
  EXPECT_EQ(h.file_size, 4096);
  EXPECT_EQ(h.high_water, 4096);
  for (int i = 0; i < db_free_chains; ++i) EXPECT_EQ(h.free_head[i], 0);
  for (int f = 1; f <= db_max_file; ++f) {
    EXPECT_EQ(h.ml_head[f], 0);
    EXPECT_EQ(h.record_count[f], 0);
  }
  for (int s = 0; s < db_slots; ++s) EXPECT_EQ(h.slot[s], 0);
  EXPECT_EQ(h.open_stamp, 0);
  EXPECT_EQ(h.dd_name.key_length, 36);
  EXPECT_EQ(h.dd_name.file, 1);
  EXPECT_EQ(h.dd_name.index, 1);
  EXPECT_EQ(h.dd_name.root, 0);
  EXPECT_EQ(h.dd_number.key_length, 6);
  EXPECT_EQ(h.dd_number.index, 2);
  int total = 0;
  // The widths of all segments must add up to the key length, so unused segments have to hold
  // width 0.
  for (const auto &s : h.dd_name.segments) total += s.width;
  EXPECT_EQ(total, 36);
}

TEST_F(CreateTest, NeverReplacesAnExistingFile) {
  const std::string p = make_db();
  // Offset 8 is high_water, which a newly made header sets to 4096; the odd value surviving shows
  // that the file was not rewritten.
  write_i64(p, 8, 123456);
  EXPECT_EQ(rec_create_database(p.c_str()), win_err_exists);
  EXPECT_EQ(file_i64(p, 8), 123456);
  EXPECT_NE(rec_create_database(path("no/such/folder/X.DB").c_str()), win_ok);
}
