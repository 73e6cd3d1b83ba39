// The demo company's main menu in the host: each line opens its screen from the menu by keys,
// and every screen the product library holds has a line on the menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/win/thread.h"
#include "rt/sysbase.h"
#include "screen/defs/screen_source.h"
#include "testsupport/demo_env.h"

namespace fs = std::filesystem;

namespace {

const fs::path screens_dir = fs::path(VANTA_SOURCE_DIR) / "data" / "screens";

std::string file_bytes(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

using demo_env::name_of;

class DemoMenu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dir_ = demo_env::make_company_folder("demo_menu_"); }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  void TearDown() override {
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
  }

  session *start() { return demo_env::start_session(dir_, &s_); }

  // The screen the menu opened, once it waits for its first key; null after the time given.
  static PWS *opened_from(PWS *menu, uint32_t ms) {
    const uint32_t start = win_time_ms();
    while (win_time_ms() - start < ms) {
      // The key wait sets key_waiting atomically once the screen is ready: read the same way,
      // what the screen's thread wrote before it is seen here too.
      PWS *child = menu->child_pws;
      if (child && __atomic_load_n(&child->key_waiting, __ATOMIC_SEQ_CST) == 1) return child;
      win_sleep(1);
    }
    return nullptr;
  }

  static fs::path dir_;
  session *s_ = nullptr;
};
fs::path DemoMenu::dir_;

