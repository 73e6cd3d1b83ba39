// The current database per work space, the record engine's hooks and folders, pick lists run
// from the script, and list-box rows kept in the work space.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bytes.h"
#include "rt/database.h"
#include "testsupport/script_guard.h"
#include "testsupport/thread_pws.h"

TEST(Current, PerWorkSpaceOrPerThread) {
  ThreadPws pws;
  pws->db_number = 1;
  EXPECT_EQ(db_current(), 1);
  EXPECT_EQ(db_set_current(24), 0);
  EXPECT_EQ(pws->db_number, 24);
  // A refused number must leave the current one as it was, so each pass still expects 24.
  const int32_t refused[] = {-1, 26, 1000};
  for (int32_t n : refused) {
    EXPECT_NE(db_set_current(n), 0) << n;
    EXPECT_EQ(db_current(), 24);
  }
  std::thread([] {  // a thread without a work space keeps its own
    EXPECT_EQ(db_current(), 0);
    EXPECT_EQ(db_set_current(3), 0);
    EXPECT_EQ(db_current(), 3);
  })
      .join();
  // The 3 set on the thread without a work space has not touched this work space's 24.
  EXPECT_EQ(db_current(), 24);
}

TEST(Current, StateBlockIsMadeOnceFromThePrivateHeap) {
  ThreadPws pws;
  ini_G_database();
  void *block = pws->lib_data[lib_slot::database];
  ASSERT_NE(block, nullptr);
  // AChildsCopiedBlockStartsItsOwnRows copies 100 bytes out of such a block, so it must be at
  // least that large.
  EXPECT_GE(win_heap_size(pws->priv_heap, block), 100u);
  ini_G_database();
  EXPECT_EQ(pws->lib_data[lib_slot::database], block);
}

namespace {
// Knows database 2 only. max leaves out the NUL: the name has 18 characters, so max 18 passes and
// strcpy then writes 19 bytes.
int32_t engine_file_name(int32_t db, char *out, int32_t max) {
  if (db != 2) return 0;
  std::string name = "/data/acme/ACME.DB";
  if (static_cast<int32_t>(name.size()) > max) return 0;
  std::strcpy(out, name.c_str());
  return 1;
}
// Only the exact name ACME opens, as database 2; the second argument is ignored, so "here" below
// changes nothing.
int32_t engine_open(const char *company, const char *) {
  return std::strcmp(company, "ACME") ? 0 : 2;
}
}  // namespace

TEST(Files, HooksOfTheRecordEngine) {
  // Starts as "x" so that a buffer handed back untouched would not pass for the empty name.
  char name[260] = "x";
  EXPECT_STREQ(db_file_name(2, name, 0), "");  // no hooks yet
  EXPECT_EQ(db_open_company("ACME", ""), 0);
  EXPECT_EQ(db_load_tabledef(2, "ee", ""), 0);
  db_hooks hooks{engine_file_name, nullptr, engine_open};
  db_set_hooks(&hooks);
  // The hook itself would refuse a max of 0 for its 18 characters, so getting the name shows that
  // 0 is not handed on to it as the limit.
  EXPECT_STREQ(db_file_name(2, name, 0), "/data/acme/ACME.DB");
  EXPECT_STREQ(db_file_name(2, name, 5), "");  // does not fit
  EXPECT_STREQ(db_file_name(3, name, 0), "");
  EXPECT_EQ(db_open_company("ACME", "here"), 2);
  EXPECT_EQ(db_open_company("OTHER", ""), 0);
  char folder[64];
  EXPECT_EQ(db_folder(2, folder, 63), 1);
  // No folder is set yet, so it comes from the hook's file name, cut before the last slash.
  EXPECT_STREQ(folder, "/data/acme");
  db_set_folder(2, "/elsewhere");
  EXPECT_EQ(db_folder(2, folder, 63), 1);
  EXPECT_STREQ(folder, "/elsewhere");
  // "/elsewhere" needs 10 characters; a folder that does not fit is refused, not cut.
  EXPECT_EQ(db_folder(2, folder, 5), 0);
  db_set_folder(2, nullptr);
  // Database 3 has neither a folder set nor a name from the hook.
  EXPECT_EQ(db_folder(3, folder, 63), 0);
  // Dropped while hooks is still in scope, and so that other tests find no hooks, as this one
  // expects at its start.
  db_set_hooks(nullptr);
}

