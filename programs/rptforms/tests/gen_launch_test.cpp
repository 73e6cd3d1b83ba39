// The launch screen's routines of the report program (build_screen:, preload_pmts:, screen:
// and the prompt routines): fixture forms saved with F10, the routines compared byte for byte
// with golden files (tests/golden/gen/launch_*.txt), and the whole program compiled and loaded.

#include "gen_fixture.h"

namespace {

using namespace rg_test;

// One launch prompt as the user lays it out: its patch text, mask, help, the default typed and
// the prompt function.
struct launch_prompt {
  std::string patch, mask, help, typed_default, function;
};

class LaunchRoutines : public FormFixture {
 protected:
  void form(const char *name, const char *title = "Customers") {
    directory(forms_);
    put(rg_pmt::file_name, 1, name);
    put(rg_pmt::title, 1, title);
    put(36, 0, "NAME.ID");
    put(34, 0, "1");
    put(35, 0, "10");
    lines(rg_pmt::var_types, {"word", "string"});
    lines(rg_pmt::var_names, {"region,amount", "city[20]"});
  }
  // The launch prompts, one line each in the designer's launch-screen prompts; prompt k sits
  // on row 2k.
  void launch(const std::vector<launch_prompt> &prompts) {
    std::vector<std::vector<std::string>> v(128);
    for (size_t i = 0; i < prompts.size(); ++i) {
      const launch_prompt &p = prompts[i];
      const std::string row = std::to_string(2 * (i + 1));
      const std::vector<std::pair<uint16_t, std::string>> cells = {
          {105, row},        {106, "2"},    {107, "20"},  {108, "1"},
          {109, p.patch},    {110, row},    {111, "24"},  {112, "10"},
          {113, "1"},        {114, p.mask}, {115, "10"},  {116, "B"},
          {117, "BU"},       {119, "N"},    {120, "0-9"}, {121, p.typed_default},
          {123, p.function}, {125, "20"},   {126, "2"},   {127, p.help}};
      for (const auto &[prompt, text] : cells) v[prompt].push_back(text);
    }
    // Every launch-screen prompt is set, the translations too: none is left from another case.
    for (uint16_t p = 104; p <= 127; ++p) lines(p, v[p]);
  }
  // Saves with F10, checks that the program compiles and loads, and gives the launch routines:
  // from build_screen: to the end of the file.
  std::string save(const char *name) {
    const std::string file = save_file(name);
    expect_loads(file, name);
    const size_t at = file.find(code("") + code("build_screen:"));
    return at == std::string::npos ? "" : file.substr(at);
  }
};

launch_prompt numbered(int k) {
  return {"Prompt " + std::to_string(k), "###", "Help " + std::to_string(k), "", ""};
}

TEST_F(LaunchRoutines, FixtureFormsGiveTheirGoldenRoutines) {
  struct row {
    const char *name;
    std::vector<launch_prompt> prompts;
    std::vector<std::string> present;  // texts the routines hold, in this order
    std::vector<std::string> absent;   // texts they do not hold
  };
  std::vector<launch_prompt> twelve;
  for (int k = 1; k <= 12; ++k) twelve.push_back(numbered(k));
  const row rows[] = {
      // Only the title, the section of the default loader and the three fixed jumps.
      {"launch_none",
       {},
       {code("") + code("build_screen:") + code("put_scr_title(\"Customers\")") + code("return") +
        code("") + code("preload_pmts:") + section_mark(44) + code("return") + code("") +
        code("screen:") + code("goto build_screen") + code("goto preload_pmts") +
        code("goto run_report") + code("")},
       {"put_scr_pmt", "scr_pmt", "call preload_pmts", "prompts_loaded"}},
      // The last prompt is marked; a default of one character stands as it is.
      {"launch_one",
       {{"Start date", "##/##/##", "Type the first date", "Y", "region = 1"}},
       {code("put_scr_pmt(-$prompt 01 of rg_report$,\"2\",\"2\",\"20\",\"1\",\"Start "
             "date\",\"2\",\"24\",\"10\",\"1\",\"##/##/##\",\"10\",\"B\",\"BU\",\"N\","
             "\"0-9\",\"Y\",\"20\",\"2\",\"Type the first date\")") +
            code("return"),
        code("goto run_report") + code("goto scr_pmt1") + code(""),
        code("scr_pmt1:") + section_mark(301) + code("region = 1") + code("return") + code("")},
       {"scr_pmt2", "fdput(", "call preload_pmts"}},
      {"launch_twelve",
       twelve,
       {"put_scr_pmt($prompt 09 of rg_report$,", "put_scr_pmt($prompt 10 of rg_report$,",
        "put_scr_pmt($prompt 11 of rg_report$,", "put_scr_pmt(-$prompt 12 of rg_report$,",
        code("goto scr_pmt11") + code("goto scr_pmt12") + code(""),
        code("scr_pmt12:") + section_mark(312) + code("return")},
       {"-$prompt 11", "scr_pmt13", "$prompt 9 "}},
      // A quoted default loses its quotes and needs no loading.
      {"launch_quoted",
       {{"Region", "~~~~", "The region", "\"NORTH\"", "amount = 2"}},
       {"\"0-9\",\"NORTH\",\"20\",\"2\",\"The region\")"},
       {"call preload_pmts", "fdput(", "\"\"NORTH", "prompts_loaded"}},
      // A computed default leaves the text empty and is loaded once; the quoted one is then
      // loaded too.
      {"launch_computed",
       {{"Region", "~~~~", "The region", "\"NORTH\"", ""},
        {"Amount", "###", "The amount", "region * 2", ""}},
       {"\"NORTH\",\"20\",\"2\",\"The region\")",
        code("put_scr_pmt(-$prompt 02 of rg_report$,\"4\",\"2\",\"20\",\"1\",\"Amount\","
             "\"4\",\"24\",\"10\",\"1\",\"###\",\"10\",\"B\",\"BU\",\"N\",\"0-9\",\"\","
             "\"20\",\"2\",\"The amount\")") +
            code("call preload_pmts") + code("return"),
        code("preload_pmts:") + section_mark(44) + code("if prompts_loaded = 1 return") +
            code("fdput(0L,$prompt 01 of rg_report$,0,str(\"NORTH\"))") +
            code("fdput(0L,$prompt 02 of rg_report$,0,str(region * 2))") +
            code("prompts_loaded = 1") + code("return")},
       {}},
      // An empty prompt function: the label, the section and the return.
      {"launch_nofunction",
       {{"City", "~~~~~~~~~~", "The city", "", ""}},
       {code("") + code("scr_pmt1:") + section_mark(301) + code("return") + code("")},
       {}},
  };
  open();
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    form(r.name);
    launch(r.prompts);
    const std::string routines = save(r.name);
    ASSERT_FALSE(routines.empty()) << r.name;
    expect_golden(routines, std::string(r.name) + ".txt");
    size_t at = 0;
    for (const std::string &t : r.present) {
      const size_t found = routines.find(t, at);
      ASSERT_NE(found, std::string::npos) << t << "\n" << routines;
      at = found + t.size();
    }
    for (const std::string &t : r.absent)
      EXPECT_EQ(routines.find(t), std::string::npos) << t << "\n" << routines;
  }
}

