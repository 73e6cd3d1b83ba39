// Test support: the steps the session tests of a screen program take on the screen they opened
// (s_ and w_, in the company database db_): a click on a prompt's line, keys typed, what a line
// holds, values put as a program puts them, and records filed into the company.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/session.h"

class screen_steps {
 protected:
  // Clicks line `line` of the prompt labelled `label` (the cursor goes there).
  void click(const char *label, uint16_t line);
  // Keys typed, and the screen waiting again.
  void keys(const char *text);
  void key(uint16_t code);
  // Line `line` of the prompt labelled label, as the screen holds it.
  std::string value(const char *label, uint16_t line = 1);
  // Lines 1 to n of a column, joined by "|".
  std::string column(const char *label, uint16_t n);
  // Puts a text into a prompt line of the screen (as a program would), the screen held.
  void put(const char *label, uint16_t line, const std::string &text);
  // The 64-bit value of a prompt line.
  int64_t link(const char *label, uint16_t line = 1);
  void put_link(const char *label, uint16_t line, int64_t v);
  // A record of table holding texts (field, element 1, text); -> its address.
  int64_t file(const char *table, const std::vector<std::pair<int16_t, std::string>> &texts);
  // An employee: a name record (ID, name) whose field 3 links a payroll record of the fields
  // given (field, element 1.., texts); -> the name record.
  int64_t employee(const char *id, const char *name,
                   const std::vector<std::pair<int16_t, std::vector<std::string>>> &payroll = {});

  session *s_ = nullptr;
  PWS *w_ = nullptr;
  int16_t db_ = 0;
};
