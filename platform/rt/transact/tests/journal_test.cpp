// The transaction journal: posting, reading back, voiding, un-voiding, deleting and rewriting
// entries, what is refused, and a journal shared by several writers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/rt/error/tests/script_guard.h"
#include "platform/rt/sysbase/tests/thread_pws.h"
#include "platform/rt/userprefs/tests/temp_folder.h"
#include "rt/database.h"
#include "rt/sysbase.h"
#include "rt/transact.h"

namespace {

// An invoice's block: receivable debit, sales and tax credits.
struct invoice_block {
  // The three amounts add up to zero (10825 - 10000 - 825), which trn_post requires. The fourth
  // element carries trn_end_of_lines as its account and is never counted or stored; its amount is
  // not read.
  trn_line lines[4] = {{10825, 501, {7, 0, 0, 0}, 0},
                       {-10000, 601, {7, 0, 0, 0}, 0},
                       {-825, 701, {0, 0, 0, 0}, 0},
                       {0, trn_end_of_lines, {0, 0, 0, 0}, 0}};
  // The block points into the lines array of the same object, so lines must be declared first. A
  // copied invoice_block would still point at the lines of the one it was copied from, so tests
  // make a new one for each variation.
  trn_block block{5000, 9000, trn_flag_posted, 45000, trn_type_sales_invoice, 0, lines, nullptr};
};

// Database 1 of a company in its own folder.
class Journal : public ::testing::Test {
 protected:
  void SetUp() override { db_set_folder(1, folder.path()); }
  // Both numbers are cleared because some tests also point database 2 at this folder. This happens
  // while the folder member still exists, since members are destroyed after TearDown.
  void TearDown() override {
    db_set_folder(1, nullptr);
    db_set_folder(2, nullptr);
  }
  // Reads the header only: with no line buffer trn_read copies no lines. A failed read is recorded
  // but does not stop the test, and then the zeroed entry returned looks like an applied one, with
  // state 0.
  trn_entry read(int64_t entry) {
    trn_entry e{};
    EXPECT_EQ(trn_read(1, entry, &e, nullptr, 0), 0) << entry;
    return e;
  }
  TempFolder folder;
  ScriptGuard guard;
};

}  // namespace

TEST_F(Journal, PostedEntriesReadBackAsPosted) {
  invoice_block inv;
  int64_t first = trn_post(1, 12, &inv.block);
  ASSERT_NE(first, 0);
  inv.lines[0].amount = 99;
  int64_t second = trn_post(1, 12, &inv.block);
  ASSERT_GT(second, first);
  trn_entry e{};
  trn_line lines[5];
  // There is room for five lines, but trn_read copies the smaller of the entry's line count and
  // the given maximum, so only the first three elements are set.
  ASSERT_EQ(trn_read(1, first, &e, lines, 5), 0);
  EXPECT_EQ(e.name, 5000);
  EXPECT_EQ(e.document, 9000);
  EXPECT_EQ(e.flags, trn_flag_posted);
  EXPECT_EQ(e.date, 45000);
  EXPECT_EQ(e.type, trn_type_sales_invoice);
  EXPECT_EQ(e.state, 0);
  EXPECT_EQ(e.line_count, 3);
  EXPECT_EQ(e.journal_file, 12);
  EXPECT_EQ(lines[0].amount, 10825);
  EXPECT_EQ(lines[0].center[0], 7);
  EXPECT_EQ(lines[2].account, 701);
  ASSERT_EQ(trn_read(1, second, &e, lines, 1), 0);
  EXPECT_EQ(lines[0].amount, 99);
}

TEST_F(Journal, AddressesThatAreNoEntryAreRefused) {
  invoice_block inv;
  int64_t entry = trn_post(1, 12, &inv.block);
  ASSERT_NE(entry, 0);
  // The first three values and entry + 1 fail the check for range and evenness. The others are
  // even and large enough, so only the lookup in the journal's index can tell that they are no
  // entry's address.
  const int64_t bad[] = {0, 1, -16, entry + 1, entry + 48, entry + 56, int64_t{1} << 40};
  for (int64_t a : bad) {
    EXPECT_NE(trn_read(1, a, nullptr, nullptr, 0), 0) << a;
    // The result conventions differ: trn_void returns the voiding entry's address, so 0 means
    // refused, while trn_delete and trn_update return 0 on success.
    EXPECT_EQ(trn_void(1, a), 0) << a;
    EXPECT_NE(trn_delete(1, a), 0) << a;
    EXPECT_NE(trn_update(1, a, 0), 0) << a;
  }
  EXPECT_EQ(read(entry).state, 0);
}