namespace {
// A pick list of three invoices, fed as the programs feed it.
void feed_invoices(db_pick_block *b, uint32_t flags2 = 0) {
  // Zeroed attributes name no check column, so marks go into column 0, and the empty caption makes
  // a headless question begin with "Pick list".
  std::memset(b, 0, sizeof *b);
  b->flags = db_pick_setup;
  b->flags2 = flags2;
  b->columns = 2;
  b->rows_shown = 22;
  b->titles[0] = "Invoice";
  b->titles[1] = "Amount";
  // The list copies its columns, titles and caption here, so they must be set before this call.
  // The rows shown and the widths are read from the block later, when the first row opens the
  // window.
  db_pick_start(b);
  const char *numbers[] = {"1001", "1002", "1003"};
  for (int i = 0; i < 3; ++i) {
    b->texts[0] = numbers[i];
    b->texts[1] = "12.50";
    // Both halves are in use: the second row gets 0x200000040, which db_pick_has takes as low 64,
    // high 2.
    b->row_dma = 0x100000000LL * (i + 1) + 64;
    EXPECT_EQ(db_pick_add(b), i + 1);
  }
  // db_pick_add runs the list only when this flag is set and row_dma is 0; with either missing it
  // would add another row. The block is left so that the caller's next db_pick_add runs the list.
  b->flags |= db_pick_fed;
  b->row_dma = 0;
}
}  // namespace

TEST(PickList, TheChosenRowComesFromTheScript) {
  struct Case {
    const char *answer;
    int32_t result;
    int64_t dma;
  };
  // "2" picks the second row, dmas[1]. "0" is a valid answer that picks nothing, so it ends with
  // address 0 and no fault.
  const Case cases[] = {
      {"2", 1, 0x200000040LL}, {"3", 1, 0x300000040LL}, {"0", 0, 0}, {msg_cancel, 0, 0}};
  for (const auto &c : cases) {
    ScriptGuard guard;
    auto b = std::make_unique<db_pick_block>();
    feed_invoices(b.get());
    EXPECT_EQ(db_pick_has(b.get(), 64, 2), 1);
    EXPECT_EQ(db_pick_has(b.get(), 64, 9), 0);
    // Part of the question's line "2. 1002\t12.50"; row_text joins the cells with a tab.
    msg_script_expect("1002\t12.50", c.answer);
    EXPECT_EQ(db_pick_add(b.get()), c.result) << c.answer;
    EXPECT_EQ(b->row_dma, c.dma);
    EXPECT_TRUE(b->handshake & db_hs_done);  // a feeder waiting for the window goes on
    EXPECT_FALSE(b->flags & db_pick_running);
  }
}

// The feeder's end: the end-of-feed row is added for it, the list runs, and the handshake is
// left clear for the next list.
TEST(PickList, FinishingTheFeedRunsTheListAndGivesTheChoice) {
  const struct {
    const char *answer;
    int64_t dma;
  } cases[] = {{"1", 0x100000040LL}, {"3", 0x300000040LL}, {"0", 0}};
  for (const auto &c : cases) {
    ScriptGuard guard;
    auto b = std::make_unique<db_pick_block>();
    feed_invoices(b.get());
    b->flags &= ~db_pick_fed;  // as a feeder leaves it after its last row
    // A stale address of the third row: the answers "1" and "0" show that the result comes from
    // the list and not from what the feeder left here.
    b->row_dma = 0x300000040LL;
    msg_script_expect("1002\t12.50", c.answer);
    // Without a window the list runs inside this call, on this thread, so done is already set when
    // the polling loop is reached and it does not sleep.
    EXPECT_EQ(db_pick_finish(b.get(), 1), c.dma) << c.answer;
    EXPECT_EQ(b->row_dma, c.dma);
    EXPECT_EQ(b->handshake, 0);
    EXPECT_FALSE(b->flags & db_pick_running);
  }
  EXPECT_EQ(db_pick_finish(nullptr, 1), 0);
}

