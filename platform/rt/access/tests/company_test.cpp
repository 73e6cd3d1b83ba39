// What access reads from the company's settings and the work space: the supervisor password,
// terms, dates and the period, site keys, workstation settings, screens and record kinds.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "global_block.h"
#include "record_image.h"
#include "rt/access.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "testsupport/script_guard.h"
#include "testsupport/temp_folder.h"
#include "testsupport/thread_pws.h"

namespace {

std::string read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A company folder with its store loaded, questions scripted.
class Company : public ::testing::Test {
 protected:
  // The assertion is fatal, so no test body runs against a store that did not load. TearDown
  // unloads the store while folder still exists, since the members are destroyed only after it.
  void SetUp() override { ASSERT_EQ(up_store_load(folder.path()), up_ok); }
  void TearDown() override { up_store_unload(); }
  TempFolder folder;
  ScriptGuard guard;
};

bool log_holds(const char *part) {
  for (int32_t i = 0; i < msg_log_count(); ++i) {
    if (std::strstr(msg_log_text(i), part) || std::strstr(msg_log_answer(i), part)) return true;
  }
  return false;
}

}  // namespace

TEST_F(Company, SupervisorPasswordRightWrongAndEmpty) {
  ASSERT_EQ(acc_set_supervisor_password("Open Sesame"), 0);
  struct Case {
    const char *typed;
    int32_t granted;
  };
  const Case cases[] = {
      {"Open Sesame", 1}, {"open sesame", 0}, {"Open Sesame ", 0}, {"", 0}, {msg_cancel, 0}};
  for (const auto &c : cases) {
    msg_script_expect("supervisor password", c.typed);
    EXPECT_EQ(acc_ask_supervisor(), c.granted) << c.typed;
  }
  EXPECT_NE(msg_log_find("Incorrect Password"), -1);
  EXPECT_FALSE(log_holds("Sesame"));  // the typed text is never logged
  EXPECT_EQ(read_all(folder.file(up_store_file_name)).find("Sesame"), std::string::npos);
}

TEST_F(Company, SupervisorPasswordNotSetRefusesWithoutAsking) {
  EXPECT_EQ(acc_ask_supervisor(), 0);
  EXPECT_NE(msg_log_find("No supervisor password has been set."), -1);
  EXPECT_EQ(msg_log_find("Enter supervisor password"), -1);
  // Written straight into the store, past acc_set_supervisor_password, so the value is not in the
  // form that function leaves there. The refusal has to come before the question, so the log still
  // holds no prompt.
  ASSERT_EQ(up_store_set(nullptr, "SUPERVISOR PASSWORD", "plaintext"), up_ok);
  EXPECT_EQ(acc_ask_supervisor(), 0);  // a password in the clear is never compared
  EXPECT_EQ(msg_log_find("Enter supervisor password"), -1);
  ASSERT_EQ(acc_set_supervisor_password("x"), 0);
  ASSERT_EQ(acc_set_supervisor_password(nullptr), 0);  // removed again
  EXPECT_EQ(acc_ask_supervisor(), 0);
}

