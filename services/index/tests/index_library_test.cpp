// The index library: description texts, handles from table definitions and from the data
// dictionary, rebuilding an index from the records of its file, a damaged handle made sound
// again for a step, and the state block of a work space.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/record_image.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "platform/win/heap.h"
#include "record/index_key.h"
#include "testsupport/db_fixture.h"

namespace {

struct module_free {
  void operator()(memory_module *m) const { sb_free_module(m); }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

constexpr uint16_t customer_file = 7;
// Customer number (raw item -10, 4 bytes), then the name upper-cased (field 2, 20 bytes).
constexpr char by_number[] = "-10/3/4";
constexpr char by_name[] = "2/4008/20";

class IndexLibrary : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    db_ = open_new();
    msg_log_clear();
  }

  // Stores a record the way the record writer does: an MLE, space, the bytes, the MLE pointed
  // at them. Its mlDMA.
  int64_t store(memory_module *m) {
    pws_->pws_flags1 &= ~pws1_new_record;  // no record lock for the new MLE
    const int64_t ml = mlalc(db_, m);
    EXPECT_NE(ml, 0);
    rec_set_mldma(m->record, ml);
    int32_t size = rec_size(m->record);
    std::vector<uint8_t> bytes(m->record, m->record + size);
    if (size & 1) {
      bytes.push_back(0);
      ++size;
      rec_set_size(bytes.data(), size);
    }
    const int64_t dma = dbalc(db_, 0, size);
    EXPECT_EQ(torout(db_, low_word(dma), high_word(dma), uint32_t(size), bytes.data()), 1);
    mlput(db_, low_word(dma), high_word(dma), low_word(ml), high_word(ml), size);
    return ml;
  }

  int64_t customer(uint32_t number, const char *name) {
    module_ptr m(rcalc(db_, customer_file));
    uint8_t b[4];
    put_u32le(b, number);
    EXPECT_EQ(fld_put(m.get(), -10, 4, reinterpret_cast<const char *>(b)), fld_ok);
    EXPECT_EQ(fld_put(m.get(), 2, 0, name), fld_ok);
    return store(m.get());
  }

  // The CUSTOMER table definition (file 1) with both indexes described.
  module_ptr definition() {
    module_ptr def(rcalc(db_, 1));
    EXPECT_EQ(fld_put(def.get(), 1, 1, "CUSTOMER"), fld_ok);
    EXPECT_EQ(idx_set_table_keys(def.get(), customer_file, 0), 1);
    EXPECT_EQ(idx_describe(def.get(), 1, by_number), 1);
    EXPECT_EQ(idx_describe(def.get(), 2, by_name), 1);
    return def;
  }

  // Keys and mlDMAs of an index, stepped from its start.
  std::vector<std::pair<std::string, int64_t>> contents(memory_module *h, uint32_t from,
                                                        uint32_t width) {
    std::vector<std::pair<std::string, int64_t>> out;
    uint8_t buf[300] = {};
    for (int64_t r = ixstep(db_, h, buf, 1); r; r = ixstep(db_, h, buf, 1)) {
      std::string k;
      for (uint32_t i = from; i < from + width && buf[i]; ++i) k += static_cast<char>(buf[i]);
      out.push_back({k, r});
    }
    return out;
  }

  int16_t db_ = 0;
};