TEST(PickList, AnAnswerThatIsNoRowFailsLoudly) {
  // One for each refusal in parse_answer: beyond the three rows, below zero, and no digits at all.
  const char *bad[] = {"4", "-1", "two"};
  for (const char *answer : bad) {
    ScriptGuard guard;
    auto b = std::make_unique<db_pick_block>();
    feed_invoices(b.get());
    msg_script_answer(answer);
    EXPECT_EQ(db_pick_add(b.get()), 0);
    EXPECT_EQ(b->row_dma, 0);
    EXPECT_EQ(guard.take_failures().size(), 1u) << answer;
  }
  ScriptGuard guard;
  auto b = std::make_unique<db_pick_block>();
  feed_invoices(b.get());
  EXPECT_EQ(db_pick_add(b.get()), 0);  // nobody chooses: the failure shows what was listed
  const auto failures = guard.take_failures();
  ASSERT_EQ(failures.size(), 1u);
  for (const char *row : {"Invoice\tAmount", "1. 1001\t12.50", "2. 1002\t12.50", "3. 1003\t12.50"})
    EXPECT_NE(failures[0].find(row), std::string::npos) << row << " in " << failures[0];
}

TEST(PickList, SeveralRowsFromTheScript) {
  struct Case {
    const char *answer;
    std::vector<int64_t> chosen;
    bool faulty;
  };
  // For "3,1" rows 3 and 1 are marked, but db_pick_chosen walks the rows in list order, so row 1
  // comes first, and run_list returns its address too. In "1,4" the 1 is already collected when 4
  // fails; ask_script clears it, so a faulty answer marks nothing. In "1,,2" no number follows the
  // first comma.
  const Case cases[] = {{"3,1", {0x100000040LL, 0x300000040LL}, false},
                        {"2", {0x200000040LL}, false},
                        {"0", {}, false},
                        {"1,4", {}, true},
                        {"1,,2", {}, true}};
  for (const auto &c : cases) {
    ScriptGuard guard;
    auto b = std::make_unique<db_pick_block>();
    feed_invoices(b.get(), db_pick2_several);
    msg_script_answer(c.answer);
    EXPECT_EQ(db_pick_add(b.get()), c.chosen.empty() ? 0 : 1) << c.answer;
    EXPECT_EQ(b->row_dma, c.chosen.empty() ? 0 : c.chosen[0]) << c.answer;
    EXPECT_EQ((b->flags & db_pick_marked) != 0, !c.chosen.empty()) << c.answer;
    // A null dma asks for the count alone.
    ASSERT_EQ(db_pick_chosen(b.get(), 0, nullptr), static_cast<int32_t>(c.chosen.size()));
    for (size_t i = 0; i < c.chosen.size(); ++i) {
      int64_t dma = 0;
      db_pick_chosen(b.get(), static_cast<int32_t>(i), &dma);
      EXPECT_EQ(dma, c.chosen[i]) << c.answer;
    }
    char cell[64];
    db_pick_cell(b.get(), 0, 0, cell, sizeof cell - 1);  // the first column carries the mark
    // Only "3,1" marks row 0. "1,4" and "1,,2" also name it, but they are refused as a whole, so
    // its cell keeps "1001".
    EXPECT_EQ(std::string(cell) == db_pick_check_mark, c.answer[0] == '3') << c.answer;
    EXPECT_EQ(guard.take_failures().size(), c.faulty ? 1u : 0u) << c.answer;
  }
}

