// The seed company as the builder makes it from data/demo/seed, sold to from its menu: a seed
// invoice with a lot line of "50LB BAG" bags in "U", priced from the lot's breaks, drawn off the
// seed order typed into its order prompt and given pallet tags on the tag page, and a line
// priced from the company's price table; filed by the filing thread, printed to a PDF, shown
// again and voided, each step's records read back. And what the builder refuses of the seed
// sources.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/get.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/seedinv.h"
#include "host/session.h"
#include "platform/ui/keys.h"
#include "rt/error.h"
#include "testsupport/demo_env.h"
#include "testsupport/demo_start.h"
#include "testsupport/pdf_tools.h"
#include "tools/demo/demo_company.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t key_f3 = 313, key_f8 = 318, key_f9 = 319, key_f10 = 320;
constexpr uint16_t key_clear = 332;  // an empty new invoice
const std::string seed_sources = std::string(DEMO_SOURCES) + "/seed";

// The seed company made from its sources into dir/company; false with the fault in *error.
bool make_seed_company(const fs::path &dir, std::string *error) {
  demo::company c;
  c.library_folder = SEED_LIB_DIR;
  std::vector<std::string> errors;
  if (!demo::read_sources(seed_sources, &c, &errors)) {
    *error = errors.empty() ? "unread" : errors.front();
    return false;
  }
  return demo::make_company(c, (dir / "company").string(), false, error);
}

std::string text_of(memory_module *r, int16_t field, int16_t element) {
  std::string s;
  if (!r) return s;
  for (const char *t = fld_text(r, field, element); *t && static_cast<unsigned char>(*t) != 0xFF;
       ++t)
    s += *t;
  return s;
}

