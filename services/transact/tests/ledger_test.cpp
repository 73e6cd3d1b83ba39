// The ledger the journal keeps: the G/L balances every post, refile, void, un-void and delete
// moves, the day index, the account amounts of a balance-mode run, refused blocks, and a
// failure part way through a change leaving journal and balances as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/record.h"
#include "common/record_image.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "record/index_key.h"
#include "record/writes.h"
#include "rt/repost.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "testsupport/company_db.h"

namespace {

// What the test knows of an entry it posted: its day, its lines as posted, and whether it
// counts (neither voided nor a voiding entry).
struct known_entry {
  uint16_t day = 0;
  std::vector<trn_line> lines;
  bool counts = true;
};

// A company with a G/L table of three accounts and two centers, and a job record.
class Ledger : public CompanyDb {
 protected:
  void SetUp() override {
    CompanyDb::SetUp();
    ASSERT_EQ(up_define_table(db_, trn_gl_table_name, "1/4008/30", nullptr), up_ok);
    ASSERT_EQ(up_define_table(db_, "JOB", "1/4008/30", nullptr), up_ok);
    for (const char *n : {"1100", "4000", "2300", ".10", ".20"}) gl_[n] = file_record("GL", n);
    job_ = file_record("JOB", "J-7");
    for (const auto &[n, dma] : gl_) ASSERT_NE(dma, 0) << n;
    ASSERT_NE(job_, 0);
  }

  int64_t file_record(const char *table, const char *number) {
    memory_module *m = rcalc(db_, dadfil(db_, table));
    if (!m) return 0;
    fld_put(m, 1, 1, number);
    return rcwrtd(db_, m);
  }

  trn_line line(int64_t amount, const char *account, const char *c1 = nullptr,
                const char *c2 = nullptr, bool job = false) {
    return trn_line{
        amount, gl_.at(account), {c1 ? gl_.at(c1) : 0, c2 ? gl_.at(c2) : 0, 0, 0}, job ? job_ : 0};
  }
  // An invoice-like entry: receivable debit (center .10 and the job), sales credit on two
  // centers, tax credit; amount is the receivable.
  std::vector<trn_line> sale(int64_t amount) {
    const int64_t tax = amount / 10;
    return {line(amount, "1100", ".10", nullptr, true), line(-(amount - tax), "4000", ".10", ".20"),
            line(-tax, "2300")};
  }

  // Posts lines on day (previous: the locked record of an entry to replace); the model follows.
  int64_t post(uint16_t day, std::vector<trn_line> lines, int64_t replaces = 0) {
    std::vector<trn_line> ended = lines;
    ended.push_back(trn_line{0, trn_end_of_lines, {}, 0});
    trn_block b{0, 9000, trn_flag_posted, day, trn_type_sales_invoice, 0, ended.data(), nullptr};
    if (replaces)
      b.previous = rcredlf(db_, low_word(replaces), high_word(replaces), journal_file());
    const int64_t entry = trn_post(db_, journal_file(), &b);
    EXPECT_EQ(b.previous, nullptr);
    if (entry) {
      model_[entry] = known_entry{day, lines, true};
      if (replaces) model_.erase(replaces);
    }
    return entry;
  }
  int64_t void_entry(int64_t entry) {
    const int64_t v = trn_void(db_, entry);
    if (v) {
      known_entry negated = model_.at(entry);
      for (auto &l : negated.lines) l.amount = -l.amount;
      negated.counts = false;
      model_[v] = negated;
      model_.at(entry).counts = false;
    }
    return v;
  }
  void remove(int64_t entry) {
    ASSERT_EQ(trn_delete(db_, entry), 0) << entry;
    model_.erase(entry);
  }
  void unvoid(int64_t entry) {
    ASSERT_EQ(trn_update(db_, entry, 0), 0) << entry;
    model_.at(entry).counts = true;
  }