TEST(PickList, CancelEndsAListWithoutAsking) {
  ScriptGuard guard;
  // Must exist before the feed: make_list stores the thread's work space as the owner, and
  // db_cancel ends only lists of the calling thread's work space.
  ThreadPws pws;
  auto b = std::make_unique<db_pick_block>();
  feed_invoices(b.get());
  db_cancel();
  b->flags &= ~db_pick_fed;  // one more row: the feeder learns that none are wanted
  b->row_dma = 99;
  db_pick_add(b.get());
  EXPECT_TRUE(b->handshake & db_hs_no_more);
  b->flags |= db_pick_fed;
  b->row_dma = 0;
  // run_list still goes through ask_script, which sees that the list has ended and returns before
  // it builds the question.
  EXPECT_EQ(db_pick_add(b.get()), 0);
  EXPECT_EQ(b->row_dma, 0);
  EXPECT_EQ(msg_log_count(), 0);  // nobody was asked
}

namespace {
// A list window stand-in: it opens on its own thread, as the screen library's does, and
// reports what the test tells it to.
struct fake_window {
  static inline std::atomic<int> opened{0};
  static inline std::atomic<int> rows_told{0};
  static inline std::atomic<int> closed{0};
  static inline int32_t refuse = 0;   // open answers 0: no window here
  static inline std::string caption;  // of the layout it was given
  static inline std::string title1;
  static int32_t open(const db_pick_block *, const db_pick_layout *layout) {
    if (refuse) return 0;
    // Copied now, because the layout is a local of open_window and is gone once this call returns.
    caption = layout->caption;
    title1 = layout->columns > 1 ? layout->titles[1] : "";
    ++opened;
    return 1;
  }
  static void rows(const db_pick_block *) { ++rows_told; }
  // Reports back from inside the call, as db_pick_window_done takes the list lock. That works
  // because close_window and db_cancel release the lock before they call close. The wait in
  // close_window then finds the window gone at once and does not use its five seconds.
  static void close(const db_pick_block *b) {
    ++closed;
    db_pick_window_done(b, 0);
  }
};
const db_pick_window fake_entries{fake_window::open, fake_window::rows, fake_window::close};

struct FakeWindow {
  FakeWindow() {
    fake_window::opened = fake_window::rows_told = fake_window::closed = 0;
    fake_window::refuse = 0;
    db_set_pick_window(&fake_entries);
  }
  ~FakeWindow() { db_set_pick_window(nullptr); }
};
}  // namespace

TEST(PickList, AWindowOpensAtTheFirstRowAndReportsTheChoice) {
  ScriptGuard guard;
  FakeWindow fake;
  auto b = std::make_unique<db_pick_block>();
  feed_invoices(b.get());
  EXPECT_EQ(fake_window::opened, 1);
  EXPECT_EQ(fake_window::rows_told, 2);  // the rows after the first
  EXPECT_EQ(fake_window::title1, "Amount");
  EXPECT_EQ(db_pick_rows(b.get()), 3);
  // Rows count from 0 here, so 2 is the last and 3 is past the end. db_pick_window_done counts
  // from 1: its 3 below is this same row.
  EXPECT_EQ(db_pick_row_dma(b.get(), 2), 0x300000040LL);
  EXPECT_EQ(db_pick_row_dma(b.get(), 3), 0);
  char cell[8];
  EXPECT_EQ(db_pick_cell(b.get(), 1, 0, cell, 3), 3);  // cut to what fits
  EXPECT_STREQ(cell, "100");
  db_list_refresh();  // the rows changed: the window is told to show them again
  EXPECT_EQ(fake_window::rows_told, 3);
  // The end of the feed waits for the window, which the user leaves after a while.
  std::thread user([&] {
    // The delay makes it likely that the feeder is already waiting, but the test holds in either
    // order: the wait checks window_gone before it sleeps.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    db_pick_window_done(b.get(), 3);
  });
  EXPECT_EQ(db_pick_add(b.get()), 1);
  user.join();
  EXPECT_EQ(b->row_dma, 0x300000040LL);
  EXPECT_TRUE(b->handshake & db_hs_done);
  EXPECT_EQ(msg_log_count(), 0);  // the script is not asked
}

