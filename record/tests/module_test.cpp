// The record library as a module: its instance kept once, the engine block of each work space
// (with the key builder's state in it), records left locked at a screen's quit, the credits
// phrase, the element-number offset of an index, and the export table by ordinal.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/global_block.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "common/rt/sysbase.h"
#include "platform/win/heap.h"
#include "record/index_key.h"
#include "record/lock.h"
#include "record/record_block.h"
#include "testsupport/script_guard.h"
#include "testsupport/thread_pws.h"

namespace {

// Any address inside the record library leads dladdr to its load base, and that base is the value
// the global block's slot must hold. Exported dadfil serves as the address.
TEST(RecordModule, TheLibraryKeepsItsInstanceOnce) {
  Dl_info info{};
  // dladdr returns 0 on failure, the reverse of most C calls, so the check is for a non-zero
  // result.
  ASSERT_NE(dladdr(reinterpret_cast<void *>(&dadfil), &info), 0);
  global_block *g = globals_block();
  EXPECT_EQ(g->instances[gb_instance_record], info.dli_fbase);
  int other = 0;
  // The address of a local cannot equal the library's load base, so an entry call that overwrote
  // the slot would show in the last check. Both calls still have to answer 1.
  EXPECT_EQ(rec_library_entry(&other, 1), 1);  // loaded a second time
  EXPECT_EQ(rec_library_entry(nullptr, 0), 1);
  EXPECT_EQ(g->instances[gb_instance_record], info.dli_fbase);
}

TEST(RecordModule, EachWorkSpaceGetsOneBlock) {
  ScriptGuard script;
  ThreadPws a;
  // A ThreadPws starts without a block, which proves that the one found below comes from
  // ini_G_record and not from the fixture.
  ASSERT_EQ(rec_block_of(a.get()), nullptr);
  ini_G_record();
  rec_block *block = rec_block_of(a.get());
  ASSERT_NE(block, nullptr);
  // At least the struct's size, because a heap may round a request up. The query names this work
  // space's private heap, the one the block has to belong to.
  EXPECT_GE(win_heap_size(a->priv_heap, block), sizeof(rec_block)) << "from the work space's heap";
  const rec_block zero{};
  // The whole block is compared as bytes, so a field added to rec_block later is covered without a
  // change here.
  EXPECT_EQ(std::memcmp(block, &zero, sizeof zero), 0);
  // The version is logged once in a process: here, or by an earlier test.
  bool version_seen = false;
  // The version text may sit at any index, depending on which tests ran before, so the whole list
  // is searched.
  for (int32_t i = 0; i < msg_version_count(); ++i)
    version_seen = version_seen || std::strcmp(msg_version_text(i), "RECORD 12.1(C)") == 0;
  EXPECT_TRUE(version_seen);
  // Version texts are counted apart from messages: making the block must leave the message log
  // empty.
  EXPECT_EQ(msg_log_count(), 0);

  // The key builder keeps its word-list state in the block.
  EXPECT_EQ(word_state_get(), &block->words);
  // A mark is written through the live pointer. A second ini_G_record that cleared or replaced the
  // block would lose it.
  word_state_get()->word_list_built = 1;
  const int32_t logged = msg_log_count();
  ini_G_record();
  EXPECT_EQ(rec_block_of(a.get()), block) << "a second call keeps the block";
  EXPECT_EQ(block->words.word_list_built, 1);
  EXPECT_EQ(msg_log_count(), logged);

  {
    // Within this scope b is the calling thread's work space; when it ends, a is current again, as
    // the check after the scope shows.
    ThreadPws b;
    // The call must still return a usable state here, and not the one of a, whose flag is 1 at
    // this moment.
    EXPECT_EQ(word_state_get()->word_list_built, 0) << "a work space without a block";
    ini_G_record();
    ASSERT_NE(rec_block_of(b.get()), nullptr);
    EXPECT_NE(rec_block_of(b.get()), block);
    EXPECT_EQ(word_state_get(), &rec_block_of(b.get())->words);
    EXPECT_EQ(word_state_get()->word_list_built, 0);
  }
  EXPECT_EQ(word_state_get(), &block->words);
  // The reset acts on the current work space's block. Reading the flag through block, not through
  // word_state_get, shows that it was cleared in place.
  word_state_reset();
  EXPECT_EQ(block->words.word_list_built, 0);
}

// Nothing here calls ini_G_record: CreatePWS has to bring the engine block along by itself.
TEST(RecordModule, ANewWorkSpaceGetsTheEngineBlock) {
  ScriptGuard script;
  // The work space is made and destroyed on a thread of its own, so the test thread's binding is
  // left as it was. An ASSERT that fails in the lambda leaves only the lambda, and join still
  // runs.
  std::thread([] {
    PWS *w = CreatePWS(nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(rec_block_of(w), nullptr);
    DestroyPWS(w, nullptr);
  }).join();
}

// Records left locked at the quit of a screen: only the holds of the calling work space count.
class LocksLeft : public ::testing::Test {
 protected:
  // The lock table is shared by the whole process, so it is emptied before each test and again
  // after it; otherwise holds would leak into later tests.
  void SetUp() override { lock_table_reset(); }
  void TearDown() override { lock_table_reset(); }

  ScriptGuard script_;
  ThreadPws me_;
  // A bare PWS that is never bound to a thread. It can be named as a holder in lock calls, while
  // the calling work space stays me_.
  std::unique_ptr<PWS> other_ = std::make_unique<PWS>();
};

TEST_F(LocksLeft, OnlyTheCallersHoldsCount) {
  struct Op {
    bool mine;
    int64_t key;
    bool take;  // else release
  };
  struct Case {
    const char *label;
    std::vector<Op> ops;
    // Serves as the expected return value and, when not 0, as the sign that exactly one message
    // must be logged.
    int32_t warned;
  };
  // The operations run in order. In "own lock behind a freed entry" the other work space takes
  // 5000, the caller takes 5002, then 5000 is released: the search must go on past the gap and
  // answer 1. In "a key another still holds" both hold 5000 and the caller lets go; the key stays
  // locked but the answer is 0, so holders are told apart per key. A hold on key 0 is accepted by
  // the table yet never warned about.
  const Case cases[] = {
      {"empty table", {}, 0},
      {"another work space's lock", {{false, 5000, true}}, 0},
      {"own lock", {{true, 5000, true}}, 1},
      {"own area lock", {{true, lock_key_space, true}}, 1},
      {"own lock behind a freed entry",
       {{false, 5000, true}, {true, 5002, true}, {false, 5000, false}},
       1},
      {"own lock released", {{true, 5000, true}, {true, 5000, false}}, 0},
      {"own released, another's kept",
       {{true, 5000, true}, {false, 5002, true}, {true, 5000, false}},
       0},
      {"a key another took first", {{false, 5000, true}, {true, 5000, true}}, 1},
      {"a key another still holds",
       {{true, 5000, true}, {false, 5000, true}, {true, 5000, false}},
       0},
      {"an entry of key 0", {{true, 0, true}}, 0},
  };
  for (const Case &c : cases) {
    lock_table_reset();
    for (const Op &op : c.ops) {
      PWS *w = op.mine ? me_.get() : other_.get();
      if (op.take) {
        // Two work spaces may hold the same key at once: the second hold must also return a value
        // above 0.
        EXPECT_GT(lock_table_hold(1, op.key, w), 0) << c.label;
      } else {
        lock_table_release(1, op.key, w);
      }
    }
    // Cleared after the lock operations, so that entry 0 below can only come from WarnPWSLockSet.
    msg_log_clear();
    // No work space is passed: the function finds the caller's through the thread, which is me_
    // here.
    EXPECT_EQ(WarnPWSLockSet(), c.warned) << c.label;
    if (c.warned) {
      ASSERT_EQ(msg_log_count(), 1) << c.label;
      EXPECT_STREQ(msg_log_text(0), "Record(s) remain locked") << c.label;
      EXPECT_EQ(msg_log_flags(0), 4u) << c.label;
    } else {
      // The streamed text is evaluated only when the check fails, and then the log has an entry 0
      // to read.
      EXPECT_EQ(msg_log_count(), 0) << c.label << ": " << msg_log_text(0);
    }
  }
}

// The credits phrase; the library holds it only masked.
constexpr char phrase[] = ".vanta developer";

TEST(Credits, OtherTextsAreLeftAlone) {
  ScriptGuard script;
  ThreadPws pws;
  const std::string long_text = std::string(phrase) + "xxxxxxxxxxxxxxxxxxxx";
  // Near misses: the last letter dropped, a letter added, a space in front, a doubled space, and
  // the phrase with a long tail. Together they show that the whole text must match, with no
  // trimming and no match on the beginning alone.
  const char *texts[] = {"",
                         "hello",
                         ".vanta develope",
                         ".vanta developerx",
                         " .vanta developer",
                         ".vanta  developer",
                         long_text.c_str()};
  for (const char *t : texts) {
    // ststs empties the text when it matches, so it needs a writable copy; a string literal must
    // not be written to.
    char buf[64];
    std::strcpy(buf, t);
    EXPECT_NE(ststs(buf), 0) << t;
    EXPECT_STREQ(buf, t);
  }
  // A null text is accepted and counts as not being the phrase.
  EXPECT_NE(ststs(nullptr), 0);
  EXPECT_EQ(msg_log_count(), 0);
}

TEST(Credits, ThePhraseInAnyCaseShowsThem) {
  ScriptGuard script;
  ThreadPws pws;
  char text[] = ".Vanta DEVELOPER";
  // The result is 0 for a match and non-zero for anything else, so it must not be read as a truth
  // value.
  EXPECT_EQ(ststs(text), 0);
  EXPECT_EQ(text[0], 0) << "the typed text is emptied";
  ASSERT_EQ(msg_log_count(), 1);
  EXPECT_EQ(msg_log_kind(0), msg_kind_box);
  EXPECT_EQ(msg_log_flags(0), 0x100400u);
  const std::string shown = msg_log_text(0);
  EXPECT_NE(shown.find("the Vanta developers"), std::string::npos) << shown;
  EXPECT_NE(shown.find('\xFE'), std::string::npos) << "lines broken by 0xFE";
}

// Key bytes in front of an index's element-number segment.
TEST(IsSubnum, CountsTheKeyBytesBeforeTheElementNumber) {
  struct Seg {
    int16_t field;
    uint16_t flags;
    uint16_t width;
  };
  struct Case {
    const char *label;
    std::vector<Seg> segs;
    // 0 has two meanings: the element number comes first, or there is none. The result alone does
    // not tell them apart.
    int32_t bytes;
  };
  // Widths are added up until a segment whose flags are exactly 12. With widths 4 and 6 in front
  // the answer is 10. Flags 12 | 0x8000 do not stop the count, so that segment's 2 bytes join the
  // 4 before it and give 6. Width 0x0305 counts only its low byte, 5. An all-zero segment ends the
  // list, so an element number behind it is not found and the answer is 0, not 10.
  const Case cases[] = {
      {"a 10-byte code, then the element number", {{1, 8, 10}, {0, 12, 2}}, 10},
      {"two segments in front", {{1, 8, 4}, {-2, 2, 6}, {0, 12, 2}}, 10},
      {"the element number first", {{0, 12, 2}, {1, 8, 10}}, 0},
      {"no element number", {{1, 8, 10}, {2, 8, 6}}, 0},
      {"the list ends before it", {{1, 8, 10}, {0, 0, 0}, {0, 12, 2}}, 0},
      {"the low byte of a width", {{1, 8, 0x0305}, {0, 12, 2}}, 5},
      {"kind 12 with more flags is not it", {{1, 8, 4}, {0, 12 | 0x8000, 2}, {0, 12, 2}}, 6},
  };
  for (const Case &c : cases) {
    memory_module *h = ix_handle_new();
    ASSERT_NE(h, nullptr);
    // Points to the description belonging to the handle, so it must not be used after h is freed
    // at the end of the round.
    uint8_t *d = ix_handle_desc(h);
    for (uint32_t k = 0; k < c.segs.size(); ++k) {
      // Zeroed first, because ix_segment has a further member that the cases do not set.
      ix_segment s{};
      s.field = c.segs[k].field;
      s.flags = c.segs[k].flags;
      s.width = c.segs[k].width;
      ix_segment_put(d, k, s);
    }
    // An EXPECT, so that a wrong count still reaches the free below and the remaining cases still
    // run.
    EXPECT_EQ(is_subnum(h), c.bytes) << c.label;
    sb_free_module(h);
  }
  // All 20 segments in use and none of them the element number.
  memory_module *full = ix_handle_new();
  // With every slot filled there is no zero segment to end the list, so the search must stop at
  // ix_segment_count. The 20 widths of 3 add up to 60, but without an element number the answer
  // has to be 0.
  for (uint32_t k = 0; k < ix_segment_count; ++k)
    ix_segment_put(ix_handle_desc(full), k, {1, 8, 3, {}});
  EXPECT_EQ(is_subnum(full), 0);
  sb_free_module(full);
  EXPECT_EQ(is_subnum(nullptr), 0);
}

// The ordinals and names as other libraries import them.
const char *const documented[rec_export_last] = {"ini_G_record",
                                                 "rcalc",
                                                 "rcclr",
                                                 "rccpy",
                                                 "rcdmp",
                                                 "rcone",
                                                 "rconel",
                                                 "rcred",
                                                 "rcredf",
                                                 "rcredl",
                                                 "rcredlf",
                                                 "rctmp",
                                                 "rcwrt",
                                                 "rcwrtd",
                                                 "rcxpd",
                                                 "ststs",
                                                 "is_subnum",
                                                 "rcsize",
                                                 "idxwld",
                                                 "open_file",
                                                 "read_file",
                                                 "write_file",
                                                 "lseek_file",
                                                 "get_ml_chain",
                                                 "rcwrt_fast",
                                                 "rcwrtd_fast",
                                                 "bktalc",
                                                 "find_file",
                                                 "next_file",
                                                 "dup_file",
                                                 "bldkey",
                                                 "dadfil",
                                                 "dadname",
                                                 "dbalc",
                                                 "dmamlp",
                                                 "index_sig",
                                                 "index_sub",
                                                 "ixela",
                                                 "ixeld",
                                                 "putkey",
                                                 "rcdel",
                                                 "rcdlok",
                                                 "rcdunlok",
                                                 "lock_database",
                                                 "unlock_database",
                                                 "lock",
                                                 "unlock",
                                                 "torin",
                                                 "torout",
                                                 "mlput",
                                                 "mlalc",
                                                 "rcfre",
                                                 "tordad",
                                                 "toropen",
                                                 "torclose",
                                                 "ixbest",
                                                 "ixstep",
                                                 "ixexac",
                                                 "same_size",
                                                 "mlfre",
                                                 "mlpdma",
                                                 "deffil",
                                                 "mlget",
                                                 "truncate_file",
                                                 "get_hdl_number",
                                                 "torexpand",
                                                 "make_tmpidx_lib",
                                                 "mlfirst",
                                                 "delete_file",
                                                 "test_freechains",
                                                 "LockWait",
                                                 "UnlockWait",
                                                 "ixlok",
                                                 "ixunlok",
                                                 "TestLock",
                                                 "WarnPWSLockSet",
                                                 "start_cache_batch",
                                                 "end_cache_batch",
                                                 "setup_cache",
                                                 "rccmp",
                                                 "mlChangeFile",
                                                 "WeBrokeLock",
                                                 "dadfilEX",
                                                 "spare4",
                                                 "spare5",
                                                 "spare6",
                                                 "spare7",
                                                 "spare8",
                                                 "spare9",
                                                 "spare10",
                                                 "spare11",
                                                 "spare12",
                                                 "spare13",
                                                 "spare14",
                                                 "spare15",
                                                 "spare16",
                                                 "spare17",
                                                 "spare18",
                                                 "spare19",
                                                 "spare20",
                                                 "spare21",
                                                 "spare22",
                                                 "spare23",
                                                 "spare24",
                                                 "spare25",
                                                 "spare26",
                                                 "close_handle",
                                                 "start_delayed_write",
                                                 "end_delayed_write",
                                                 "CountFields",
                                                 "server_report_data"};

// The record library itself, to look its symbols up in it rather than in the whole process.
void *record_library() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void *>(&dadfil), &info)) return nullptr;
  // RTLD_NOLOAD gives a handle only if the library is already loaded, so no second copy can come
  // in. The handle carries a reference, which the caller gives back with dlclose. The result is
  // null on failure.
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

