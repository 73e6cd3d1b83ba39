// The demo's screens as a user types into them through their windows (the host's default key
// mode): what is typed is stored where the cursor was, and every input cell shows a value the
// user can type over, not a picture of literal characters.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_window.h"
#include "platform/gfx/dc.h"
#include "platform/ui/keys.h"
#include "platform/ui/window.h"
#include "testsupport/demo_env.h"

namespace fs = std::filesystem;

namespace {

using demo_env::name_of;

// Characters of a picture that stand for input positions (input/field_display.h).
bool has_input_position(const std::string &picture) {
  for (size_t i = 0; i < picture.size(); ++i) {
    const char c = picture[i];
    if (c == '\\' || c == '|') {
      ++i;  // the next one is fixed or a mask position
      continue;
    }
    if (c == '*' || c == '#' || c == '@' || c == '~') return true;
  }
  return false;
}

// Every `picture` of the shipped screens that is not blank (a scroll bar's) takes input
// somewhere: a picture of letters only is shown as it stands and takes nothing typed.
TEST(DemoScreenSources, EveryPictureHasInputPositions) {
  for (const auto &entry :
       fs::directory_iterator(std::string(VANTA_SOURCE_DIR) + "/data/screens")) {
    if (entry.path().extension() != ".scr") continue;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const size_t b = line.find_first_not_of(' ');
      if (b == std::string::npos || line.compare(b, 8, "picture ") != 0) continue;
      std::string value = line.substr(b + 8);
      if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
      if (value.find_first_not_of(' ') == std::string::npos) continue;
      EXPECT_TRUE(has_input_position(value))
          << entry.path().filename().string() << ":" << number << ": " << value;
    }
  }
}

// A box a screen source draws: a prompt's label (`patch`) or its value (`mask`).
struct drawn_box {
  std::string prompt, kind;
  int x, y, w, h;
  bool overlaps(const drawn_box &o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
  bool inside(const drawn_box &o) const {
    return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h;
  }
};

// The boxes of the shown prompts of a screen source; a box of no width or height draws nothing.
std::vector<drawn_box> drawn_boxes(const std::string &file) {
  std::ifstream in(std::string(VANTA_SOURCE_DIR) + "/data/screens/" + file);
  std::vector<drawn_box> all;
  std::vector<drawn_box> prompt;
  std::string name;
  bool hidden = false;
  const auto close = [&] {
    if (!hidden) all.insert(all.end(), prompt.begin(), prompt.end());
    prompt.clear();
    hidden = false;
  };
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "prompt") {
      close();
      name.clear();
      words >> name;
    } else if (word == "patch" || word == "mask") {
      drawn_box b{name, word, 0, 0, 0, 0};
      if (words >> b.x >> b.y >> b.w >> b.h && b.w > 0 && b.h > 0) prompt.push_back(b);
    } else if (word == "flags" && line.find("hidden") != std::string::npos) {
      hidden = true;
    }
  }
  close();
  return all;
}

// The main menu and the order screens as drawn: no prompt's label or value lies over another
// prompt's, and each lies inside the menu's window or the main window (1024 x 768).
TEST(DemoScreenSources, MenuAndOrderScreensDrawNoBoxOverAnother) {
  for (const char *file : {"menu.scr", "so.scr", "quote.scr"}) {
    SCOPED_TRACE(file);
    std::vector<drawn_box> boxes = drawn_boxes(file);
    drawn_box window{"", "window", 0, 0, 1024, 768};
    // The menu's background prompt is its window.
    for (auto it = boxes.begin(); it != boxes.end(); ++it)
      if (it->prompt == "!W") {
        window = *it;
        boxes.erase(it);
        break;
      }
    ASSERT_GT(boxes.size(), 10u);
    for (size_t i = 0; i < boxes.size(); ++i) {
      const drawn_box &a = boxes[i];
      EXPECT_TRUE(a.inside(window)) << a.prompt << " " << a.kind << " is cut off by the window";
      for (size_t j = i + 1; j < boxes.size(); ++j)
        if (a.prompt != boxes[j].prompt && a.overlaps(boxes[j]))
          ADD_FAILURE() << a.prompt << " " << a.kind << " lies over " << boxes[j].prompt << " "
                        << boxes[j].kind;
    }
  }
}

constexpr char demoscreens_prefix[] = "demo_screens_";

