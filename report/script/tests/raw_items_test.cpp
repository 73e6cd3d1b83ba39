// Report programs reading the raw items of records (the fixed-width items of field numbers 0
// and below): each read by its dictionary type from its own bytes, a date as its day number, a
// record without the item as zero.
#include <string>
#include <vector>

#include "common/rt/string.h"
#include "common/rt/userprefs.h"
#include "report/script/dictionary.h"
#include "report/script/engine_records.h"
#include "report/script/runner.h"
#include "testsupport/name_company.h"

namespace {

constexpr const char *ledger_dictionary = R"(
field | LEDGER | CODE    | STRING    | 10 | 1
field | LEDGER | POSTED  | DATE      |    | -2
field | LEDGER | KIND    | WORD      |    | -4
field | LEDGER | COUNT   | LWORD     |    | -6
field | LEDGER | BALANCE | DOUBLEINT |    | -10
)";

class RawItemsTest : public NameCompany {
 protected:
  void SetUp() override {
    NameCompany::SetUp();
    std::string fault;
    ASSERT_TRUE(dict_.read(ledger_dictionary, &fault)) << fault;
    script::set_dictionary(&dict_);
    up_sign_on("ANN");
    ASSERT_EQ(up_define_table(db_, "LEDGER", "1/4008/12", nullptr), up_ok);
  }
  void TearDown() override {
    script::set_dictionary(nullptr);
    up_sign_on("");
    NameCompany::TearDown();
  }
  std::string run(const std::vector<std::string> &lines) {
    std::vector<script::form_line> numbered;
    int32_t n = 0;
    for (const std::string &l : lines) numbered.push_back({++n, l});
    script::program p;
    if (!p.load("LEDGER", numbered, db_)) return "load: " + p.message();
    script::engine_records records(db_);
    p.set_records(&records);
    if (!p.run()) return "run: " + p.message();
    return p.output();
  }
  script::text_dictionary dict_;
};

TEST_F(RawItemsTest, EachRawItemIsReadByItsTypeAndAMissingOneIsZero) {
  // The balance needs all eight bytes, the kind is negative.
  const uint16_t day = str_date_from_ymd(2026, 12, 4);
  ASSERT_NE(file_test_record(db_, "LEDGER", {{1, 1, "A1"}}, {},
                             {
                                 {-2, 2, day},
                                 {-4, 2, -3},
                                 {-6, 4, 70000},
                                 {-10, 8, 5000000000LL},
                             }),
            0);
  ASSERT_NE(file_test_record(db_, "LEDGER", {{1, 1, "B2"}}), 0);
  const std::string out =
      run({"word sel_handle", "sel_handle = open_select(LEDGER)", "while select(sel_handle) # 0",
           "?? $CODE OF LEDGER$;\" \";$POSTED OF LEDGER$;\" \";$KIND OF LEDGER$;\" \";"
           "$COUNT OF LEDGER$;\" \";$BALANCE OF LEDGER$",
           "endwhile"});
  EXPECT_EQ(out, "A1 " + std::to_string(day) + " -3 70000 5000000000\nB2 0 0 0 0\n");
  // The day compares with a date the program computes.
  EXPECT_EQ(
      run({"word sel_handle", "sel_handle = open_select(LEDGER)", "while select(sel_handle) # 0",
           "if $POSTED OF LEDGER$ >= jdate(\"12/01/2026\") ?? $CODE OF LEDGER$", "endwhile"}),
      "A1\n");
}

}  // namespace
