// The job screen's pages: the page keys through the first four pages with the billing page built
// on page 4, the sections shown in full on pages 7 to 9 and back (F7), the comments on page 6,
// and the schedule lines of the employees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/library_ids.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "job_documents.h"
#include "job_session.h"
#include "screen/drive/drive.h"

namespace {

using job_test::job_session_test;

// The two page codes go through page_key with one of the events below; 317 goes in as a plain key.
constexpr uint16_t key_expand = 317, key_next_page = 459, key_previous_page = 458;
constexpr uint16_t ev_next_page = 23, ev_previous_page = 24;
// The ticked box is the empty box's string with a checkmark item added, and the tests compare
// whole strings, so a change to either drawing string has to be made here too.
constexpr char ticked_box[] = "{{c=black,bx14,12}}{{h-13,v5,b=checkmark,w.16,d.08}}";
constexpr char empty_box[] = "{{c=black,bx14,12}}";

// The module's table with a LoadBillPage that counts its calls.
int bill_pages_built = 0;
// Stands in for the module's own function through sb_as_export, so it takes no arguments and
// returns an int32_t. It builds nothing, which leaves the counter as its sole effect.
int32_t counting_bill_page() {
  ++bill_pages_built;
  return 0;
}

// Fixture that swaps one entry of the job library's export table for the length of a test. The
// patched copy is a member, so the registered array stays in place until TearDown has put the
// module's own table back.
class JobPages : public job_session_test {
 protected:
  // The base fixture is set up first, then the table is copied, patched by name and registered
  // under the same library id and name. If no entry were called LoadBillPage, nothing would be
  // replaced and the counts would stay at 0.
  void SetUp() override {
    job_session_test::SetUp();
    uint32_t n = 0;
    const sb_export *table = job_export_table(&n);
    exports_.assign(table, table + n);
    for (sb_export &e : exports_)
      if (std::string(e.name) == "LoadBillPage") e.fn = sb_as_export(counting_bill_page);
    ASSERT_EQ(sb_register_exports(lib_job, "job", exports_.data(),
                                  static_cast<uint32_t>(exports_.size())),
              0);
    // The counter is a global shared by the tests of this file, so it starts from 0 for each of
    // them.
    bill_pages_built = 0;
  }
  // Registers the unpatched table before the base fixture is taken down and before exports_ is
  // destroyed.
  void TearDown() override {
    uint32_t n = 0;
    const sb_export *table = job_export_table(&n);
    sb_register_exports(lib_job, "job", table, n);
    job_session_test::TearDown();
  }
  // A job charged by a ticket of two lines (one billed), a journal entry that moved 3 units of
  // an item in for 45.00 and a purchase invoice.
  int64_t charged_job() {
    // The figures are chosen to add up. Hours carry two decimals, so 200 at 1000 costs 2000 and
    // 150 at 1000 costs 1500, together 3500. With 4500 from the journal and 12000 from the
    // purchase the job's cost is 20000.
    const int64_t job = file_job({.number = "P", .title = "Patio"});
    const int64_t ann = job_docs::name(db_, "ANN", "Ann Baker");
    const int64_t stone = job_docs::name(db_, "STONE", "Stone Supply");
    tile_ = job_docs::item(db_, "TILE", "Ceramic tile");
    const int64_t t = job_docs::ticket(
        db_,
        {{job, "200", "1000", nullptr, "3000", true}, {job, "150", "1000", nullptr, "2250", false}},
        0, "122926", ann, "Laying");
    // Amount and quantity are negative here, yet the screen shows both as positive. The quantity
    // has four decimals: -30000 is 3 units, shown as 300 with two decimals.
    const int64_t gj = job_docs::journal(db_, job, "-4500", "J7", tile_, "-30000", "Tiles in");
    const int64_t pi = job_docs::purchase(db_, job, "12000", "V-88", stone, "Sand", "15000");
    EXPECT_TRUE(job_docs::attach(db_, job, job_fld_tickets, {t}));
    EXPECT_TRUE(job_docs::attach(db_, job, job_fld_journal, {gj}));
    EXPECT_TRUE(job_docs::attach(db_, job, job_fld_purchases, {pi}));
    return job;
  }
  // Ctrl+PgDn and Ctrl+PgUp end the input with the next-page and previous-page events (the
  // steps stand for the field editor); F7 is a key of its own.
  void page_key(PWS *w, uint16_t code, int page) {
    // A failed ASSERT in this helper returns from the helper alone; the calling test runs on, so a
    // later failure may just follow from the first one reported.
    if (code == key_next_page || code == key_previous_page) {
      ASSERT_EQ(session_step(s_, w, code == key_next_page ? ev_next_page : ev_previous_page, code,
                             nullptr),
                session_ok);
      ASSERT_NE(session_wait(s_, w, session_wait_ms), session_timeout);
    } else {
      key(w, code);
    }
    ASSERT_EQ(w->cur_page, page) << msg_log_text(0);
  }
  std::vector<sb_export> exports_;
  int64_t tile_ = 0;
};

TEST_F(JobPages, PageKeysStepThroughTheFirstFourPages) {
  charged_job();
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "P");
  ASSERT_EQ(value(w, "@"), "Select:");
  ASSERT_EQ(w->cur_page, 1);
  // The four pages form a ring: back from page 1 leads to page 4, and forward from page 4 to page
  // 1.
  page_key(w, key_previous_page, 4);
  EXPECT_EQ(bill_pages_built, 1) << "the billing page is built before page 4 shows";
  page_key(w, key_next_page, 1);
  page_key(w, key_next_page, 2);
  page_key(w, key_next_page, 3);
  EXPECT_EQ(bill_pages_built, 1);
  page_key(w, key_next_page, 4);
  // Coming back to page 4 builds the billing page a second time, while passing pages 1 to 3 left
  // the count at 1.
  EXPECT_EQ(bill_pages_built, 2);
  page_key(w, key_previous_page, 3);
  EXPECT_EQ(value(w, "NU"), "P");
  EXPECT_EQ(value(w, "GJC"), "4500");
  leave(w);
}