class DemoScreens : public demo_env::menu_session_test<demoscreens_prefix> {
 protected:
  void type(PWS *w, const char *keys) {
    ASSERT_EQ(session_keys(s_, w, keys), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }

  // Pixels of a rectangle of the screen's window as drawn now that are black (the grid's
  // empty cells are white, its texts coloured).
  static int black_pixels(PWS *w, int left, int top, int right, int bottom) {
    ui_window *win = host_window_of(w);
    gfx_dc *dc = win ? ui_window_dc(win) : nullptr;
    int stride = 0;
    const uint8_t *px = dc ? gfx_dc_pixels(dc, &stride) : nullptr;
    if (!px) return -1;
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        n += (reinterpret_cast<const uint32_t *>(px + static_cast<size_t>(y) * stride)[x] &
              0xFFFFFF) == 0;
    return n;
  }

  // The pixels of a rectangle of the screen's window as drawn now.
  static std::vector<uint32_t> pixels(PWS *w, int left, int top, int right, int bottom) {
    std::vector<uint32_t> out;
    ui_window *win = host_window_of(w);
    gfx_dc *dc = win ? ui_window_dc(win) : nullptr;
    int stride = 0;
    const uint8_t *px = dc ? gfx_dc_pixels(dc, &stride) : nullptr;
    if (!px) return out;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        out.push_back(reinterpret_cast<const uint32_t *>(px + static_cast<size_t>(y) * stride)[x] &
                      0xFFFFFF);
    return out;
  }
  void key(PWS *w, uint16_t code) {
    ASSERT_EQ(session_key(s_, w, code), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }
};

TEST_F(DemoScreens, StepTestStoresWhatIsTypedIntoItsPrompts) {
  PWS *step = open_from_menu("\t\r", "STEPTEST");
  ASSERT_NE(step, nullptr);
  type(step, "ACME\t");
  EXPECT_EQ(value(step, "CUST"), "ACME");
  type(step, "061524\t");
  EXPECT_EQ(value(step, "DATE"), "061524");
  type(step, "BOLT\t7\t");
  EXPECT_EQ(value(step, "ITEM"), "BOLT");
  EXPECT_EQ(value(step, "QTY"), "7");
}

// The paint demonstration's line grid as it is typed into: the columns' empty lines stay as
// the grid painted them, whichever cell the cursor is in.
TEST_F(DemoScreens, PaintDemonstrationGridKeepsItsEmptyLinesWhite) {
  PWS *paint = open_from_menu("\r", "PAINTDEMO");
  ASSERT_NE(paint, nullptr);
  struct Column {
    const char *label;
    int left, right;  // inside the mask cell, lines 2 to 6
  };
  const Column columns[] = {
      {"ITEM", 16, 118}, {"DESC", 126, 348}, {"QTY", 356, 418}, {"PRICE", 426, 508}};
  auto all_white = [&](const char *when) {
    for (const Column &c : columns)
      EXPECT_EQ(black_pixels(paint, c.left, 156, c.right, 248), 0) << c.label << " " << when;
  };
  all_white("on opening");
  type(paint, "\t\t\tBOLT\t");
  all_white("after the item");
  type(paint, "Hex bolt\t12\t");
  all_white("after the quantity");
  // Down to the next line and back up to the item.
  for (uint16_t key : {ui_key_down, ui_key_up, ui_key_left})
    ASSERT_EQ(session_key(s_, paint, key), session_ok);
  ASSERT_EQ(session_wait(s_, paint, session_wait_ms), session_idle);
  all_white("after moving between the lines");
}

// The paint demonstration's two pages, as its footer tells: Ctrl+PgDn shows the next page
// (after the last the first), Ctrl+PgUp the previous one; each page is painted with its own
// prompts and footer, and the page 2 prompt takes what is typed.
TEST_F(DemoScreens, PaintDemonstrationCtrlPageKeysShowItsPages) {
  PWS *paint = open_from_menu("\r", "PAINTDEMO");
  ASSERT_NE(paint, nullptr);
  const uint16_t next = ui_key_ctrl_block + ui_kb_page_down,
                 previous = ui_key_ctrl_block + ui_kb_page_up;
  // The page's own prompt (Terms or Carrier) and the footer.
  auto page_cells = [&] {
    std::vector<uint32_t> v = pixels(paint, 12, 262, 102, 284);
    const std::vector<uint32_t> footer = pixels(paint, 8, 330, 632, 356);
    v.insert(v.end(), footer.begin(), footer.end());
    return v;
  };
  const std::vector<uint32_t> page1 = page_cells();
  ASSERT_FALSE(page1.empty());
  EXPECT_EQ(paint->cur_page, 1);

  key(paint, next);
  EXPECT_EQ(paint->cur_page, 2);
  const std::vector<uint32_t> page2 = page_cells();
  EXPECT_TRUE(page2 != page1) << "page 2 is painted with its own prompt and footer";
  const uint16_t carrier = session_prompt(s_, paint, "CARRIER");
  for (int i = 0; i < 12 && paint->cur_prompt != carrier; ++i) type(paint, "\t");
  ASSERT_EQ(paint->cur_prompt, carrier) << "Tab reaches the page 2 prompt";
  type(paint, "UPS\t");
  EXPECT_EQ(value(paint, "CARRIER"), "UPS");

  key(paint, previous);
  EXPECT_EQ(paint->cur_page, 1);
  EXPECT_TRUE(page_cells() == page1) << "page 1 as it was";
  // Around the ends: before page 1 comes the last, after the last the first.
  key(paint, previous);
  EXPECT_EQ(paint->cur_page, 2);
  key(paint, next);
  EXPECT_EQ(paint->cur_page, 1);
  EXPECT_EQ(value(paint, "CARRIER"), "UPS");
}

// Letters typed into the numeric Qty cell are refused there, and the keys after them land in
// the cells they were typed for, even when typed ahead faster than the screen takes them.
TEST_F(DemoScreens, PaintDemonstrationQtyRefusesLettersAndLaterKeysLandWhereTyped) {
  PWS *paint = open_from_menu("\r", "PAINTDEMO");
  ASSERT_NE(paint, nullptr);
  // More keys than the work space's key queue holds, typed ahead at once.
  type(paint, "\t\t\tBOLT\tHex bolt\tab12\t1.50\t");
  EXPECT_EQ(value(paint, "ITEM"), "BOLT");
  EXPECT_EQ(value(paint, "DESC"), "Hex bolt");
  EXPECT_EQ(value(paint, "QTY"), "12");
  EXPECT_EQ(value(paint, "PRICE"), "1.50");
}

}  // namespace
