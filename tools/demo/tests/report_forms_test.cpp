// The report forms of company.txt (`form NAME = PATH`): a form is named as the designer names
// its files, or the line is refused with its place; the demo's sources ship the check register.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/demo/demo_company.h"

namespace {

TEST(DemoReportForms, AFormLineNamesADesignerFormFile) {
  demo::company c;
  std::vector<std::string> errors;
  ASSERT_TRUE(demo::read_source("company.txt", "company X\nform Checks.r$g = forms/CHECKS.R$G\n",
                                &c, &errors))
      << errors.front();
  ASSERT_EQ(c.files.size(), 1u);
  EXPECT_EQ(c.files[0].name, "Checks.r$g");
  EXPECT_EQ(c.files[0].source, "forms/CHECKS.R$G");
  EXPECT_TRUE(c.files[0].form);

  const struct {
    const char *text;
  } refused[] = {{"company X\nform CHECKS.TXT = forms/CHECKS.R$G\n"},
                 {"company X\nform ../CHECKS.R$G = forms/CHECKS.R$G\n"},
                 {"company X\nform sub\\CHECKS.R$G = forms/CHECKS.R$G\n"},
                 {"company X\nform .R$G = forms/CHECKS.R$G\n"},
                 {"company X\nform CHECKS.R$G =\n"},
                 {"company X\nform CHECKS.R$G\n"}};
  for (const auto &k : refused) {
    SCOPED_TRACE(k.text);
    demo::company d;
    std::vector<std::string> faults;
    EXPECT_FALSE(demo::read_source("company.txt", k.text, &d, &faults));
    ASSERT_FALSE(faults.empty());
    EXPECT_NE(faults[0].find("company.txt:2: a report form is `form NAME.R$G = PATH`"),
              std::string::npos)
        << faults[0];
  }
}

TEST(DemoReportForms, TheDemoShipsTheCheckRegister) {
  demo::company c;
  std::vector<std::string> errors;
  ASSERT_TRUE(demo::read_sources(DEMO_SOURCES, &c, &errors)) << errors.front();
  bool shipped = false;
  for (const auto &f : c.files) shipped = shipped || (f.form && f.name == "CHECKREG.R$G");
  EXPECT_TRUE(shipped);
}

}  // namespace