TEST_F(Journal, VoidPostsTheOppositeAndUnvoidTakesItBack) {
  invoice_block inv;
  int64_t entry = trn_post(1, 12, &inv.block);
  // The voiding entry is a copy of the header with every amount negated, its state set to voiding
  // and its link set to the original. The original then gets the voided state and a link back, so
  // each names the other.
  int64_t voiding = trn_void(1, entry);
  ASSERT_NE(voiding, 0);
  EXPECT_EQ(read(entry).state, trn_state_voided);
  EXPECT_EQ(read(entry).link, voiding);
  trn_entry v{};
  trn_line lines[3];
  ASSERT_EQ(trn_read(1, voiding, &v, lines, 3), 0);
  EXPECT_EQ(v.state, trn_state_voiding);
  EXPECT_EQ(v.link, entry);
  EXPECT_EQ(v.document, 9000);
  EXPECT_EQ(lines[0].amount, -10825);
  EXPECT_EQ(lines[1].amount, 10000);
  EXPECT_EQ(lines[1].account, 601);

  EXPECT_EQ(trn_void(1, entry), 0);    // not twice
  EXPECT_EQ(trn_void(1, voiding), 0);  // a voiding entry is not voided

  // Un-void: the voiding entry goes, the entry is applied again.
  EXPECT_EQ(trn_delete(1, voiding), 0);
  EXPECT_EQ(trn_update(1, entry, 0), 0);
  EXPECT_EQ(read(entry).state, 0);
  EXPECT_EQ(trn_update(1, entry, 0), 0);  // applying an applied entry changes nothing
  EXPECT_NE(trn_void(1, entry), 0);       // and it can be voided anew
}

TEST_F(Journal, DeletedEntriesStayDeleted) {
  invoice_block inv;
  int64_t entry = trn_post(1, 12, &inv.block);
  EXPECT_EQ(trn_delete(1, entry), 0);
  // Deletion only sets a state bit in the record, so the entry can still be read by its address,
  // while each changing call below refuses it.
  EXPECT_EQ(read(entry).state, trn_state_deleted);
  EXPECT_NE(trn_delete(1, entry), 0);
  EXPECT_NE(trn_update(1, entry, 0), 0);
  EXPECT_EQ(trn_void(1, entry), 0);
  EXPECT_NE(trn_rewrite(1, entry, &inv.block), 0);
}

TEST_F(Journal, RewriteTakesChangedAmountsOnly) {
  invoice_block inv;
  int64_t entry = trn_post(1, 12, &inv.block);
  inv.lines[0].amount = 10900;
  // Both amounts move together so that the lines still balance: 10900 - 10000 - 900 = 0. A rewrite
  // whose sum is not zero would be refused.
  inv.lines[2].amount = -900;
  EXPECT_EQ(trn_rewrite(1, entry, &inv.block), 0);
  trn_line lines[3];
  ASSERT_EQ(trn_read(1, entry, nullptr, lines, 3), 0);
  EXPECT_EQ(lines[0].amount, 10900);
  EXPECT_EQ(lines[2].amount, -900);

  // Each refused block below starts from a fresh invoice that differs in one respect. This one
  // still balances, so the changed account alone causes the refusal.
  invoice_block other_account;
  other_account.lines[1].account = 602;
  EXPECT_NE(trn_rewrite(1, entry, &other_account.block), 0);
  invoice_block other_center;
  other_center.lines[0].center[1] = 3;
  EXPECT_NE(trn_rewrite(1, entry, &other_center.block), 0);
  invoice_block fewer;
  // The end mark now stands where the entry has its third line, so the block is refused as too
  // short.
  fewer.lines[2].account = trn_end_of_lines;
  EXPECT_NE(trn_rewrite(1, entry, &fewer.block), 0);
  // The first three lines match the entry, so the comparison reaches the fourth position, where it
  // needs the end mark and finds another line.
  trn_line more[5] = {
      inv.lines[0], inv.lines[1], inv.lines[2], inv.lines[1], {0, trn_end_of_lines, {}, 0}};
  trn_block longer = inv.block;
  longer.lines = more;
  EXPECT_NE(trn_rewrite(1, entry, &longer), 0);
  ASSERT_EQ(trn_read(1, entry, nullptr, lines, 3), 0);
  EXPECT_EQ(lines[1].account, 601);  // nothing of the refused ones landed
  EXPECT_EQ(lines[0].amount, 10900);
}

TEST_F(Journal, ThePreviousRecordIsHandedOver) {
  invoice_block inv;
  inv.block.previous = sb_alloc_module(64);
  ASSERT_NE(inv.block.previous, nullptr);
  // The previous record is freed and the pointer cleared before the lines are looked at, so this
  // also happens when the posting is then refused.
  EXPECT_NE(trn_post(1, 12, &inv.block), 0);
  EXPECT_EQ(inv.block.previous, nullptr);  // released here, never by the caller
}

