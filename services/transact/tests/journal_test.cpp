// The transaction journal as records of the company database: posting, reading back, voiding,
// un-voiding, deleting and rewriting entries, addresses that are no entry, the journal's group
// in the global block, spoilt amount texts, and two workstations posting and voiding at once.
#include <gtest/gtest.h>

#include <cstdio>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "record/index_key.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "testsupport/company_db.h"

namespace {

// An invoice's block: receivable debit, sales and tax credits.
struct invoice_block {
  trn_line lines[4] = {{10825, 501, {7, 0, 0, 0}, 0},
                       {-10000, 601, {7, 0, 0, 0}, 0},
                       {-825, 701, {0, 0, 0, 0}, 0},
                       {0, trn_end_of_lines, {0, 0, 0, 0}, 0}};
  trn_block block{5000, 9000, trn_flag_posted, 45000, trn_type_sales_invoice, 0, lines, nullptr};
  // Another receivable; the tax line takes up the difference, so that the entry stays balanced.
  void receivable(int64_t amount) {
    lines[0].amount = amount;
    lines[2].amount = -amount - lines[1].amount;
  }
};

class Journal : public CompanyDb {
 protected:
  trn_entry read(int64_t entry) {
    trn_entry e{};
    EXPECT_EQ(trn_read(db_, entry, &e, nullptr, 0), 0) << entry;
    return e;
  }
  size_t entries() { return table_records(db_, trn_table_name).size(); }
};

}  // namespace

TEST_F(Journal, PostedEntriesReadBackAsPosted) {
  invoice_block inv;
  int64_t first = trn_post(db_, 12, &inv.block);
  ASSERT_NE(first, 0);
  inv.receivable(99);
  inv.lines[1].job = 7000;
  inv.lines[1].center[3] = -4;
  int64_t second = trn_post(db_, 12, &inv.block);
  ASSERT_NE(second, 0);
  EXPECT_NE(second, first);
  reopen();  // read as the next program start finds them
  trn_entry e{};
  trn_line lines[5];
  ASSERT_EQ(trn_read(db_, first, &e, lines, 5), 0);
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
  ASSERT_EQ(trn_read(db_, second, &e, lines, 3), 0);
  EXPECT_EQ(lines[2].amount, 9901);
  EXPECT_EQ(lines[0].amount, 99);
  EXPECT_EQ(lines[1].job, 7000);
  EXPECT_EQ(lines[1].center[3], -4);
  EXPECT_EQ(entries(), 2u);
}

// A block's reference text (a journal number) stays with its entry: at most the field's
// characters, none when empty.
TEST_F(Journal, TheReferenceTextStaysWithTheEntry) {
  const struct {
    const char *given, *kept;
  } cases[] = {
      {"GJ-1001", "GJ-1001"},
      {"", ""},
      {"0123456789012345678901234567890123456789XYZ", "012345678901234567890123456789012345678"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.given);
    invoice_block inv;
    std::snprintf(inv.block.reference, sizeof inv.block.reference, "%s", c.given);
    const int64_t entry = trn_post(db_, 12, &inv.block);
    ASSERT_NE(entry, 0);
    reopen();
    trn_entry e{};
    ASSERT_EQ(trn_read(db_, entry, &e, nullptr, 0), 0);
    EXPECT_STREQ(e.reference, c.kept);
  }
}

// Only addresses the journal's index holds are read: other records of the company, freed or
// odd places and addresses past the file are refused without a word or a change.
TEST_F(Journal, AddressesThatAreNoEntryAreRefused) {
  invoice_block inv;
  int64_t entry = trn_post(db_, 12, &inv.block);
  ASSERT_NE(entry, 0);
  ASSERT_EQ(up_store_set(nullptr, "PIM", "89"), up_ok);
  const std::vector<int64_t> settings = table_records(db_, up_table_name);
  ASSERT_EQ(settings.size(), 1u);
  const int64_t definition = mlfirst(db_, 1);
  const int64_t bad[] = {0,          1,          -16,         entry + 1,  entry + 8,
                         entry + 32, entry + 56, settings[0], definition, int64_t{1} << 40};
  msg_log_clear();
  for (int64_t a : bad) {
    EXPECT_NE(trn_read(db_, a, nullptr, nullptr, 0), 0) << a;
    EXPECT_EQ(trn_void(db_, a), 0) << a;
    EXPECT_NE(trn_delete(db_, a), 0) << a;
    EXPECT_NE(trn_update(db_, a, 0), 0) << a;
    EXPECT_NE(trn_rewrite(db_, a, &inv.block), 0) << a;
  }
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
  EXPECT_EQ(read(entry).state, 0);
  EXPECT_EQ(entries(), 1u);
}

