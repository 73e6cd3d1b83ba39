// The report-program viewer opened from the designer: Alt+F10 with the debugger's rights saves
// the form and opens "SCRIPTDBG" on it. What its window shows is read back: the marked line, its
// number in the form file and the fault; nothing typed changes it; Esc closes it.
#include "report/script/debugger.h"
#include "common/rt/field.h"
#include "gen_fixture.h"
#include "testsupport/screen_text.h"

namespace {

using namespace rg_test;

constexpr uint16_t key_alt_f10 = 368;
constexpr char user[] = "DEBUGGER";

// The first 1-based line of the form file that begins with start and holds text (in *line
// when given), 0 when none does.
int32_t line_of(const std::string &file, const std::string &start, const std::string &text = "",
                std::string *line = nullptr) {
  std::istringstream in(file);
  std::string l;
  for (int32_t n = 1; std::getline(in, l); ++n) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.rfind(start, 0) == 0 && l.find(text) != std::string::npos) {
      if (line) *line = l;
      return n;
    }
  }
  return 0;
}

class Debugger : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    ASSERT_EQ(up_store_set_access(user, 0x6000000), up_ok);
    ASSERT_EQ(up_store_set_right(user, 0x10000000, 0, 0x8000), up_ok);
    up_sign_on(user);
  }
  void TearDown() override {
    if (viewer_ && !session_has_ended(s_, viewer_)) {
      session_keys(s_, viewer_, "\x1b");
      session_wait(s_, viewer_, session_wait_ms);
    }
    FormFixture::TearDown();
    up_sign_on("");
  }
  // A form whose free-form code is code, saved with Alt+F10: the viewer it opens is followed.
  void save_and_open(const char *name, const std::vector<std::string> &code) {
    open();
    directory(forms_);
    put(rg_pmt::file_name, 1, name);
    put(rg_pmt::title, 1, "Debugged");
    // The code goes into free-form section 1.
    put(129, 1, "1");
    lines(rg_pmt::free_code, code);
    ASSERT_EQ(session_key(s_, w_, key_alt_f10), session_ok);
    ASSERT_EQ(session_follow(s_, w_, session_wait_ms, &viewer_), session_ok) << msg_log_text(0);
    ASSERT_NE(viewer_, nullptr);
    ASSERT_STREQ(viewer_->screen_name, "SCRIPTDBG");
    ASSERT_EQ(screen_text_read(viewer_, &shown_), 0);
  }
  // The rows of the list shown, "MARK|NO|CODE".
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    const screen_text_prompt *no = screen_text_find(shown_, "NO");
    if (!no) return out;
    for (size_t i = 0; i < no->lines.size(); ++i) {
      const int line = no->top_line + static_cast<int>(i);
      out.push_back(screen_text_cell(shown_, "MARK", line) + "|" + no->lines[i].text + "|" +
                    screen_text_cell(shown_, "CODE", line));
    }
    return out;
  }
  void close() {
    ASSERT_EQ(session_keys(s_, viewer_, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, viewer_, session_wait_ms), session_ended);
    viewer_ = nullptr;
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  }
  PWS *viewer_ = nullptr;
  screen_text shown_;
};

TEST_F(Debugger, AFaultyProgramShowsItsFaultOnTheLineOfTheFormFile) {
  save_and_open("faulty", {"word x", "x = = 1", "?? \"{{b}}Total\""});
  const std::string form = slurp(forms_ + "/faulty.R$G");
  // The code line the free-form line became.
  std::string bad;
  const int32_t code_line = line_of(form, "{CODE    } ", "x = = 1", &bad);
  ASSERT_GT(code_line, 0) << form;
  bad = bad.substr(bad.find_first_not_of(' ', 11));
  const std::string fault = screen_text_cell(shown_, "FAULT");
  EXPECT_EQ(fault.rfind("Line " + std::to_string(code_line) + ", column ", 0), 0u) << fault;
  // The marked row is the faulty line, with its number in the form file; it is the only mark.
  int marks = 0;
  for (const std::string &r : rows()) {
    if (r[0] != '>') continue;
    ++marks;
    EXPECT_EQ(r, ">|" + std::to_string(code_line) + "|" + bad);
  }
  EXPECT_EQ(marks, 1) << screen_text_dump(shown_);
  EXPECT_EQ(viewer_->cur_line, [&] {
    const screen_text_prompt *no = screen_text_find(shown_, "NO");
    for (size_t i = 0; no && i < no->lines.size(); ++i)
      if (no->lines[i].text == std::to_string(code_line)) return no->top_line + int(i);
    return 0;
  }());
  EXPECT_NE(screen_text_cell(shown_, "FILE").find("faulty.R$G"), std::string::npos);

  // Read only: a typed character and Delete leave the line as it was.
  char v[300] = {};
  const uint16_t code_prompt = session_prompt(s_, viewer_, "CODE");
  const std::string before =
      session_value(s_, viewer_, code_prompt, viewer_->cur_line, v, sizeof v);
  ASSERT_EQ(session_keys(s_, viewer_, "zz"), session_ok);
  ASSERT_EQ(session_key(s_, viewer_, 309), session_ok);
  ASSERT_EQ(session_wait(s_, viewer_, session_wait_ms), session_idle);
  EXPECT_EQ(session_value(s_, viewer_, code_prompt, viewer_->cur_line, v, sizeof v), before);
  close();
}

TEST_F(Debugger, AProgramWithoutFaultShowsNoMark) {
  save_and_open("clean", {"word x", "x = 1"});
  EXPECT_EQ(screen_text_cell(shown_, "FAULT"), "No fault found.");
  const std::vector<std::string> r = rows();
  ASSERT_FALSE(r.empty());
  for (const std::string &row : r) EXPECT_NE(row[0], '>') << row;
  // The first rows are the program's first lines, numbered as the form file numbers them.
  const std::string form = slurp(forms_ + "/clean.R$G");
  // A comment line of the program part shows whole, its braces as they are written.
  const int32_t begins = line_of(form, "{        }! *** Report code begins here. ***");
  ASSERT_GT(begins, 0);
  EXPECT_EQ(r[0], "|" + std::to_string(begins + 1) + "|\\{        }!");
  const int32_t first_code = line_of(form, "{CODE    } pagelength(66)");
  ASSERT_GT(first_code, 0);
  EXPECT_NE(std::find(r.begin(), r.end(), "|" + std::to_string(first_code) + "|pagelength(66)"),
            r.end())
      << screen_text_dump(shown_);
  close();
}

TEST_F(Debugger, WithoutTheRightsTheKeyOnlySaves) {
  up_store_set_right(user, 0x10000000, 0, 0);
  open();
  directory(forms_);
  put(rg_pmt::file_name, 1, "norights");
  key(key_alt_f10);
  EXPECT_TRUE(std::filesystem::exists(forms_ + "/norights.R$G"));
  PWS *child = nullptr;
  EXPECT_EQ(session_follow(s_, w_, 300, &child), session_timeout);
}

TEST_F(Debugger, AMissingFormIsSaid) {
  PWS *w = pws_preamble();
  ASSERT_NE(w, nullptr);
  const std::string path = forms_ + "/nothing.S$G";
  std::memset(w->func_arg, 0, sizeof w->func_arg);
  std::memcpy(w->func_arg, path.data(), std::min(path.size(), sizeof w->func_arg - 1));
  msg_log_clear();
  EXPECT_EQ(dbg_open(), script::dbg_no_form);
  EXPECT_GE(msg_log_find(("The report form " + path + " is not there.").c_str()), 0)
      << msg_log_text(0);
}

}  // namespace