TEST_F(Journal, WhatCannotBePostedIsSaid) {
  // One line more than the maximum and no end mark: trn_post gives up on reaching index
  // trn_max_lines, which the extra element keeps inside the vector. The amounts do not balance
  // either, but that check comes later, so the message is about the missing end.
  std::vector<trn_line> endless(trn_max_lines + 1, trn_line{1, 501, {}, 0});
  invoice_block inv;
  inv.block.lines = endless.data();
  EXPECT_EQ(trn_post(1, 12, &inv.block), 0);
  EXPECT_NE(msg_log_find("no end"), -1);
  invoice_block nowhere;
  // This block balances, so the refusal comes from opening the journal and not from the lines.
  EXPECT_EQ(trn_post(3, 12, &nowhere.block), 0);  // database 3 has no folder
  EXPECT_NE(msg_log_find("could not be written"), -1);
  EXPECT_EQ(trn_post(1, 12, nullptr), 0);
  // An empty entry (no lines) is an entry all the same.
  trn_line end{0, trn_end_of_lines, {}, 0};
  trn_block empty{0, 1, trn_flag_posted, 1, trn_type_journal, 0, &end, nullptr};
  int64_t e = trn_post(1, 12, &empty);
  ASSERT_NE(e, 0);
  EXPECT_EQ(read(e).line_count, 0);
}

TEST_F(Journal, AForeignFileIsNeverWrittenOver) {
  {
    std::ofstream out(folder.file(trn_file_name), std::ios::binary);
    out << "not a journal at all";
  }
  invoice_block inv;
  EXPECT_EQ(trn_post(1, 12, &inv.block), 0);
  EXPECT_EQ(std::filesystem::file_size(folder.file(trn_file_name)), 20u);
}

TEST_F(Journal, AWriteCutShortIsOverwrittenByTheNextEntry) {
  invoice_block inv;
  int64_t first = trn_post(1, 12, &inv.block);
  ASSERT_NE(first, 0);
  auto sound = std::filesystem::file_size(folder.file(trn_file_name));
  {
    std::ofstream out(folder.file(trn_file_name), std::ios::binary | std::ios::app);
    out << "TJE1\xFF\xFF";  // half an entry, as a crash would leave it
  }
  db_set_folder(2, folder.path());  // a second writer sees the file fresh
  int64_t second = trn_post(2, 12, &inv.block);
  EXPECT_EQ(second, static_cast<int64_t>(sound));
  EXPECT_EQ(std::filesystem::file_size(folder.file(trn_file_name)), sound + (sound - 16));
  EXPECT_EQ(trn_read(1, second, nullptr, nullptr, 0), 0);  // the first writer finds it too
}

TEST_F(Journal, WritersOnSeparateHandlesShareTheJournal) {
  db_set_folder(2, folder.path());  // another handle on the same journal, as another station
  constexpr int per_thread = 40;
  std::vector<int64_t> a(per_thread), b(per_thread);
  auto post_all = [](int32_t db, std::vector<int64_t> *out) {
    for (auto &e : *out) {
      // Each posting gets its own block because trn_post may write to the block it is given. The
      // document number records which thread posted the entry, for the check after the join.
      invoice_block inv;
      inv.block.document = db;
      e = trn_post(db, 12, &inv.block);
    }
  };
  std::thread ta(post_all, 1, &a), tb(post_all, 2, &b);
  ta.join();
  tb.join();
  // A set drops duplicates, so 80 distinct addresses from 2 x 40 postings show that no two entries
  // were given the same place. The check for 0 finds a failed posting, which could otherwise pass
  // as one more distinct value.
  std::set<int64_t> all(a.begin(), a.end());
  all.insert(b.begin(), b.end());
  EXPECT_EQ(all.size(), static_cast<size_t>(2 * per_thread));
  EXPECT_EQ(all.count(0), 0u);
  for (int64_t e : b) EXPECT_EQ(read(e).document, 2);  // read through db 1's handle
  for (int64_t e : a) EXPECT_EQ(read(e).document, 1);
}

TEST_F(Journal, PendingTextOfTheWorkSpace) {
  ThreadPws pws;
  trn_init_pws();
  void *block = pws->lib_data[lib_slot::transact];
  ASSERT_NE(block, nullptr);
  EXPECT_GE(win_heap_size(pws->priv_heap, block), 744u);
  invoice_block inv;
  // This posting succeeds, as checked further down, so the empty text is due to the screen not
  // being open and not to a refused entry.
  int64_t before = trn_post(1, 12, &inv.block);  // no transaction screen yet
  EXPECT_STREQ(trn_pending_text(), "");
  trn_open_screen(1);
  int64_t e1 = trn_post(1, 12, &inv.block);
  int64_t e2 = trn_post(1, 12, &inv.block);
  // Database 2 uses the same folder, so the posting can only be told apart by the database number
  // that trn_post passes on with the address.
  db_set_folder(2, folder.path());
  trn_post(2, 12, &inv.block);  // another database's posting is not this screen's
  std::string want = "TJ " + std::to_string(e1) + " TJ " + std::to_string(e2);
  EXPECT_EQ(trn_pending_text(), want);
  EXPECT_NE(before, 0);
  // The text is returned as a writable buffer, and ending it at its first character empties it in
  // place. The block in the work space's slot stays the same one.
  trn_pending_text()[0] = 0;  // what quit handlers do
  EXPECT_STREQ(trn_pending_text(), "");
  EXPECT_EQ(pws->lib_data[lib_slot::transact], block);
}