TEST_F(Journal, VoidPostsTheOppositeAndUnvoidTakesItBack) {
  invoice_block inv;
  int64_t entry = trn_post(db_, 12, &inv.block);
  int64_t voiding = trn_void(db_, entry);
  ASSERT_NE(voiding, 0);
  EXPECT_EQ(read(entry).state, trn_state_voided);
  EXPECT_EQ(read(entry).link, voiding);
  trn_entry v{};
  trn_line lines[3];
  ASSERT_EQ(trn_read(db_, voiding, &v, lines, 3), 0);
  EXPECT_EQ(v.state, trn_state_voided | trn_state_voiding);  // neither counts
  EXPECT_EQ(v.link, entry);
  EXPECT_EQ(v.document, 9000);
  EXPECT_EQ(lines[0].amount, -10825);
  EXPECT_EQ(lines[1].amount, 10000);
  EXPECT_EQ(lines[1].account, 601);

  EXPECT_EQ(trn_void(db_, entry), 0);    // not twice
  EXPECT_EQ(trn_void(db_, voiding), 0);  // a voiding entry is not voided

  // Un-void: the voiding entry goes, the entry is applied again.
  EXPECT_EQ(trn_delete(db_, voiding), 0);
  EXPECT_EQ(trn_update(db_, entry, 0), 0);
  EXPECT_EQ(read(entry).state, 0);
  EXPECT_EQ(read(entry).link, 0);
  EXPECT_EQ(trn_update(db_, entry, 0), 0);    // applying an applied entry changes nothing
  EXPECT_NE(trn_update(db_, voiding, 0), 0);  // the voiding entry is gone
  EXPECT_NE(trn_void(db_, entry), 0);         // and it can be voided anew
  EXPECT_EQ(entries(), 2u);
}

// Every entry balances: a block whose amounts do not add up to zero (or pass the 64-bit range
// adding up) is refused and said, and a rewrite must balance as well.
TEST_F(Journal, OnlyBalancedEntriesArePosted) {
  struct Case {
    int64_t a, b, c;
    bool posted;
  };
  const Case cases[] = {
      {10825, -10000, -825, true},        {10825, -10000, -824, false}, {0, 0, 0, true},
      {INT64_MAX, 1, INT64_MIN, false},  // the sum passes the range on the way
      {INT64_MAX, INT64_MIN, 1, false},  // an amount a void cannot negate
      {INT64_MAX, INT64_MIN + 1, 0, true}};
  for (const auto &c : cases) {
    msg_log_clear();
    invoice_block inv;
    inv.lines[0].amount = c.a;
    inv.lines[1].amount = c.b;
    inv.lines[2].amount = c.c;
    EXPECT_EQ(trn_post(db_, 12, &inv.block) != 0, c.posted) << c.a << " " << c.b << " " << c.c;
    EXPECT_EQ(msg_log_find("do not balance") != -1, !c.posted) << c.a << " " << c.b;
  }
  EXPECT_EQ(entries(), 3u);
  invoice_block inv;
  const int64_t entry = trn_post(db_, 12, &inv.block);
  ASSERT_NE(entry, 0);
  inv.lines[0].amount = 10900;  // the tax line not changed with it
  EXPECT_NE(trn_rewrite(db_, entry, &inv.block), 0);
  trn_line lines[3];
  ASSERT_EQ(trn_read(db_, entry, nullptr, lines, 3), 0);
  EXPECT_EQ(lines[0].amount, 10825);
}

