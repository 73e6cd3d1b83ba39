// Posting targets as text and in records: texts turned into links by exact lookups and back,
// through the three storage layouts and their modes, the display's corrections of stored links
// (without changing them), and a transaction line read with its centers in turn, also from an
// entry the transaction journal posted.
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "testsupport/name_company.h"

namespace {

class RelGLText : public GlCompany {
 protected:
  void SetUp() override {
    GlCompany::SetUp();
    record_ = rctmp();
    ASSERT_NE(record_, nullptr);
  }
  void TearDown() override {
    if (record_) sb_free_module(record_);
    GlCompany::TearDown();
  }
  std::string text_of(const RelGL &gl, int32_t width = 200) {
    char out[200];
    std::memset(out, 'x', sizeof out);
    return dspaccount(&gl, out, width);
  }
  void put(int16_t field, int16_t element, int64_t value) {
    fld_put_dint(record_, field, element, low_word(value), high_word(value));
  }
  // One text element, without the elements after it.
  static std::string element_text(memory_module *r, int16_t field, int16_t element) {
    const std::string t = fld_text(r, field, element);
    return t.substr(0, t.find('\xFF'));
  }

  memory_module *record_ = nullptr;
};

TEST_F(RelGLText, TextsRoundTripThroughTheLinksAndTheRecord) {
  struct Case {
    const char *text;
    const char *links;  // what defaccount finds
    const char *shown;  // the text form of the links read back from the record
  };
  const Case cases[] = {
      {"4000", "4000 - - - - -", "4000"},
      {"4000.10.20+LEAF", "4000 .10 .20 - - LEAF", "4000.10.20+LEAF"},
      {"4000.10.20.30.40.50", "4000 .10 .20 .30 .40 -", "4000.10.20.30.40"},  // a fifth: unread
      {"+LEAF", "- - - - - LEAF", "+LEAF"},
      {".10.20", "- .10 .20 - - -", ".10.20"},
      {"4000.10.99.30", "4000 .10 - .30 - -", "4000.10"},  // unknown: a 0 link ends the centers
      {"4000.99.20", "4000 - .20 - - -", "4000"},          // an empty first center: none shown
      {"4000+NOSUCH", "4000 - - - - -", "4000"},
      {"NOSUCH.10", "- .10 - - - -", ".10"},
      {"4000 .10", "4000 .10 - - - -", "4000.10"},  // keys hold no blanks
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    RelGL gl{};
    std::memset(&gl, 0x5A, sizeof gl);
    EXPECT_EQ(defaccount(c.text, &gl), gl.gl_account);
    EXPECT_EQ(numbers(gl), c.links);
    PutRelGL(get_relgl_all, record_, 20, 2, &gl);
    RelGL back{};
    char links_text[40];
    GetRelGL(get_relgl_all, record_, 20, 2, &back, links_text);
    EXPECT_EQ(numbers(back), c.links);
    EXPECT_EQ(text_of(back), c.shown);
  }
  EXPECT_EQ(log_count(), 0) << msg_log_text(0);
}

TEST_F(RelGLText, TheDisplayCorrectsACopyAndSaysWhatIsWrong) {
  struct Case {
    RelGL gl;
    const char *shown;
    const char *said;  // null: nothing
  };
  const Case cases[] = {
      // A center stored as the account is shown first, the other centers shifted after it.
      {{at(".10"), at(".20"), at(".30"), 0, 0, at("MID")}, ".10.20.30+MID", nullptr},
      {{at("4000"), at("4100"), 0, 0, 0, 0}, "40004100", "GL can't be used as a profit center."},
      {{at("4000"), at("LEAF"), at(".20"), 0, 0, 0},
       "4000",
       "A GL account in this record references an invalid profit center."},
      {{at("4000"), at(".10"), at("ROOT"), at(".30"), 0, 0}, "4000.10", nullptr},
      {{at("4000"), 0, 0, 0, 0, at(".10")}, "4000", nullptr},  // no job there: left out
      {{0, 0, 0, 0, 0, 0}, "", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shown);
    msg_log_clear();
    RelGL gl = c.gl;
    EXPECT_EQ(text_of(gl), c.shown);
    EXPECT_EQ(std::memcmp(&gl, &c.gl, sizeof gl), 0) << "the caller's links stay as stored";
    if (c.said) {
      EXPECT_GE(msg_log_find(c.said), 0);
    } else {
      EXPECT_EQ(log_count(), 0) << msg_log_text(0);
    }
  }
  const RelGL full{at("4000"), at(".10"), at(".20"), 0, 0, at("LEAF")};
  EXPECT_EQ(text_of(full, 8), "4000.10") << "at most width - 1 characters";
  char alias[40];
  EXPECT_STREQ(straccount(&full, alias, sizeof alias), "4000.10.20+LEAF");
}

TEST_F(RelGLText, ModesReadAndWriteOnlyTheirLinks) {
  const RelGL all{at("4000"), at(".10"), at(".20"), at(".30"), at(".40"), at("LEAF")};
  struct Case {
    int16_t mode;
    const char *links;
  };
  const Case cases[] = {{get_relgl_all, "4000 .10 .20 .30 .40 LEAF"},
                        {get_relgl_no_job, "4000 .10 .20 .30 .40 -"},
                        {get_relgl_account_center, "4000 .10 - - - -"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    rcclr(record_);
    put(15, 1, 77);  // the field after the job's stays as it was
    for (int16_t f = 3; f <= 8; ++f) put(f, 1, 99);
    PutRelGL(c.mode, record_, 3, 1, &all);
    RelGL back{};
    EXPECT_EQ(GetRelGL(c.mode, record_, 3, 1, &back, nullptr), nullptr);
    EXPECT_EQ(numbers(back), c.links);
    EXPECT_EQ(fld_dint(record_, 8, 1), c.mode == get_relgl_all ? at("LEAF") : 99)
        << "a link outside the mode is not written";
    if (c.mode == get_relgl_account_center) {
      EXPECT_EQ(fld_dint(record_, 5, 1), 99);
    }
    // Element layout: line 3 is elements 13 to 18 of one field.
    rcclr(record_);
    put(9, 12, 55);
    put(9, 19, 66);
    PutSubRelGL(c.mode, record_, 9, 3, &all);
    EXPECT_EQ(fld_dint(record_, 9, 12), 55);
    EXPECT_EQ(fld_dint(record_, 9, 19), 66);
    EXPECT_EQ(fld_dint(record_, 9, 13), at("4000"));
    RelGL sub{};
    GetSubRelGL(c.mode, record_, 9, 3, &sub, nullptr);
    EXPECT_EQ(numbers(sub), c.links);
  }
  // Element 0 names the first element and keeps the others.
  rcclr(record_);
  put(3, 2, 123);
  PutRelGL(get_relgl_all, record_, 3, 0, &all);
  EXPECT_EQ(fld_dint(record_, 3, 1), at("4000"));
  EXPECT_EQ(fld_dint(record_, 3, 2), 123);
  // A line 0 names no elements.
  rcclr(record_);
  PutSubRelGL(get_relgl_all, record_, 9, 0, &all);
  EXPECT_EQ(fld_dint_count(record_, 9), 0);
}

TEST_F(RelGLText, TheLinksTextHoldsWhatCanBeRead) {
  const RelGL stored{at("4000"), at(".10"), 123456, at(".30"), 0, at("MID")};
  PutRelGL(get_relgl_all, record_, 3, 1, &stored);
  RelGL back{};
  char text[40];
  EXPECT_EQ(GetRelGL(get_relgl_all, record_, 3, 1, &back, text), text);
  EXPECT_STREQ(text, "4000.10.30+MID") << "no shifting, no center check";
  EXPECT_EQ(numbers(back), "4000 .10 - .30 - MID") << "an unreadable link is cleared";
  EXPECT_EQ(log_count(), 0);
}

TEST_F(RelGLText, ATransactionLineTakesEachCenterOnlyAfterTheOneBefore) {
  struct Case {
    int64_t account, c1, c2, c3, job;
    const char *links;
    const char *shown;
  };
  const Case cases[] = {
      {at("4000"), at(".10"), at(".20"), 0, at("MID"), "4000 .10 .20 - - MID", "4000.10.20+MID"},
      {at("4000"), at(".10"), at("ROOT"), at(".30"), 0, "4000 .10 - - - -", "4000.10"},
      {0, at(".10"), 0, 0, at("MID"), "- - - - - MID", "+MID"},  // no account: no centers
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shown);
    rcclr(record_);
    fld_put(record_, 1, 2, "Line two");
    put(3, 2, c.account);
    put(4, 2, c.c1);
    put(5, 2, c.c2);
    put(6, 2, c.c3);
    put(8, 2, c.job);
    RelGL gl{};
    char text[100], name[6];
    EXPECT_EQ(trnaccount(record_, 2, &gl, text, sizeof text, name, sizeof name), text);
    EXPECT_EQ(numbers(gl), c.links);
    EXPECT_STREQ(text, c.shown);
    EXPECT_STREQ(name, "Line ") << "at most name size - 1 characters";
  }
  EXPECT_EQ(log_count(), 0) << "a link to another file is left out without a word";
}

// What the document screens read of a posted entry's record directly: each line's links and
// amount text through trnaccount, the document and the name record, the date, the type and the
// voided bit.
TEST_F(RelGLText, APostedEntryIsReadWhereTheProgramsReadIt) {
  const int64_t name = at("ROOT"), document = at("LEAF");  // any two records will do
  trn_line lines[] = {{10825, at("4000"), {at(".10"), at(".20"), 0, 0}, at("MID")},
                      {-10000, at("4100"), {at(".10"), 0, 0, 0}, 0},
                      {-825, at("4000"), {0, 0, 0, 0}, 0},
                      {0, trn_end_of_lines, {0, 0, 0, 0}, 0}};
  trn_block block{name, document, trn_flag_posted, 45123, trn_type_sales_invoice,
                  0,    lines,    nullptr};
  const uint16_t file = dadfil(db_, trn_table_name);
  ASSERT_NE(file, 0);
  const int64_t entry = trn_post(db_, file, &block);
  ASSERT_NE(entry, 0) << msg_log_text(0);

  struct Case {
    uint16_t element;
    const char *links, *shown, *amount;
  };
  const Case cases[] = {
      {1, "4000 .10 .20 - - MID", "4000.10.20+MID", "10825"},
      {2, "4100 .10 - - - -", "4100.10", "-10000"},
      {3, "4000 - - - - -", "4000", "-825"},
      {0, "4000 .10 .20 - - MID", "4000.10.20+MID", "10825"},  // element 0 reads line 1
  };
  memory_module *tj = rcredf(db_, low_word(entry), high_word(entry), file);
  ASSERT_NE(tj, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.element);
    RelGL gl{};
    char text[100], amount[20];
    EXPECT_EQ(trnaccount(tj, c.element, &gl, text, sizeof text, amount, sizeof amount), text);
    EXPECT_EQ(numbers(gl), c.links);
    EXPECT_STREQ(text, c.shown);
    EXPECT_STREQ(amount, c.amount) << "the line's name text is its amount";
  }
  EXPECT_EQ(fld_dint(tj, 1, 1), document);
  EXPECT_EQ(fld_dint(tj, 2, 0), name);
  EXPECT_EQ(fld_dint(tj, 2, 1), name);
  EXPECT_EQ(fld_dint(tj, -2, 2), 45123);
  EXPECT_EQ(fld_dint(tj, -4, 2), trn_type_sales_invoice);
  EXPECT_EQ(fld_dint(tj, -6, 2), 0);
  EXPECT_EQ(fld_text_count(tj, 1), 3);
  EXPECT_EQ(fld_dint_count(tj, 8), 3) << "field 8 lists the job of every line";
  sb_free_module(tj);

  // Voided: the voided bit in its flag item; the voiding entry holds the opposite amounts.
  const int64_t voiding = trn_void(db_, entry);
  ASSERT_NE(voiding, 0);
  tj = rcredf(db_, low_word(entry), high_word(entry), file);
  ASSERT_NE(tj, nullptr);
  EXPECT_EQ(fld_dint(tj, -6, 2) & 0x1, 0x1);
  sb_free_module(tj);
  tj = rcredf(db_, low_word(voiding), high_word(voiding), file);
  ASSERT_NE(tj, nullptr);
  EXPECT_EQ(fld_dint(tj, -6, 2) & 0x1, 0x1)
      << "the voiding entry is marked too: scans count neither";
  EXPECT_EQ(element_text(tj, 1, 1), "-10825");
  EXPECT_EQ(element_text(tj, 1, 3), "825");
  EXPECT_EQ(fld_dint(tj, 2, 0), name);
  EXPECT_EQ(fld_dint(tj, -2, 2), 45123);
  sb_free_module(tj);
  EXPECT_EQ(log_count(), 0) << msg_log_text(0);
}

}  // namespace
