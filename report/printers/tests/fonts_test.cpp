// The fonts screen as a user works in it: its prompts from the System Defaults record with a
// sample line of each font, a changed size shown at once, F10 filing the record and the fonts,
// and the picture of the screen (nothing cut off, the three samples drawn).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/printers.h"
#include "global_block.h"
#include "host/session.h"
#include "platform/ui/keys.h"
#include "pws.h"
#include "record.h"
#include "report/printers/device.h"
#include "report/printers/device_text.h"
#include "report/printers/tests/screen_fixture.h"
#include "rt/error.h"
#include "rt/field.h"
#include "testsupport/demo_env.h"
#include "testsupport/png_image.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error, so the caller has to test for
// that before it hands the text on.
std::string screen_source() {
  std::ifstream in(fs::path(VANTA_SOURCE_DIR) / "data" / "screens" / "printer_fonts.scr",
                   std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The set_report_font callback is a plain function pointer with no context argument, so what it
// receives has to land in a variable at file scope. SetUp clears it, which makes calls a count for
// one test.
struct font_set {
  std::string font;
  uint32_t size = 0;
  int calls = 0;
} report_font;

// Copies the name into a std::string, so a later check does not depend on the caller's pointer
// still being good. The third argument is ignored.
void keep_report_font(const char *font, uint32_t size, const char *) {
  report_font.font = font;
  report_font.size = size;
  ++report_font.calls;
}

// A session on the demo company (which has System Defaults), opening the screen from the
// product library.
class fonts_screen : public ::testing::Test {
 protected:
  // One company folder serves the whole suite, so a System Defaults record written by one test is
  // still there for the next. That is why each test starts with put_defaults.
  static void SetUpTestSuite() { dir_ = demo_env::make_company_folder("printer_fonts_"); }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  void SetUp() override {
    msg_log_clear();
    folder_ = dir_.string();
    ASSERT_NE(demo_env::start_session(dir_, &s_), nullptr);
    report_font = {};
    ptr_report_calls calls{};
    calls.set_report_font = keep_report_font;
    ptr_set_report_calls(&calls);
    db_ = int16_t(pws_preamble()->db_number);
  }
  // Runs even when SetUp stopped at a failed ASSERT, hence the test of s_ before the session is
  // stopped.
  void TearDown() override {
    ptr_set_report_calls(nullptr);
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
  }
  // Writes elements 47 to 51 of field 2 in record 10: the two screen fonts, their sizes together
  // in one element as "14,18", then the report font and its size. It must run before open(), which
  // shows what the record holds. A failed ASSERT leaves only this helper; the test itself goes on,
  // marked as failed.
  void put_defaults(const char *f1, const char *f2, const char *sizes, const char *rf,
                    const char *rs) {
    memory_module *r = rconel(db_, 10);
    ASSERT_NE(r, nullptr);
    fld_put(r, 2, 47, f1);
    fld_put(r, 2, 48, f2);
    fld_put(r, 2, 49, sizes);
    fld_put(r, 2, 50, rf);
    fld_put(r, 2, 51, rs);
    ASSERT_NE(rcwrtd(db_, r), 0);
  }
  // Reads the record from the database and not from the screen, so it shows what was really filed.
  // A record that cannot be read gives an empty string, the same as an empty element.
  std::string defaults_element(int16_t e) {
    memory_module *r = rcone(db_, 10);
    std::string v = r ? ptr_element(r, 2, e) : "";
    if (r) rcdmp(r);
    return v;
  }
  // Finds the prompt by its label, so the tests do not depend on prompt numbers. The line matters
  // for SAMPLE, which holds one sample per line, 1 to 3.
  std::string value(const char *label, uint16_t line = 1) {
    char v[400] = "";
    return session_value(s_, w_, session_prompt(s_, w_, label), line, v, sizeof v);
  }
  // Waits until the session is idle, because the prompts can be read reliably only after the
  // screen has finished filling them.
  void open() {
    ASSERT_EQ(session_open(s_, "PRINTER_FONTS", &w_), session_ok) << msg_log_text(0);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  }

  static fs::path dir_;
  std::string folder_;
  session *s_ = nullptr;
  PWS *w_ = nullptr;
  int16_t db_ = 0;
};

fs::path fonts_screen::dir_;

const std::string sample = "0123,AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPp";

TEST_F(fonts_screen, ShowsTheCompanysFontsWithASampleOfEach) {
  put_defaults("Arial", "Courier New", "14,18", "Times New Roman", "11");
  open();
  EXPECT_EQ(value("FONT1"), "Arial");
  EXPECT_EQ(value("SIZE1"), "14");
  EXPECT_EQ(value("FONT2"), "Courier New");
  EXPECT_EQ(value("SIZE2"), "18");
  EXPECT_EQ(value("RFONT"), "Times New Roman");
  EXPECT_EQ(value("RSIZE"), "11");
  // The screen fonts' sizes go into the sample as they stand, 14 and 18. The report size is in
  // points and is turned into pixels first: 11 * 96 / 72 = 14.67, cut to 14.
  EXPECT_EQ(value("SAMPLE", 1), "{{s=14,f=Arial}}" + sample);
  EXPECT_EQ(value("SAMPLE", 2), "{{s=18,f=Courier New}}" + sample);
  // The report font as it prints: 11 points at the screen's 96 pixels per inch.
  EXPECT_EQ(value("SAMPLE", 3), "{{s=14,f=Times New Roman}}" + sample);
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
}

// The two cases are independent: Arial has a name but no size and takes 12, while the second font
// and the report font have no name and leave their sample lines empty.
TEST_F(fonts_screen, AFontWithoutANameHasNoSampleAndASizeDefaultsToTwelve) {
  put_defaults("Arial", "", "", "", "");
  open();
  EXPECT_EQ(value("SAMPLE", 1), "{{s=12,f=Arial}}" + sample);
  EXPECT_EQ(value("SAMPLE", 2), "");
  EXPECT_EQ(value("SAMPLE", 3), "");
}

TEST_F(fonts_screen, AChangedSizeShowsAtOnceAndF10FilesTheFonts) {
  put_defaults("Arial", "Courier New", "14,18", "Times New Roman", "11");
  open();
  ASSERT_EQ(session_keys(s_, w_, "\t20\t"), session_ok);  // past FONT1, SIZE1 becomes 20
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  // Checked before F10, so the new sample can only come from the prompt; the record still says 14.
  EXPECT_EQ(value("SAMPLE", 1), "{{s=20,f=Arial}}" + sample);
  // Function keys are numbered upward from F1, so F1 + 9 is F10. A successful filing ends the
  // session's screen, which the next wait reports as session_ended.
  ASSERT_EQ(session_key(s_, w_, ui_key_f1 + 9), session_ok);
  EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  EXPECT_EQ(defaults_element(47), "Arial");
  // SIZE1 and SIZE2 are joined again with a comma, so changing one must keep the other: "14,18"
  // becomes "20,18".
  EXPECT_EQ(defaults_element(49), "20,18");
  EXPECT_EQ(defaults_element(50), "Times New Roman");
  global_block *gb = globals_block();
  EXPECT_STREQ(gb->default_font, "Arial");
  EXPECT_STREQ(gb->default_font2, "Courier New");
  EXPECT_EQ(gb->default_font_size, 20);
  EXPECT_EQ(gb->default_font_size2, 18);
  // Filing passes the report font on once, with its size still in points (11), not the 14 pixels
  // used for the sample.
  EXPECT_EQ(report_font.calls, 1);
  EXPECT_EQ(report_font.font, "Times New Roman");
  EXPECT_EQ(report_font.size, 11u);
}

TEST_F(fonts_screen, EmptyPromptsFileTheDefaultFonts) {
  put_defaults("", "", "", "", "");
  open();
  ASSERT_EQ(session_key(s_, w_, ui_key_f1 + 9), session_ok);
  EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  // The record keeps the empty sizes as empty, while the running values below take defaults: 16
  // for the screen font and 12 for the report font.
  EXPECT_EQ(defaults_element(49), "") << "no lone comma";
  global_block *gb = globals_block();
  EXPECT_STREQ(gb->default_font, "ARIAL");
  EXPECT_EQ(gb->default_font_size, 16);
  EXPECT_EQ(report_font.font, "ARIAL");
  EXPECT_EQ(report_font.size, 12u);
}

TEST_F(fonts_screen, ThePictureShowsEveryPromptAndTheThreeSamplesWhole) {
  put_defaults("Arial", "Courier New", "14,18", "Times New Roman", "11");
  open();
  const std::string shot = folder_ + "/fonts.png";
  ASSERT_EQ(session_screenshot(s_, w_, shot.c_str()), session_ok);
  const png_image p(shot);
  ASSERT_GE(p.width, 640);
  ASSERT_GE(p.height, 330);
  // Each sample line in the sample area (12, 204 to 628, 312), ending well inside it.
  const uint32_t sample_fill = p.at(624, 308);
  for (int line = 0; line < 3; ++line) {
    // The strips are 36 pixels apart and leave out a small edge: y 206 to 240, 242 to 276 and 278
    // to 312. Ink is measured against sample_fill, a pixel from the empty lower right corner of
    // the area, so text reaching that corner would spoil the measure.
    const ink k = ink_in(p, 14, 206 + line * 36, 626, 204 + (line + 1) * 36, sample_fill);
    EXPECT_GT(k.rows, 5) << "sample line " << line + 1;
    EXPECT_LT(k.right, 600) << "sample line " << line + 1;
  }
  // The labels, the headings, the font names and the sizes, none cut off at its cell's edge.
  struct cell {
    int x0, y0, x1, y1;
    const char *what;
  };
  const cell cells[] = {
      {12, 78, 176, 104, "Screen font"},
      {12, 108, 176, 134, "Second screen font"},
      {12, 138, 176, 164, "Report font"},
      {180, 52, 536, 74, "Font name"},
      {544, 52, 628, 74, "Size"},
      {180, 108, 536, 134, "Courier New"},
      {180, 138, 536, 164, "Times New Roman"},
      {544, 78, 628, 104, "14"},
      {544, 138, 628, 164, "11"},
      {12, 176, 176, 202, "Samples"},
  };
  for (const cell &c : cells) {
    // Each cell supplies its own background from a pixel near its lower right corner, since labels
    // and prompts need not share a colour. For "Screen font" the area is (13, 80) to (175, 102)
    // and the fill is read at (174, 101); the ink must then end left of 172.
    const ink k = ink_in(p, c.x0 + 1, c.y0 + 2, c.x1 - 1, c.y1 - 2, p.at(c.x1 - 2, c.y1 - 3));
    EXPECT_GT(k.rows, 5) << c.what;
    EXPECT_LT(k.right, c.x1 - 4) << c.what;
  }
}

// A company without System Defaults: filing cannot keep the fonts, and says so.
class fonts_without_defaults : public ::testing::Test {
 protected:
  void SetUp() override {
    msg_log_clear();
    // mkdtemp overwrites the X's in place, so the name has to be a writable array and not a string
    // literal.
    char name[] = "/tmp/vanta_fonts_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    const std::string src = screen_source();
    ASSERT_FALSE(src.empty());
    const char *sources[] = {src.c_str()};
    ASSERT_EQ(session_make_company(folder_.c_str(), "ACME", sources, 1), session_ok)
        << msg_log_text(0);
    session_options o{};
    o.company = folder_.c_str();
    ASSERT_EQ(session_start(&o, &s_), session_ok) << msg_log_text(0);
  }
  // The session is stopped before its folder is removed. The error_code form of remove_all keeps a
  // failed removal from throwing out of TearDown.
  void TearDown() override {
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  std::string folder_;
  session *s_ = nullptr;
};

TEST_F(fonts_without_defaults, FilingSaysTheFontsWereNotFiledAndTheScreenStays) {
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s_, "PRINTER_FONTS", &w), session_ok) << msg_log_text(0);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  // A copy is needed: default_font is the live buffer, and a kept pointer would only compare the
  // buffer with itself at the end.
  char before[32];
  std::snprintf(before, sizeof before, "%s", globals_block()->default_font);
  ASSERT_EQ(session_keys(s_, w, "Courier New\t"), session_ok);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  ASSERT_EQ(session_key(s_, w, ui_key_f1 + 9), session_ok);
  // The same key ends the screen when the record exists; here idle, and not ended, shows that the
  // user's entries are still open for another try.
  EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_idle) << "the screen stays";
  EXPECT_GE(msg_log_find("the fonts were not filed"), 0);
  EXPECT_STREQ(globals_block()->default_font, before) << "nothing taken that was not kept";
}

}  // namespace
