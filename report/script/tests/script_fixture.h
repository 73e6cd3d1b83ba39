// The fixture of the front end's tests: the dictionary of tests/data made the process's, and
// helpers that compile lines into a unit of their own.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report/script/compiler.h"
#include "report/script/dictionary.h"

inline std::string script_test_file(const std::string &name) {
  std::ifstream in(std::string(SCRIPT_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string fault;
    ASSERT_TRUE(dict_.read(script_test_file("dictionary.txt"), &fault)) << fault;
    script::set_dictionary(&dict_);
  }
  void TearDown() override { script::set_dictionary(nullptr); }

  // The faults of a program of these lines, numbered from 1, after it ended.
  static std::vector<script::fault> program_faults(const std::vector<std::string> &lines) {
    script::unit u(script::unit_program);
    int32_t n = 0;
    for (const std::string &l : lines) u.compile_line(1, l, ++n);
    u.finish();
    return u.faults();
  }
  static std::string shown(const std::vector<script::fault> &faults) {
    std::string s;
    for (const script::fault &f : faults)
      s += std::to_string(f.line) + ":" + std::to_string(f.column) + ": " + f.text + "\n";
    return s;
  }

  script::text_dictionary dict_;
};