// An account's balance is the sum of its lines in entries that stand: a void takes an entry
// out (with its voiding entry), an un-void puts it back, a deleted entry counts nothing.
TEST_F(Journal, BalancesAreTheSumsOfTheLinesThatStand) {
  invoice_block first, second;
  second.receivable(5000);  // a tax line of 5000 balances it
  const int64_t a = trn_post(db_, 12, &first.block);
  const int64_t b = trn_post(db_, 12, &second.block);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  auto balance = [&](int64_t account) {
    int64_t v = -1;
    EXPECT_EQ(trn_balance(db_, account, &v), 0) << account;
    return v;
  };
  struct Step {
    const char *what;
    std::function<void()> act;
    int64_t receivable, sales, tax;
  };
  const Step steps[] = {
      {"both posted", [] {}, 15825, -20000, 4175},
      {"first voided", [&] { ASSERT_NE(trn_void(db_, a), 0); }, 5000, -10000, 5000},
      {"first un-voided",
       [&] {
         ASSERT_EQ(trn_delete(db_, read(a).link), 0);
         ASSERT_EQ(trn_update(db_, a, 0), 0);
       },
       15825, -20000, 4175},
      {"second deleted", [&] { ASSERT_EQ(trn_delete(db_, b), 0); }, 10825, -10000, -825},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(balance(501), s.receivable);
    EXPECT_EQ(balance(601), s.sales);
    EXPECT_EQ(balance(701), s.tax);
    EXPECT_EQ(balance(501) + balance(601) + balance(701), 0);
  }
  EXPECT_EQ(balance(999), 0);  // an account without lines
  reopen();
  EXPECT_EQ(balance(501), 10825);
  int64_t v = 0;
  const int16_t bare = new_company("BARE.DB", false);
  EXPECT_NE(trn_balance(bare, 501, &v), 0);
  EXPECT_NE(trn_balance(db_, 501, nullptr), 0);
}

TEST_F(Journal, DeletedEntriesAreGone) {
  invoice_block inv;
  int64_t entry = trn_post(db_, 12, &inv.block);
  EXPECT_EQ(trn_delete(db_, entry), 0);
  EXPECT_NE(trn_read(db_, entry, nullptr, nullptr, 0), 0);
  EXPECT_NE(trn_delete(db_, entry), 0);
  EXPECT_NE(trn_update(db_, entry, 0), 0);
  EXPECT_EQ(trn_void(db_, entry), 0);
  EXPECT_NE(trn_rewrite(db_, entry, &inv.block), 0);
  EXPECT_EQ(entries(), 0u);
  reopen();
  EXPECT_NE(trn_read(db_, entry, nullptr, nullptr, 0), 0);
}

TEST_F(Journal, RewriteTakesChangedAmountsOnly) {
  invoice_block inv;
  int64_t entry = trn_post(db_, 12, &inv.block);
  // Longer amounts than before: the record grows under its address.
  inv.lines[0].amount = 1000010900;
  inv.lines[2].amount = -1000000900;
  EXPECT_EQ(trn_rewrite(db_, entry, &inv.block), 0);
  trn_line lines[3];
  ASSERT_EQ(trn_read(db_, entry, nullptr, lines, 3), 0);
  EXPECT_EQ(lines[0].amount, 1000010900);
  EXPECT_EQ(lines[1].amount, -10000);
  EXPECT_EQ(lines[2].amount, -1000000900);

  invoice_block other_account;
  other_account.lines[1].account = 602;
  EXPECT_NE(trn_rewrite(db_, entry, &other_account.block), 0);
  invoice_block other_center;
  other_center.lines[0].center[1] = 3;
  EXPECT_NE(trn_rewrite(db_, entry, &other_center.block), 0);
  invoice_block fewer;
  fewer.lines[2].account = trn_end_of_lines;
  EXPECT_NE(trn_rewrite(db_, entry, &fewer.block), 0);
  trn_line more[5] = {
      inv.lines[0], inv.lines[1], inv.lines[2], inv.lines[1], {0, trn_end_of_lines, {}, 0}};
  trn_block longer = inv.block;
  longer.lines = more;
  EXPECT_NE(trn_rewrite(db_, entry, &longer), 0);
  ASSERT_EQ(trn_read(db_, entry, nullptr, lines, 3), 0);
  EXPECT_EQ(lines[1].account, 601);  // nothing of the refused ones landed
  EXPECT_EQ(lines[0].amount, 1000010900);
}