class SeedCompany : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("demo_seed_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    std::string error;
    ASSERT_TRUE(make_seed_company(dir_, &error)) << error;
    msg_log_clear();
    // The PDF printer keeps its count of files in the configuration folder; the PDF is not shown.
    fs::create_directories(dir_ / "config");
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    fs::create_directories(dir_ / "stations");
    acc_set_station_folder((dir_ / "stations").c_str());
    ASSERT_EQ(acc_station_set("ACROBAT PATH", "/bin/true"), 0);
    const std::string company = (dir_ / "company").string();
    session_options o{};
    o.company = company.c_str();
    o.input = session_input_keys;
    o.user = "DEMO";
    ASSERT_EQ(session_start(&o, &s_), session_ok) << msg_log_text(0);
    // Dated in the year of the seed order and the allocations, whatever day the test runs on.
    globals_block()->work_date = str_date_from_ymd(2026, 12, 30);
    db_ = static_cast<int16_t>(db_current());
    ASSERT_EQ(session_open(s_, "MENU", &menu_), session_ok);
  }
  void TearDown() override {
    msg_script_clear();
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
    acc_set_station_folder(nullptr);
    msg_log_clear();
    fs::remove_all(dir_);
  }

  void keys(PWS *w, const std::string &k) {
    ASSERT_EQ(session_keys(s_, w, k.c_str()), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }
  void key(PWS *w, uint16_t code) {
    ASSERT_EQ(session_key(s_, w, code), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }
  // A click on line n of the prompt labelled label, as the user clicks it.
  void click(PWS *w, const std::string &label, int n) {
    int32_t rc = session_refused;
    ASSERT_TRUE(demo_where_or_click(s_, w, "click", label + " " + std::to_string(n), &rc));
    ASSERT_EQ(rc, session_ok) << label;
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }
  std::string value(PWS *w, const char *label, uint16_t line = 1) {
    char v[200] = {};
    session_value(s_, w, session_prompt(s_, w, label), line, v, sizeof v);
    return v;
  }
  // The messages said since the log was emptied, which it then is.
  static std::string said() {
    std::string out;
    for (int32_t i = 0; i < msg_log_count(); ++i) out += std::string(msg_log_text(i)) + "\n";
    msg_log_clear();
    return out;
  }

  // The record whose index 1 key is key in table, 0 when there is none.
  int64_t find(const char *table, const std::string &key) {
    const uint16_t file = dadfil(db_, table);
    memory_module *index = file ? idx_open(db_, static_cast<int16_t>(file), 1) : nullptr;
    if (!index) return 0;
    uint8_t element[300] = {};
    std::memcpy(element, key.data(), std::min<size_t>(key.size(), 20));
    const int64_t at = ixbest(db_, index, element);
    sb_free_module(index);
    memory_module *r = at > 0 ? read(at) : nullptr;
    const bool same = r && text_of(r, 1, 1) == key;
    if (r) sb_free_module(r);
    return same ? at : 0;
  }
  memory_module *read(int64_t at) { return rcred(db_, low_word(at), high_word(at)); }
  std::string field(int64_t at, int16_t f, int16_t e = 1) {
    memory_module *r = at > 0 ? read(at) : nullptr;
    const std::string t = text_of(r, f, e);
    if (r) sb_free_module(r);
    return t;
  }
  int64_t link(int64_t at, int16_t f, int16_t e = 1) {
    memory_module *r = at > 0 ? read(at) : nullptr;
    const int64_t v = r ? fld_dint(r, f, e) : 0;
    if (r) sb_free_module(r);
    return v;
  }
  uint16_t word(int64_t at, int16_t item) {
    memory_module *r = at > 0 ? read(at) : nullptr;
    uint8_t w[2] = {};
    if (r) fld_raw_copy(r, item, w, 2);
    if (r) sb_free_module(r);
    return static_cast<uint16_t>(w[0] | (w[1] << 8));
  }
  // The customer record of the name of that code.
  int64_t customer(const char *code) { return link(find(get_name_table, code), 1); }
  int64_t balance(const char *account) {
    int64_t b = 0;
    EXPECT_EQ(trn_balance(db_, find(get_gl_table, account), &b), 0) << account;
    return b;
  }
  std::string counter() {
    char out[40] = "";
    smod_next_number(db_, "so", "pt", 0, globals_block()->station_id, out, sizeof out - 1);
    return out;
  }
  // The page of the lines' orders and pallet tags, stepped to as the user steps there.
  void orders_page(PWS *w) {
    key(w, ui_key_ctrl_block + ui_kb_page_down);
    ASSERT_EQ(w->cur_page, 2);
  }
  // The mod-10 check of a tag's digits, its last digit the check digit.
  static bool check_digit_ok(const std::string &tag) {
    int sum = 0;
    bool twice = false;
    for (auto it = tag.rbegin(); it != tag.rend(); ++it) {
      if (*it < '0' || *it > '9') return false;
      int d = *it - '0';
      if (twice && (d *= 2) > 9) d -= 9;
      sum += d;
      twice = !twice;
    }
    return !tag.empty() && sum % 10 == 0;
  }
  // Waits (at most 20 s) for cond.
  template <class F>
  static bool eventually(F cond) {
    for (int i = 0; i < 200; ++i) {
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return cond();
  }

  fs::path dir_;
  session *s_ = nullptr;
  PWS *menu_ = nullptr;
  int16_t db_ = 0;
};

// What the builder made: the seed installation with its own library, the lots with their
// packages, stock and breaks listed by their items, the customers' status codes, contract and
// allocation, the seed order and the counters.
TEST_F(SeedCompany, TheBuilderMakesASeedInstallation) {
  for (const char *f : {"QUINTERA.LIB", "RVXWIN.LIB", "PRICES.CSV", "SEED.DB"})
    EXPECT_TRUE(fs::is_regular_file(dir_ / "company" / f)) << f;
  char v[40] = "";
  up_setting(nullptr, 0, "SEED INSTALL", v, sizeof v - 1);
  EXPECT_STREQ(v, "Y");
  const int64_t corn = find(get_item_table, "CORN"), lot = find("LOT", "L1");
  ASSERT_GT(corn, 0);
  ASSERT_GT(lot, 0);
  EXPECT_EQ(link(corn, 1, 1), lot) << "the item lists its lot";
  EXPECT_EQ(link(lot, 2, 0), corn) << "the lot names its item";
  EXPECT_EQ(field(lot, 39), "50LB BAG");
  EXPECT_EQ(field(lot, 90), "20000000");     // 2,000 pounds
  EXPECT_EQ(field(lot, 43, 2), "5000");      // 0.50 a pound ...
  EXPECT_EQ(field(lot, 45, 2), "10000000");  // ... from 1,000 pounds
  EXPECT_EQ(field(corn, 6), "1600");         // seeds a pound, the item's ...
  EXPECT_EQ(field(lot, 157), "1550");        // ... and the lot's own
  EXPECT_EQ(field(customer("OLDFARM"), 63), "0");
  EXPECT_EQ(field(customer("HILLSIDE"), 26), "4500");
  EXPECT_EQ(link(customer("GREENACRES"), 7), corn);
  const int64_t order = find("SO", "SO-501");
  ASSERT_GT(order, 0);
  EXPECT_EQ(link(order, 6), lot);
  EXPECT_EQ(field(order, 9), "1500");
  EXPECT_EQ(counter(), "10009");
  EXPECT_TRUE(check_digit_ok(counter())) << "the first tag a user makes is a valid one";
  // The account types of the table GL, the whole word: the cash account's and the inventory
  // account's bit above the low half.
  struct Type {
    const char *account;
    uint32_t flags;
  };
  for (const Type &t : {Type{"1000", 0x400}, Type{"1300", 0x20000000}, Type{"4000", 0}}) {
    memory_module *r = read(find(get_gl_table, t.account));
    ASSERT_NE(r, nullptr) << t.account;
    uint8_t w[4] = {};
    fld_raw_copy(r, -20, w, 4);
    sb_free_module(r);
    EXPECT_EQ(
        static_cast<uint32_t>(w[0] | w[1] << 8 | w[2] << 16 | static_cast<uint32_t>(w[3]) << 24),
        t.flags)
        << t.account;
  }
}

// The seed invoice from the menu, end to end: a counter sale to GREENACRES of 20 bags of the
// lot L1 in "U" (1,000 pounds: the break of 0.50 a pound, 25.00 a bag) drawn off its seed order
// and 600 pounds of the lot S1, which has no breaks: the price table's 0.45 for SOY with the
// treatment INOC's 0.03. Filing prints the invoice form; F3 shows it again and F8 voids it.
TEST_F(SeedCompany, ASeedInvoiceIsFiledPrintedShownAgainAndVoided) {
  ASSERT_EQ(session_keys(s_, menu_, "\t\t\t\t\t\t\t\t\t\t\t\r"), session_ok);
  PWS *si = nullptr;
  ASSERT_EQ(session_follow(s_, menu_, session_wait_ms, &si), session_idle);
  ASSERT_EQ(demo_env::name_of(si), "SI");
  ASSERT_NE(seedinv_of(si), nullptr) << "the menu's invoice is the seed invoice";
  EXPECT_EQ(value(si, "SI"), "S-1001");
  const int64_t l1 = find("LOT", "L1"), s1 = find("LOT", "S1"), order = find("SO", "SO-501");
  const int64_t acct = customer("GREENACRES");

  // An inactive customer is refused (status 0), then the invoice's customer taken.
  keys(si, "\t\tOLDFARM\t");
  EXPECT_NE(said().find("Customer is inactive"), std::string::npos);
  EXPECT_EQ(value(si, "NA"), "");
  keys(si, "GREENACRES\t");
  EXPECT_EQ(value(si, "NA"), "GREENACRES") << said();
  click(si, "FL", 1);
  keys(si, "K\t");
  click(si, "IN", 1);
  keys(si, "CORN.L1\t20\t20\tU\t\t");
  EXPECT_EQ(value(si, "PK"), "50LB BAG");
  EXPECT_EQ(value(si, "UP"), "250000") << "the break from 1,000 pounds, a bag of 50";
  EXPECT_EQ(value(si, "AM"), "50000");
  click(si, "IN", 2);
  keys(si, "SOY.S1\t\t600\tL\t\t");
  EXPECT_EQ(value(si, "UP", 2), "4800") << "the price table: SOY 0.45 and INOC 0.03";
  EXPECT_EQ(value(si, "AM", 2), "28800");
  // The first line draws down SO-501: its number typed into the line's order prompt on the
  // page of the lines' orders and pallet tags.
  orders_page(si);
  click(si, "SO", 1);
  keys(si, "so-501\t");
  EXPECT_EQ(value(si, "SO"), "SO-501") << said();
  EXPECT_EQ(si->cur_prompt, session_prompt(s_, si, "SL")) << "on along the line";
  // Its pallet tags made on the tag page: F9 takes the first from the counter (the line has no
  // whole pallet: one tag), each Enter goes down a line and numbers an empty one on from the tag
  // above; Tab takes them back into the line and stores the tag after the last as the counter.
  click(si, "PT", 1);
  key(si, key_f9);
  ASSERT_EQ(si->cur_page, 3) << said();
  EXPECT_EQ(si->cur_prompt, session_prompt(s_, si, "P1"));
  EXPECT_EQ(value(si, "P1", 1), "10009") << "the counter's value";
  EXPECT_TRUE(check_digit_ok(value(si, "P1", 1)));
  EXPECT_EQ(value(si, "P1", 2), "");
  EXPECT_EQ(value(si, "P2", 3), "3.");
  keys(si, "\r\r\r");
  std::vector<std::string> tags;
  for (uint16_t k = 1; k <= 3; ++k) tags.push_back(value(si, "P1", k));
  EXPECT_EQ(value(si, "P1", 4), "");
  for (size_t k = 1; k < tags.size(); ++k) {
    ASSERT_GE(tags[k].size(), 2u) << k;
    EXPECT_TRUE(check_digit_ok(tags[k])) << tags[k];
    EXPECT_EQ(std::stol(tags[k].substr(0, tags[k].size() - 1)),
              std::stol(tags[k - 1].substr(0, tags[k - 1].size() - 1)) + 1)
        << tags[k] << " follows " << tags[k - 1];
  }
  EXPECT_EQ(counter(), "10009") << "no number is stored while the page is open";
  keys(si, "\t");
  const std::string joined = tags[0] + "," + tags[1] + "," + tags[2];
  EXPECT_EQ(si->cur_page, 2);
  EXPECT_EQ(si->cur_prompt, session_prompt(s_, si, "PT"));
  EXPECT_EQ(value(si, "PT", 1), joined);
  const std::string next_tag = counter();
  EXPECT_TRUE(check_digit_ok(next_tag)) << next_tag;
  EXPECT_EQ(std::stol(next_tag.substr(0, next_tag.size() - 1)),
            std::stol(tags[2].substr(0, tags[2].size() - 1)) + 1)
      << "the counter's next value follows the last tag: " << next_tag;
  EXPECT_EQ(value(si, "PT", 2), "") << "the other line keeps none";
  const std::string total = value(si, "GT");
  EXPECT_EQ(total, "84316") << "788.00 and 7% tax";
  // A counter sale is paid: its pay type first.
  key(si, key_f10);
  EXPECT_NE(said().find("Pay Type requires a value"), std::string::npos);
  keys(si, "CASH\t");
  EXPECT_EQ(value(si, "BY"), "CASH");
  msg_log_clear();
  key(si, key_f10);

  // Filed by the thread: the invoice, its entry, the stock, the order and the allocation.
  int64_t inv = 0;
  ASSERT_TRUE(eventually([&] { return (inv = find("SI", "S-1001")) > 0; })) << said();
  const int64_t entry = link(inv, 1);
  ASSERT_TRUE(eventually([&] { return field(l1, 90) == "10000000"; }))
      << "1,000 pounds left of L1: " << field(l1, 90);
  EXPECT_EQ(field(s1, 90), "6000000") << "600 pounds left of S1";
  EXPECT_EQ(link(inv, 8, 1), l1);
  EXPECT_EQ(field(inv, 32, 1), "U");
  EXPECT_EQ(link(inv, 3, 1), order);
  EXPECT_EQ(field(order, 9), "500") << "1,000 of the 1,500 pounds ordered shipped";
  EXPECT_EQ(field(acct, 29), "10000000") << "the allocation took 1,000 pounds";
  trn_entry e{};
  trn_line lines[16] = {};
  ASSERT_EQ(trn_read(db_, entry, &e, lines, 16), 0);
  int64_t sum = 0, cash = 0;
  for (int32_t i = 0; i < e.line_count && i < 16; ++i) {
    sum += lines[i].amount;
    if (lines[i].account == find(get_gl_table, "1000")) cash += lines[i].amount;
  }
  EXPECT_EQ(sum, 0) << "the entry balances";
  EXPECT_EQ(cash, 84316);
  EXPECT_EQ(balance("4000"), -78800);
  EXPECT_EQ(balance("2100"), -5516);
  EXPECT_EQ(field(inv, 45, 1), joined) << "the line's pallet tags filed";
  EXPECT_EQ(field(inv, 45, 2), "");
  EXPECT_EQ(counter(), next_tag) << "filing takes no tag";
  // The "K" given on the screen (which was not started as a counter sale) marks the filed
  // invoice as one: the second flag word's counter bit.
  EXPECT_TRUE(word(inv, -26) & 0x10) << word(inv, -26);

  // Printed: the invoice form's PDF in the company's "printed" folder.
  const fs::path pdf = dir_ / "company" / "printed" / "vanta_pdf_00001.pdf";
  ASSERT_TRUE(eventually([&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; })) << said();
  const std::string page = pdf_page_text(pdf.string(), 1);
  for (const char *s : {"Invoice S-1001", "Green Acres Farm", "2200 County Road 7",
                        "Customer GREENACRES", "Tax              55.16", "Total            843.16"})
    EXPECT_NE(page.find(s), std::string::npos) << s << " in\n" << page;
  // Each line whole: the lot, its package before the description, quantity, price and amount.
  for (const char *row : {R"(CORN\.L1 +50LB BAG Seed corn +20 +25\.00 +500\.00)",
                          R"(SOY\.S1 +60LB BAG Soybean seed +600 +0\.48 +288\.00)"})
    EXPECT_TRUE(std::regex_search(page, std::regex(row))) << row << " in\n" << page;

  // Shown again, then voided: the paid invoice is asked about (Y) and the void chosen (V).
  key(si, key_f3);
  EXPECT_EQ(value(si, "SI"), "S-1001");
  EXPECT_EQ(value(si, "IN"), "CORN.L1");
  EXPECT_EQ(value(si, "GT"), "84316");
  EXPECT_EQ(value(si, "SO"), "SO-501");
  EXPECT_EQ(value(si, "PT"), joined);
  // Its flags again: the counter sale's "K" beside the paid mark; the cash amount as money.
  const std::string flags_shown = value(si, "FL");
  EXPECT_NE(flags_shown.find('K'), std::string::npos) << flags_shown;
  session_answer("Y");
  session_answer("V");
  key(si, key_f8);
  ASSERT_TRUE(eventually([&] { return word(inv, seedinv_item_flags) & seedinv_flag_void; }))
      << said();
  EXPECT_EQ(msg_script_pending(), 0) << said();
  ASSERT_TRUE(eventually([&] { return field(l1, 90) == "20000000"; })) << field(l1, 90);
  EXPECT_EQ(field(s1, 90), "12000000");
  EXPECT_EQ(field(order, 9), "1500");
  EXPECT_EQ(field(acct, 29), "0");
  ASSERT_EQ(trn_read(db_, entry, &e, nullptr, 0), 0);
  EXPECT_TRUE(e.state & trn_state_voided);
  for (const char *a : {"1000", "2100", "4000"}) EXPECT_EQ(balance(a), 0) << a;
  EXPECT_EQ(counter(), next_tag);
  // Now on a new invoice: F3 steps back to the voided one.
  EXPECT_NE(value(si, "SI"), "S-1001");
  msg_log_clear();
  key(si, key_f3);
  EXPECT_EQ(value(si, "SI"), "S-1001") << said();
  EXPECT_EQ(value(si, "IN"), "CORN.L1");
  // Its number typed into the number prompt of a new invoice shows it too: the new invoice's
  // cursor is on that prompt (not in the lines' mark column before it).
  key(si, key_clear);
  EXPECT_NE(value(si, "SI"), "S-1001");
  EXPECT_EQ(si->cur_prompt, session_prompt(s_, si, "SI"));
  keys(si, "S-1001\t");
  EXPECT_EQ(value(si, "SI"), "S-1001") << said();
  EXPECT_EQ(value(si, "IN"), "CORN.L1");
  EXPECT_EQ(value(si, "+-"), "");
  msg_log_clear();
  session_answer("Y");
  ASSERT_EQ(session_keys(s_, si, "\x1b"), session_ok);
  session_wait(s_, si, session_wait_ms);
}

// The page of the lines' orders and pallet tags shows every prompt under a caption a user reads,
// not its label (nor a blank over "#0" to "#9"), and wide enough for its box; the module still
// finds each prompt by its label.
TEST_F(SeedCompany, ThePageOfTheLinesOrdersCaptionsItsPrompts) {
  ASSERT_EQ(session_keys(s_, menu_, "\t\t\t\t\t\t\t\t\t\t\t\r"), session_ok);
  PWS *si = nullptr;
  ASSERT_EQ(session_follow(s_, menu_, session_wait_ms, &si), session_idle);
  memory_module *scr = si->screen_rec;
  ASSERT_NE(scr, nullptr);
  const auto text = [&](int16_t f, int16_t p) { return text_of(scr, f, p); };
  int shown = 0;
  for (int16_t p = 1; p < 400; ++p) {
    const std::string label = text(scr_field::label, p);
    if (label.empty() || text(scr_field::page, p) != "2") continue;
    SCOPED_TRACE(label);
    const std::string caption = text(scr_field::patch_text, p);
    EXPECT_NE(caption, label);
    EXPECT_NE(caption.find_first_not_of(' '), std::string::npos) << "a blank caption";
    // About 8 units a character at the page's font size.
    const int width = std::atoi(text(scr_field::patch_width, p).c_str());
    EXPECT_LE(static_cast<int>(caption.size()) * 8, width) << caption << " cut off in " << width;
    EXPECT_EQ(session_prompt(s_, si, label.c_str()), static_cast<uint16_t>(p));
    ++shown;
  }
  EXPECT_GT(shown, 0) << "the page has prompts";
  EXPECT_EQ(text(scr_field::patch_text, session_prompt(s_, si, "BY")), "Pay type");
  msg_log_clear();
  session_answer("Y");
  ASSERT_EQ(session_keys(s_, si, "\x1b"), session_ok);
  session_wait(s_, si, session_wait_ms);
}

// The order prompt of a line takes an order by its number, in any case; an order that is not
// there is refused and the line keeps none; an order of another customer is told of and kept;
// emptied, the line draws no order down.
TEST_F(SeedCompany, TheOrderPromptOfALineTakesAnOrderByItsNumber) {
  ASSERT_EQ(session_keys(s_, menu_, "\t\t\t\t\t\t\t\t\t\t\t\r"), session_ok);
  PWS *si = nullptr;
  ASSERT_EQ(session_follow(s_, menu_, session_wait_ms, &si), session_idle);
  const int64_t order = find("SO", "SO-501");
  ASSERT_GT(order, 0);
  const uint16_t so = session_prompt(s_, si, "SO");
  // The line's link, as the screen's record holds it while the screen waits.
  const auto line_link = [&] {
    memory_module *r = session_data(s_, si);
    return r ? fld_dint(r, static_cast<int16_t>(so), 1) : -1;
  };
  // A refusal or a warning keeps the cursor on the prompt; a plain order leads on along the line.
  struct Case {
    const char *customer, *typed, *shown, *said;
    bool linked;
    const char *cursor;
  };
  const Case cases[] = {
      {"GREENACRES", "so-501", "SO-501", "", true, "SL"},
      {"GREENACRES", "SO-999", "SO-999", "Sales order not found: SO-999", false, "SO"},
      {"HILLSIDE", "SO-501", "SO-501", "Sales order doesn't belong to customer", true, "SO"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    click(si, "NA", 1);
    keys(si, std::string(c.customer) + "\t");
    ASSERT_EQ(value(si, "NA"), c.customer) << said();
    orders_page(si);
    click(si, "SO", 1);
    msg_log_clear();
    keys(si, std::string(c.typed) + "\t");
    EXPECT_EQ(value(si, "SO"), c.shown);
    EXPECT_EQ(line_link(), c.linked ? order : 0);
    const std::string told = said();
    if (*c.said)
      EXPECT_NE(told.find(c.said), std::string::npos) << told;
    else
      EXPECT_EQ(told, "");
    EXPECT_EQ(si->cur_prompt, session_prompt(s_, si, c.cursor));
    key(si, ui_key_ctrl_block + ui_kb_page_up);
  }
  orders_page(si);
  click(si, "SO", 1);
  keys(si, std::string(20, '\b') + "\t");
  EXPECT_EQ(value(si, "SO"), "");
  EXPECT_EQ(line_link(), 0) << "emptied: no order";
  msg_log_clear();
  session_answer("Y");
  ASSERT_EQ(session_keys(s_, si, "\x1b"), session_ok);
  session_wait(s_, si, session_wait_ms);
}

// The seed sources' faults the builder refuses, each named by its row; nothing is made.
TEST(SeedSources, AFaultOfTheSeedTablesMakesNothing) {
  struct Case {
    const char *file, *text, *fault;
  };
  const Case cases[] = {
      {"lots.txt", "table LOTS 1/4008/20\ncolumns LOT | ITEM | STOCK\nrow X1 | NOSUCH | 10\n",
       "X1: NOSUCH is no item of SEEDITEMS"},
      {"lots.txt",
       "table LOTS 1/4008/20\ncolumns LOT | ITEM | BREAKS | PRICE PER\n"
       "row X1 | CORN | 10 0.50 | 1LB\n",
       "X1: the breaks are `QUANTITY @ PRICE`"},
      {"lots.txt", "table LOTS 1/4008/20\ncolumns LOT | ITEM | BREAKS\nrow X1 | CORN | 0 @ 1\n",
       "X1: breaks need their PRICE PER"},
      {"lots.txt", "table LOTS 1/4008/20\ncolumns LOT | ITEM | SEED COUNT\nrow X1 | CORN | 1.5\n",
       "X1: the SEED COUNT is a whole number"},
      {"contracts.txt",
       "table CONTRACTS 1/4008/20\ncolumns CONTRACT | CUSTOMER | ITEM | PRICE\n"
       "row Z | NOBODY | CORN | 1\n",
       "Z: NOBODY is no customer"},
      {"orders.txt", "order 1 GREENACRES 12/01/2026\n  line CORN 10\n",
       "orders.txt:1: a seed company's orders are seed orders (seedorders.txt)"},
      {"seedorders.txt",
       "table SEEDORDERS 1/4008/20\ncolumns ORDER | CUSTOMER | DATE | ITEM | ORDERED | LEFT\n"
       "row SO-9 | GREENACRES | 12/01/2026 | CORN | 10 | 20\n",
       "SO-9: ORDERED and LEFT are quantities, LEFT not above ORDERED"},
  };
  for (const Case &c : cases) {
    const fs::path dir = fs::temp_directory_path() / ("demo_seed_src_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sources");
    for (const auto &f : fs::directory_iterator(seed_sources))
      fs::copy_file(f.path(), dir / "sources" / f.path().filename());
    std::ofstream(dir / "sources" / c.file, std::ios::trunc) << c.text;
    demo::company co;
    co.library_folder = SEED_LIB_DIR;
    std::vector<std::string> errors;
    std::string error;
    if (demo::read_sources((dir / "sources").string(), &co, &errors))
      EXPECT_FALSE(demo::make_company(co, (dir / "company").string(), false, &error)) << c.file;
    else
      error = errors.front();
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir / "company")) << c.fault;
    msg_log_clear();
    fs::remove_all(dir);
  }
}

// A company that carries the seed library is refused without the library's folder, and a
// `library` line names only that one.
TEST(SeedSources, TheSeedLibraryIsNeeded) {
  demo::company c;
  std::vector<std::string> errors;
  ASSERT_TRUE(demo::read_sources(seed_sources, &c, &errors));
  const fs::path dir = fs::temp_directory_path() / ("demo_seed_lib_" + std::to_string(getpid()));
  std::string error;
  EXPECT_FALSE(demo::make_company(c, (dir / "company").string(), false, &error));
  EXPECT_NE(error.find("company.txt:5: the company carries the seed product library"),
            std::string::npos)
      << error;
  EXPECT_FALSE(fs::exists(dir / "company"));
  demo::company other;
  EXPECT_FALSE(demo::read_source("company.txt", "company X\nlibrary garden\n", &other, &errors));
  EXPECT_NE(errors.back().find("company.txt:2: the only product library"), std::string::npos);
}

}  // namespace
