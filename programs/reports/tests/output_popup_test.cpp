// The output-file pop-ups in the host, headless: the destination set-up of a report opens
// "printtofile" again after a path error, the user types another path and writes the file; a
// name without a point gets ".TXT" in "printtofile" and ".HTM" in the spreadsheet's pop-up; Esc
// and F9 give the report up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/rptrun.h"
#include "host/session.h"
#include "input/key_wait.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "programs/reports/tests/launcher_screen.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/sysbase.h"
#include "testsupport/script_guard.h"
#include "testsupport/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// F3, F4 and F5 send a report to a file named on the destination text, to a text file named in
// the pop-up, and to the spreadsheet.
const std::string launcher = launcher_screen(9391, {"to_named_file", "to_file", "to_sheet"});

std::string named_path;  // the path F3 names

// What the set-up left for the report.
struct outcome {
  int print_error = -1;
  std::string out_path;
  bool file_open = false;
};
outcome last;

void send_to(const std::string &text) {
  rpt_setup(text.c_str());
  rpt_state *rs = rpt_state_of(pws_preamble());
  last = {};
  if (!rs) return;
  last.print_error = rs->print_error;
  last.out_path = rs->out_path;
  last.file_open = rs->out_file > 0;
  if (rs->out_file > 0) close(rs->out_file);
  rs->out_file = -1;
  rpt_prog_release();
}
int32_t to_named_file(const char *) {
  send_to("F;" + named_path);
  return 0;
}
int32_t to_file(const char *) {
  send_to("F");
  return 0;
}
int32_t to_sheet(const char *) {
  send_to("X");
  return 0;
}
const sb_export probe_exports[] = {
    {1, "to_named_file", to_named_file}, {2, "to_file", to_file}, {3, "to_sheet", to_sheet}};