TEST_F(IndexLibrary, DescriptionTexts) {
  struct layout_case {
    const char *text;
    int ok;
    uint32_t segments;
    uint32_t key_length;
  };
  const layout_case cases[] = {
      {"2/4008/20", 1, 1, 20},
      {"-10/3/4 2/4008/20", 1, 2, 24},
      {"  5/8/9   6/F/3 ", 1, 2, 10},  // a bit segment takes one byte; K raised to even
      {"3/12/1/ABC", 1, 1, 2},         // a flags segment with its codes
      {"3/8/0", 0, 0, 0},              // a zero width would end the list
      {"3/8", 0, 0, 0},                // no width
      {"x/8/4", 0, 0, 0},
      {"3/8/249", 0, 0, 0},  // key above 248 bytes
      {"", 0, 0, 0},
      {"3/12/1/ABCDEFGHIJKLMNOPQRSTU", 0, 0, 0},  // a code list past 19 characters
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    idx_layout l;
    EXPECT_EQ(idx_parse_layout(c.text, &l), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(l.count, c.segments);
    EXPECT_EQ(l.key_length, c.key_length);
  }
  idx_layout l;
  ASSERT_EQ(idx_parse_layout("3/12/1/ABC", &l), 1);
  EXPECT_STREQ(l.segments[0].codes, "ABC");
}

// A definition's handles: its file number, the index number, the key and the root from the
// 64-bit list; an empty element ends the list; the temporary library's indexes are flagged.
TEST_F(IndexLibrary, HandlesFromADefinition) {
  module_ptr def = definition();
  ASSERT_EQ(fld_put_dint(def.get(), idx_def_field, 2, 0x5000, 0), fld_ok);
  module_ptr h(idx_file_index(db_, def.get(), 2));
  ASSERT_NE(h, nullptr);
  const uint8_t *d = ix_handle_desc(h.get());
  EXPECT_EQ(ix_desc_file_no(d), customer_file);
  EXPECT_EQ(ix_desc_index_no(d), 2);
  EXPECT_EQ(ix_desc_key_length(d), 20);
  EXPECT_EQ(ix_desc_root_dma(d), 0x5000);
  const ix_segment s = ix_segment_get(d, 0);
  EXPECT_EQ(s.field, 2);
  EXPECT_EQ(s.flags, 0x4008);
  EXPECT_EQ(s.width, 20);
  EXPECT_EQ(ix_desc_flag_bits(d) & ix_flag_temp_lib, 0);
  EXPECT_EQ(idx_file_index(db_, def.get(), 3), nullptr) << "no third index";
  module_ptr temp(idx_file_index(ix_temp_database, def.get(), 1));
  ASSERT_NE(temp, nullptr);
  EXPECT_NE(ix_desc_flag_bits(ix_handle_desc(temp.get())) & ix_flag_temp_lib, 0);
  // A broken description is said, not taken.
  ASSERT_EQ(fld_put(def.get(), idx_def_field, 3, "2/8/"), fld_ok);
  EXPECT_EQ(idx_file_index(db_, def.get(), 3), nullptr);
  EXPECT_TRUE(logged("Index 3 of table CUSTOMER has an invalid description"));
}

// Rebuilding a table's index makes its root, stores it into the definition and inserts every
// record's key; a second rebuild gives the old blocks back and the same index again.
TEST_F(IndexLibrary, SetupRebuildsFromTheRecords) {
  module_ptr def = definition();
  for (uint32_t i = 0; i < 400; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "Customer %03u", (i * 37) % 400);
    customer(i, name);
  }
  msg_log_clear();
  ASSERT_EQ(idx_setup(db_, customer_file, def.get(), 2, "CUSTOMER"), idx_ok);
  const int64_t root = fld_dint(def.get(), idx_def_field, 2);
  EXPECT_NE(root, 0) << "the root went into the definition";
  module_ptr h(idx_file_index(db_, def.get(), 2));
  const auto first = contents(h.get(), 0, 20);
  ASSERT_EQ(first.size(), 400u);
  for (size_t i = 1; i < first.size(); ++i) EXPECT_LT(first[i - 1].first, first[i].first);
  EXPECT_EQ(first[0].first, "CUSTOMER000") << "upper-cased, blanks left out";

  const int64_t mark = file_i64(path("ACME.DB"), hdr_high_water);
  ASSERT_EQ(idx_setup(db_, customer_file, def.get(), 2, "CUSTOMER"), idx_ok);
  EXPECT_EQ(fld_dint(def.get(), idx_def_field, 2), root) << "the root keeps its place";
  EXPECT_EQ(file_i64(path("ACME.DB"), hdr_high_water), mark) << "the old blocks were reused";
  EXPECT_EQ(contents(h.get(), 0, 20), first);
  EXPECT_EQ(test_freechains(db_), 1);
  EXPECT_EQ(msg_log_count(), 0) << (msg_log_count() ? msg_log_text(0) : "");
}

