// Fixture forms for the tests of the report program a save writes: the designer opened on a
// company of the test's own, prompts filled as lines, handlers called by name, the form file
// read back after F10, the program compared with golden files and compiled and loaded.
#pragma once
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "designer_fixture.h"
#include "report/script/compiler.h"
#include "report/script/runner.h"

namespace rg_test {

constexpr uint16_t key_f10 = 320;

inline std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline size_t occurrences(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// One program line of the form file.
inline std::string code(const std::string &statement) {
  return "{CODE    } " + statement + "\r\n";
}

// The routine that begins with label: from its label line up to the next empty line.
inline std::string routine(const std::string &program, const std::string &label) {
  const size_t at = program.find(code("") + code(label));
  if (at == std::string::npos) return "";
  const size_t from = at + code("").size();
  const size_t end = program.find(code(""), from);
  return program.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The line that marks free-form section n.
inline std::string section_mark(int n) {
  return code(std::string(49, ' ') + "! KDL Freeform (" + std::to_string(n) +
              ") - your code goes here. " + std::string(23, '<') + " Section " + std::to_string(n));
}

class FormFixture : public Designer {
 protected:
  // The designer is left, so that the next case in the same process may start one.
  void TearDown() override {
    if (w_) {
      msg_script_expect("Abandon your changes", "Y");
      session_keys(s_, w_, "\x1b");
      session_wait(s_, w_, session_wait_ms);
      w_ = nullptr;
    }
    Designer::TearDown();
  }
  // A prompt's lines put at once, and read back.
  void lines(uint16_t prompt, const std::vector<std::string> &v) {
    std::string whole;
    for (size_t i = 0; i < v.size(); ++i) whole += (i ? "\xFF" : "") + v[i];
    put(prompt, 0, whole);
  }
  std::vector<std::string> lines(uint16_t prompt) {
    scr_drive_hold hold(w_);
    std::vector<std::string> out;
    memory_module *r = session_data(s_, w_);
    const int32_t n = fld_text_count(r, static_cast<int16_t>(prompt));
    for (int32_t i = 1; i <= n; ++i) {
      const char *t = fld_text(r, static_cast<int16_t>(prompt), static_cast<int16_t>(i));
      size_t k = 0;
      while (t[k] && static_cast<unsigned char>(t[k]) != 0xFF) ++k;
      out.emplace_back(t, k);
    }
    return out;
  }
  // A handler of the designer called by name on the screen's work space with its argument.
  void call(const char *handler, const char *arg = "") {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    ASSERT_TRUE(scr_handler_lock(w_, session_wait_ms));
    PutPWS(w_);
    int32_t r = 0;
    const int rc = sb_call_export_result("rptforms", handler, arg, &r);
    PutPWS(hold.get()->home);
    scr_handler_unlock(w_);
    ASSERT_EQ(rc, sb_ok) << handler;
  }
  void subtot(const char *letter) { call("get_subtot", letter); }
  // One subtotal in the shown prompts: controls, break condition, items (row, column, data,
  // mask, justification).
  struct item {
    const char *row, *col, *data, *mask, *justify;
  };
  void subtotal(const char *controls, const std::vector<std::string> &breaks,
                const std::vector<item> &items, const std::vector<std::string> &totals = {}) {
    put(62, 1, controls);
    lines(63, breaks);
    std::vector<std::string> r, c, d, m, j;
    for (const item &i : items) {
      r.push_back(i.row);
      c.push_back(i.col);
      d.push_back(i.data);
      m.push_back(i.mask);
      j.push_back(i.justify);
    }
    lines(70, r);
    lines(71, c);
    lines(72, d);
    lines(76, m);
    lines(78, j);
    lines(75, totals);
  }
  // Saves with F10 and gives the whole form file ("" when none was written).
  std::string save_file(const char *name) {
    key(key_f10);
    return slurp(forms_ + "/" + name + ".R$G");
  }
  // F10 with the files this process writes limited to bytes, as a full disk would stop them.
  void save_within(rlim_t bytes) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto *was = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
    key(key_f10);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, was);
  }
  // The program part of a form file, from its banner ("" when there is none).
  static std::string program_of(const std::string &file) {
    const size_t at = file.find("{        }! *** Report code begins here. ***");
    return at == std::string::npos ? "" : file.substr(at);
  }
  // The program part of a form file, with an empty routine for each routine that the main
  // loop calls and the file does not hold, compiled and loaded.
  void expect_loads(const std::string &file, const char *name) {
    const size_t at = file.find("{        }!");
    ASSERT_NE(at, std::string::npos) << name;
    std::string text = file.substr(at);
    for (const char *label : {"header:", "screen:", "test_filter:", "test_subtots:",
                              "test_gheadings:", "print_gheadings:", "footer:", "finish:"})
      if (text.find(code(label)) == std::string::npos) text += code(label) + code("return");
    std::vector<script::form_line> program;
    ASSERT_TRUE(script::form_program(text, &program)) << name;
    script::unit u(script::unit_program);
    for (const script::form_line &l : program) u.compile_line(db_, l.text, l.number);
    u.finish();
    EXPECT_TRUE(u.faults().empty())
        << name << ": line " << u.faults().front().line << " " << u.faults().front().text;
    script::program loaded;
    EXPECT_TRUE(loaded.load("GOLDEN", program, db_)) << name << ": " << loaded.message();
  }
  // The text compared with tests/golden/gen/name; RPTFORMS_WRITE_GOLDEN writes it there instead.
  void expect_golden(const std::string &program, const std::string &name) {
    const std::string path = std::string(RPTFORMS_GOLDEN) + "/gen/" + name;
    if (getenv("RPTFORMS_WRITE_GOLDEN")) std::ofstream(path, std::ios::binary) << program;
    EXPECT_EQ(program, slurp(path)) << name;
  }
};

}  // namespace rg_test