// The form sets no bound on its launch prompts nor on their texts: a jump list and a prompt
// line longer than one piece are written whole, and the program still loads.
TEST_F(LaunchRoutines, FortyPromptsAndALongHelpAreWrittenWhole) {
  std::vector<launch_prompt> forty;
  for (int k = 1; k <= 40; ++k) forty.push_back(numbered(k));
  forty.back().help = std::string(1100, 'h') + " end";
  open();
  form("launch_forty");
  launch(forty);
  const std::string routines = save("launch_forty");
  std::string jumps = code("screen:") + code("goto build_screen") + code("goto preload_pmts") +
                      code("goto run_report");
  for (int k = 1; k <= 40; ++k) jumps += code("goto scr_pmt" + std::to_string(k));
  EXPECT_NE(routines.find(jumps + code("")), std::string::npos) << routines;
  EXPECT_GT(jumps.size(), 999u);
  EXPECT_NE(routines.find(code("scr_pmt40:") + section_mark(340) + code("return")),
            std::string::npos);
  EXPECT_EQ(occurrences(routines, "put_scr_pmt("), 40u);
  EXPECT_EQ(occurrences(routines, "put_scr_pmt(-"), 1u);
  EXPECT_NE(routines.find("\"20\",\"2\",\"" + forty.back().help + "\")\r\n"), std::string::npos);
}

// A form without a title gives the screen the generator's own; a write that fails inside the
// launch routines ends the program there.
TEST_F(LaunchRoutines, AWriteFailingInTheLaunchRoutinesStopsThem) {
  open();
  form("launch_cut", "");
  launch({numbered(1), numbered(2)});
  const std::string whole = save_file("launch_cut");
  const size_t second = whole.find("put_scr_pmt(-");
  ASSERT_NE(second, std::string::npos) << whole;
  EXPECT_NE(whole.find(code("put_scr_title(\"Report Generator\")")), std::string::npos);
  const size_t all_lines = lines(rg_pmt::program).size();
  msg_log_clear();
  save_within(second + 20);
  const std::vector<std::string> kept = lines(rg_pmt::program);
  EXPECT_LT(kept.size(), all_lines);
  ASSERT_FALSE(kept.empty());
  bool built = false, later = false;
  for (const std::string &l : kept) {
    built = built || l.find("put_scr_pmt($prompt 01") != std::string::npos;
    later = later || l.find("preload_pmts:") != std::string::npos ||
            l.find("put_scr_pmt(-") != std::string::npos;
  }
  EXPECT_TRUE(built);
  EXPECT_FALSE(later);
  int said = 0;
  for (int32_t i = 0; i < msg_log_count(); ++i)
    said += std::string(msg_log_text(i)).find("Error writing to disk file.") != std::string::npos;
  EXPECT_EQ(said, 1);
}

}  // namespace
