// Running a report program: the whole program is checked by the front end (compiler.h) before
// its first statement runs, then its statements are run from the start or from a label. A run
// fault (a subscript beyond its array, a division by zero, a missing label, too deep a "call",
// the step budget spent, the interrupt) stops the program with a message naming its line.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "report/script/compiler.h"
#include "report/script/lexer.h"
#include "report/script/records.h"
#include "report/script/report_target.h"

namespace script {

class launch_keys;

struct run_value {
  int16_t kind = kind_word;
  int16_t width = 2;
  int64_t whole = 0;  // integer kinds
  double real = 0;    // float and double
  std::string text;   // string and buffer
};

class program {
 public:
  // Loads the program lines (each with its number in the file). false when a line is outside
  // the language; message() names the first such line and nothing runs.
  bool load(std::string_view name, const std::vector<form_line> &lines, int32_t db = 1);
  // Runs from the first line (label empty) or from a label until "end", the last line or a
  // "return" with no "call" open. false after a run fault (message()).
  bool run(std::string_view label = {});
  const std::string &message() const { return message_; }
  // What "??" printed, each statement's values on a line of their own.
  const std::string &output() const { return output_; }
  // What msg_window was given, each call's texts on a line of their own (also in output()).
  const std::string &messages() const { return messages_; }
  // A variable (or element n, 1-based) shown as text; false when there is none.
  bool value(std::string_view name, std::string *out, int32_t element = 0) const;
  void set_step_budget(uint64_t steps) { budget_ = steps; }
  void interrupt() { interrupted_ = true; }
  // Asked every 1,024 lines while the program runs (null: never): true stops it as interrupt()
  // does.
  void set_interrupt_check(bool (*check)()) { check_ = check; }
  // The records the program's selections and $-references read (null: none, every selection
  // is empty and a reference reads 0). r must stay alive while the program runs.
  void set_records(record_access *r) { records_ = r; }
  // Where "put_status" shows its text (null: nowhere); status() is the last text it was given.
  void set_status(void (*show)(const char *)) { status_show_ = show; }
  const std::string &status() const { return status_; }
  // Where the keys of the program's launch screen come from (null: none, the screen closes at
  // once after its defaults are loaded). keys must stay alive while the program runs.
  void set_launch_keys(launch_keys *keys) { launch_keys_ = keys; }
  // Where the report statements print (null: nowhere; output() keeps the text either way).
  // r must stay alive while the program runs; a report begun in a run ends with it.
  void set_report(report_target *r) { report_ = r; }

  struct variable {
    int16_t kind = kind_word;
    int16_t width = 2;
    int32_t elements = 0;  // 0 = a single value
    bool function = false;
    std::vector<run_value> values;
  };
  struct line {
    int32_t number;
    std::string text;
    std::vector<token> toks;
    size_t start = 0;        // the first token after a label
    int kind = 0;            // 'w','f','i' opener; 'e' else; 'W','F','I' closer; 0 statements
    size_t match = 0;        // opener: its closer; else: its endif; closer: its opener
    size_t other = 0;        // if opener: its else (or its closer)
    size_t loop = SIZE_MAX;  // the innermost loop opener this line stands in
  };

 private:
  friend class runner;
  std::string name_;
  std::vector<line> lines_;
  std::map<std::string, size_t> labels_;
  std::map<std::string, variable> vars_;
  std::string message_, output_, messages_;
  uint64_t budget_ = 10'000'000;
  std::atomic<bool> interrupted_{false};
  bool (*check_)() = nullptr;
  record_access *records_ = nullptr;
  void (*status_show_)(const char *) = nullptr;
  launch_keys *launch_keys_ = nullptr;
  std::string status_;
  report_target *report_ = nullptr;
  std::string section_labels_[3];  // the routines of header(), footer(), finish(); upper case
  bool loaded_ = false;
};

}  // namespace script