std::string source(const char *name) {
  std::ifstream in(fs::path(VANTA_SOURCE_DIR) / "data" / "screens" / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class output_popups : public ::testing::Test {
 protected:
  void SetUp() override {
    msg_log_clear();
    setenv("XDG_DOCUMENTS_DIR", docs_.path(), 1);
    ASSERT_EQ(sb_register_exports(lib_probe, "probe", probe_exports, 3), sb_ok);
    const std::string file = source("printtofile.scr"), excel = source("printtoexcel.scr");
    ASSERT_FALSE(file.empty() || excel.empty());
    const char *sources[] = {launcher.c_str(), file.c_str(), excel.c_str()};
    ASSERT_EQ(session_make_company(company_.path(), "ACME", sources, 3), session_ok)
        << msg_log_text(0);
    session_options o{};
    o.company = company_.path();
    ASSERT_EQ(session_start(&o, &s_), session_ok) << msg_log_text(0);
    ASSERT_EQ(session_open(s_, "Launcher", &launcher_), session_ok);
    last = {};
  }
  void TearDown() override {
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
    sb_unregister_exports(lib_probe);
    unsetenv("XDG_DOCUMENTS_DIR");
  }

  std::string value(PWS *w, const char *label) {
    char v[300] = {};
    session_value(s_, w, session_prompt(s_, w, label), 1, v, sizeof v);
    return v;
  }
  void key(PWS *w, uint16_t code) {
    ASSERT_EQ(session_key(s_, w, code), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }
  // The pop-up the launcher's key opened, waiting on its go-on prompt.
  PWS *popup(uint16_t launcher_key, const char *name) {
    EXPECT_EQ(session_key(s_, launcher_, launcher_key), session_ok);
    PWS *child = nullptr;
    EXPECT_EQ(session_follow(s_, launcher_, session_wait_ms, &child), session_idle)
        << msg_log_text(0);
    if (!child) return nullptr;
    EXPECT_STREQ(child->screen_name, name);
    EXPECT_EQ(child->cur_prompt, 7) << "entry starts on the go-on prompt";
    return child;
  }
  // Up to the path, a new path typed and the prompt left.
  void type_path(PWS *w, const std::string &path) {
    for (int i = 0; i < 4 && w->cur_prompt != 3; ++i) key(w, ui_key_up);
    ASSERT_EQ(w->cur_prompt, 3);
    ASSERT_EQ(session_keys(s_, w, (path + "\r").c_str()), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }
  // The pop-up ends with its key and the launcher goes on.
  void end_with(PWS *w, uint16_t code) {
    ASSERT_EQ(session_key(s_, w, code), session_ok);
    EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_ended);
    EXPECT_EQ(session_wait(s_, launcher_, session_wait_ms), session_idle);
  }

  TempFolder company_, docs_, out_;
  session *s_ = nullptr;
  PWS *launcher_ = nullptr;
  ScriptGuard guard_;
};

TEST_F(output_popups, APathErrorShowsTheMessageAndThePopupAgain) {
  named_path = out_.file("missing/report.txt");
  PWS *w = popup(ui_key_f1 + 2, "PRINTTOFILE");
  ASSERT_NE(w, nullptr);
  EXPECT_NE(msg_log_find("File path or directory error."), -1);
  EXPECT_EQ(value(w, "PATH"), named_path) << "the path that failed, to be corrected";
  EXPECT_EQ(value(w, "!ST"), "New file will be created");
  const std::string good = out_.file("report.txt");
  type_path(w, good);
  EXPECT_EQ(value(w, "PATH"), good);
  end_with(w, ui_key_f1 + 9);
  EXPECT_EQ(last.print_error, 0);
  EXPECT_EQ(last.out_path, good);
  EXPECT_TRUE(last.file_open);
  EXPECT_TRUE(fs::exists(good));
}

TEST_F(output_popups, ANameWithoutAPointGetsTheExtensionOfItsPopup) {
  {
    PWS *w = popup(ui_key_f1 + 3, "PRINTTOFILE");
    ASSERT_NE(w, nullptr);
    type_path(w, out_.file("march"));
    EXPECT_EQ(value(w, "PATH"), out_.file("march.TXT"));
    EXPECT_EQ(value(w, "!ST"), "New file will be created");
    end_with(w, ui_key_escape);
    EXPECT_EQ(last.print_error, 1) << "Esc gives the report up";
    EXPECT_FALSE(fs::exists(out_.file("march.TXT")));
  }
  {
    { std::ofstream(out_.file("book.htm")) << "kept"; }
    PWS *w = popup(ui_key_f1 + 4, "PRINTTOEXCEL");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(value(w, "PATH"), std::string(docs_.path()) + "/vanta_excel_00001.htm")
        << "named in the documents folder";
    type_path(w, out_.file("book.htm"));
    EXPECT_EQ(value(w, "PATH"), out_.file("book.htm")) << "an extension is kept";
    EXPECT_EQ(value(w, "!ST"), "This file exists and will be overwritten");
    EXPECT_NE(msg_log_find("This file exists and will be overwritten"), -1);
    type_path(w, out_.file("book"));
    EXPECT_EQ(value(w, "PATH"), out_.file("book.HTM"));
    end_with(w, ui_key_f1 + 8);
    EXPECT_EQ(last.print_error, 1) << "F9 gives the report up";
    EXPECT_FALSE(fs::exists(std::string(docs_.path()) + "/vanta_excel_00001.htm"));
  }
}

// The pop-up's Alt letters: its entry names them at set-up; Alt+P writes the file, Alt+C gives
// the report up, another Alt letter does nothing.
TEST_F(output_popups, AltLettersGoOnOrGiveUp) {
  struct alt_case {
    char letter;
    int print_error;
  };
  for (const alt_case c : {alt_case{'p', 0}, alt_case{'c', 1}}) {
    SCOPED_TRACE(c.letter);
    const std::string path = out_.file(std::string("alt_") + c.letter + ".txt");
    PWS *w = popup(ui_key_f1 + 3, "PRINTTOFILE");
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->alt_keys, "cp");
    type_path(w, path);
    ASSERT_EQ(inp_queue_key(w, 'x', ui_mod_alt), 0);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle) << "Alt+X is no letter of it";
    ASSERT_EQ(inp_queue_key(w, uint16_t(c.letter), ui_mod_alt), 0);
    EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_ended);
    EXPECT_EQ(session_wait(s_, launcher_, session_wait_ms), session_idle);
    EXPECT_EQ(last.print_error, c.print_error);
    EXPECT_EQ(fs::exists(path), c.print_error == 0);
  }
}

}  // namespace
