// Table definitions: names to file numbers and back through a company's dictionary, whole
// definitions, the name buffer of each thread, a name asked for inside dadname's own work, the
// table names of the reads' messages, and definitions loaded into the temporary index library.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record_image.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "record/index_search.h"
#include "record/lock_registry.h"
#include "record/reads.h"
#include "record/record_block.h"
#include "record/writes.h"
#include "testsupport/db_fixture.h"

namespace {

constexpr char long_name[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567";  // 34 characters

struct module_free {
  void operator()(memory_module *m) const { sb_free_module(m); }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// The stored descriptors of the two dictionary indexes, as every database carries them.
db_index_desc dictionary_desc(bool by_name) {
  db_index_desc d{};
  d.file = 1;
  if (by_name) {
    d.index = 1;
    d.key_length = rec_name_key_len;
    d.segments[0] = {1, uint16_t(ix_kind_text | ix_seg_upper), rec_name_key_chars};
    d.segments[1] = {-2, ix_kind_int16, 2};
    d.segments[2] = {-4, ix_kind_int16, 2};
    d.segments[3] = {-6, ix_kind_int16, 2};
  } else {
    d.index = 2;
    d.key_length = rec_number_key_len;
    d.segments[0] = {-2, ix_kind_int16, 2};
    d.segments[1] = {-8, ix_kind_int16, 2};
    d.segments[2] = {-6, ix_kind_int16, 2};
  }
  return d;
}

class Dictionary : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    db_ = open_new();
    make_dictionary(db_);
    customer_ = add_table(db_, "CUSTOMER", 5);
    item_ = add_table(db_, "ITEM", 6);
    add_table(db_, long_name, 8);
    add_table(db_, "ARCHIVE", 9, 1);  // under the second variant of its number key only
    pws_->db_number = static_cast<uint16_t>(db_);
    msg_log_clear();
  }

  // Gives db's dictionary indexes their empty root blocks and loads them, as a new company's
  // set-up does.
  void make_dictionary(int16_t db) {
    for (bool by_name : {true, false}) {
      db_index_desc d = dictionary_desc(by_name);
      d.root = bktalc(db);
      ASSERT_NE(d.root, 0);
      uint8_t block[ix_block_size] = {};
      ix_block_set_used(block, ix_block_first);
      ix_block_set_info(block, false, d.key_length);
      ASSERT_EQ(torout(db, low_word(d.root), high_word(d.root), ix_block_size, block), 1);
      uint8_t stored[db_index_desc_bytes] = {};
      fmt_index_desc_encode(d, stored);
      ASSERT_TRUE(write_header(db, by_name ? hdr_dd_name : hdr_dd_number, stored, sizeof stored));
    }
    tordad(db);
  }

  // Files the definition of a table (the writer puts its keys into both dictionary indexes):
  // its mlDMA.
  int64_t add_table(int16_t db, const char *name, uint16_t file, uint16_t variant = 0) {
    module_ptr def(rcalc(db, 1));
    EXPECT_TRUE(def);
    if (!def) return 0;
    uint8_t word[2];
    fld_put(def.get(), 1, 1, name);
    put_u16le(word, rec_kind_tabledef);
    fld_put(def.get(), -2, 2, reinterpret_cast<const char *>(word));
    put_u16le(word, variant);
    fld_put(def.get(), -8, 2, reinterpret_cast<const char *>(word));
    put_u16le(word, file);
    fld_put(def.get(), -6, 2, reinterpret_cast<const char *>(word));
    const int64_t ml = rcwrt(db, def.get());
    EXPECT_NE(ml, 0) << name;
    return ml;
  }

  // A record of file in db: its mlDMA.
  int64_t add_record(int16_t db, uint16_t file) {
    module_ptr r(rcalc(db, file));
    fld_put(r.get(), 1, 1, "X");
    return rcwrt(db, r.get());
  }

  static std::string name_of(const memory_module *def) {
    return def ? fld_text(const_cast<memory_module *>(def), 1, 1) : "(none)";
  }

  int16_t db_ = 0;
  int64_t customer_ = 0;
  int64_t item_ = 0;
};

// Names in, file numbers and definitions out; a miss in a data database tries no load and
// tells nothing, except deffil, which reports it.
TEST_F(Dictionary, NamesGiveTheirTables) {
  struct Case {
    const char *name;
    uint16_t file;
    const char *stored;  // the definition's name
    const char *told;    // the name deffil reports a miss with
  };
  const std::string first30 = std::string(long_name, 30);
  const std::string other_tail = first30 + "ZZZZ";
  const std::string first29 = std::string(long_name, 29);
  const Case cases[] = {
      {" customer ", 5, "CUSTOMER", nullptr},
      {"Customer", 5, "CUSTOMER", nullptr},
      {"ITEM", 6, "ITEM", nullptr},
      {"CUST", 0, nullptr, "CUST"},  // the first name not below it is another
      {"CUSTOMERS", 0, nullptr, "CUSTOMERS"},
      {"ZZZ", 0, nullptr, "ZZZ"},  // past the last name
      {"", 0, nullptr, ""},
      {nullptr, 0, nullptr, ""},
      {long_name, 8, long_name, nullptr},
      {first30.c_str(), 8, long_name, nullptr},  // compared on the first 30 characters
      {other_tail.c_str(), 8, long_name, nullptr},
      {first29.c_str(), 0, nullptr, first29.c_str()},
  };
  for (const Case &c : cases) {
    const std::string label = c.name ? std::string("'") + c.name + "'" : "null";
    msg_log_clear();
    EXPECT_EQ(dadfil(db_, c.name), c.file) << label;
    uint16_t out = 77;
    module_ptr ex(dadfilEX(db_, c.name, &out));
    EXPECT_EQ(out, c.file) << label;
    EXPECT_EQ(log_count(), 0) << label << ": " << msg_log_text(0);

    module_ptr def(deffil(db_, c.name));
    if (c.stored) {
      EXPECT_EQ(name_of(ex.get()), c.stored) << label;
      EXPECT_EQ(name_of(def.get()), c.stored) << label;
      EXPECT_EQ(log_count(), 0) << label;
    } else {
      EXPECT_FALSE(ex) << label;
      EXPECT_FALSE(def) << label;
      const std::string told = std::string("Can't read ") + c.told + " table definition";
      ASSERT_EQ(log_count(), 1) << label;
      EXPECT_EQ(std::string(msg_log_text(0)), told) << label;
      EXPECT_EQ(msg_log_flags(0), 4u) << label;
    }
  }
}

TEST_F(Dictionary, LookupsSetTheHostsMarkAndTakeTheCurrentDatabase) {
  globals_block()->host_flags.fetch_and(~gb_host_lookup_mark);
  EXPECT_EQ(dadfil(0, "ITEM"), 6);  // 0: the work space's database
  EXPECT_NE(globals_block()->host_flags.load() & gb_host_lookup_mark, 0u);
  EXPECT_EQ(dadfil(26, "ITEM"), 0);
  EXPECT_EQ(dadfil(-1, "ITEM"), 0);
  uint16_t out = 1;
  EXPECT_EQ(dadfilEX(26, "ITEM", &out), nullptr);
  EXPECT_EQ(out, 0);
  module_ptr def(dadfilEX(db_, "ITEM", nullptr));  // the number is not wanted
  EXPECT_EQ(name_of(def.get()), "ITEM");
}

TEST_F(Dictionary, NumbersGiveTheirNames) {
  struct Case {
    int32_t db;
    uint32_t file;
    const char *name;
  };
  const Case cases[] = {
      {db_, 5, "CUSTOMER"}, {db_, 6, "ITEM"}, {db_, 8, long_name},
      {db_, 9, "ARCHIVE"},                                         // found under variant 1
      {db_, 0, ""},         {db_, 99, ""},    {db_, 0x10005, ""},  // no 16-bit file number
      {0, 6, "ITEM"},       {26, 5, ""},      {-3, 5, ""},
  };
  for (const Case &c : cases) EXPECT_STREQ(dadname(c.db, c.file, 0, 0), c.name) << c.file;
  EXPECT_EQ(log_count(), 0);
  EXPECT_EQ(pws_->pws_flags6 & pws6_dadname, 0u) << "the guard goes with the call";
}

TEST_F(Dictionary, ARecordGivesItsTablesName) {
  const int64_t customer_rec = add_record(db_, 5);
  const int64_t stray_rec = add_record(db_, 42);
  EXPECT_STREQ(dadname(db_, low_word(customer_rec), high_word(customer_rec), 1), "CUSTOMER");
  EXPECT_STREQ(dadname(db_, low_word(stray_rec), high_word(stray_rec), 1), "");
  EXPECT_STREQ(dadname(db_, low_word(item_), high_word(item_), 1), "") << "a definition is file 1";
}

// A pending request to refill the work space's reuse buffer belongs to the caller's next read:
// dadname's own reads neither take it nor release that buffer.
TEST_F(Dictionary, NamingLeavesTheReuseBufferAlone) {
  const int64_t customer_rec = add_record(db_, 5);
  module_ptr reuse(rcred(db_, low_word(item_), high_word(item_)));
  ASSERT_TRUE(reuse);
  pws_->reuse_mmd = reuse.get();
  pws_->pws_flags8 |= pws8_reuse;
  EXPECT_STREQ(dadname(db_, low_word(customer_rec), high_word(customer_rec), 1), "CUSTOMER");
  EXPECT_EQ(sb_module_check(reuse.get()), mmd_ok);
  EXPECT_NE(pws_->pws_flags8 & pws8_reuse, 0u);
  memory_module *again = rcred(db_, low_word(customer_), high_word(customer_));
  EXPECT_EQ(again, reuse.get()) << "the request is still there for the caller's read";
  EXPECT_EQ(name_of(again), "CUSTOMER");
  pws_->reuse_mmd = nullptr;
}

// Every thread has its own name: one thread's lookup never changes the text another holds.
TEST_F(Dictionary, EachThreadHasItsOwnName) {
  std::atomic<int> ready{0};
  std::atomic<int> wrong{0};
  const char *seen[2] = {};
  auto run = [&](int which, uint32_t file, const char *want) {
    ThreadPws pws;
    pws->db_number = static_cast<uint16_t>(db_);
    ++ready;
    while (ready.load() < 2) std::this_thread::yield();
    for (int i = 0; i < 300; ++i) {
      const char *p = dadname(db_, file, 0, 0);
      seen[which] = p;
      for (int k = 0; k < 20; ++k) std::this_thread::yield();
      if (std::strcmp(p, want) != 0) ++wrong;
    }
  };
  std::thread a(run, 0, 5, "CUSTOMER");
  std::thread b(run, 1, 6, "ITEM");
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_EQ(log_count(), 0);
}

// The index search names the table of a damaged index through dadname while dadname itself is
// searching: that inner call gets the buffer as it stands, and there is no second lookup.
TEST_F(Dictionary, ANameAskedForInsideItsOwnLookupGetsTheBuffer) {
  EXPECT_STREQ(dadname(db_, 5, 0, 0), "CUSTOMER");
  const uint8_t *d =
      ix_handle_desc(static_cast<memory_module *>(globals_block()->dd_number_index[db_]));
  const int64_t root = ix_desc_root_dma(d);
  uint8_t bad_used[2] = {0xFF, 0x7F};
  ASSERT_EQ(torout(db_, low_word(root), high_word(root), sizeof bad_used, bad_used), 1);
  msg_log_clear();

  EXPECT_STREQ(dadname(db_, 6, 0, 0), "");
  ASSERT_GE(log_count(), 1);
  EXPECT_TRUE(logged("table=CUSTOMER")) << msg_log_text(0);
  EXPECT_EQ(pws_->pws_flags6 & pws6_dadname, 0u);
}

// The reads name the tables in their messages through the dictionary, registered when the
// library is loaded. Other tests replace the reads' services, so this looks from a process of
// its own, as the library leaves it.
TEST_F(Dictionary, ReadMessagesNameTheTables) {
  const std::string style_was = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, not a fork of this one
  EXPECT_EXIT(
      {
        const int64_t customer_rec = add_record(db_, 5);
        msg_log_clear();
        memory_module *m = rcredf(db_, low_word(customer_rec), high_word(customer_rec), 6);
        const bool named = logged("File mismatch (was: CUSTOMER, should be: ITEM)");
        std::fprintf(stderr, "%s\n", msg_log_text(0));
        std::_Exit(!m && named ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style_was);
}

// The temporary index library lacks a definition until its definition library is asked.
class Tmpidx : public Dictionary {
 protected:
  void SetUp() override {
    Dictionary::SetUp();
    make_tmpidx_lib();
    ASSERT_NE(globals_block()->db_handle[rec_db_tmpidx], nullptr);
    current = this;
    db_hooks hooks{};
    hooks.load_tabledef = &Tmpidx::load;
    db_set_hooks(&hooks);
    seed_was_ = globals_block()->install_flags;
    msg_log_clear();
  }
  void TearDown() override {
    db_set_hooks(nullptr);
    set_install_flags(seed_was_);
    current = nullptr;
    Dictionary::TearDown();
  }

  // Changes the installation's flags while no other thread of the process runs: the lock
  // registry's refresh thread, started by a record lock of the fixture, makes a work space of
  // its own, and a work space being made reads the seed bit. A later lock starts the thread
  // again, after the change.
  static void set_install_flags(uint8_t flags) {
    lock_registry_stop();
    globals_block()->install_flags = flags;
  }

  // The stand-in definition library: it holds ITEM (file 7) under the library named by
  // holds_in_, and files it into database 23 when asked there.
  static int32_t load(int32_t db, const char *table, const char *library) {
    Tmpidx *t = current;
    t->calls_.push_back(std::string(table) + "@" + library);
    t->quiet_in_load_ = (t->pws_->pws_flags1 & pws1_quiet) != 0;
    if (!t->answers_ || db != rec_db_tmpidx || std::string(table) != "ITEM" ||
        t->holds_in_ != library)
      return 0;
    if (!t->files_) return 1;  // says it loaded, but files nothing
    if (!globals_block()->dd_name_index[rec_db_tmpidx]) t->make_dictionary(rec_db_tmpidx);
    t->add_table(rec_db_tmpidx, "ITEM", 7);
    return 1;
  }

  static Tmpidx *current;
  std::vector<std::string> calls_;
  bool quiet_in_load_ = false;
  bool answers_ = true;
  bool files_ = true;
  std::string holds_in_;
  uint8_t seed_was_ = 0;
};
Tmpidx *Tmpidx::current = nullptr;

TEST_F(Tmpidx, AMissingDefinitionIsLoadedFromItsLibrary) {
  struct Case {
    const char *label;
    bool seed;
    bool answers;
    bool files;
    const char *holds_in;
    uint16_t file;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"usual library", false, true, true, "", 7, {"ITEM@"}},
      {"seed library", true, true, true, "$seed$.lib", 7, {"ITEM@$seed$.lib"}},
      {"seed installation, usual library", true, true, true, "", 7, {"ITEM@$seed$.lib", "ITEM@"}},
      {"nowhere", false, false, true, "", 0, {"ITEM@"}},
      {"nowhere, seed installation", true, false, true, "", 0, {"ITEM@$seed$.lib", "ITEM@"}},
      {"loaded but not filed", false, true, false, "", 0, {"ITEM@"}},
  };
  for (const Case &c : cases) {
    torclose(rec_db_tmpidx);  // an empty library each time, its dictionary not set up
    make_tmpidx_lib();
    calls_.clear();
    msg_log_clear();
    answers_ = c.answers;
    files_ = c.files;
    holds_in_ = c.holds_in;
    set_install_flags(c.seed ? (seed_was_ | gb_install_seed) : (seed_was_ & ~gb_install_seed));
    pws_->pws_flags1 &= ~pws1_quiet;

    EXPECT_EQ(dadfil(rec_db_tmpidx, " item "), c.file) << c.label;
    EXPECT_EQ(calls_, c.calls) << c.label;
    EXPECT_TRUE(quiet_in_load_) << c.label << ": reads stay quiet while loading";
    EXPECT_EQ(pws_->pws_flags1 & pws1_quiet, 0u) << c.label;
    if (c.file) {
      EXPECT_EQ(log_count(), 0) << c.label << ": " << msg_log_text(0);
      calls_.clear();
      EXPECT_EQ(dadfil(rec_db_tmpidx, "ITEM"), c.file) << c.label << ": loaded once";
      EXPECT_TRUE(calls_.empty()) << c.label;
      EXPECT_STREQ(dadname(rec_db_tmpidx, 7, 0, 0), "ITEM") << c.label;
    } else {
      ASSERT_EQ(log_count(), 1) << c.label;
      EXPECT_STREQ(msg_log_text(0), "Can't read ITEM table definition") << c.label;
      EXPECT_EQ(msg_log_flags(0), 4u) << c.label;
    }
  }
}

TEST_F(Tmpidx, OnlyTheTemporaryIndexLibraryLoads) {
  EXPECT_EQ(dadfil(db_, "NOSUCH"), 0);
  uint16_t out = 1;
  EXPECT_EQ(dadfilEX(rec_db_tmpidx, "ITEM", &out), nullptr);
  EXPECT_EQ(out, 0);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(log_count(), 0);
}

TEST_F(Tmpidx, AQuietCallerStaysQuiet) {
  pws_->pws_flags1 |= pws1_quiet;
  EXPECT_EQ(dadfil(rec_db_tmpidx, "ITEM"), 7);
  EXPECT_NE(pws_->pws_flags1 & pws1_quiet, 0u);
  pws_->pws_flags1 &= ~pws1_quiet;
}

}  // namespace