  uint16_t journal_file() { return dadfil(db_, trn_table_name); }
  int64_t balance_item(int64_t account) {
    memory_module *m = rcred(db_, low_word(account), high_word(account));
    EXPECT_NE(m, nullptr);
    const int64_t v = m ? fld_dint(m, trn_gl_item_balance, trn_gl_balance_width) : 0;
    sb_free_module(m);
    return v;
  }
  // The test's own sum of an account's lines that count, dated up to day.
  int64_t model_sum(int64_t account, uint16_t day = 0xFFFF) const {
    int64_t sum = 0;
    for (const auto &[e, k] : model_)
      for (const trn_line &l : k.lines)
        if (k.counts && k.day <= day && l.account == account) sum += l.amount;
    return sum;
  }
  // Index 2 as (day, entry) pairs in its order.
  std::vector<std::pair<uint16_t, int64_t>> day_index() {
    std::vector<std::pair<uint16_t, int64_t>> out;
    memory_module *h = idx_open(db_, static_cast<int16_t>(journal_file()), trn_ix_day);
    EXPECT_NE(h, nullptr);
    if (!h) return out;
    uint8_t e[rec_key_buffer_bytes] = {};
    for (int64_t at = ixbest(db_, h, e); at; at = ixstep(db_, h, e, 1))
      out.push_back({get_u16le(e), get_i64le(e + 2)});
    sb_free_module(h);
    return out;
  }
  std::vector<std::pair<uint16_t, int64_t>> model_days() const {
    std::vector<std::pair<uint16_t, int64_t>> out;
    for (const auto &[e, k] : model_) out.push_back({k.day, e});
    std::sort(out.begin(), out.end());
    return out;
  }
  int64_t amount_at(const char *account, uint16_t day) {
    const int64_t a = gl_.at(account);
    int64_t amount = -1;
    int32_t flag = -1;
    EXPECT_EQ(rpst_account_amount(0, 0, low_word(a), high_word(a), 0, 0, day, &amount, &flag), 0);
    EXPECT_EQ(flag, model_sum(a, day) != 0 ? 1 : flag) << "an account with lines says so";
    int64_t ended = -1;
    int32_t ended_flag = -1;
    EXPECT_EQ(rpst_account_amount(0, 0, 0, 0, 0, 0, 0, &ended, &ended_flag), 0);  // the run's end
    EXPECT_EQ(ended, 0);
    return amount;
  }
  std::map<std::string, int64_t> balances() {
    std::map<std::string, int64_t> out;
    for (const auto &[n, dma] : gl_) out[n] = balance_item(dma);
    return out;
  }

  // Everything the ledger promises, against the model.
  void check_ledger() {
    for (const auto &[e, k] : model_) {
      std::vector<trn_line> back(k.lines.size() + 1);
      trn_entry head{};
      ASSERT_EQ(trn_read(db_, e, &head, back.data(), static_cast<int32_t>(back.size())), 0) << e;
      ASSERT_EQ(head.line_count, static_cast<int32_t>(k.lines.size()));
      int64_t sum = 0;
      for (int i = 0; i < head.line_count; ++i) sum += back[i].amount;
      EXPECT_EQ(sum, 0) << "entry " << e << " adds up to zero";
      EXPECT_EQ((head.state & trn_state_voided) == 0, k.counts) << e;
    }
    for (const auto &[n, dma] : gl_) {
      const int64_t want = n[0] == '.' ? 0 : model_sum(dma);  // centers keep no balance
      EXPECT_EQ(balance_item(dma), want) << n;
      int64_t scanned = -1;
      ASSERT_EQ(trn_balance(db_, dma, &scanned), 0);
      EXPECT_EQ(scanned, model_sum(dma)) << n;
    }
    EXPECT_EQ(day_index(), model_days());
    EXPECT_EQ(table_records(db_, trn_table_name).size(), model_.size());
    for (const char *n : {"1100", "4000", "2300"})
      for (uint16_t day : {99, 150, 250})
        EXPECT_EQ(amount_at(n, day), model_sum(gl_.at(n), day)) << n << " on day " << day;
  }

  std::map<std::string, int64_t> gl_;
  int64_t job_ = 0;
  std::map<int64_t, known_entry> model_;
};

}  // namespace

TEST_F(Ledger, EveryChangeKeepsTheBalancesTheDayIndexAndTheAmounts) {
  int64_t a = 0, b = 0, c = 0, c_void = 0, b_void = 0;
  struct Step {
    const char *what;
    std::function<void()> act;
  };
  const Step steps[] = {
      {"post", [&] { a = post(100, sale(10825)); }},
      {"post on two accounts with centers and a job",
       [&] {
         b = post(200, {line(5000, "1100", ".10", ".20", true), line(-5000, "4000", ".20")});
       }},
      {"refile with the previous entry",
       [&] {
         const int64_t old = a;
         a = post(150, sale(20000), old);
         EXPECT_NE(trn_read(db_, old, nullptr, nullptr, 0), 0) << "the old entry is gone";
         EXPECT_NE(trn_delete(db_, old), 0) << "deleting it again is harmless";
       }},
      {"void", [&] { b_void = void_entry(b); }},
      {"un-void after deleting the voiding entry",
       [&] {
         remove(b_void);
         unvoid(b);
       }},
      {"un-void of a live entry changes nothing", [&] { unvoid(b); }},
      {"delete", [&] { remove(a); }},
      {"post a third", [&] { c = post(250, sale(999)); }},
      {"void then delete",
       [&] {
         c_void = void_entry(c);
         ASSERT_NE(c_void, 0);
         remove(c);
         remove(c_void);
       }},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    check_ledger();
  }
  ASSERT_NE(b, 0);
  reopen();
  check_ledger();
}