TEST_F(JobPages, SectionsInFullAndBack) {
  charged_job();
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "P");
  page_key(w, key_next_page, 2);
  page_key(w, key_next_page, 3);
  // Page 3: one line per document.
  EXPECT_EQ(value(w, "TT"), "12/29/26-Ann Baker");
  EXPECT_EQ(value(w, "TTD"), "Laying");
  // The ticket's two lines are summed into one: 200 + 150 hours and 2000 + 1500 cost. "Part" shows
  // because one of the two lines is billed.
  EXPECT_EQ(value(w, "TTH"), "350");
  EXPECT_EQ(value(w, "TTC"), "3500");
  EXPECT_EQ(value(w, "TTB"), "Part");
  EXPECT_EQ(value(w, "GJ"), "J7-Inventory allocation");
  EXPECT_EQ(value(w, "GJC"), "4500");
  EXPECT_EQ(value(w, "GJB"), "No");
  EXPECT_EQ(value(w, "PI"), "V-88-Stone Supply");
  EXPECT_EQ(value(w, "PIC"), "12000");
  EXPECT_EQ(value(w, "PIA"), "15000");

  struct Case {
    const char *section;
    int page;
    std::vector<std::pair<const char *, std::vector<std::string>>> columns;
  };
  // The last rows of a case are its totals, for tickets 200 + 150 = 350, 2000 + 1500 = 3500 and
  // 3000 + 2250 = 5250.
  const Case cases[] = {
      {"TT",
       7,
       {{"TTX", {"12/29/26-Ann Baker", "12/29/26-Ann Baker"}},
        {"TXD", {"Laying", "Laying"}},
        {"TXH", {"200", "150"}},
        {"TXC", {"2000", "1500"}},
        {"TXA", {"3000", "2250"}},
        {"TXB", {ticked_box, empty_box}},
        {"TXL", {"1", "2"}},
        {"TH", {"350"}},
        {"TC", {"3500"}},
        {"TA", {"5250"}}}},
      {"GJ",
       8,
       {{"GJX", {"TILE"}},
        {"GXD", {"Tiles in"}},
        {"GXQ", {"300"}},
        {"GXC", {"4500"}},
        {"GXB", {empty_box}},
        {"GXL", {"1"}},
        {"GTC", {"4500"}},
        {"GTA", {"0"}}}},
      {"PI",
       9,
       {{"PIX", {"V-88-Stone Supply"}},
        {"PXD", {"Sand"}},
        {"PXC", {"12000"}},
        {"PXA", {"15000"}},
        {"PTC", {"12000"}},
        {"PTS", {"15000"}}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.section);
    // F7 expands the section the cursor is in, so the cursor has to be moved before the key. The
    // same key leads to page 7, 8 or 9 by this step alone.
    go(w, c.section);
    page_key(w, key_expand, c.page);
    for (const auto &[label, lines] : c.columns)
      for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(value(w, label, static_cast<uint16_t>(i + 1)), lines[i]) << label << " " << i;
    // F7 again: back on page 3; so do the page keys, which never show another page in full.
    page_key(w, key_expand, 3);
    go(w, c.section);
    page_key(w, key_expand, c.page);
    // Page 7 is left backwards and pages 8 and 9 forwards. Plain stepping would give 6 from 7 and
    // 9 from 8, so landing on 3 shows that the keys close the section instead.
    page_key(w, c.page == 7 ? key_previous_page : key_next_page, 3);
  }
  // Read with page 3 showing again: the line's link to the item outlasts the full page.
  EXPECT_EQ(link(w, "GJX"), tile_);
  leave(w);
}

