// Reading one element of the running screen's records: cut at the separator and to a length,
// nothing for prompt or line 0 or without a record, and nothing for element numbers past the
// 16-bit range of the field calls (they must not wrap round to other elements).
#include "screen/defs/record_text.h"

#include <gtest/gtest.h>

#include <string>

#include "rt/field.h"
#include "rt/memory_module.h"
#include "testsupport/pws_env.h"

namespace {

class record_text : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    w = pws_preamble();
    ASSERT_NE(w, nullptr);
    w->screen_rec = sb_alloc_module(64);
    w->screen_data = sb_alloc_module(64);
    fld_put(w->screen_rec, 3, 1, "Customer");
    fld_put(w->screen_rec, 3, 2, "Item");
    fld_put(w->screen_data, 2, 1, "ACME");
    fld_put(w->screen_data, 2, 2, "BOLT");
  }
  void TearDown() override {
    sb_free_module(w->screen_rec);
    sb_free_module(w->screen_data);
    w->screen_rec = w->screen_data = nullptr;
    pws_env::TearDown();
  }
  PWS *w = nullptr;
};

TEST_F(record_text, ElementsAreCutAtTheSeparatorAndToTheLength) {
  EXPECT_EQ(screen_field(w, 3, 2), "Item");
  EXPECT_EQ(screen_field(w, 3, 1, 4), "Cust");
  EXPECT_EQ(value_line(w, 2, 1), "ACME");
  EXPECT_EQ(value_line(w, 2, 2), "BOLT");
  EXPECT_EQ(text_element("one\xFFtwo", 10), "one");
  EXPECT_EQ(text_element(nullptr, 10), "");
  EXPECT_TRUE(text_empty("\xFFtwo"));
  EXPECT_TRUE(text_empty(""));
  EXPECT_FALSE(text_empty("x"));
}

TEST_F(record_text, NumbersOutOfRangeOrZeroNameNothing) {
  struct Case {
    uint32_t n, line;
  };
  const Case cases[] = {{0, 1}, {2, 0}, {0x8000, 1}, {0x10002, 1}, {2, 0x8000}, {2, 0x10001}};
  for (const Case &c : cases) {
    EXPECT_EQ(value_line(w, c.n, c.line), "") << c.n << "." << c.line;
  }
  EXPECT_EQ(screen_field(w, 3, 0x8000), "");
  EXPECT_EQ(screen_field(w, 3, 0x10002), "");
  memory_module *rec = w->screen_rec, *data = w->screen_data;
  w->screen_rec = w->screen_data = nullptr;
  EXPECT_EQ(screen_field(w, 3, 1), "");
  EXPECT_EQ(value_line(w, 2, 1), "");
  w->screen_rec = rec;
  w->screen_data = data;
}

// A page list names whole pages, and the next element of the field is no part of it.
TEST(page_list, HoldsAPageOnlyAsOneOfItsItems) {
  struct Case {
    const char *list;
    int page;
    bool listed;
  };
  const Case cases[] = {{"1,2", 2, true},
                        {"12,3", 2, false},
                        {"12,3", 12, true},
                        {"12,3", 3, true},
                        {" 4, 5", 5, true},
                        {"", 1, false},
                        {"1\xFF"
                         "2",
                         2, false},
                        {"x7", 7, true}};
  for (const Case &c : cases)
    EXPECT_EQ(page_listed(c.list, c.page), c.listed) << c.list << " " << c.page;
}

}  // namespace