// A block refused writes nothing; with a previous entry handed over, that entry stays in force.
TEST_F(Ledger, RefusedBlocksWriteNothing) {
  const int64_t first = post(100, sale(10000));
  ASSERT_NE(first, 0);
  const std::map<std::string, int64_t> before = balances();
  std::vector<trn_line> endless(trn_max_lines, line(0, "1100"));
  struct Case {
    const char *what, *said;
    std::vector<trn_line> lines;
  };
  const Case cases[] = {
      {"unbalanced", "do not balance", {line(100, "1100"), line(-99, "4000")}},
      {"account 0", "has no account", {line(100, "1100"), trn_line{-100, 0, {}, 0}}},
      {"no end marker", "no end", endless},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    msg_log_clear();
    std::vector<trn_line> lines = c.lines;
    if (std::string(c.what) != "no end marker") lines.push_back({0, trn_end_of_lines, {}, 0});
    trn_block b{0, 1, trn_flag_posted, 120, trn_type_journal, 0, lines.data(), nullptr};
    b.previous = rcredlf(db_, low_word(first), high_word(first), journal_file());
    EXPECT_EQ(trn_post(db_, journal_file(), &b), 0);
    EXPECT_EQ(b.previous, nullptr);
    EXPECT_NE(msg_log_find(c.said), -1);
    EXPECT_EQ(balances(), before);
    check_ledger();
  }
  // The end marker in the last place a block may take is still found.
  std::vector<trn_line> longest(trn_max_lines - 1, line(0, "2300"));
  longest.push_back({0, trn_end_of_lines, {}, 0});
  trn_block b{0, 1, trn_flag_posted, 120, trn_type_journal, 0, longest.data(), nullptr};
  EXPECT_NE(trn_post(db_, journal_file(), &b), 0);
}

// A balance write that fails part way: the entry and every balance written before it are put
// back, and the company is sound for the next change.
class LedgerFailure : public Ledger {
 protected:
  struct Case {
    const char *what;
    std::function<bool()> act;  // true when the change was made all the same
  };
  void SetUp() override {
    Ledger::SetUp();
    live_ = post(100, sale(10000));
    voided_ = post(110, sale(3000));
    const int64_t voiding = void_entry(voided_);
    ASSERT_NE(voiding, 0);
    ASSERT_EQ(trn_delete(db_, voiding), 0);  // so that it can be un-voided
    model_.erase(voiding);
  }
  void run(const std::vector<Case> &cases) {
    for (const auto &c : cases) {
      for (int32_t n : {1, 2, 3}) {
        SCOPED_TRACE(std::string(c.what) + " failing at balance write " + std::to_string(n));
        const std::map<std::string, int64_t> before = balances();
        const auto days = day_index();
        trn_test_fail_balance_write(n);
        EXPECT_FALSE(c.act());
        trn_test_fail_balance_write(0);
        EXPECT_EQ(balances(), before);
        EXPECT_EQ(day_index(), days);
        check_ledger();
        EXPECT_TRUE(store_integrity_sound(db_));
      }
    }
  }
  int64_t live_ = 0, voided_ = 0;
};

TEST_F(LedgerFailure, ChangesOfEntriesThatStandArePutBack) {
  run({{"un-void", [&] { return trn_update(db_, voided_, 0) == 0; }},
       {"delete", [&] { return trn_delete(db_, live_) == 0; }}});
  unvoid(voided_);
  remove(live_);
  check_ledger();
}

// A new entry's record takes space: that goes back as well, and the next change finds the file
// sound.
TEST_F(LedgerFailure, ChangesThatWriteANewEntryArePutBack) {
  run({{"post", [&] { return post(120, sale(700)) != 0; }},
       {"refile", [&] { return post(130, sale(800), live_) != 0; }},
       {"void", [&] { return trn_void(db_, live_) != 0; }}});
  ASSERT_NE(post(140, sale(900), live_), 0);
  check_ledger();
  const int64_t later = post(150, sale(50));
  EXPECT_NE(void_entry(later), 0);
  check_ledger();
}

// A journal made before the day index gets it when it is next opened, with the entries it holds.
TEST_F(Ledger, AnOlderJournalGetsItsDayIndex) {
  post(300, sale(100));
  post(100, sale(200));
  uint16_t file = 0;
  memory_module *found = dadfilEX(db_, trn_table_name, &file);
  ASSERT_NE(found, nullptr);
  const int64_t at = rec_mldma(found->record);
  sb_free_module(found);
  memory_module *d = rcredl(db_, low_word(at), high_word(at));
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(fld_put(d, idx_def_field, trn_ix_day, ""), fld_ok);
  ASSERT_NE(rcwrtd(db_, d), 0);
  reopen();
  ASSERT_EQ(idx_open(db_, static_cast<int16_t>(journal_file()), trn_ix_day), nullptr);
  const int64_t third = post(200, sale(300));
  ASSERT_NE(third, 0);
  check_ledger();
}