// Follows one text between PT on page 1 and PTX on page 6. Each edit uses a different code, so a
// stale copy on either side would show.
TEST_F(JobPages, CommentsInFullComeBackToPageOne) {
  file_job({.number = "C", .title = "Commented"});
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "C");
  type(w, "PT", "Gate code 4411");
  go(w, "PT");
  page_key(w, key_expand, 6);
  EXPECT_EQ(value(w, "PTX"), "Gate code 4411");
  type(w, "PTX", "Gate code 5522");
  go(w, "PTX");
  page_key(w, key_expand, 1);
  EXPECT_EQ(value(w, "PT"), "Gate code 5522");
  // The page keys leave the comments' page as F7 does, with what was typed.
  go(w, "PT");
  page_key(w, key_expand, 6);
  type(w, "PTX", "Gate code 6633");
  page_key(w, key_next_page, 1);
  EXPECT_EQ(value(w, "PT"), "Gate code 6633");
  EXPECT_EQ(value(w, "TT"), "");
  // Typed on page 1 after the last return from page 6, so the filed text must come from PT and not
  // from the 6633 left by PTX.
  type(w, "PT", "Gate code 5522");
  // Key 320 files the job, which is then read back from the file; the caller frees that record.
  key(w, 320);
  memory_module *r = read(find("C"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(job_field_text(r, 4), "Gate code 5522") << msg_log_text(0);
  sb_free_module(r);
  leave(w);
}

TEST_F(JobPages, ScheduleLinesNameTheFirstEmployee) {
  const int64_t ann = job_docs::name(db_, "ANN", "Ann Baker");
  const int64_t bob = job_docs::name(db_, "BOB", "Bob Cole");
  const int64_t job = file_job({.number = "S", .title = "Scheduled"});
  {
    // The employees must be on file before the number is typed below, since that is when the
    // screen loads the job.
    memory_module *r = job_read_locked(db_, job);
    ASSERT_NE(r, nullptr);
    // A record address is 64 bits wide and is stored as its low and high words.
    auto put = [&](int16_t e, int64_t v) {
      fld_put_dint(r, job_fld_sched_emp, e, low_word(v), high_word(v));
    };
    put(1, ann);   // line 1: Ann alone
    put(51, bob);  // line 2: Bob and Ann
    put(52, ann);
    ASSERT_NE(rcwrtd(db_, r), 0);
  }
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "S");
  EXPECT_EQ(value(w, "SEM", 1), "ANN, Ann Baker");
  EXPECT_EQ(value(w, "SEM", 2), "BOB, Bob Cole + more...");
  EXPECT_EQ(value(w, "SEM", 3), "");
  // Here the index is the employee's element, whereas value above takes the schedule line.
  EXPECT_EQ(link(w, "SEM", 51), bob);
  EXPECT_EQ(link(w, "SEM", 52), ann);
  leave(w);
}

// Fills three estimate lines in turn: an item without a price, a labor item with price and
// quantity, and a line whose item is refused and then left blank.
TEST_F(JobPages, AnEstimateItemFillsItsLine) {
  const int64_t tile = job_docs::item(db_, "TILE", "Ceramic tile");
  const int64_t labor = job_docs::item(db_, "LABOR", "Installation", 0x100);
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "E2");
  type(w, "TI", "Estimated");
  page_key(w, key_next_page, 2);
  type(w, "IN", "TILE");
  EXPECT_EQ(link(w, "IN"), tile) << msg_log_text(0);
  EXPECT_EQ(value(w, "DS"), "Ceramic tile");
  EXPECT_EQ(w->cur_prompt, session_prompt(s_, w, "UP")) << "no unit price yet";
  type(w, "UP", "1250");
  // No quantity was typed, and the extended price equals the unit price, as for a quantity of one.
  EXPECT_EQ(value(w, "XP"), "1250");
  EXPECT_EQ(value(w, "PAR"), "1250");
  type(w, "IN", "LABOR", 2);
  EXPECT_EQ(link(w, "IN", 2), labor);
  EXPECT_EQ(value(w, "DS", 2), "Installation");
  type(w, "UP", "4000", 2);
  // Quantities have four decimals: 20000 is 2 units, and 2 x 4000 gives 8000. That sum goes to
  // LAB, the first line's 1250 to PAR, and EST is 1250 + 8000 = 9250.
  type(w, "QO", "20000", 2);
  EXPECT_EQ(value(w, "XP", 2), "8000");
  EXPECT_EQ(value(w, "LAB"), "8000");
  EXPECT_EQ(value(w, "EST"), "9250");
  // An item not on file: the cursor stays for another try.
  type(w, "IN", "NOPE", 3);
  EXPECT_EQ(link(w, "IN", 3), 0);
  EXPECT_EQ(w->cur_prompt, session_prompt(s_, w, "IN")) << msg_log_text(0);
  EXPECT_EQ(w->cur_line, 3);
  // A line without item is a text line: the cursor goes on to its description.
  type(w, "IN", "", 3);
  EXPECT_EQ(w->cur_prompt, session_prompt(s_, w, "DS"));
  EXPECT_EQ(w->cur_line, 3);
  key(w, 320);
  memory_module *r = read(find("E2"));
  ASSERT_NE(r, nullptr) << msg_log_text(0);
  EXPECT_EQ(fld_dint(r, job_fld_items, 1), tile);
  EXPECT_EQ(fld_dint(r, job_fld_items, 2), labor);
  sb_free_module(r);
  leave(w);
}