// The amounts stand as texts that other programs may rewrite: an entry whose amount texts are
// not one whole number per line is read as no entry, never with a made-up amount.
TEST_F(Journal, AnEntryWhoseAmountTextsAreSpoiltIsNoEntry) {
  const char *spoilt[] = {"12x", "", "+10000", " -10000", "-", "99999999999999999999"};
  for (const char *text : spoilt) {
    SCOPED_TRACE(text);
    invoice_block inv;
    const int64_t entry = trn_post(db_, 12, &inv.block);
    ASSERT_NE(entry, 0);
    memory_module *m = rcredl(db_, low_word(entry), high_word(entry));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(fld_put(m, trn_fld_amounts, 2, text), fld_ok);
    ASSERT_NE(rcwrtd(db_, m), 0);
    EXPECT_NE(trn_read(db_, entry, nullptr, nullptr, 0), 0);
    EXPECT_EQ(trn_void(db_, entry), 0);
    int64_t balance = 1;
    ASSERT_EQ(trn_balance(db_, 601, &balance), 0);
    EXPECT_EQ(balance, 0) << "its lines count nothing";
  }
  // One line's text missing altogether.
  invoice_block inv;
  const int64_t entry = trn_post(db_, 12, &inv.block);
  memory_module *m = rcredl(db_, low_word(entry), high_word(entry));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(fld_put(m, trn_fld_amounts, 0, "10825\xFF-10000"), fld_ok);
  ASSERT_NE(rcwrtd(db_, m), 0);
  EXPECT_NE(trn_read(db_, entry, nullptr, nullptr, 0), 0);
}

TEST_F(Journal, TheLongestEntryRoundTrips) {
  constexpr int count = 1003;  // the most the journal screen builds
  std::vector<trn_line> lines;
  for (int i = 0; i < count; ++i)
    lines.push_back(trn_line{(i % 2 ? -1 : 1) * (int64_t{1} << 40) - i,
                             500 + 2 * i,
                             {i, i + 1, 0, 0},
                             i % 3 ? 0 : 9000 + 2 * i});
  int64_t rest = 0;
  for (int i = 0; i < count - 1; ++i) rest += lines[i].amount;
  lines[count - 1].amount = -rest;
  lines.push_back(trn_line{0, trn_end_of_lines, {}, 0});
  trn_block block{0, 1, trn_flag_posted, 1, trn_type_journal, 0, lines.data(), nullptr};
  const int64_t entry = trn_post(db_, 12, &block);
  ASSERT_NE(entry, 0);
  std::vector<trn_line> back(count);
  trn_entry e{};
  ASSERT_EQ(trn_read(db_, entry, &e, back.data(), count), 0);
  ASSERT_EQ(e.line_count, count);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back[i].amount, lines[i].amount);
    EXPECT_EQ(back[i].account, lines[i].account);
    EXPECT_EQ(back[i].center[1], lines[i].center[1]);
    EXPECT_EQ(back[i].job, lines[i].job);
  }
  const int64_t voiding = trn_void(db_, entry);
  ASSERT_NE(voiding, 0);
  ASSERT_EQ(trn_read(db_, voiding, nullptr, back.data(), count), 0);
  EXPECT_EQ(back[count - 1].amount, -lines[count - 1].amount);
}

TEST_F(Journal, ThePreviousRecordIsHandedOver) {
  invoice_block inv;
  inv.block.previous = sb_alloc_module(64);
  ASSERT_NE(inv.block.previous, nullptr);
  EXPECT_NE(trn_post(db_, 12, &inv.block), 0);
  EXPECT_EQ(inv.block.previous, nullptr);  // released here, never by the caller
}