// Three sources must agree for each ordinal: the documented name, the symbol the library really
// exports under it, and the entry in the export table.
TEST(RecordExports, EveryOrdinalIsBoundToItsExport) {
  void *lib = record_library();
  ASSERT_NE(lib, nullptr);
  uint32_t n = 0;
  const sb_export *t = rec_export_table(&n);
  ASSERT_NE(t, nullptr);
  std::map<uint16_t, const sb_export *> by_ordinal;
  for (uint32_t i = 0; i < n; ++i) {
    // Strictly rising ordinals also rule out duplicates. Without that, the map would silently drop
    // entries and the count further down would mean nothing.
    if (i > 0) {
      EXPECT_LT(t[i - 1].ordinal, t[i].ordinal) << "in ordinal order, once each";
    }
    by_ordinal[t[i].ordinal] = &t[i];
  }
  std::vector<std::string> missing;
  for (uint16_t ord = rec_export_first; ord <= rec_export_last; ++ord) {
    // Ordinals start at 1 and the array at 0: ordinal 16 reads documented[15], "ststs". Inserting
    // or removing a name shifts all those behind it.
    const char *name = documented[ord - 1];
    void *code = dlsym(lib, name);
    const auto it = by_ordinal.find(ord);
    // A name the library does not export is allowed, but then the table must not claim its ordinal
    // either.
    if (!code) {
      EXPECT_EQ(it, by_ordinal.end()) << ord << " " << name << " is bound to no export";
      missing.push_back(name);
      continue;
    }
    // An ASSERT, because the iterator is dereferenced on the next lines.
    ASSERT_NE(it, by_ordinal.end()) << ord << " " << name;
    EXPECT_STREQ(it->second->name, name) << ord;
    EXPECT_EQ(reinterpret_cast<void *>(it->second->fn), code) << ord << " " << name;
  }
  // Each documented ordinal is either in the table or missing, so the two counts must add up to
  // the last ordinal. A surplus would mean a table entry outside the documented range.
  EXPECT_EQ(n + missing.size(), rec_export_last);
  EXPECT_EQ(by_ordinal.count(0) + by_ordinal.count(rec_export_last + 1), 0u);
  std::string list;
  for (const auto &m : missing) list += " " + m;
  // Missing names do not fail the test; they are put in the test report as a property.
  if (!list.empty()) RecordProperty("not_yet_in_the_library", list);
  // Gives back only the reference taken by record_library. The library was loaded before that and
  // stays loaded, so the table entries read below remain valid.
  dlclose(lib);

  // The placeholders are one function; the bracket's two ends are functions of their own.
  const sb_export_fn placeholder = by_ordinal.at(111)->fn;
  for (uint16_t ord : {84, 95, 106}) EXPECT_EQ(by_ordinal.at(ord)->fn, placeholder) << ord;
  EXPECT_NE(by_ordinal.at(108)->fn, placeholder);
  EXPECT_NE(by_ordinal.at(109)->fn, by_ordinal.at(108)->fn);
}

