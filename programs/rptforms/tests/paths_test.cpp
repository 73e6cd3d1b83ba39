// The generator's line breaking written into a form file, and the relation path between two
// files found in the merged dictionary's chains.
#include <fcntl.h>
#include <unistd.h>

#include "designer_fixture.h"

namespace {

using namespace rg_test;

// What rg2_breakup_line writes, read back from a file of the test's own.
struct written {
  int16_t rc = 0;
  std::string text;
};
written broken(const std::string &folder, const std::string &line) {
  const std::string path = folder + "/lines.txt";
  rg_state &s = rg();
  s.form_handle = ::open(path.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0600);
  written w;
  std::string l = line;
  w.rc = rg2_breakup_line(&l);
  ::close(s.form_handle);
  s.form_handle = -1;
  std::ifstream in(path, std::ios::binary);
  w.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return w;
}

class Paths : public Designer {};

TEST_F(Paths, ConditionLinesBreakAfterEachOperatorAndMixedOnesAreBracketed) {
  const std::string c = "{CODE    } ";
  const struct {
    const char *line, *want;
  } cases[] = {
      // Only AND: one piece per operator, no brackets.
      {"if A AND B AND C &", "if A AND &\r\n|  B AND &\r\n|  C &\r\n"},
      // Neither: one program line.
      {"if A = 1 &", "if A = 1 &\r\n"},
      // AND before OR: the split is at the OR, both halves bracketed.
      {"if A AND B OR C &", "if (A AND &\r\n|  B) OR &\r\n|  (C) &\r\n"},
      // OR before AND: the split is at the AND.
      {"if A OR B AND C &", "if (A OR &\r\n|  B) AND &\r\n|  (C) &\r\n"},
  };
  for (const auto &k : cases) {
    std::string want;
    for (std::string rest = k.want; !rest.empty();) {
      const size_t bar = rest.find('|');
      want += c + rest.substr(0, bar);
      rest = bar == std::string::npos ? "" : rest.substr(bar + 1);
    }
    const written w = broken(folder_, k.line);
    EXPECT_EQ(w.rc, 0) << k.line;
    EXPECT_EQ(w.text, want) << k.line;
  }
  std::string bracketed = "if A AND B OR C &";
  rg_bracket_line(&bracketed);
  EXPECT_EQ(bracketed, "if (A AND B) OR (C) &");
  // No file to write into: the failure is reported once and answered with 1.
  std::string l = "if A AND B &";
  EXPECT_EQ(rg2_breakup_line(&l), 1);
  EXPECT_GE(msg_log_find("Error writing to disk file."), 0);
  rg().write_failed = false;
}

TEST_F(Paths, ThePathBetweenTwoFilesComesFromTheFirstFilesChains) {
  // A file of the company's own whose first chain names GL with no link in front of it.
  own_vars(
      "WIDGET | MAKER | RELATION | 1 | | Maker | | The maker | | | | | Q OF GL->ALL OF X;NAME\n");
  open();
  const struct {
    const char *from, *to, *want;
  } cases[] = {
      {"CUSTOMER", "NAME", "NAME LINK OF CUSTOMER"},
      {"customer", "Customer", "customer"},  // the file itself
      {"JOURNAL", "GL", "ACCOUNT OF JOURNAL"},
      {"CUSTOMER", "GL", ""},  // no chain of CUSTOMER leads there
      {"GL", "NAME", ""},      // a file without relations
      {"WIDGET", "NAME", "MAKER OF WIDGET"},
      {"WIDGET", "GL", ""},  // its only match stands in front of every "->"
  };
  for (const auto &k : cases) {
    EXPECT_EQ(rg_path_between(k.from, k.to), k.want) << k.from << " to " << k.to;
    char out[80] = "x";
    path_between(k.from, k.to, out);
    EXPECT_STREQ(out, k.want);
  }
  leave();
}

TEST(DeclaredNames, NamesAlreadyDeclaredLeaveTheLine) {
  const struct {
    const char *line;
    std::vector<std::string> known;
    const char *want;
  } cases[] = {
      {"lword find_gl(),find_inv()", {"lword find_gl()"}, "lword find_inv()"},
      // An array is known by its name before the bracket.
      {"string data[10],name", {"string data[10]"}, "string name"},
      // The last name goes with the comma and the blanks in front of it.
      {"word a, b", {"word b"}, "word a"},
      {"word TITLE,BAR", {"word TITLE,BAR,MULTI"}, ""},
      // A function with arguments is known by its name before "(".
      {"unsigned datefunc(x)", {"unsigned datefunc()"}, ""},
      // Only whole names count, with their letter case.
      {"word TOT", {"word TOTAL"}, "word TOT"},
      {"word total", {"word TOTAL"}, "word total"},
      {"word x", {}, "word x"},
  };
  for (const auto &c : cases) EXPECT_EQ(rg_drop_declared(c.line, c.known), c.want) << c.line;
}

TEST(SelectIndex, TheTypedIndexIsCheckedAgainstTheScriptLibraryAndThePaths) {
  // The script library knows three indexes; CUSTOMER reaches the select file NAME, GL does not.
  const auto known = [](const std::string &n) {
    return n == "INDEX ID OF NAME" || n == "INDEX BY CODE OF CUSTOMER" || n == "INDEX NO OF GL";
  };
  const auto path = [](const std::string &f) {
    return f == "NAME" ? std::string("NAME") : f == "CUSTOMER" ? "NAME LINK OF CUSTOMER" : "";
  };
  const std::string other =
      "Index file is different from select\xFE"
      "file, so you must also set a sort\xFE"
      "value in {Sort Data On}.";
  const struct {
    std::string typed;
    bool sort_set;
    std::string want;
  } cases[] = {
      {"ID", false, ""},  // an index of the select file
      {"BY CODE OF CUSTOMER", true, ""},
      {"CUSTOMER,  BY CODE", true, ""},  // file, comma, index; blanks after the comma skipped
      {"BY CODE OF CUSTOMER", false, other},
      {"ZIP", false, "Index ZIP of file NAME Doesn't exist."},
      {"NO OF GL", true, "No path between GL and NAME."},
      // A text with the typed names is held to 79 characters.
      {std::string(90, 'Z'), false, ("Index " + std::string(90, 'Z')).substr(0, 79)},
  };
  for (const auto &c : cases)
    EXPECT_EQ(rg_index_message(c.typed, "NAME", c.sort_set, known, path), c.want) << c.typed;
}

TEST(Delimiters, FieldPhrasesAreEnclosedInDollars) {
  const auto has = [](const std::string &f) { return f == "BALANCE"; };
  const struct {
    const char *text, *want;
  } cases[] = {
      {"NAME OF CUSTOMER", "$NAME OF CUSTOMER$"},
      {"ID OF NAME + BALANCE OF CUSTOMER", "$ID OF NAME$ + $BALANCE OF CUSTOMER$"},
      {"if TOTAL OF SI > 100", "if $TOTAL OF SI$ > 100"},
      {"X OF A ELSE Y OF B", "$X OF A$ ELSE $Y OF B$"},
      {"ID OF NAME,ZIP OF NAME", "$ID OF NAME$,$ZIP OF NAME$"},
      // A chain is one phrase; a bracketed subscript stays inside it.
      {"NAME LINK OF CUSTOMER->ID OF NAME", "$NAME LINK OF CUSTOMER->ID OF NAME$"},
      {"ADDRESS(2) OF NAME", "$ADDRESS(2) OF NAME$"},
      // The hyphen of a field name is no minus; another one is.
      {"TIME-OFF NAME OF EMP", "$TIME-OFF NAME OF EMP$"},
      {"A-B OF X", "A-$B OF X$"},
      // Delimited or finished references are left as they are.
      {"$ID OF NAME$", "$ID OF NAME$"},
      {"\x05ID OF NAME\x05", "\x05ID OF NAME\x05"},
      // Without " OF ": a field of the autoselect file, else the text as it was.
      {"BALANCE", "$BALANCE of CUSTOMER$"},
      {"LIMIT", "LIMIT"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(rg_insert_delims(c.text, has, "CUSTOMER"), c.want) << c.text;
  EXPECT_EQ(rg_insert_delims("BALANCE", has, ""), "BALANCE") << "no autoselect file";
}

}  // namespace
