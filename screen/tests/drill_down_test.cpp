// Drill-down links: a press on an armed link opens the screen of the document's kind on the
// linked record and the report remembers it; links of other types, into databases that are not
// open, and "DO" actions that are not on the list are refused; the link value's fields; the
// visited list's limits.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/record.h"
#include "global_block.h"
#include "report_blocks.h"
#include "screen/defs/screen_source.h"
#include "screen/mouse/drill_down.h"
#include "screen/nav/input_seam.h"
#include "screen/run/open_screen.h"
#include "screen/run/screen_library.h"
#include "screen/tests/mouse_env.h"
#include "screen/tests/nav_env.h"
#include "testsupport/db_fixture.h"
#include "testsupport/screen_env.h"
#include "testsupport/script_guard.h"

namespace {

using mouse_test::mouse_env;

constexpr uint16_t invoice_file = 30;
const seam_step esc{6, 27, nullptr};

// What the opened screen saw of the drill-down when it started.
struct opened {
  std::string screen;
  int64_t handoff = 0;
  std::string handed_type;
  int32_t launch_prompt = 0;
  int32_t is_invoice = 0;  // dd_handover_ok(the screen, "SI")
};

// A company database with two sales invoices (one a credit memo) and the screens "SI" and
// "ARMEMO", and an empty system library; the work space shows one prompt holding links.
class drill_down : public mouse_env {
 protected:
  void SetUp() override {
    mouse_env::SetUp();
    reset_engine_tables();
    setenv("TMPDIR", folder.path().c_str(), 1);
    navtest::begin();
    ASSERT_NO_FATAL_FAILURE(open_company_and_system_library(folder));
    scr_output_init(&filed);
    navtest::compile(&filed, navtest::variant("", "SI", 9600));
    navtest::compile(&filed, navtest::variant("", "ARMEMO", 9601));
    ASSERT_EQ(scr_library_write(&filed, 1), scr_lib_ok);
    globals_block()->std_files[gb_std_sales_inv].file_no[1] = invoice_file;
    invoice = file_invoice(0);
    memo = file_invoice(0x100);
    ASSERT_NE(invoice, 0);
    ASSERT_NE(memo, 0);
    navtest::actions["start"] = [this](PWS *w) {
      PWS *parent = w->parent_pws;
      const dd_handover *h = dd_current_handover(parent);
      seen.push_back({w->screen_name, parent ? parent->handoff_dma : 0, h ? h->type : "",
                      parent ? parent->launch_prompt : 0, dd_handover_ok(w, "SI")});
    };
    // No host makes windows here: the screens opened paint nothing of their own.
    pmt_paint_hooks h{};
    pmt_paint_hooks_now(&h);
    h.scrndspl = nullptr;
    pmt_set_paint_hooks(&h);
    w_->db_number = 1;
    db_set_current(1);
    add_prompt(1, 10, 10, 300, 20);
    add_prompt(2, 10, 40, 300, 20);
    w_->cur_prompt = 2;
    w_->cur_line = 1;
    msg_log_clear();
  }
  void TearDown() override {
    w_->lib_data[lib_slot::rpt_state] = nullptr;
    navtest::finish(w_, 0);
    scr_output_free(&filed);
    reset_engine_tables();
    mouse_env::TearDown();
  }

  int64_t file_invoice(uint16_t flags) {
    memory_module *r = rcalc(1, invoice_file);
    if (!r) return 0;
    const char bytes[2] = {static_cast<char>(flags & 0xFF), static_cast<char>(flags >> 8)};
    fld_put(r, -14, 2, bytes);
    fld_put(r, 1, 1, "7001");
    const int64_t ml = rcwrt(1, r);
    sb_free_module(r);
    return ml;
  }

  // The link under the mouse as the hover leaves it, then a press on its prompt.
  uint16_t press_link(const char *type, const std::string &value) {
    std::snprintf(w_->link_type, sizeof w_->link_type, "%s", type);
    std::snprintf(w_->link_value, sizeof w_->link_value, "%s", value.c_str());
    w_->link_prompt = 1;
    w_->link_line = 1;
    w_->pws_flags3 |= pws3_link_armed;
    return act(mouse_press, 100, 20);
  }