TEST(RecordExports, SysbaseCallsThemByNumberAndByName) {
  ScriptGuard script;
  ThreadPws pws;
  // The WarnPWSLockSet calls below expect 0, which needs a table without holds left by earlier
  // tests.
  lock_table_reset();
  struct Case {
    int16_t ordinal;
    const char *argument;
    int32_t result;
  };
  // The order matters: 108 opens the bracket, the first 109 closes it, and only then does the
  // second 109 meet the case of no open bracket.
  const Case cases[] = {
      {108, "", 0},                             // start_delayed_write: a bracket opens
      {109, "", 0},                             // end_delayed_write: it ends with nothing written
      {109, "", 0},                             // an end with no bracket open
      {111, "x", 0}, {95, "", 0}, {76, "", 0},  // WarnPWSLockSet, nothing locked
  };
  for (const Case &c : cases) {
    // Starts at -1, so that an expected 0 must have been written by the call. The return value
    // tells only whether the export was found and called; its own result comes back through r.
    int32_t r = -1;
    EXPECT_EQ(sb_call_number(lib_class_export, lib_record, c.ordinal, c.argument, &r), sb_ok)
        << c.ordinal;
    EXPECT_EQ(r, c.result) << c.ordinal;
  }
  // Starts at 0 here, because ststs must produce a non-zero value. That value is still in r at the
  // call by name, so the 0 checked there is again a written one.
  int32_t r = 0;
  EXPECT_EQ(sb_call_number(lib_class_export, lib_record, 16, "hello", &r), sb_ok);
  EXPECT_NE(r, 0) << "ststs: not the phrase";
  EXPECT_EQ(sb_call_export_result("record", "WarnPWSLockSet", "", &r), sb_ok);
  EXPECT_EQ(r, 0);
  // One past the last ordinal must be answered with sb_no_export and, as the final check shows,
  // without a message in the log.
  EXPECT_EQ(sb_call_number(lib_class_export, lib_record, rec_export_last + 1, "", &r),
            sb_no_export);
  EXPECT_EQ(msg_log_count(), 0);
}

}  // namespace
