// What the program viewer reads of a form file: the program's lines with their numbers in the
// file, the first fault and its row, the other extension tried when the named file is missing,
// and the outcomes of a missing form and of a form without report code.
#include <filesystem>
#include <fstream>

#include "report/script/debugger.h"
#include "report/script/tests/script_fixture.h"

namespace {

class DebugView : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    std::string name = "/tmp/script_debug_XXXXXX";
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    ScriptTest::TearDown();
  }
  // A form file of a heading and these program lines; -> its path.
  std::string form(const std::string &file, const std::vector<std::string> &code) {
    std::string text =
        "{B1      }! " + file + "\r\n{        }! *** Report code begins here. ***\r\n";
    for (const std::string &l : code) text += "{CODE    } " + l + "\r\n";
    const std::string path = dir_ + "/" + file;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string dir_;
};

TEST_F(DebugView, TheFirstFaultIsMarkedOnItsLineOfTheFile) {
  struct Case {
    std::vector<std::string> code;
    int32_t fault_line;  // in the file (the program starts on line 3); 0: none
    const char *says;
  };
  const Case cases[] = {
      {{"word a", "a = 1", "a += 2", "b = 1"}, 5, "Line 5, column 3: "},
      // A block left open is the fault of its opening line.
      {{"word i", "while i < 3", "i = i + 1"}, 4, "Line 4, column 1: 'while' has no 'endwhile'"},
      {{"word a", "a = 1"}, 0, ""},
  };
  for (const Case &c : cases) {
    script::debug_view v;
    std::string why;
    ASSERT_EQ(script::debug_view_of(form("F.R$G", c.code), 1, &v, &why), script::dbg_shown) << why;
    ASSERT_EQ(v.lines.size(), c.code.size());
    EXPECT_EQ(v.lines.front().number, 3);
    EXPECT_EQ(v.name, "F");
    EXPECT_EQ(v.fault_line, c.fault_line) << v.fault;
    EXPECT_EQ(v.fault.rfind(c.says, 0), 0u) << v.fault;
    if (c.fault_line) {
      ASSERT_GT(v.fault_row, 0);
      EXPECT_EQ(v.lines[size_t(v.fault_row - 1)].number, c.fault_line);
    } else {
      EXPECT_EQ(v.fault_row, 0);
      EXPECT_TRUE(v.fault.empty());
    }
  }
}

TEST_F(DebugView, TheOtherExtensionIsTriedWhenTheNamedFileIsMissing) {
  const std::string saved = form("SAVED.R$G", {"word a"});
  const std::string scratch = form("SCRATCH.S$G", {"word b"});
  struct Case {
    std::string asked, read;
  };
  // The designer names the scratch file with backslashes; it has become the form file.
  std::string backslashed = dir_ + "/SAVED.S$G";
  for (char &c : backslashed)
    if (c == '/') c = '\\';
  const Case cases[] = {{dir_ + "/SAVED.S$G", saved},
                        {backslashed, saved},
                        {dir_ + "/SCRATCH.R$G", scratch},
                        {saved, saved}};
  for (const Case &c : cases) {
    script::debug_view v;
    std::string why;
    EXPECT_EQ(script::debug_view_of(c.asked, 1, &v, &why), script::dbg_shown) << c.asked << why;
    EXPECT_EQ(v.path, c.read) << c.asked;
  }
}

TEST_F(DebugView, AMissingFormOrOneWithoutCodeIsSaid) {
  std::filesystem::create_directory(dir_ + "/folder.R$G");
  const std::string plain = dir_ + "/PLAIN.R$G";
  std::ofstream(plain, std::ios::binary) << "{B1      }! PLAIN\r\n{B2      }! no program\r\n";
  struct Case {
    std::string asked;
    int32_t outcome;
    std::string says;
  };
  const Case cases[] = {
      {dir_ + "/NONE.S$G", script::dbg_no_form,
       "The report form " + dir_ + "/NONE.S$G is not there."},
      {dir_ + "/folder.R$G", script::dbg_no_form, "is not there."},
      {"", script::dbg_no_form, "The report form  is not there."},
      {plain, script::dbg_no_code, "The report form " + plain + " holds no report code."},
  };
  for (const Case &c : cases) {
    script::debug_view v;
    std::string why;
    EXPECT_EQ(script::debug_view_of(c.asked, 1, &v, &why), c.outcome) << c.asked;
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
  }
}

}  // namespace
