// A statement company with a journal: transactions posted through the journal (so that the
// G/L balances and the day index move as they do for the programs), documents for the cash
// basis, columns of the caller's kinds, and the cells of a finished statement.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "common/rt/string.h"
#include "common/rt/transact.h"
#include "statement_company.h"

class StatementLedger : public StatementCompany {
 protected:
  void SetUp() override {
    StatementCompany::SetUp();
    ASSERT_EQ(up_define_table(db_, "DOCS", "1/4008/30", nullptr), up_ok);
  }

  struct posting {
    int64_t amount;
    std::string account;
    std::vector<std::string> centers = {};
  };
  // What the test knows of an entry it posted.
  struct known {
    uint16_t day;
    std::vector<posting> lines;
    bool counts;
  };

  uint16_t journal_file() { return dadfil(db_, trn_table_name); }

  // Posts the lines on day as a document of type (replacing the entry replaces, when given).
  int64_t post(uint16_t day, const std::vector<posting> &lines, uint16_t type = trn_type_journal,
               int64_t document = 9000, int64_t replaces = 0) {
    std::vector<trn_line> l;
    for (const posting &p : lines) {
      trn_line t{p.amount, dma_.at(p.account), {0, 0, 0, 0}, 0};
      for (size_t q = 0; q < p.centers.size() && q < 4; ++q) t.center[q] = dma_.at(p.centers[q]);
      l.push_back(t);
    }
    l.push_back(trn_line{0, trn_end_of_lines, {}, 0});
    trn_block b{0, document, trn_flag_posted, day, type, 0, l.data(), nullptr};
    if (replaces)
      b.previous = rcredlf(db_, low_word(replaces), high_word(replaces), journal_file());
    const int64_t entry = trn_post(db_, journal_file(), &b);
    EXPECT_NE(entry, 0) << "day " << day;
    if (entry) {
      model_[entry] = known{day, lines, true};
      if (replaces) model_.erase(replaces);
    }
    return entry;
  }
  void void_entry(int64_t entry) {
    const int64_t v = trn_void(db_, entry);
    ASSERT_NE(v, 0);
    model_.at(entry).counts = false;
  }
  void delete_entry(int64_t entry) {
    ASSERT_EQ(trn_delete(db_, entry), 0);
    model_.erase(entry);
  }
  // The test's own sum of an account's live lines of the days from to last.
  int64_t model_sum(const std::string &account, uint16_t from, uint16_t last, int side = 0) const {
    int64_t sum = 0;
    for (const auto &[e, k] : model_) {
      if (!k.counts || k.day < from || k.day > last) continue;
      for (const posting &p : k.lines)
        if (p.account == account && (side == 0 || (side > 0) == (p.amount > 0))) sum += p.amount;
    }
    return sum;
  }

  // A document record of the table DOCS; texts and 64-bit elements put by (field, element).
  int64_t document(const std::map<std::pair<int16_t, int16_t>, std::string> &texts = {},
                   const std::map<std::pair<int16_t, int16_t>, int64_t> &links = {}) {
    memory_module *m = rcalc(db_, dadfil(db_, "DOCS"));
    EXPECT_NE(m, nullptr);
    if (!m) return 0;
    for (const auto &[at, t] : texts) fld_put(m, at.first, at.second, t.c_str());
    for (const auto &[at, v] : links)
      fld_put_dint(m, at.first, at.second, low_word(v), high_word(v));
    return rcwrtd(db_, m);
  }
  // Changes a record: puts the 64-bit element or the text.
  void link(int64_t record, int16_t field, int16_t element, int64_t value) {
    memory_module *m = rcredl(db_, low_word(record), high_word(record));
    ASSERT_NE(m, nullptr);
    fld_put_dint(m, field, element, low_word(value), high_word(value));
    ASSERT_NE(rcwrtd(db_, m), 0);
  }
  void text(int64_t record, int16_t field, int16_t element, const std::string &t) {
    memory_module *m = rcredl(db_, low_word(record), high_word(record));
    ASSERT_NE(m, nullptr);
    fld_put(m, field, element, t.c_str());
    ASSERT_NE(rcwrtd(db_, m), 0);
  }
  static std::string date_text(uint16_t day) {
    char t[16];
    str_from_date8(day, t, 15);
    return t;
  }

  // A column of a form: its heading, flag text and the caller's kind and days.
  struct column {
    std::string flags;  // field 17
    uint32_t kind;      // col_flags: col_flag_balance or col_flag_period (0 = none)
    uint16_t from, to;
    std::string doctypes = "", centers = "";  // fields 47 and 49
  };
  void columns(memory_module *f, const std::vector<column> &cols) {
    for (size_t c = 0; c < cols.size(); ++c) {
      const auto e = static_cast<int16_t>(c + 1);
      fld_put(f, form_fld::heading, e, ("COL" + std::to_string(c + 1)).c_str());
      fld_put(f, form_fld::col_flags, e, cols[c].flags.c_str());
      if (!cols[c].doctypes.empty())
        fld_put(f, form_fld::col_doctypes, e, cols[c].doctypes.c_str());
      if (!cols[c].centers.empty()) fld_put(f, form_fld::col_centers, e, cols[c].centers.c_str());
      block_->col_flags[c] = cols[c].kind;
      block_->col_from[c] = cols[c].from;
      block_->col_to[c] = cols[c].to;
    }
  }
  // fin_1 on the form with its columns; the transactions it read.
  uint32_t run(memory_module *f, const std::vector<column> &cols) {
    columns(f, cols);
    block_->restart = 1;
    fin_1(static_cast<uint16_t>(db_), f);
    return block_->progress_total + block_->progress_step;
  }
  // The cell of the n-th entry (0-based) of the account in data column d.
  int64_t cell(int d, const std::string &account, int n = 0) {
    const int64_t dma = dma_.at(account);
    for (int i = 0; i < block_->line_last; ++i)
      if (block_->lines[i].account == dma && n-- == 0) return stmt_cell(block_, d, i);
    ADD_FAILURE() << "no entry " << n << " of " << account;
    return 0;
  }
  // The cell of entry i.
  int64_t at(int d, int i) { return stmt_cell(block_, d, i); }

  std::map<int64_t, known> model_;
};