TEST_F(Company, TermsFromTheTable) {
  // An entry is a row of fields between semicolons: the description first, the due days second,
  // the discount percent fourth and the flags last. The discount comes back in ten-thousandths of
  // a percent, so the 2 of 2/10 becomes 20000, and the 8 of VISA comes back as acc_terms_card.
  ASSERT_EQ(up_store_set(nullptr, "TERMS NET 30", "Net 30 days;30;0;0;0"), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "TERMS 2/10", "2% 10 Net 30;30;10;2;0"), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "TERMS VISA", "Visa card;0;0;0;8"), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "TERMS NUMBER 3", "2/10"), up_ok);
  struct Case {
    const char *code, *description;
    uint32_t flags;
    int16_t due;
    int32_t discount;
  };
  // Codes match without regard to letter case or blanks at the ends. A comma joins codes: each
  // part is looked up by itself, the descriptions are joined again with the comma and the flags
  // are combined. CASH,VISA thus gives "CASH,Visa card" with both cash and card set, and CASH,NET
  // 30 takes its 30 days from the second part.
  const Case cases[] = {
      {"net 30", "Net 30 days", 0, 30, 0},
      {" 2/10 ", "2% 10 Net 30", 0, 30, 20000},
      {"VISA", "Visa card", acc_terms_card, 0, 0},
      {"CASH", "CASH", acc_terms_cash, 0, 0},
      {"CASH,NET 30", "CASH,Net 30 days", acc_terms_cash, 30, 0},
      {"NET 30,CRMEMO", "Net 30 days,CRMEMO", acc_terms_credit, 30, 0},
      {"COD", "COD", 0, 0, 0},  // not in the table: the text itself
      // The standard terms, with no entry of their own.
      {"CHECK", "CHECK", acc_terms_cash, 0, 0},
      {"cc", "CC", acc_terms_card, 0, 0},
      {"DC", "DC", acc_terms_cash | acc_terms_debit_card, 0, 0},
      {"GC", "GC", acc_terms_card | acc_terms_gift_card, 0, 0},
      {"CRMEMO", "CRMEMO", acc_terms_credit, 0, 0},
      {"REPAIR", "REPAIR", 0, 0, 0},
      {"REPAIR,CRMEMO", "REPAIR,CRMEMO", acc_terms_credit, 0, 0},
      {"NET 10", "NET 10", 0, 10, 0},
      {"NET 999", "NET 999", 0, 999, 0},
      {"NET 1000", "NET 1000", 0, 0, 0},  // no standard terms: the text itself
      {"NET X", "NET X", 0, 0, 0},
      {"CC;PRE-AUTH", "CC;PRE-AUTH", acc_terms_card, 0, 0},
      {"CASH,VISA", "CASH,Visa card", acc_terms_cash | acc_terms_card, 0, 0},
  };
  for (const auto &c : cases) {
    acc_terms_block block;
    // Filled with junk so that a field acc_terms does not write shows up: for COD the due days
    // must come back as 0, not as 0x5A5A.
    std::memset(&block, 0x5A, sizeof block);
    char out[101];
    EXPECT_STREQ(acc_terms(0, c.code, &block, out, 100), c.description) << c.code;
    EXPECT_EQ(block.flags, c.flags) << c.code;
    EXPECT_EQ(block.due_days, c.due);
    EXPECT_EQ(block.discount_pct, c.discount);
  }
  char text[101] = "net 30";  // the code and the description in one buffer
  acc_terms_block block{};
  // The code has to be read completely before the description is written over it. The block keeps
  // the code in capitals, since the caller's own copy is gone by then.
  EXPECT_STREQ(acc_terms(0, text, &block, text, 100), "Net 30 days");
  EXPECT_STREQ(block.code, "NET 30");
  // The size counts characters without the terminator, so 3 cuts the description to "Net". A
  // caller that wants only the text may pass a null block.
  EXPECT_STREQ(acc_terms(0, "NET 30", nullptr, text, 3), "Net");
  EXPECT_EQ(acc_terms(0, "NET 30", &block, nullptr, 0), nullptr);
  EXPECT_STREQ(acc_terms(1, "5", &block, text, 100), "CREDIT MEMO");
  EXPECT_TRUE(block.flags & acc_terms_credit);
  char code[16];
  EXPECT_STREQ(acc_terms_code(3, code, 15), "2/10");
  EXPECT_STREQ(acc_terms_code(4, code, 15), "");
}

TEST_F(Company, DueDateUnderTheTerms) {
  acc_terms_block block{};
  block.due_days = 30;
  struct Case {
    const char *date, *due;
  };
  // The days are added on the calendar: January 15 plus 30 uses 16 days to reach January 31 and 14
  // more in February, and December 15 runs on into the next year. A six-digit date comes back with
  // six digits.
  const Case cases[] = {
      {"01152024", "02142024"},
      {"011524", "021424"},
      {"12152024", "01142025"},
      {"13012024", "13012024"},  // no date: as it was
      {"", ""},
  };
  for (const auto &c : cases) {
    char buf[12];
    std::strcpy(buf, c.date);
    EXPECT_STREQ(acc_terms_text(&block, buf), c.due) << c.date;
  }
}

