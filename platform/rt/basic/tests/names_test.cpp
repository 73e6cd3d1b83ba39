// Names of the dictionary's name table.
#include <gtest/gtest.h>

#include "rt/basic.h"

namespace {

TEST(BasicNames, NamesGiveTheirNumbers) {
  struct Case {
    const char *name;
    int32_t number;
  };
  const Case cases[] = {
      {"field cycle code of po", 23},
      // Letter case and blanks do not count.
      {"  FIELD  Cycle Code of PO ", 23},
      {"field cycle code", 0},
      {"field cycle code of po x", 0},
      {"", 0},
      {nullptr, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(bas_lookup_name(1, c.name), c.number) << (c.name ? c.name : "(null)");
}

}  // namespace