// The dictionary's indexes are rebuilt from file 1 (their roots stored in the header); then
// idx_open finds a table's definition by its file number, and a damaged handle is made
// sound again by the step that meets it.
TEST_F(IndexLibrary, OpenThroughTheDictionary) {
  module_ptr def = definition();
  for (uint32_t i = 0; i < 30; ++i) customer(i, ("Name " + std::to_string(i)).c_str());
  ASSERT_EQ(idx_setup(db_, customer_file, def.get(), 1, "CUSTOMER"), idx_ok);
  store(def.get());
  ASSERT_EQ(idx_setup(db_, 1, nullptr, 2, "DD"), idx_ok);
  ASSERT_EQ(idx_setup(db_, 1, nullptr, 1, "DD"), idx_ok);
  const int64_t number_root = file_i64(path("ACME.DB"), hdr_dd_number + 8);
  EXPECT_NE(number_root, 0);
  EXPECT_EQ(ix_desc_root_dma(ix_handle_desc(
                static_cast<memory_module *>(globals_block()->dd_number_index[db_]))),
            number_root);

  module_ptr h(idx_open(db_, customer_file, 1));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ix_desc_root_dma(ix_handle_desc(h.get())), fld_dint(def.get(), idx_def_field, 1));
  EXPECT_EQ(contents(h.get(), 0, 0).size(), 30u);
  EXPECT_EQ(idx_open(db_, customer_file, 3), nullptr);
  EXPECT_EQ(idx_open(db_, 99, 1), nullptr) << "no such table";
  module_ptr names(idx_open(db_, 1, 1));
  ASSERT_NE(names, nullptr);
  uint8_t key[300] = {};
  std::memcpy(key, "CUSTOMER", 8);
  EXPECT_NE(ixbest(db_, names.get(), key), 0);
  EXPECT_EQ(get_u16le(key + 34), customer_file);

  // A step meets a key length no index has: a fresh handle of the same index takes its place.
  uint8_t *d = ix_handle_desc(h.get());
  d[ix_desc_key_len] = 250;
  uint8_t buf[300] = {};
  EXPECT_NE(ixstep(db_, h.get(), buf, 1), 0);
  EXPECT_EQ(ix_desc_key_length(d), 4);
  EXPECT_EQ(get_u32le(buf), 0u) << "the first customer number";
}

// A database of the old format is converted when it is opened where this library is loaded:
// the dictionary's indexes and every index of every table are rebuilt from the records, the
// roots that were missing made and kept, and the file gets the current version.
TEST_F(IndexLibrary, AnOldFormatDatabaseIsConvertedWithEveryIndexRebuilt) {
  ASSERT_NE(hooks_before_.rebuild_indexes, nullptr) << "loading the library registers it";
  module_ptr def = definition();
  for (uint32_t i = 0; i < 30; ++i) customer(i, ("Name " + std::to_string(29 - i)).c_str());
  store(def.get());  // no index of it holds anything yet, and none has a root
  ASSERT_EQ(torclose(db_), 1);
  const std::string p = path("ACME.DB");
  const uint8_t old_version[10] = "VER C/S0";
  write_bytes(p, hdr_version, old_version, sizeof old_version);

  rec_set_hooks(&hooks_before_);
  msg_log_clear();
  db_ = toropen(p.c_str());
  ASSERT_GT(db_, 0);
  EXPECT_EQ(std::memcmp(file_bytes(p, hdr_version, 7).data(), "1.0(A)", 7), 0);
  for (int16_t k : {1, 2}) {
    SCOPED_TRACE(k);
    module_ptr h(idx_open(db_, customer_file, k));
    ASSERT_NE(h, nullptr) << "the table is found through the rebuilt dictionary";
    EXPECT_NE(ix_desc_root_dma(ix_handle_desc(h.get())), 0);
    EXPECT_EQ(contents(h.get(), 0, 0).size(), 30u);
  }
  module_ptr names(idx_open(db_, customer_file, 2));
  EXPECT_EQ(contents(names.get(), 0, 20).front().first, "NAME0");
  EXPECT_EQ(test_freechains(db_), 1);
  EXPECT_EQ(msg_log_count(), 0) << (msg_log_count() ? msg_log_text(0) : "");
}

TEST_F(IndexLibrary, WorkSpaceBlockIsMadeOnce) {
  EXPECT_EQ(idx_state_get(), nullptr);
  ini_G_index();
  idx_state *s = idx_state_get();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->made, 1u);
  ini_G_index();
  EXPECT_EQ(idx_state_get(), s);
  module_ptr def = definition();
  module_ptr h(idx_file_index(db_, def.get(), 1));
  EXPECT_EQ(s->handles_opened, 1u);
  pws_->lib_data[lib_slot::index] = nullptr;  // the heap goes with the work space
}

}  // namespace
