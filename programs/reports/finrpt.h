// The financial statements' report program "finrpt" (finrpt.cpp): the statement forms of the
// table "FINFORM" printed through the statement engine (programs/finstmt).
#pragma once
#include <cstdint>
#include <string>

// The forms: a record per form, found by its name (index 1, field 1). Besides the fields the
// statement engine reads, field 2 holds the form's title and field 90 the kind of each column
// ("2" a balance column, "4" a period column; the engine does not read it).
constexpr char finrpt_form_table[] = "FINFORM";
constexpr char finrpt_form_layout[] = "1/4008/20";
constexpr int16_t finrpt_fld_name = 1, finrpt_fld_title = 2, finrpt_fld_kind = 90;
constexpr char finrpt_screen[] = "FINRPT";
constexpr int finrpt_screen_columns = 3;  // columns whose days the screen takes

// The days of a data column: from (0 = the first posting) to.
struct finrpt_column {
  uint16_t from, to;
};

// Evaluates and prints the form of that name in database db with the days of its data columns
// (in order) -> 1 printed; 0 not, and why in status. status also says what was printed.
int32_t finrpt_statement(int16_t db, const char *form_name, const finrpt_column *days,
                         int32_t count, std::string *status);

// The program and its screen's handlers (the exports of the library "finrpt").
int32_t finrpt_program(const char *arguments);
int32_t finrpt_start(const char *);
int32_t finrpt_print(const char *);
int32_t finrpt_close(const char *);
