// The report-program registry: names compared case-blind, replaced in place, refused when they
// are not one word or the table is full, and a command's first word starting its program with
// the rest as the program's arguments.
#include <gtest/gtest.h>

#include <string>

#include "rt/run.h"

namespace {

std::string got;
int32_t first(const char *arguments) {
  got = std::string("first:") + arguments;
  return 7;
}
int32_t second(const char *arguments) {
  got = std::string("second:") + arguments;
  return 8;
}

class programs : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int i = 0; i < run_programs_max + 1; ++i)
      run_unregister_program(("p" + std::to_string(i)).c_str());
    run_unregister_program("zrk115");
  }
};

TEST_F(programs, StartByTheCommandsFirstWordWithTheRestAsArguments) {
  ASSERT_EQ(run_register_program("zrk115", first), run_ok);
  const std::string too_long(run_name_max + 1, 'z');
  struct Case {
    const char *command;
    int32_t rc;
    const char *got;
  };
  const Case cases[] = {
      {"zrk115", run_ok, "first:"},
      {"ZRK115 1001 1004", run_ok, "first:1001 1004"},
      {"  zrk115   I 2", run_ok, "first:I 2"},
      {"zrk11", run_not_found, ""},
      {"", run_bad_name, ""},
      {too_long.c_str(), run_bad_name, ""},
  };
  for (const Case &c : cases) {
    got.clear();
    int32_t result = 0;
    EXPECT_EQ(run_start(c.command, &result), c.rc) << c.command;
    EXPECT_EQ(got, c.got) << c.command;
    EXPECT_EQ(result, c.rc == run_ok ? 7 : 0) << c.command;
  }
  EXPECT_EQ(run_start(nullptr, nullptr), run_bad_name);
}

TEST_F(programs, ANameIsOneWordAndRegisteringAgainReplaces) {
  EXPECT_EQ(run_register_program("", first), run_bad_name);
  EXPECT_EQ(run_register_program("two words", first), run_bad_name);
  EXPECT_EQ(run_register_program(std::string(run_name_max + 1, 'p').c_str(), first), run_bad_name);
  EXPECT_EQ(run_register_program("zrk115", nullptr), run_bad_name);
  ASSERT_EQ(run_register_program("zrk115", first), run_ok);
  ASSERT_EQ(run_register_program("ZRK115", second), run_ok);
  EXPECT_EQ(run_find_program("zrk115"), second);
  EXPECT_EQ(run_unregister_program("Zrk115"), run_ok);
  EXPECT_EQ(run_find_program("zrk115"), nullptr);
  EXPECT_EQ(run_unregister_program("zrk115"), run_not_found);
}

TEST_F(programs, TheTableHoldsItsMostAndTakesAFreedPlace) {
  for (int i = 0; i < run_programs_max; ++i)
    ASSERT_EQ(run_register_program(("p" + std::to_string(i)).c_str(), first), run_ok) << i;
  EXPECT_EQ(run_register_program("overflow", first), run_table_full);
  EXPECT_EQ(run_register_program("p3", second), run_ok) << "a name already there is replaced";
  ASSERT_EQ(run_unregister_program("p5"), run_ok);
  EXPECT_EQ(run_register_program("overflow", second), run_ok);
  EXPECT_EQ(run_find_program("overflow"), second);
  run_unregister_program("overflow");
}

// A name the table does not hold goes to the fallback; a registered one never does.
int32_t compiled(const char *name, const char *arguments, int32_t *result) {
  if (std::string(name) != "MONTHLY") return run_not_found;
  got = std::string("compiled:") + name + ":" + arguments;
  *result = 9;
  return run_ok;
}

TEST_F(programs, ANameNotRegisteredGoesToTheFallback) {
  ASSERT_EQ(run_register_program("zrk115", first), run_ok);
  run_set_fallback(compiled);
  struct Case {
    const char *command;
    int32_t rc, result;
    const char *got;
  };
  const Case cases[] = {
      {"zrk115 1", run_ok, 7, "first:1"},
      {"MONTHLY  a b", run_ok, 9, "compiled:MONTHLY:a b"},
      {"weekly", run_not_found, 0, ""},
  };
  for (const Case &c : cases) {
    got.clear();
    int32_t result = 0;
    EXPECT_EQ(run_start(c.command, &result), c.rc) << c.command;
    EXPECT_EQ(result, c.result) << c.command;
    EXPECT_EQ(got, c.got) << c.command;
  }
  run_set_fallback(nullptr);
  EXPECT_EQ(run_start("MONTHLY", nullptr), run_not_found);
}

}  // namespace
