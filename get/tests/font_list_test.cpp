// The font picker's collection on a fixture folder of fonts: two TrueType faces and a bitmap
// face, filtered by the typed pattern, sorted, and shown with their kind.
#include "get/font_list.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;

// A bitmap face of one glyph.
const char tiny_bdf[] = R"(STARTFONT 2.1
FONT -misc-Tinybit-medium-r-normal--8-80-75-75-c-80-iso10646-1
SIZE 8 75 75
FONTBOUNDINGBOX 8 8 0 0
STARTPROPERTIES 3
FAMILY_NAME "Tinybit"
FONT_ASCENT 8
FONT_DESCENT 0
ENDPROPERTIES
CHARS 1
STARTCHAR A
ENCODING 65
SWIDTH 1000 0
DWIDTH 8 0
BBX 8 8 0 0
BITMAP
18
24
42
7E
42
42
42
00
ENDCHAR
ENDFONT
)";

class FontList : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of its own: other suites of this program point TMPDIR at folders they remove.
    char folder[] = "/tmp/vanta_fonts_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir_ = folder;
    const fs::path system = "/usr/share/fonts/truetype/liberation2";
    for (const char *f : {"LiberationSans-Regular.ttf", "LiberationMono-Bold.ttf"})
      fs::copy_file(system / f, dir_ / f);
    std::ofstream(dir_ / "tinybit.bdf") << tiny_bdf;
    config_ = FcConfigCreate();
    ASSERT_TRUE(FcConfigAppFontAddDir(config_, reinterpret_cast<const FcChar8 *>(dir_.c_str())));
  }
  void TearDown() override {
    if (config_) FcConfigDestroy(config_);
    fs::remove_all(dir_);
  }
  // The faces collected for typed, with kind and style: "Tinybit R|Liberation Sans T Regular".
  std::string collected(const std::string &typed) {
    font_collection c;
    c.pattern = get_font_pattern(typed);
    EXPECT_TRUE(get_collect_fonts(config_, &c));
    std::string out;
    for (const font_entry &e : c.entries)
      out +=
          (out.empty() ? "" : "|") + e.face + " " + e.kind + (e.style.empty() ? "" : " ") + e.style;
    return out;
  }
  fs::path dir_;
  FcConfig *config_ = nullptr;
};

TEST_F(FontList, ListsTheFixturesFontsByPatternInDescendingOrder) {
  struct Case {
    const char *typed, *listed;
  };
  const Case cases[] = {
      {"", "Tinybit R Regular|Liberation Sans T Regular|Liberation Mono T Bold"},
      {"lib", "Liberation Sans T Regular|Liberation Mono T Bold"},
      {"LIBERATION S*", "Liberation Sans T Regular"},
      {"t", "Tinybit R Regular"},
      {"x", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(collected(c.typed), c.listed) << c.typed;
}

TEST(FontCells, TheStyleColumnSaysTheKind) {
  struct Case {
    char kind;
    bool printer;
    const char *cell;
  };
  const Case cases[] = {{'T', false, "{{b=truetype(1)}} Bold"},
                        {'R', false, "Raster "},
                        {'R', true, "{{b=device(1)}} Regular"},
                        {'D', false, "{{b=device(1)}} Regular"},
                        {'V', true, "Vector "}};
  for (const Case &c : cases)
    EXPECT_EQ(get_font_style_cell(font_entry{"Face", "Bold", c.kind}, c.printer), c.cell)
        << c.kind << c.printer;
}

TEST(FontCollect, EachCallKeepsItsOwnCollection) {
  font_collection a, b;
  a.pattern = get_font_pattern("ar");
  b.pattern = get_font_pattern("");
  const get_font_desc arial{"Arial", "Regular"}, device{"Printer Sans", "Bold"};
  EXPECT_EQ(collect_font(&arial, nullptr, get_font_truetype, reinterpret_cast<intptr_t>(&a)), 1);
  EXPECT_EQ(collect_font(&device, nullptr, get_font_device, reinterpret_cast<intptr_t>(&a)), 1);
  EXPECT_EQ(collect_font(&device, nullptr, get_font_device, reinterpret_cast<intptr_t>(&b)), 1);
  ASSERT_EQ(a.entries.size(), 1u) << "the device font does not fit the pattern AR*";
  EXPECT_EQ(a.entries[0].kind, 'T');
  ASSERT_EQ(b.entries.size(), 1u);
  EXPECT_EQ(b.entries[0].kind, 'D');
  EXPECT_EQ(b.entries[0].style, "Regular");
  EXPECT_EQ(collect_font(&arial, nullptr, 0, 0), 0) << "no collection: stop";
}

}  // namespace