TEST_F(Journal, WhatCannotBePostedIsSaid) {
  std::vector<trn_line> endless(trn_max_lines + 1, trn_line{1, 501, {}, 0});
  invoice_block inv;
  inv.block.lines = endless.data();
  EXPECT_EQ(trn_post(db_, 12, &inv.block), 0);
  EXPECT_NE(msg_log_find("no end"), -1);
  const int16_t bare = new_company("BARE.DB", false);  // a company without a journal
  for (int32_t db : {int32_t{bare}, 9, 0, 99}) {
    msg_log_clear();
    invoice_block nowhere;
    EXPECT_EQ(trn_post(db, 12, &nowhere.block), 0) << db;
    EXPECT_NE(msg_log_find("could not be written"), -1) << db;
  }
  EXPECT_EQ(mlfirst(bare, 128), 0) << "nothing was written into the bare company";
  EXPECT_EQ(trn_post(db_, 12, nullptr), 0);
  // An empty entry (no lines) is an entry all the same.
  trn_line end{0, trn_end_of_lines, {}, 0};
  trn_block empty{0, 1, trn_flag_posted, 1, trn_type_journal, 0, &end, nullptr};
  int64_t e = trn_post(db_, 12, &empty);
  ASSERT_NE(e, 0);
  EXPECT_EQ(read(e).line_count, 0);
  EXPECT_EQ(entries(), 1u);
}

// Callers take the journal's file number from the global block, and the record writer keeps
// the journal's index through the same group: both follow the company open under a number.
TEST_F(Journal, TheGlobalBlockNamesTheJournalOfEachDatabase) {
  const std_file_group &group = globals_block()->std_files[gb_std_journal];
  invoice_block inv;
  ASSERT_NE(trn_post(db_, 12, &inv.block), 0);
  const uint16_t file = dadfil(db_, trn_table_name);
  EXPECT_EQ(group.file_no[db_], file);
  auto *h = static_cast<memory_module *>(group.index[0][db_]);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ix_desc_file_no(ix_handle_desc(h)), file);
  auto *days = static_cast<memory_module *>(group.index[1][db_]);
  ASSERT_NE(days, nullptr);
  EXPECT_EQ(ix_desc_index_no(ix_handle_desc(days)), trn_ix_day);
  EXPECT_EQ(group.index[2][db_], nullptr);

  // Another company under the same number, whose journal has another file.
  const int16_t number = db_;
  ASSERT_EQ(torclose(db_), 1);
  companies_.clear();
  db_ = open_company(make_db("OTHER.DB"));
  ASSERT_EQ(db_, number);
  companies_.push_back(db_);
  ASSERT_EQ(up_define_table(db_, "FIRST", "1/4008/10", nullptr), up_ok);
  ASSERT_EQ(up_define_store_tables(db_), up_ok);
  const uint16_t other_file = dadfil(db_, trn_table_name);
  ASSERT_NE(other_file, file);
  const int64_t entry = trn_post(db_, other_file, &inv.block);
  ASSERT_NE(entry, 0);
  EXPECT_EQ(group.file_no[db_], other_file);
  h = static_cast<memory_module *>(group.index[0][db_]);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ix_desc_file_no(ix_handle_desc(h)), other_file);
  EXPECT_EQ(read(entry).journal_file, other_file);
}

TEST_F(Journal, PendingTextOfTheWorkSpace) {
  trn_init_pws();
  void *block = pws_->lib_data[lib_slot::transact];
  ASSERT_NE(block, nullptr);
  EXPECT_GE(win_heap_size(pws_->priv_heap, block), 744u);
  invoice_block inv;
  int64_t before = trn_post(db_, 12, &inv.block);  // no transaction screen yet
  EXPECT_STREQ(trn_pending_text(), "");
  trn_open_screen(db_);
  int64_t e1 = trn_post(db_, 12, &inv.block);
  int64_t e2 = trn_post(db_, 12, &inv.block);
  const int16_t other = new_company("OTHER.DB");
  EXPECT_NE(trn_post(other, 12, &inv.block), 0);  // another database's posting is not this screen's
  std::string want = "TJ " + std::to_string(e1) + " TJ " + std::to_string(e2);
  EXPECT_EQ(trn_pending_text(), want);
  EXPECT_NE(before, 0);
  trn_pending_text()[0] = 0;  // what quit handlers do
  EXPECT_STREQ(trn_pending_text(), "");
  EXPECT_EQ(pws_->lib_data[lib_slot::transact], block);
}

