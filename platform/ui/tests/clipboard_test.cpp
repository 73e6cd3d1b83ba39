// Texts at the edge: Windows-1252 to UTF-8 and back (the euro sign, accents, the undefined
// bytes, what Windows-1252 cannot hold, malformed UTF-8), and the clipboard round trip.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/clipboard.h"
#include "platform/ui/codepage.h"

namespace {

std::string to_utf8(const std::string &s) {
  size_t n = ui_cp1252_to_utf8(s.data(), s.size(), nullptr, 0);
  std::string out(n, '\0');
  ui_cp1252_to_utf8(s.data(), s.size(), out.data(), n + 1);
  return out;
}

std::string to_1252(const std::string &s) {
  size_t n = ui_utf8_to_cp1252(s.data(), s.size(), nullptr, 0);
  std::string out(n, '\0');
  ui_utf8_to_cp1252(s.data(), s.size(), out.data(), n + 1);
  return out;
}

TEST(UiCodepage, BothWaysForWhatWindows1252Holds) {
  struct Case {
    const char *cp1252, *utf8;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xE9", "caf\xC3\xA9"},                  // é
      {"\x80 5", "\xE2\x82\xAC 5"},                // €
      {"\x9C\x8A", "\xC5\x93\xC5\xA0"},            // œ Š
      {"\xFF", "\xC3\xBF"},                        // ÿ, also the element separator
      {"\x81\x9D", "\xC2\x81\xC2\x9D"},            // undefined bytes keep their value
      {"\x93q\x94", "\xE2\x80\x9Cq\xE2\x80\x9D"},  // “q”
  };
  for (const auto &c : cases) {
    EXPECT_EQ(to_utf8(c.cp1252), c.utf8) << c.cp1252;
    EXPECT_EQ(to_1252(c.utf8), c.cp1252) << c.utf8;
  }
}

TEST(UiCodepage, WhatWindows1252CannotHoldBecomesAQuestionMark) {
  struct Case {
    const char *utf8, *cp1252;
  };
  const Case cases[] = {
      {"a\xE2\x86\x92"
       "b",
       "a?b"},                    // → has no byte
      {"\xF0\x9F\x98\x80", "?"},  // a character beyond the BMP
      {"x\xC3", "x?"},            // cut off
      {"\xC0\xAF", "??"},         // overlong
      {"\xED\xA0\x80", "???"},    // a surrogate
      {"\x80z", "?z"},            // a lone continuation byte
      {"\xE2\x82"
       "A",
       "??A"},  // a sequence broken by a plain byte
  };
  for (const auto &c : cases) EXPECT_EQ(to_1252(c.utf8), c.cp1252) << c.utf8;
}

TEST(UiCodepage, ShortBuffersGetWholeCharactersAndTheNeededLength) {
  char out[4];
  EXPECT_EQ(ui_cp1252_to_utf8("\xE9\x80", 2, out, sizeof out), 5u);
  EXPECT_STREQ(out, "\xC3\xA9");  // the euro sign did not fit whole
  EXPECT_EQ(ui_utf8_to_cp1252("abcdef", 6, out, sizeof out), 6u);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(ui_utf8_to_cp1252("abc", 3, out, 0), 3u);  // nothing written
  EXPECT_EQ(ui_cp1252_code_point(0x80), 0x20ACu);
  EXPECT_EQ(ui_cp1252_code_point(0x41), 0x41u);
}

struct UiClipboard : ::testing::Test {
  void SetUp() override {
    ui_shutdown();
    ASSERT_EQ(ui_init("headless"), ui_ok);
  }
  void TearDown() override { ui_shutdown(); }
};

TEST_F(UiClipboard, SystemTextGoesOutAsUtf8AndComesBack) {
  EXPECT_FALSE(ui_clipboard_has_text());
  char buf[64];
  size_t len = 99;
  EXPECT_EQ(ui_clipboard_get_text(buf, sizeof buf, &len), ui_err_empty);
  EXPECT_EQ(len, 0u);

  ASSERT_EQ(ui_clipboard_set_text("Caf\xE9 \x80 5\r\n"), ui_ok);
  EXPECT_TRUE(ui_clipboard_has_text());
  ASSERT_EQ(ui_clipboard_get_utf8(buf, sizeof buf, &len), ui_ok);
  EXPECT_STREQ(buf, "Caf\xC3\xA9 \xE2\x82\xAC 5\r\n");
  EXPECT_EQ(len, 13u);
  ASSERT_EQ(ui_clipboard_get_text(buf, sizeof buf, &len), ui_ok);
  EXPECT_STREQ(buf, "Caf\xE9 \x80 5\r\n");
  EXPECT_EQ(len, 10u);

  // Text another program left there.
  ASSERT_EQ(ui_clipboard_set_utf8("Gr\xC3\xBC\xC3\x9F"
                                  "e \xE2\x86\x92 x"),
            ui_ok);
  ASSERT_EQ(ui_clipboard_get_text(buf, sizeof buf, nullptr), ui_ok);
  EXPECT_STREQ(buf,
               "Gr\xFC\xDF"
               "e ? x");

  ui_clipboard_clear();
  EXPECT_FALSE(ui_clipboard_has_text());
  ui_clipboard_set_text("x");
  ASSERT_EQ(ui_clipboard_set_text(""), ui_ok);  // an empty text empties it
  EXPECT_FALSE(ui_clipboard_has_text());
  EXPECT_EQ(ui_clipboard_set_text(nullptr), ui_err_invalid);
}

TEST_F(UiClipboard, ShortBuffersAreFilledAndSaySo) {
  ui_clipboard_set_text("\x80\x80\x80");
  char small[5];
  size_t len = 0;
  EXPECT_EQ(ui_clipboard_get_text(small, 3, &len), ui_err_truncated);
  EXPECT_STREQ(small, "\x80\x80");
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(ui_clipboard_get_utf8(small, sizeof small, &len), ui_err_truncated);
  EXPECT_STREQ(small, "\xE2\x82\xAC");  // whole characters only
  EXPECT_EQ(len, 9u);
  EXPECT_EQ(ui_clipboard_get_text(nullptr, 0, &len), ui_err_truncated);
  EXPECT_EQ(len, 3u);
}

}  // namespace