TEST(PickList, AWindowThatCannotOpenChoosesNothing) {
  ScriptGuard guard;
  FakeWindow fake;
  auto b = std::make_unique<db_pick_block>();
  std::memset(b.get(), 0, sizeof *b);
  b->columns = 1;
  db_pick_start(b.get());
  b->texts[0] = "only";
  b->row_dma = 7;
  db_pick_add(b.get());
  // Any row below 1 is stored as no choice. The list still counts as windowed, so run_list finds
  // the window gone, does not wait, and does not turn to the script.
  db_pick_window_done(b.get(), -1);  // what a window that failed to open reports
  b->row_dma = 8;
  db_pick_add(b.get());
  EXPECT_TRUE(b->handshake & db_hs_no_more);
  b->flags |= db_pick_fed;
  b->row_dma = 0;
  EXPECT_EQ(db_pick_add(b.get()), 0);
  EXPECT_EQ(b->row_dma, 0);
  EXPECT_EQ(msg_log_count(), 0);
}

TEST(PickList, NoWindowHereRunsFromTheScript) {
  ScriptGuard guard;
  FakeWindow fake;
  fake_window::refuse = 1;
  auto b = std::make_unique<db_pick_block>();
  feed_invoices(b.get());
  // The window is asked for once, at the first row. After the refusal windowed is false, so later
  // rows are not reported to it.
  EXPECT_EQ(fake_window::rows_told, 0);
  msg_script_answer("1");
  EXPECT_EQ(db_pick_add(b.get()), 1);
  EXPECT_EQ(b->row_dma, 0x100000040LL);
}

TEST(PickList, RowsFedAfterTheListRanStartAnother) {
  ScriptGuard guard;
  FakeWindow fake;
  auto b = std::make_unique<db_pick_block>();
  feed_invoices(b.get());
  // The user chooses before the feed has ended; the end-of-feed call below then returns without
  // waiting.
  db_pick_window_done(b.get(), 1);
  EXPECT_EQ(db_pick_add(b.get()), 1);
  // Fed again without db_pick_start, as the programs that set the running flag themselves do.
  b->flags = db_pick_setup | db_pick_running;
  // db_pick_add only sets handshake bits and never clears them, so those of the first list would
  // stay on into this feed.
  b->handshake = 0;
  b->texts[0] = "2001";
  b->row_dma = 77;
  // The old list is marked as run, so a new one takes its place and the count starts again at 1.
  // Its window has not been tried yet, hence the second open.
  EXPECT_EQ(db_pick_add(b.get()), 1);
  EXPECT_EQ(fake_window::opened, 2);
  EXPECT_EQ(db_pick_has(b.get(), 64, 1), 0);  // the rows of the list that ran are gone
  EXPECT_FALSE(b->handshake & db_hs_no_more);
  db_pick_window_done(b.get(), 0);
  b->flags |= db_pick_fed;
  b->row_dma = 0;
  EXPECT_EQ(db_pick_add(b.get()), 0);
}

TEST(PickList, StartingAgainClosesTheWindowStillUp) {
  ScriptGuard guard;
  FakeWindow fake;
  auto b = std::make_unique<db_pick_block>();
  feed_invoices(b.get());
  // The old window is closed and has reported before the new, empty list replaces the old one.
  db_pick_start(b.get());
  EXPECT_EQ(fake_window::closed, 1);
  EXPECT_EQ(db_pick_rows(b.get()), 0);
}