  DbFolder folder;
  ScriptGuard guard;
  scr_output filed{};
  int64_t invoice = 0, memo = 0;
  std::vector<opened> seen;
};

TEST_F(drill_down, APressOnALinkOpensTheDocumentsScreenOnItsRecord) {
  static rpt_state report{};
  report.visited_count = 0;
  w_->lib_data[lib_slot::rpt_state] = &report;
  struct Case {
    int64_t dma;
    const char *screen;
    bool report_view;
    uint32_t flags_after;  // the link prompt's flags once the screen is back
  };
  const Case cases[] = {{invoice, "SI", true, 0x20004000},
                        {memo, "ARMEMO", true, 0x20004000},
                        {invoice, "SI", false, 0x10}};
  for (const Case &c : cases) {
    seen.clear();
    report.visited_count = 0;
    w_->prompt_recs[1]->flags = 0x10;
    if (c.report_view)
      w_->pws_flags3 |= pws3_report_view;
    else
      w_->pws_flags3 &= ~pws3_report_view;
    navtest::script({esc});
    press_link("SI", std::to_string(c.dma) + ",1,5,2");
    ASSERT_EQ(seen.size(), 1u) << c.screen << " " << msg_log_text(0);
    EXPECT_EQ(seen[0].screen, c.screen);
    EXPECT_EQ(seen[0].handoff, c.dma) << "the opened screen is handed the linked record";
    EXPECT_EQ(seen[0].handed_type, c.screen);
    EXPECT_EQ(seen[0].launch_prompt, 5);
    EXPECT_EQ(seen[0].is_invoice, 1) << "the opened program can check the record's kind";
    // Only a report remembers where its links went.
    EXPECT_EQ(dd_visited(&report, static_cast<uint64_t>(c.dma)), c.report_view ? 1 : 0) << c.screen;
    // The screen comes back on the link's prompt.
    EXPECT_EQ(w_->cur_prompt, 1);
    EXPECT_EQ(w_->prompt_recs[1]->flags, c.flags_after) << c.screen;
    EXPECT_EQ(w_->pws_flags3 & pws3_quiet_not_found, 0u);
    EXPECT_EQ(dd_current_handover(w_), nullptr) << "the hand-over ends with the screen";
  }
  // The same link again does not fill the list twice.
  w_->pws_flags3 |= pws3_report_view;
  for (int i = 0; i < 2; ++i) {
    navtest::script({esc});
    press_link("SI", std::to_string(memo));
  }
  EXPECT_EQ(report.visited_count, 1);
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
}

TEST_F(drill_down, LinksToOtherTypesOrClosedDatabasesOpenNothing) {
  struct Case {
    const char *type;
    std::string value;
    const char *message;  // null: nothing said
  };
  const Case cases[] = {
      {"NAVTEST", std::to_string(invoice), "?Can't open a link of type NAVTEST"},
      {"../SI", std::to_string(invoice), "?Can't open a link of type ../SI"},
      {"SI", std::to_string(invoice) + ",23", "?Can't open a link into database 23"},
      {"SI", std::to_string(invoice) + ",7", "?Can't open a link into database 7"},
      {"SI", std::to_string(invoice) + ",-1", "?Can't open a link into database -1"},
      {"SI", "0", nullptr},      // address 0: nothing to open
      {"SI", "12abc", nullptr},  // no address at all
  };
  for (const Case &c : cases) {
    msg_log_clear();
    seen.clear();
    press_link(c.type, c.value);
    EXPECT_TRUE(seen.empty()) << c.type << " " << c.value;
    if (c.message) {
      EXPECT_GE(msg_log_find(c.message), 0) << c.message;
    } else {
      EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
    }
    EXPECT_EQ(w_->pws_flags3 & pws3_link_armed, 0u) << "a refused link is disarmed";
    EXPECT_EQ(w_->db_number, 1);
  }
}

std::vector<std::string> actions_run;

TEST_F(drill_down, DoLinksRunOnlyListedActionsAndAreVisitedOnce) {
  static rpt_state report{};
  report.visited_count = 0;
  w_->lib_data[lib_slot::rpt_state] = &report;
  actions_run.clear();
  dd_register_do_action("showlog", [](const char *action, const char *argument) {
    actions_run.push_back(std::string(action) + "|" + argument);
  });
  press_link("DO", "SHOWLOG,LINKID=42");
  press_link("DO", "showlog LINKID=42");
  EXPECT_EQ(actions_run, (std::vector<std::string>{"SHOWLOG|LINKID=42", "SHOWLOG|LINKID=42"}));
  EXPECT_EQ(report.visited_count, 1);
  EXPECT_TRUE(dd_visited(&report, 42));
  // Anything else is refused, whatever follows it.
  struct Case {
    const char *command, *message;
  };
  const Case cases[] = {{"FORMAT C:", "?Unknown link action FORMAT"},
                        {"RUN,/bin/sh -c x", "?Unknown link action RUN"},
                        {"SHOW\x01LOG", "?Unknown link action SHOW?LOG"}};
  for (const Case &c : cases) {
    msg_log_clear();
    press_link("DO", c.command);
    EXPECT_GE(msg_log_find(c.message), 0) << c.command;
  }
  EXPECT_EQ(actions_run.size(), 2u);
  EXPECT_TRUE(seen.empty());
  dd_register_do_action("showlog", nullptr);
}

TEST_F(drill_down, TheLinkUnderTheMouseIsArmedAndLetGoWhenTheMouseLeaves) {
  const std::string text = "Go to {{DD=si," + std::to_string(memo) + "}}{Memo 7001} now";
  fld_put(w_->screen_data, 1, 1, text.c_str());
  // Across the prompt's line: the link is armed over its shown text only, in one stretch.
  int first = -1, last = -1, stretches = 0;
  for (int x = 10; x < 310; ++x) {
    act(mouse_nudge, x, 20);
    const bool armed = w_->pws_flags3 & pws3_link_armed;
    if (armed && last != x - 1) ++stretches;
    if (armed) {
      if (first < 0) first = x;
      last = x;
      EXPECT_STREQ(w_->link_type, "SI");
      EXPECT_EQ(w_->link_value, std::to_string(memo));
      EXPECT_STREQ(w_->link_text, "Memo 7001");
      EXPECT_EQ(w_->link_prompt, 1);
      EXPECT_EQ(w_->link_line, 1);
    }
  }
  EXPECT_EQ(stretches, 1);
  EXPECT_GT(first, 20) << "the text before the link is no link";
  EXPECT_LT(last, 250) << "nor is the text after it";
  act(mouse_nudge, (first + last) / 2, 20);
  EXPECT_NE(w_->pws_flags3 & pws3_link_armed, 0u);
  // Off the link, and off the prompt.
  act(mouse_nudge, 300, 20);
  EXPECT_EQ(w_->pws_flags3 & pws3_link_armed, 0u);
  EXPECT_EQ(w_->link_x, 0);
  act(mouse_nudge, (first + last) / 2, 20);
  act(mouse_nudge, 150, 110);
  EXPECT_EQ(w_->pws_flags3 & pws3_link_armed, 0u);
  EXPECT_STREQ(w_->link_value, "");
  // A press on the armed link follows it.
  act(mouse_nudge, (first + last) / 2, 20);
  navtest::script({esc});
  act(mouse_press, (first + last) / 2, 20);
  ASSERT_EQ(seen.size(), 1u) << msg_log_text(0);
  EXPECT_EQ(seen[0].screen, "ARMEMO");
  EXPECT_EQ(seen[0].handoff, memo);
}

TEST_F(drill_down, TheVisitedListTakesEachEntryOnceAndAtMost2000) {
  static rpt_state report{};
  report.visited_count = 0;
  EXPECT_EQ(dd_visit(&report, 7), 1);
  EXPECT_EQ(dd_visit(&report, 7), 0);
  for (uint64_t e = 100; report.visited_count < rpt_visited_max; ++e) dd_visit(&report, e);
  EXPECT_EQ(dd_visit(&report, 99999), 0);
  EXPECT_EQ(report.visited_count, rpt_visited_max);
  EXPECT_FALSE(dd_visited(&report, 99999));
  EXPECT_EQ(dd_visit(nullptr, 1), 0);
}

TEST(drill_down_value, TheFieldsOfALinkValue) {
  struct Case {
    const char *value;
    int32_t ok;
    int64_t dma;
    int32_t db, prompt, line;
    const char *rest;
  };
  const Case cases[] = {
      {"4096", 1, 4096, 0, 0, 0, ""},
      {"4096,2,7,3,  note, more", 1, 4096, 2, 7, 3, "note, more"},
      {" 8192 ,1}", 1, 8192, 1, 0, 0, ""},
      {"8192}9,9", 1, 8192, 0, 0, 0, ""},  // the value ends at the first '}'
      {"", 0, 0, 0, 0, 0, ""},
      {"abc,1", 0, 0, 0, 0, 0, ""},
      {"-4096", 0, 0, 0, 0, 0, ""},
  };
  for (const Case &c : cases) {
    dd_link_value v{};
    char rest[100];
    EXPECT_EQ(dd_parse_value(c.value, &v, rest, sizeof rest), c.ok) << c.value;
    if (!c.ok) continue;
    EXPECT_EQ(v.dma, c.dma) << c.value;
    EXPECT_EQ(v.db, c.db) << c.value;
    EXPECT_EQ(v.prompt, c.prompt) << c.value;
    EXPECT_EQ(v.line, c.line) << c.value;
    EXPECT_STREQ(v.rest, c.rest) << c.value;
  }
}

TEST(drill_down_value, OnlyDocumentTypesMayBeOpened) {
  for (const char *t : {"SI", "si", " PI ", "ARMEMO", "EMP", "CONTRACT"})
    EXPECT_EQ(dd_type_allowed(t), 1) << t;
  for (const char *t : {"", "NAVTEST", "SI;X", "MENU", "../PI"})
    EXPECT_EQ(dd_type_allowed(t), 0) << t;
}

}  // namespace