TEST_F(Company, TodayAndThePeriod) {
  global_block *gb = globals_block();
  // A work date in the global block wins over the system clock; 0 means none is set, and the call
  // further down then falls back to the system date.
  gb->work_date = str_date_from_ymd(2024, 3, 31);
  char buf[9];
  EXPECT_EQ(acc_today(buf), gb->work_date);
  EXPECT_STREQ(buf, "03312024");
  gb->work_date = 0;
  EXPECT_GT(acc_today(nullptr), str_date_from_ymd(2024, 1, 1));  // the system date
  EXPECT_EQ(std::strlen(acc_time_text()), 5u);

  uint16_t end = 1;
  EXPECT_EQ(acc_period_start(&end), 0);
  EXPECT_EQ(end, 0);
  ASSERT_EQ(up_store_set(nullptr, "PERIOD START", "01012024"), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "PERIOD END", "12312024"), up_ok);
  EXPECT_EQ(acc_period_start(&end), str_date_from_ymd(2024, 1, 1));
  EXPECT_EQ(end, str_date_from_ymd(2024, 12, 31));
}

TEST_F(Company, SiteKeysAndSeedInstallation) {
  EXPECT_EQ(acc_site_is("TANFEL"), 0);
  // The setting holds several keys parted by commas. Each is compared whole and without regard to
  // letter case, so TAN does not match TANFEL, and an empty name matches none.
  ASSERT_EQ(up_store_set(nullptr, "SITE KEY", "ashcombe, TANFEL"), up_ok);
  EXPECT_EQ(acc_site_is("tanfel"), 1);
  EXPECT_EQ(acc_site_is("ASHCOMBE"), 1);
  EXPECT_EQ(acc_site_is("TAN"), 0);
  EXPECT_EQ(acc_site_is(""), 0);
  EXPECT_EQ(acc_is_seed_install(1), 0);
  ASSERT_EQ(up_store_set(nullptr, "SEED INSTALL", "Y"), up_ok);
  EXPECT_EQ(acc_is_seed_install(0xFFFE), 1);
  ASSERT_EQ(up_store_set(nullptr, "SEED INSTALL", "N"), up_ok);
  // The flag alone is enough, even with the setting at N. The block outlives this test, so the bit
  // is cleared again afterwards and the other flags stay as they were.
  globals_block()->install_flags |= gb_install_seed;
  EXPECT_EQ(acc_is_seed_install(1), 1);
  globals_block()->install_flags &= static_cast<uint8_t>(~gb_install_seed);
}

TEST(Station, SettingsPerWorkstation) {
  TempFolder folder;
  acc_set_station_folder(folder.path());
  global_block *gb = globals_block();
  std::strcpy(gb->station_id, "FRONT");
  char out[64];
  EXPECT_STREQ(acc_station_get("DEFAULT PRINTER", out, 63), "");
  EXPECT_EQ(acc_station_set("DEFAULT PRINTER", "3"), 0);
  // The literal is split because a hex escape takes in every hex digit after it: written in one
  // piece, the b would become part of the escape instead of a letter of its own.
  EXPECT_EQ(acc_station_set("POS PREFS ACME.DB",
                            "a\xFF"
                            "b"),
            0);
  EXPECT_STREQ(acc_station_get("default printer", out, 63), "3");
  std::strcpy(gb->station_id, "BACK");
  EXPECT_STREQ(acc_station_get("DEFAULT PRINTER", out, 63), "");  // another station's
  std::strcpy(gb->station_id, "FRONT");
  EXPECT_STREQ(acc_station_get("POS PREFS ACME.DB", out, 63),
               "a\xFF"
               "b");
  EXPECT_STREQ(acc_station_get("POS PREFS ACME.DB", out, 2), "a\xFF");
  gb->station_id[0] = 0;
  acc_set_station_folder(nullptr);
}