TEST(PickList, StartForgetsTheRowsOfTheLastList) {
  ScriptGuard guard;
  auto b = std::make_unique<db_pick_block>();
  feed_invoices(b.get());
  db_pick_start(b.get());
  EXPECT_EQ(db_pick_has(b.get(), 64, 1), 0);
}

TEST(ListBox, RowsAndHeadingsPerPrompt) {
  ThreadPws pws;
  EXPECT_EQ(db_list_prompt(db_list_add, 5, "first"), 0);
  // An add takes one row only: row_length stops at the first 0xFF. Replace, below, takes the whole
  // text with its separators.
  EXPECT_EQ(db_list_prompt(db_list_add, 5, "second\xFFignored"), 0);
  EXPECT_EQ(db_list_prompt(db_list_add, 6, "other prompt"), 0);
  EXPECT_STREQ(db_list_rows(5), "first\xFFsecond");
  // The literal is split because b and c are hex digits: "\xFFb" would be read as one escape.
  EXPECT_EQ(db_list_prompt(db_list_replace, 5,
                           "a\xFF"
                           "b\xFF"
                           "c"),
            0);
  EXPECT_STREQ(db_list_rows(5),
               "a\xFF"
               "b\xFF"
               "c");
  EXPECT_EQ(db_list_prompt(db_list_heading, 5, "No.\tName"), 0);
  EXPECT_EQ(db_list_prompt(db_list_title, 5, "Customers"), 0);
  EXPECT_STREQ(db_list_heading_of(5, db_list_heading), "No.\tName");
  EXPECT_STREQ(db_list_heading_of(5, db_list_title), "Customers");
  // Frees the rows but keeps the entry with its heading and title. The next add finds no rows and
  // so writes no separator in front.
  EXPECT_EQ(db_list_prompt(db_list_empty, 5, nullptr), 0);
  EXPECT_STREQ(db_list_rows(5), "");
  EXPECT_EQ(db_list_prompt(db_list_add, 5, "again"), 0);
  EXPECT_STREQ(db_list_rows(5), "again");
  EXPECT_STREQ(db_list_rows(6), "other prompt");
  // Reading does not make an entry; an unknown prompt just gives the empty text.
  EXPECT_STREQ(db_list_rows(7), "");
  EXPECT_NE(db_list_prompt(77, 5, "x"), 0);
  EXPECT_NE(db_list_prompt(db_list_add, 0, "x"), 0);
  // With prompts 5 and 6 this makes 32 entries, so the table grows from 8 to 16 and then to 32.
  // Prompt 6 is read afterwards to show that earlier entries survive the move.
  for (int p = 10; p < 40; ++p) EXPECT_EQ(db_list_prompt(db_list_add, p, "grow"), 0);
  EXPECT_STREQ(db_list_rows(39), "grow");
  EXPECT_STREQ(db_list_rows(6), "other prompt");
}

TEST(ListBox, AChildsCopiedBlockStartsItsOwnRows) {
  ThreadPws parent;
  EXPECT_EQ(db_list_prompt(db_list_add, 5, "parent's"), 0);
  void *parent_block = parent->lib_data[lib_slot::database];
  ThreadPws child;
  // The block copied into the child, byte for byte, from the child's heap.
  void *copy = win_heap_alloc(child->priv_heap, 100, 0);
  std::memcpy(copy, parent_block, 100);
  child->lib_data[lib_slot::database] = copy;
  // The copy still points to the parent's table, but its lists_owner is the parent, so table_of
  // does not use it for the child. The first add then makes a table in the child's own heap and
  // records it in the copy only.
  EXPECT_STREQ(db_list_rows(5), "");
  EXPECT_EQ(db_list_prompt(db_list_add, 5, "child's"), 0);
  EXPECT_STREQ(db_list_rows(5), "child's");
}

TEST(ListBox, NoWorkSpaceRefuses) {
  std::thread([] {
    EXPECT_NE(db_list_prompt(db_list_add, 5, "x"), 0);
    EXPECT_STREQ(db_list_rows(5), "");
  }).join();
}
