// The invoice's line range: which prompts are a line's columns on the product's invoice screen
// and on a screen that does not couple them, and the line operations moving every column
// together, texts and 64-bit values alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "billing.h"
#include "common/bytes.h"
#include "line_range.h"
#include "pws_flags.h"
#include "rt/field.h"
#include "screen/defs/screen_source.h"
#include "testsupport/billing_session.h"
#include "testsupport/invoice_company.h"
#include "testsupport/screen_env.h"

namespace {

std::string product_screen(const char *name) {
  std::ifstream in(std::string(DEMO_SOURCES) + "/../screens/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The invoice's labels, the line's columns among them but not coupled, in the real screen's
// order from "+-" to the job link after "HI".
std::string uncoupled_screen() {
  const std::vector<std::string> run = {"+-", "QO", "QS", "DS", "IN", "UP", "PC", "TX",
                                        "KT", "KP", "UC", "AC", "AM", "#0", "HC", "HI"};
  auto links = [](const std::string &l) {
    if (l == "AC" || l == "HC" || l == "HI") return 5;
    if (l == "IN") return 3;
    return 0;
  };
  std::string s = "screen RANGEDESK\nnumber 9804\n";
  auto prompt = [&](const std::string &l) {
    s += "prompt " + l + "\n  text \"" + l + "\"\n";
    for (int k = 0; k < links(l); ++k) s += "prompt\n  text \"link\"\n";
  };
  for (int i = 0; i < si_label_count; ++i)
    if (std::find(run.begin(), run.end(), si_label_text[i]) == run.end()) prompt(si_label_text[i]);
  for (const std::string &l : run) prompt(l);
  return s;
}

class LineRange : public InvoiceCompany {
 protected:
  void SetUp() override {
    InvoiceCompany::SetUp();
    scr_output_init(&out_);
  }
  void TearDown() override {
    pws_->lib_data[lib_slot::billing] = nullptr;
    pws_->screen_rec = nullptr;
    scr_output_free(&out_);
    InvoiceCompany::TearDown();
  }
  void load(const char *file, const std::string &source) {
    ASSERT_TRUE(compile_screen_into(pws_.get(), &out_, file, source));
    block_ = std::make_unique<si_block>();
    billing_test::cache_labels(pws_.get(), block_.get());
    pws_->lib_data[lib_slot::billing] = block_.get();
  }
  uint16_t at(si_label l) const { return block_->pmt_cache[l]; }
  si_line_columns range() { return si_line_range(pws_.get(), block_.get()); }

  // Every column of lines 1 to n marked with its prompt and line: text "p.l", value p*1000+l.
  void mark(int16_t n) {
    const si_line_columns c = range();
    for (int16_t l = 1; l <= n; ++l)
      for (uint16_t p = c.first; p <= c.last; ++p) put(p, l, mark_of(p, l));
  }
  static std::string mark_of(uint16_t p, int16_t l) {
    return std::to_string(p) + "." + std::to_string(l);
  }
  void put(uint16_t p, int16_t l, const std::string &t) {
    const int64_t v = t.empty() ? 0 : p * 1000 + std::stoi(t.substr(t.find('.') + 1));
    fld_put(nullptr, static_cast<int16_t>(p), l, t.c_str());
    fld_put_dint(nullptr, static_cast<int16_t>(p), l, low_word(v), high_word(v));
  }
  std::string text(uint16_t p, int16_t l) {
    std::string t = fld_text(nullptr, static_cast<int16_t>(p), l);
    return t.substr(0, t.find('\xFF'));
  }
  int64_t value(uint16_t p, int16_t l) { return fld_dint(nullptr, static_cast<int16_t>(p), l); }

  scr_output out_{};
  std::unique_ptr<si_block> block_;
};

TEST_F(LineRange, OnTheInvoiceScreenALineIsItsWholeCoupledList) {
  load("si.scr", product_screen("si.scr"));
  const si_line_columns c = range();
  // From the line code to the job link of the inventory account; the scroll bar after it is
  // no column.
  EXPECT_EQ(c.first, at(si_plus_minus));
  EXPECT_EQ(c.last, at(si_HI) + 5);
  // Each range a step names lies inside it.
  struct Named {
    uint16_t from, to;
  };
  const Named named[] = {{at(si_QO), at(si_TX)},
                         {at(si_IN), static_cast<uint16_t>(at(si_IN) + 5)},
                         {at(si_AC), static_cast<uint16_t>(at(si_AC) + 4)},
                         {at(si_QO), static_cast<uint16_t>(at(si_HI) + 4)}};
  for (const Named &n : named) {
    EXPECT_GE(n.from, c.first) << n.from;
    EXPECT_LE(n.to, c.last) << n.to;
  }
}

TEST_F(LineRange, AScreenThatDoesNotCoupleItsLinesSpansTheColumnsTheStepsName) {
  load("range.scr", uncoupled_screen());
  const si_line_columns c = range();
  EXPECT_EQ(c.first, at(si_QO));
  EXPECT_EQ(c.last, at(si_HI) + 4);
}

TEST_F(LineRange, LineOperationsMoveEveryColumnTogether) {
  load("si.scr", product_screen("si.scr"));
  const si_line_columns c = range();
  const uint16_t outside = at(si_TN);  // a header prompt: never a column
  // What each line of a column holds afterwards: the line marked so, 0 for empty.
  struct Case {
    const char *what;
    void (*op)(PWS *, const si_block *, int16_t);
    int16_t line;
    int16_t after[4];
  };
  const Case cases[] = {
      {"insert after 1", si_line_insert_after, 1, {1, 0, 2, 3}},
      {"insert after 0", si_line_insert_after, 0, {0, 1, 2, 3}},
      {"insert after 3", si_line_insert_after, 3, {1, 2, 3, 0}},
      {"copy 2", si_line_copy_after, 2, {1, 2, 2, 3}},
      {"delete 2", si_line_delete, 2, {1, 3, 0, 0}},
      {"delete 1", si_line_delete, 1, {2, 3, 0, 0}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    for (uint16_t p = c.first; p <= c.last; ++p) fld_del_text(nullptr, static_cast<int16_t>(p), 0);
    for (uint16_t p = c.first; p <= c.last; ++p) fld_del_dint(nullptr, static_cast<int16_t>(p), 0);
    mark(3);
    fld_put(nullptr, static_cast<int16_t>(outside), 2, "1100");
    k.op(pws_.get(), block_.get(), k.line);
    for (uint16_t p = c.first; p <= c.last; ++p)
      for (int16_t l = 1; l <= 4; ++l) {
        const int16_t from = k.after[l - 1];
        ASSERT_EQ(text(p, l), from ? mark_of(p, from) : "") << "prompt " << p << " line " << l;
        ASSERT_EQ(value(p, l), from ? p * 1000 + from : 0) << "prompt " << p << " line " << l;
      }
    EXPECT_EQ(text(outside, 2), "1100");
  }
}

TEST_F(LineRange, TheLastLineInUseIsTheLastWithAnythingInAnyColumn) {
  load("si.scr", product_screen("si.scr"));
  const si_line_columns c = range();
  EXPECT_EQ(si_last_line(pws_.get(), block_.get()), 0);
  struct Case {
    uint16_t prompt;
    int16_t line;
    bool link;  // a 64-bit value only
  };
  const Case cases[] = {
      {at(si_DS), 3, false},
      {c.first, 7, false},  // a line code alone
      {c.last, 9, true},    // a job link alone
  };
  for (const Case &k : cases) {
    if (k.link)
      fld_put_dint(nullptr, static_cast<int16_t>(k.prompt), k.line, 77, 0);
    else
      fld_put(nullptr, static_cast<int16_t>(k.prompt), k.line, "x");
    EXPECT_EQ(si_last_line(pws_.get(), block_.get()), k.line) << k.prompt;
  }
  // Emptied values past the last line do not count.
  fld_put(nullptr, static_cast<int16_t>(at(si_DS)), 12, "");
  fld_put_dint(nullptr, static_cast<int16_t>(c.last), 14, 0, 0);
  EXPECT_EQ(si_last_line(pws_.get(), block_.get()), 9);
  EXPECT_TRUE(si_line_in_use(pws_.get(), block_.get(), 7));
  EXPECT_FALSE(si_line_in_use(pws_.get(), block_.get(), 8));
}

}  // namespace