// Two workstations: this program again as a peer. Both post entries of their own and, between
// them, try to void the same entries posted before, from either end; the variable holds the
// company's path, the log's and the entries to void.
namespace {

constexpr char peer_variable[] = "VANTA_TRANSACT_PEER";
constexpr int posts_each = 150;

struct work_done {
  std::vector<int64_t> posted;
  std::vector<std::pair<int64_t, int64_t>> voided;  // entry, voiding entry
  std::string fault;
  run_span span;
};

work_done post_and_void(int16_t db, int64_t document, const std::vector<int64_t> &to_void) {
  work_done w;
  w.span.start = run_span::now();
  for (int i = 0; i < posts_each && w.fault.empty(); ++i) {
    invoice_block inv;
    inv.block.document = document;
    inv.receivable(i);
    const int64_t e = trn_post(db, 12, &inv.block);
    if (!e) w.fault = "post " + std::to_string(i);
    w.posted.push_back(e);
    if (static_cast<size_t>(i) < to_void.size()) {
      if (const int64_t v = trn_void(db, to_void[i])) w.voided.push_back({to_void[i], v});
    }
  }
  w.span.end = run_span::now();
  return w;
}

const bool peer_ran = [] {
  const char *arg = std::getenv(peer_variable);
  if (!arg) return false;
  std::stringstream in(arg);
  std::string path, log;
  std::getline(in, path, '|');
  std::getline(in, log, '|');
  std::vector<int64_t> to_void;
  for (std::string a; std::getline(in, a, '|');) to_void.push_back(std::stoll(a));
  const int16_t db = peer_open_company(path, log);
  if (db < 1) _exit(3);
  // From the other end: the two meet somewhere in the middle.
  const work_done w = post_and_void(db, 2, {to_void.rbegin(), to_void.rend()});
  std::ofstream out(log);
  out << "T " << w.span.text() << "\n";
  for (int64_t e : w.posted) out << "P " << e << "\n";
  for (const auto &[e, v] : w.voided) out << "V " << e << " " << v << "\n";
  out << w.fault;
  out.close();  // _exit runs no destructors
  _exit(w.fault.empty() ? 0 : 1);
}();

}  // namespace

TEST_F(Journal, TwoWorkstationsPostAndVoidAtOnce) {
  std::vector<int64_t> to_void;
  std::string arg = path("ACME.DB") + "|" + path("peer.log");
  for (int i = 0; i < posts_each / 2; ++i) {
    invoice_block inv;
    to_void.push_back(trn_post(db_, 12, &inv.block));
    ASSERT_NE(to_void.back(), 0);
    arg += "|" + std::to_string(to_void.back());
  }
  store_peer peer(peer_variable, arg, path("peer.log"));
  ASSERT_TRUE(peer.started());
  ASSERT_TRUE(peer.wait_ready());
  work_done ours = post_and_void(db_, 1, to_void);
  ASSERT_EQ(peer.finish(120), 0);
  EXPECT_EQ(ours.fault, "");

  work_done theirs;
  std::ifstream in(path("peer.log"));
  for (std::string kind; in >> kind;) {
    int64_t a = 0, b = 0;
    if (kind == "P" && in >> a) theirs.posted.push_back(a);
    if (kind == "V" && in >> a >> b) theirs.voided.push_back({a, b});
    if (kind == "T" && in >> a >> b) theirs.span = run_span{a, b};
  }
  ASSERT_EQ(theirs.posted.size(), static_cast<size_t>(posts_each));
  std::set<int64_t> all(to_void.begin(), to_void.end());
  for (const work_done *w : {&ours, &theirs}) {
    const int64_t document = w == &ours ? 1 : 2;
    for (int64_t e : w->posted) {
      EXPECT_TRUE(all.insert(e).second) << "an address is given once: " << e;
      EXPECT_EQ(read(e).document, document);
    }
  }
  // Each entry is voided exactly once, by one of the two, and says by which entry.
  std::set<int64_t> voided;
  for (const work_done *w : {&ours, &theirs}) {
    for (const auto &[e, v] : w->voided) {
      EXPECT_TRUE(voided.insert(e).second) << "voided twice: " << e;
      EXPECT_EQ(read(e).link, v);
      EXPECT_EQ(read(v).state, trn_state_voided | trn_state_voiding);
      all.insert(v);
    }
  }
  EXPECT_EQ(voided.size(), to_void.size());
  EXPECT_TRUE(ours.span.overlaps(theirs.span)) << "the two ran side by side";
  EXPECT_EQ(entries(), all.size());
}