TEST_F(DemoMenu, KeysOnTheMenuOpenTheScreenOfTheLine) {
  struct Case {
    const char *keys, *screen;
    bool refused = false;  // the demo's user may not use the screen: it ends at once
  };
  const Case cases[] = {
      {"\r", "PAINTDEMO"},
      {"\t\r", "STEPTEST"},
      {"\t\t\r", "AR"},
      {"\t\t\t\t\t\r", "NAME"},
      {"\t\t\t\t\t\t\r", "GL"},
      {"\t\t\t\t\t\t\t\r", "JOB"},
      {"\t\t\t\t\t\t\t\t\r", "INVENTORY"},
      {"\t\t\t\t\t\t\t\t\t\r", "INVENTORY AUX"},
      {"\t\t\t\t\t\t\t\t\t\t\r", "PRINTER_FONTS"},
      {"\t\t\t\t\t\t\t\t\t\t\t\r", "SI"},
      {"\t\t\t\t\t\t\t\t\t\t\t\t\r", "POS"},
      {"\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "SO"},
      {"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "QUOTE"},
      {"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "BOXINV"},
      {"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "ORDBATCH"},
      {"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "RATES"},
      {"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "TIMETICKET"},
      {"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "GJ"},
      {"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "IC"},
      {"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "INVJOB"},
      {"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "RECEIVER"},
      {"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "PI"},
      {"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "PAYBATCH"},
      {"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "PJ"},
      {"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "RG_REPORT"},
      {"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "PO"},
      {"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "PURBATCH"},
      {"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "FINRPT"},
      {"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "PAINTDEMO"}};
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.screen);
    ASSERT_NE(start(), nullptr);
    PWS *menu = nullptr;
    ASSERT_EQ(session_open(s_, "MENU", &menu), session_ok);
    const fs::path before = dir_ / ("before" + std::to_string(n) + ".png");
    const fs::path after = dir_ / ("after" + std::to_string(n++) + ".png");
    ASSERT_EQ(session_screenshot(s_, nullptr, before.c_str()), session_ok);
    ASSERT_EQ(session_keys(s_, menu, c.keys), session_ok);
    if (c.refused) {
      PWS *child = nullptr;
      EXPECT_EQ(session_follow(s_, menu, session_wait_ms, &child), session_ended);
      EXPECT_EQ(name_of(child), c.screen);
      EXPECT_FALSE(session_has_ended(s_, menu));
      EXPECT_EQ(session_stop(s_), 0);
      s_ = nullptr;
      msg_log_clear();
      continue;
    }
    PWS *screen = opened_from(menu, session_wait_ms);
    ASSERT_NE(screen, nullptr) << "nothing opened from the menu";
    EXPECT_EQ(name_of(screen), c.screen);
    EXPECT_FALSE(session_has_ended(s_, menu));
    // The main window shows the screen over the menu.
    ASSERT_EQ(session_screenshot(s_, nullptr, after.c_str()), session_ok);
    EXPECT_NE(file_bytes(before), file_bytes(after));
    for (int32_t i = 0; i < msg_log_count(); ++i) ADD_FAILURE() << "message: " << msg_log_text(i);
    EXPECT_EQ(session_stop(s_), 0);
    s_ = nullptr;
    msg_log_clear();
  }
}

// The screens that stand in for one whose program does not exist yet: the search helps of
// prompts open them, not the menu. Their sources say so on their first line; a screen whose
// program is built loses the words there and needs its line on the menu.
std::set<uint16_t> stand_in_screens() {
  std::set<uint16_t> numbers;
  const std::regex stands_in(R"(^# [^:\n]+: stands in for )");
  const std::regex number_line(R"((?:^|\n)number (\d+))");
  for (const auto &e : fs::directory_iterator(screens_dir)) {
    if (e.path().extension() != ".scr") continue;
    const std::string source = file_bytes(e.path());
    std::smatch m;
    if (std::regex_search(source, stands_in) && std::regex_search(source, m, number_line))
      numbers.insert(static_cast<uint16_t>(std::stoi(m[1])));
  }
  return numbers;
}

// Resolves the sources' handlers as the library build does.
int by_registry(void *, uint16_t library, const char *handler, uint16_t *ordinal) {
  const int r = sb_export_ordinal(library, handler, ordinal);
  return r == sb_ok ? 1 : r == sb_no_export ? 0 : -1;
}

// Screens a library opens itself, on a request of its own, and which the menu does not list:
// the printer set-up, which the key wait's printer request opens (ptr_setup) for a user with
// its right, and the report run time's output-file pop-ups, which a report's destination set-up
// opens (rpt_setup); and the serial numbers of a line, which the sales invoice and the purchase
// invoice open over their lines; and the report programs' screens, which a program run by its
// name opens (the forms' reprints); and the script debugger, which the report designer opens
// on its form's program (Alt+F10).
bool opened_by_library(const std::string &name) {
  for (const char *report : {"ZRK106", "ZRK115", "ZRK155", "ZRK185", "ZRK134", "ZRK173", "POS_40"})
    if (name == report) return true;
  return name == "PRINTERS" || name == "PRINTTOFILE" || name == "PRINTTOEXCEL" ||
         name == "PRINTTOWORD" || name == "SERIALNO" || name == "INVOICEWEIGHT" ||
         name == "PI SERIAL" || name == "JOBEMP" || name == "JOBEQ" || name == "JOBDESC" ||
         name == "JOBGP" || name == "SCRIPTDBG";
}

// The seed invoice's screen serves a seed installation only (whose folder carries it as "SI" in
// the seed product library) and refuses every other company, the demo's among them.
bool seed_installations_only(const std::string &name) {
  return name == "OBZ_SI";
}

// Screens built before the menu gives them a line: the purchase-order processing list.
TEST_F(DemoMenu, EveryScreenOfTheProductHasALine) {
  // The screens filed into the product library: each one whose entries all resolve here, the
  // screen programs' through their modules, which a session loads.
  ASSERT_NE(start(), nullptr);
  scr_output out{};
  scr_output_init(&out);
  for (const auto &e : fs::directory_iterator(screens_dir))
    if (e.path().extension() == ".scr")
      scr_compile_file(&out, e.path().c_str(), by_registry, nullptr);
  std::set<uint32_t> waiting;
  for (uint32_t k = 0; k < out.pending_count; ++k) waiting.insert(out.pending[k].record);
  const std::set<uint16_t> stand_ins = stand_in_screens();
  ASSERT_FALSE(stand_ins.empty());
  std::map<uint16_t, std::string> product;
  for (uint32_t i = 0; i < out.count; ++i)
    if (out.records[i].kind == scr_kind_screen && !waiting.count(i) &&
        std::string(out.records[i].name) != "MENU" && !opened_by_library(out.records[i].name) &&
        !seed_installations_only(out.records[i].name) && !stand_ins.count(out.records[i].number))
      product[out.records[i].number] = out.records[i].name;
  scr_output_free(&out);
  ASSERT_FALSE(product.empty());

  // The screens the menu opens.
  const std::string menu = file_bytes(screens_dir / "menu.scr");
  std::set<uint16_t> opened;
  const std::regex open_entry(R"(when \(enter\) open (\d+))");
  for (auto it = std::sregex_iterator(menu.begin(), menu.end(), open_entry);
       it != std::sregex_iterator(); ++it)
    opened.insert(static_cast<uint16_t>(std::stoi((*it)[1])));
  for (const auto &[number, name] : product)
    EXPECT_TRUE(opened.count(number))
        << name << " (number " << number << ") has no line in data/screens/menu.scr";
  for (uint16_t number : opened)
    EXPECT_TRUE(product.count(number))
        << "the menu opens screen " << number << ", which the product library does not hold";
}

}  // namespace
