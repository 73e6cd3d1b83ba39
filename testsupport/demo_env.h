// What the demo tests share: a company made from the shipped sources in a folder of the test's
// own, the name of the screen a work space runs, and a session on its menu that types keys into
// the screens it opens, waits for them and reads back their prompts and the messages said.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/session.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/field.h"
#include "tools/demo/demo_company.h"

namespace demo_env {

namespace fs = std::filesystem;

// The screen record's name of the work space's screen; "" when none.
inline std::string name_of(PWS *w) {
  std::string s;
  if (!w || !w->screen_rec) return s;
  for (const char *t = fld_text(w->screen_rec, scr_field::name, 1);
       *t && static_cast<unsigned char>(*t) != 0xFF; ++t)
    s += *t;
  return s;
}

// A test folder named by the prefix and the process, holding the demo company in "company".
// Failures are test failures; the message log is left empty.
inline fs::path make_company_folder(const char *prefix) {
  const fs::path dir = fs::temp_directory_path() / (prefix + std::to_string(getpid()));
  fs::remove_all(dir);
  demo::company c;
  std::vector<std::string> errors;
  EXPECT_TRUE(demo::read_sources(DEMO_SOURCES, &c, &errors)) << errors.front();
  std::string error;
  EXPECT_TRUE(demo::make_company(c, (dir / "company").string(), false, &error)) << error;
  msg_log_clear();
  return dir;
}

// A session on the company of the folder, screens taking keys through their windows, with the
// demo's user signed on (data/demo/company.txt gives him the sales invoice's rights).
inline session *start_session(const fs::path &dir, session **s) {
  const std::string company = (dir / "company").string();
  session_options o{};
  o.company = company.c_str();
  o.input = session_input_keys;
  o.user = "DEMO";
  EXPECT_EQ(session_start(&o, s), session_ok);
  return *s;
}

// A suite whose tests each start a session on MENU of one demo company made for the suite (in a
// folder named by prefix) and open screens from it; a message a test leaves in the log fails it.
template <const char *prefix>
class menu_session_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dir_ = make_company_folder(prefix); }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  void SetUp() override {
    ASSERT_NE(start_session(dir_, &s_), nullptr);
    ASSERT_EQ(session_open(s_, "MENU", &menu_), session_ok);
  }
  void TearDown() override {
    for (int32_t i = 0; i < msg_log_count(); ++i) ADD_FAILURE() << "message: " << msg_log_text(i);
    msg_log_clear();
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
  }

  // Opens the menu line the keys go to and follows the screen it opens, which must be screen.
  PWS *open_from_menu(const char *keys, const char *screen) {
    EXPECT_EQ(session_keys(s_, menu_, keys), session_ok);
    PWS *child = nullptr;
    EXPECT_EQ(session_follow(s_, menu_, session_wait_ms, &child), session_idle);
    EXPECT_EQ(name_of(child), screen);
    return child;
  }
  // The sales invoice, opened from its line of the menu.
  PWS *open_invoice() { return open_from_menu("\t\t\t\t\t\t\t\t\t\t\t\r", "SI"); }
  // Types the keys into the screen of w, or one key by its code, and waits until it is idle.
  void keys(PWS *w, const std::string &k) {
    ASSERT_EQ(session_keys(s_, w, k.c_str()), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }
  void key(PWS *w, uint16_t code) {
    ASSERT_EQ(session_key(s_, w, code), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }
  // Esc on the screen of w, which then must have closed.
  void close_screen(PWS *w) {
    ASSERT_EQ(session_keys(s_, w, "\x1b"), session_ok);
    EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_ended);
  }
  // Leaves the screen, its changes (if any) given up; what was asked and said is forgotten.
  void leave(PWS *w) {
    session_answer("Y");
    close_screen(w);
    msg_script_clear();
    msg_log_clear();
  }
  // The texts said since the log was last emptied, which it then is; the customer's and the
  // item's cards a lookup shows are left out.
  static std::vector<std::string> said() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < msg_log_count(); ++i)
      if (!std::string(msg_log_text(i)).starts_with("{{")) out.push_back(msg_log_text(i));
    msg_log_clear();
    return out;
  }
  // As said(), the report run time's page counts left out too: what a printing user would
  // take for a complaint.
  static std::vector<std::string> complaints() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < msg_log_count(); ++i) {
      const std::string t = msg_log_text(i);
      if (!t.starts_with("{{") && !t.starts_with("Page ") &&
          t.find_first_not_of("0123456789\r\n ") != std::string::npos)
        out.push_back(t);
    }
    msg_log_clear();
    return out;
  }
  // The PDF printer keeps its output file in the configuration folder: each test printing gets
  // a folder of its own, so tests printing at the same time do not take each other's file.
  static fs::path own_config_folder() {
    const fs::path f =
        dir_ /
        ("config-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(f);
    setenv("XDG_CONFIG_HOME", f.c_str(), 1);
    return f;
  }
  // The text of the prompt labelled label on the line of the screen of w.
  std::string value(PWS *w, const char *label, uint16_t line = 1) {
    char v[200] = {};
    session_value(s_, w, session_prompt(s_, w, label), line, v, sizeof v);
    return v;
  }

  static inline fs::path dir_;
  session *s_ = nullptr;
  PWS *menu_ = nullptr;
};

}  // namespace demo_env
