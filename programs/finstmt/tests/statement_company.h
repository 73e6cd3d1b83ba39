// A company for the statement tests: its G/L file with both indexes, accounts and centers
// filed by key, a statement block in the work space, and forms built line by line.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "finstmt.h"
#include "lines.h"
#include "testsupport/company_db.h"

class StatementCompany : public CompanyDb {
 protected:
  void SetUp() override {
    CompanyDb::SetUp();
    ASSERT_EQ(get_define_tables(db_), up_ok);
    block_ = new stmt_block{};
    block_->line_last = -1;
    block_->acct_last = -1;
    pws_->lib_data[lib_slot::finrpt] = block_;
  }
  void TearDown() override {
    pws_->lib_data[lib_slot::finrpt] = nullptr;
    stmt_release(block_);
    delete block_;
    for (memory_module *f : forms_) sb_free_module(f);
    CompanyDb::TearDown();
  }

  // Files a G/L account or center (key beginning with '.'); its mlDMA.
  int64_t gl(const std::string &key, uint32_t type = 0, int64_t balance = 0,
             const std::string &parent = "", int16_t db = 0) {
    const int16_t d = db ? db : db_;
    memory_module *m = rcalc(d, dadfil(d, get_gl_table));
    EXPECT_NE(m, nullptr);
    if (!m) return 0;
    fld_put(m, 1, 1, key.c_str());
    fld_put(m, 2, 1, ("ACCOUNT " + key).c_str());
    if (type) fld_put_dint(m, -20, 4, type, 0);
    if (balance) fld_put_dint(m, trn_gl_item_balance, 8, low_word(balance), high_word(balance));
    if (!parent.empty()) {
      const int64_t p = dma_.at(parent);
      // A center's parent in field 1, an account's in field 2.
      fld_put_dint(m, key[0] == '.' ? 1 : 2, key[0] == '.' ? 0 : 1, low_word(p), high_word(p));
    }
    const int64_t at = rcwrtd(d, m);
    EXPECT_NE(at, 0) << key;
    if (!db) dma_[key] = at;
    return at;
  }
  // Units on a center: amounts (4 decimals as text) and names.
  void units(const std::string &key, int count) {
    const int64_t at = dma_.at(key);
    memory_module *m = rcredl(db_, low_word(at), high_word(at));
    ASSERT_NE(m, nullptr);
    for (int16_t n = 1; n <= count; ++n) {
      fld_put(m, 24, n, std::to_string(n).c_str());
      fld_put(m, 25, n, ("UNIT" + std::to_string(n)).c_str());
    }
    ASSERT_NE(rcwrtd(db_, m), 0);
  }

  // A form: each line's fields by number.
  struct form_line {
    form_line(std::string s = "", std::string t = "", std::string lv = "", std::string f = "",
              std::string fm = "", std::string ft = "", std::string bd = "")
        : spec(std::move(s)),
          text(std::move(t)),
          level(std::move(lv)),
          flags(std::move(f)),
          formula(std::move(fm)),
          filters(std::move(ft)),
          breakdown(std::move(bd)) {}
    std::string spec, text, level, flags, formula, filters, breakdown;
  };
  memory_module *form(const std::vector<form_line> &lines, const std::string &flags = "",
                      const std::string &centers = "") {
    memory_module *f = rctmp();
    EXPECT_NE(f, nullptr);
    forms_.push_back(f);
    if (!flags.empty()) fld_put(f, form_fld::flags, 1, flags.c_str());
    if (!centers.empty()) fld_put(f, form_fld::centers, 0, centers.c_str());
    for (size_t i = 0; i < lines.size(); ++i) {
      const auto n = static_cast<int16_t>(i + 1);
      const form_line &l = lines[i];
      const std::pair<int16_t, const std::string *> fields[] = {
          {form_fld::spec, &l.spec},          {form_fld::text, &l.text},
          {form_fld::level, &l.level},        {form_fld::line_flags, &l.flags},
          {form_fld::formula, &l.formula},    {form_fld::type_filters, &l.filters},
          {form_fld::breakdown, &l.breakdown}};
      for (const auto &[field, text] : fields)
        if (!text->empty() || field == form_fld::spec) fld_put(f, field, n, text->c_str());
    }
    return f;
  }

  // Starts a run on form as fin_1 does up to the account table.
  void start(memory_module *f, acct_table *t) {
    block_->form = f;
    const char *flags = fld_text(f, form_fld::flags, 1);
    block_->gl_index = std::strchr(flags, '&') ? 2 : 1;
    block_->form_flags = acc_flags_to_bits(flags);
    block_->tree_mode = (block_->form_flags & stmt_form_tree) ? 1 : 0;
    ASSERT_TRUE(stmt_select_company(block_, db_, 0));
    stmt_select_centers(block_, db_);
    acct_build(block_, db_, t);
  }

  // The keys of the account entries of a list, "-" for an entry without an account.
  std::string keys(const std::vector<stmt_line> &l) {
    std::string out;
    for (const stmt_line &e : l) {
      if (!out.empty()) out += ' ';
      out += e.account ? key_of(e.account) : "-";
    }
    return out;
  }
  std::string key_of(int64_t dma) {
    for (const auto &[k, d] : dma_)
      if (d == dma) return k;
    return "?";
  }

  std::map<std::string, int64_t> dma_;
  stmt_block *block_ = nullptr;
  std::vector<memory_module *> forms_;
};