TEST(Screens, NamesUpTheWorkSpaceChain) {
  ThreadPws parent;
  std::strcpy(parent->screen_name, "SI");
  ThreadPws child;  // the current one
  std::strcpy(child->screen_name, "SERIAL");
  child->parent_pws = parent.get();
  struct Case {
    int32_t level;
    const char *name;
    int32_t is;
  };
  // Level 0 is the current work space and 1 its parent; 2 runs past the end of this chain and
  // matches nothing. 0xFFFF searches the whole chain, so it finds the parent's SI.
  const Case cases[] = {{0, "serial", 1}, {0, "SI", 0},      {1, "SI", 1},     {1, "SERIAL", 0},
                        {2, "SI", 0},     {0xFFFF, "si", 1}, {0xFFFF, "SO", 0}};
  for (const auto &c : cases)
    EXPECT_EQ(acc_screen_is(c.level, c.name, 0), c.is) << c.level << " " << c.name;
}

TEST(Screens, PagesWithoutTheScreenLibrary) {
  ThreadPws pws;
  pws->page_count = 3;
  pws->cur_page = 1;
  EXPECT_EQ(acc_goto_page(0), 1);
  EXPECT_EQ(acc_goto_page(3), 3);
  EXPECT_EQ(acc_goto_page(4), 3);  // no such page: stays
  acc_hooks hooks{};
  hooks.goto_page = [](int32_t n) { return n * 10; };
  acc_set_hooks(&hooks);
  EXPECT_EQ(acc_goto_page(2), 20);
  acc_set_hooks(nullptr);
}

TEST(Records, KindFromTheGlobalFileTables) {
  global_block *gb = globals_block();
  // The file numbers are indexed by database, so the record below needs both db 1 and file 7 to
  // count as SI.
  gb->std_files[gb_std_sales_inv].file_no[1] = 7;
  memory_module *m = sb_alloc_module(64);
  ASSERT_NE(m, nullptr);
  m->db = 1;
  rec_set_file(m->record, 7);
  EXPECT_EQ(acc_rec_fileno(m), 7);
  EXPECT_EQ(acc_rec_is(0, 0, m, "SI"), 1);
  EXPECT_EQ(acc_rec_is(0, 0, m, "PI"), 0);
  EXPECT_EQ(acc_rec_is(0, 0, m, "MEMORIZE"), 0);   // unknown kind without the hook
  EXPECT_EQ(acc_rec_is(64, 0, nullptr, "SI"), 0);  // no reader registered yet
  // Static because the hooks are plain function pointers: a lambda that converts to one cannot
  // capture, but it may use a static. The reader answers only for address 64 and hands out a new
  // copy, so m stays the test's own to free.
  static memory_module *stored;
  stored = m;
  acc_hooks hooks{nullptr,
                  [](int32_t, int64_t dma) -> memory_module * {
                    if (dma != 64) return nullptr;
                    memory_module *copy = sb_alloc_module(64);
                    copy->db = 1;
                    rec_set_file(copy->record, rec_file(stored->record));
                    return copy;
                  },
                  [](int32_t, const char *kind) { return std::strcmp(kind, "MEMORIZE") ? 0 : 9; },
                  nullptr};
  acc_set_hooks(&hooks);
  EXPECT_EQ(acc_rec_is(64, 0, nullptr, "SI"), 1);
  EXPECT_EQ(acc_rec_is(65, 0, nullptr, "SI"), 0);
  rec_set_file(m->record, 9);
  EXPECT_EQ(acc_rec_is(0, 0, m, "MEMORIZE"), 1);
  // The hooks go before the record does, since the reader looks at m through stored.
  acc_set_hooks(nullptr);
  sb_free_module(m);
  EXPECT_EQ(acc_rec_fileno(nullptr), 0);
  gb->std_files[gb_std_sales_inv].file_no[1] = 0;
}