// Alternates between changing the record on file and redisplaying, so that the title on the screen
// tells whether the job was read again.
TEST_F(JobPages, RedisplayReadsTheJobAgainOnTheFirstFourPages) {
  const int64_t job = charged_job();
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "P");
  type(w, "TI", "Typed over");
  ASSERT_EQ(value(w, "@"), "Change:");
  // The screen is held for the length of the call and let go when the lambda returns, before the
  // test reads any value.
  auto redisplay = [&] {
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    int32_t rc = 0;
    ASSERT_EQ(scr_drive_call(hold.get(), "job", "redisplayjob", nullptr, &rc), drive_ok);
  };
  // Changes the title on file behind the open screen. It needs the job's lock, so it can succeed
  // only after the first redisplay has given up the change typed above.
  auto retitle = [&](const char *title) {
    memory_module *r = job_read_locked(db_, job);
    ASSERT_NE(r, nullptr);
    fld_put(r, job_fld_title, 0, title);
    ASSERT_NE(rcwrtd(db_, r), 0);
  };
  // The change is given up and its lock let go: the job shows as filed.
  redisplay();
  EXPECT_EQ(value(w, "TI"), "Patio");
  EXPECT_EQ(value(w, "@"), "Select:");
  retitle("Patio renamed");
  redisplay();
  EXPECT_EQ(value(w, "TI"), "Patio renamed");
  // The total cost survives the reading: 3500 + 4500 + 12000 = 20000.
  EXPECT_EQ(value(w, "AS"), "20000");
  // On a page in full nothing changes.
  page_key(w, key_next_page, 2);
  page_key(w, key_next_page, 3);
  go(w, "TT");
  page_key(w, key_expand, 7);
  retitle("Patio again");
  redisplay();
  EXPECT_EQ(value(w, "TI"), "Patio renamed");
  EXPECT_EQ(w->cur_page, 7);
  leave(w);
}

// Links hold record addresses while the prompts show account numbers, so both are checked. The two
// centers show joined in one prompt, ".10" and ".20" as ".10.20".
TEST_F(JobPages, AccountsAndCentersShowInTheirTextForm) {
  const int64_t wip = job_docs::account(db_, "1300", "Work in progress");
  const int64_t labor = job_docs::account(db_, "1310", "Labor in progress");
  const int64_t east = job_docs::account(db_, ".10", "East", get_acct_center);
  const int64_t yard = job_docs::account(db_, ".20", "Yard", get_acct_center);
  const int64_t job = file_job({.number = "A", .title = "Accounts"});
  {
    memory_module *r = job_read_locked(db_, job);
    ASSERT_NE(r, nullptr);
    auto put = [&](int16_t f, int16_t e, int64_t v) {
      fld_put_dint(r, f, e, low_word(v), high_word(v));
    };
    put(job_fld_wip, 0, wip);
    put(job_fld_labor_wip, 0, labor);
    put(job_fld_centers, 0, east);
    // Yard is stored at element 2 and is expected back as the link of GP1, with GP2 empty.
    put(job_fld_centers, 2, yard);
    ASSERT_NE(rcwrtd(db_, r), 0);
  }
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "A");
  EXPECT_EQ(value(w, "GL"), "1300");
  EXPECT_EQ(link(w, "GL"), wip);
  EXPECT_EQ(value(w, "LG"), "1310");
  EXPECT_EQ(value(w, "GP"), ".10.20");
  EXPECT_EQ(link(w, "GP"), east);
  EXPECT_EQ(link(w, "GP1"), yard);
  EXPECT_EQ(link(w, "GP2"), 0);
  leave(w);
}

}  // namespace
