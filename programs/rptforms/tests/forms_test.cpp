// The form file list and the small rules of form names and numeric prompts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rptforms.h"
#include "testsupport/temp_folder.h"

namespace {

// The parent folder must already exist: a stream that fails to open reports nothing here, and the
// form would just be absent from the list.
void touch(const std::filesystem::path &p) {
  std::ofstream(p) << "! form\n";
}

TEST(FormList, NamesComeInDescendingOrderOfTheCaseSensitiveComparison) {
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> want;
  };
  // Upper-case letters have lower codes than lower-case ones, so descending order gives "sales",
  // "ZED", "Sales". The last case keeps "c.r$g" because the extension matches in either case,
  // while the "S$G" file is left out.
  const Case cases[] = {
      {{}, {}},
      {{"b.R$G", "a.R$G", "c.R$G"}, {"c", "b", "a"}},
      {{"Sales.R$G", "sales.r$g", "ZED.R$G"}, {"sales", "ZED", "Sales"}},
      {{"a.R$G", "notes.txt", "b.S$G", "c.r$g"}, {"c", "a"}},
  };
  for (const Case &c : cases) {
    // A new folder for each case keeps one case's files out of the next list.
    TempFolder dir;
    for (const std::string &f : c.files) touch(std::filesystem::path(dir.path()) / f);
    EXPECT_EQ(rg_list_forms(dir.path()), c.want) << c.files.size() << " files";
    // A folder written with "\" and a trailing separator is the same folder.
    EXPECT_EQ(rg_list_forms(std::string(dir.path()) + "\\"), c.want);
  }
}

TEST(FormList, NeighbourSwapsEndDescending) {
  std::vector<std::string> names = {"a", "C", "b", "B", "c", "A"};
  rg_sort_names(names);
  EXPECT_EQ(names, (std::vector<std::string>{"c", "b", "a", "C", "B", "A"}));
}

TEST(FormNames, TheDictionaryNameIsCutAtTheFirstPointInCapitals) {
  EXPECT_EQ(rg_report_name("Sales.old"), "SALES");
  EXPECT_EQ(rg_report_name("sales"), "SALES");
  EXPECT_EQ(rg_report_name("a.b.c"), "A");
}

// Single points pass, but two in a row are refused even inside a name, as in "a..b". An empty name
// passes, so this check doesn't tell that a name is missing.
TEST(FormNames, AFormNameIsOneFileName) {
  const struct {
    const char *name;
    bool ok;
  } cases[] = {{"Sales", true},     {"Sales.old", true}, {"../Sales", false}, {"x/Sales", false},
               {"x\\Sales", false}, {"..", false},       {"a..b", false},     {"", true}};
  for (const auto &c : cases) EXPECT_EQ(rg_form_name_ok(c.name), c.ok) << c.name;
}

// A match returns the spelling on disk; without one, the path is built from the name as given plus
// ".R$G".
TEST(FormNames, AFormFileIsFoundWithItsExtensionInAnyCase) {
  TempFolder dir;
  touch(dir.file("sales.r$g"));
  EXPECT_EQ(rg_form_path(dir.path(), "SALES"), dir.file("sales.r$g"));
  EXPECT_EQ(rg_form_path(dir.path(), "OTHER"), dir.file("OTHER.R$G"));
}

// The floor applies after the step: 1 - 1 = 0 becomes 1, and "-3" is raised to 1 even with step 0.
TEST(PlusMinus, TheValueStepsAndNeverFallsBelowOne) {
  const struct {
    const char *text;
    int32_t step;
    int32_t want;
  } cases[] = {{"1", -1, 1}, {"abc", 1, 1}, {"", 1, 1},   {"5", 1, 6},
               {"5", -1, 4}, {"7", 0, 7},   {"-3", 0, 1}, {"0", 1, 1}};
  for (const auto &c : cases)
    EXPECT_EQ(rg_step_value(c.text, c.step), c.want) << c.text << " " << c.step;
}

}  // namespace
