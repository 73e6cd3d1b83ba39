// The journal tests' entry fixture: a session on a company with six accounts, an entry put on
// the screen as a user types it, filed with F10, and readers of what the filing left: the entry
// record, its transaction's lines and the accounts' balances. Stock moves are recorded, not made.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "journal_session.h"
#include "screen/drive/drive.h"

namespace journal_test {

constexpr uint16_t ev_key = 14, key_file = 320;

struct stock_call {
  uint32_t mode;
  int64_t item, quantity, unit_cost;
};
inline std::mutex calls_mutex;
inline std::vector<stock_call> calls;

inline int64_t record_stock(uint32_t mode, int64_t *item, int64_t *, int64_t *, int64_t *,
                            int64_t *quantity, int64_t *, int64_t *, int64_t *cost, int64_t *,
                            int64_t *, uint32_t, uint32_t) {
  std::lock_guard<std::mutex> g(calls_mutex);
  calls.push_back({mode, *item, *quantity, *cost});
  return *item;
}

// One line typed on the screen: the account (an index of the fixture's accounts, -1 none), its
// job, the amounts and the rest.
struct line {
  int account = -1;
  const char *debit = "";
  const char *credit = "";
  const char *description = "";
  int64_t job = 0;
  const char *qty_in = "";
  const char *qty_out = "";
  int64_t item = 0;
};

struct header {
  const char *number = "1001";
  const char *date = "12282026";
  const char *reversing = "";
  const char *balance = "";
  const char *units = "";
};

class journal_entry_test : public journal_session_test {
 protected:
  virtual const char *prefix() const { return "vanta_gj_file"; }
  void SetUp() override {
    start(prefix(), {.input = session_input_steps});
    for (const char *n : {"1000", "2000", "3000", "4000", "1400", "9999"})
      accounts_.push_back(account(n, n));
    {
      std::lock_guard<std::mutex> g(calls_mutex);
      calls.clear();
    }
    jrn_set_stock_mover(record_stock);
  }
  void TearDown() override {
    jrn_set_stock_mover(nullptr);
    trn_test_fail_balance_write(0);
    globals_block()->system_flags &= ~(gb_sys_refuse_outside_period | 0x800u);
    up_store_set("", "PERIOD START", "");
    up_store_set("", "PERIOD END", "");
    journal_session_test::TearDown();
  }

  void put(PWS *w, const char *label, int n, const std::string &text) {
    const uint16_t p = session_prompt(s_, w, label);
    ASSERT_NE(p, 0) << label;
    fld_put(session_data(s_, w), static_cast<int16_t>(p), static_cast<int16_t>(n), text.c_str());
  }
  void put_link(PWS *w, const char *label, int offset, int n, int64_t v) {
    const uint16_t p = session_prompt(s_, w, label);
    ASSERT_NE(p, 0) << label;
    fld_put_dint(session_data(s_, w), static_cast<int16_t>(p + offset), static_cast<int16_t>(n),
                 low_word(v), high_word(v));
  }
  // The entry typed on the screen (held while it is put there), changed as a user changes it.
  void enter(PWS *w, const header &h, const std::vector<line> &lines) {
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    put(w, "NO", 1, h.number);
    put(w, "DT", 1, h.date);
    put(w, "RE", 1, h.reversing);
    put(w, "BB", 1, h.balance);
    put(w, "UC", 1, h.units);
    int n = 0;
    for (const line &l : lines) {
      ++n;
      if (l.account >= 0) {
        put(w, "AC", n, std::to_string(1000 * (l.account + 1)));
        put_link(w, "AC", 0, n, accounts_[l.account]);
      } else {
        put(w, "AC", n, "");
        put_link(w, "AC", 0, n, 0);
      }
      put_link(w, "AC", 5, n, l.job);
      put(w, "DR", n, l.debit);
      put(w, "CR", n, l.credit);
      put(w, "DS", n, l.description);
      put(w, "QU", n, l.qty_in);
      put(w, "QO", n, l.qty_out);
      put_link(w, "IN", 0, n, l.item);
    }
    jrn_block(w)->changed = 1;
  }
  // F10, a question answered as given.
  void file(PWS *w, const char *answer = nullptr) {
    msg_script_clear();
    if (answer) session_answer(answer);
    ASSERT_EQ(session_step(s_, w, ev_key, key_file, nullptr), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }
  int64_t entry(const char *number, uint16_t kind = jrn_general) {
    return jrn_find_number(db_, number, kind, 0);
  }
  memory_module *record(int64_t dma) {
    return dma ? rcredf(db_, low_word(dma), high_word(dma), jrn_file(db_)) : nullptr;
  }
  struct posted {
    trn_entry head{};
    std::vector<trn_line> lines;
  };
  posted transaction(int64_t dma) {
    posted p;
    if (!dma || trn_read(db_, dma, &p.head, nullptr, 0) != 0) return p;
    p.lines.resize(p.head.line_count);
    trn_read(db_, dma, &p.head, p.lines.data(), p.head.line_count);
    return p;
  }
  static std::string amounts(const posted &p) {
    std::string s;
    for (const trn_line &l : p.lines) s += (s.empty() ? "" : " ") + std::to_string(l.amount);
    return s;
  }
  // Every account's balance against the sum of the live entries' lines the test expects.
  void balances_are(const std::map<int, int64_t> &want) {
    for (size_t i = 0; i < accounts_.size(); ++i) {
      int64_t b = 0;
      ASSERT_EQ(trn_balance(db_, accounts_[i], &b), 0);
      const auto it = want.find(static_cast<int>(i));
      EXPECT_EQ(b, it == want.end() ? 0 : it->second) << "account " << i;
    }
  }
  std::string field_text(memory_module *r, int16_t f, int16_t e) {
    const char *t = fld_text(r, f, e);
    return std::string(t, std::strcspn(t, "\xFF"));
  }
  int64_t job(const char *number, int64_t wip) {
    memory_module *r = rcalc(db_, dadfil(db_, get_job_table));
    EXPECT_NE(r, nullptr);
    fld_put(r, 1, 1, number);
    if (wip) fld_put_dint(r, jrn_job_fld_wip, 0, low_word(wip), high_word(wip));
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    return dma;
  }

  std::vector<int64_t> accounts_;
};

}  // namespace journal_test
