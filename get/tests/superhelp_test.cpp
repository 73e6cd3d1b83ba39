// The search helps end to end: F1 on a desk's prompts opens the search screen of the prompt's
// document type on the record its text names, and what a screen hands back comes into the
// prompt.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/library_ids.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "get/tests/session_desk.h"
#include "host/session.h"

namespace {

// One prompt per help; F2 on the account prompt runs the help too, which must not open.
const char desk_screen[] = R"(screen HelpDesk
number 9311
start GLP
prompt !W
  text " "
  patch 0 0 260 160
  flags no-auto-place
prompt GLP
  text "Account"
  patch 10 10 80 20
  picture "************"
  mask 90 10 150 20
  when (key:311) get,shelp_gl
  when (key:312) get,shelp_gl
prompt CUST
  text "Customer"
  patch 10 40 80 20
  picture "************"
  mask 90 40 150 20
  when (key:311) get,shelp_cust
prompt ITEM
  text "Item"
  patch 10 70 80 20
  picture "************"
  mask 90 70 150 20
  when (key:311) get,shelp_inv
prompt CHK
  text "Check"
  patch 10 100 80 20
  picture "************"
  mask 90 100 150 20
  when (key:311) get,shelp_cd
prompt RCP
  text "Receipt"
  patch 10 130 80 20
  picture "************"
  mask 90 130 150 20
  when (key:311) get,shelp_cr
prompt SIV
  text "Invoice"
  patch 10 160 80 20
  picture "************"
  mask 90 160 150 20
  when (key:311) get,shelp_siv
prompt ANY
  text "Any"
  patch 10 190 80 20
  picture "************"
  mask 90 190 150 20
  when (key:311) get,shelp_any ar
)";

// The invoice screen "SI" is the sales invoice's: its program (billing) takes the record the help
// handed on when it starts. These tests are about the help, not the invoice: a stand-in of the
// program's start, its end and its idle poll (their ordinals) notes what it was handed.
int64_t invoice_handed = -1;
int32_t invoice_start() {
  PWS *w = pws_preamble();
  PWS *parent = w ? w->parent_pws : nullptr;
  invoice_handed = parent ? parent->handoff_dma : 0;
  if (parent) parent->handoff_dma = 0;
  return 0;
}
int32_t invoice_idle() {
  return 1;
}
// The invoice's Esc runs its end, which ends the screen (as the program's quit does).
int32_t invoice_end() {
  if (PWS *w = pws_preamble()) w->pws_flags1 |= pws1_end_screen;
  return 0;
}
const sb_export invoice_program[] = {{1, "ini", sb_as_export(invoice_start)},
                                     {2, "quit", sb_as_export(invoice_end)},
                                     {9, "update_si_no", sb_as_export(invoice_idle)}};

// The check screen "PJ" is the paycheck program's: its start takes the check the help handed
// on. A stand-in of that start and of its end notes what it was handed, as the invoice's does.
int64_t check_handed = -1;
int32_t check_start() {
  PWS *w = pws_preamble();
  PWS *parent = w ? w->parent_pws : nullptr;
  check_handed = parent ? parent->handoff_dma : 0;
  if (parent) parent->handoff_dma = 0;
  return 0;
}
const sb_export check_program[] = {{1, "ini_G_pj", sb_as_export(check_start)},
                                   {10, "quit", sb_as_export(invoice_end)}};

constexpr uint16_t key_f1 = 311;
constexpr uint16_t key_f2 = 312;
constexpr uint16_t key_f10 = 320;

class SuperHelp : public SessionDesk {
 protected:
  void SetUp() override {
    start("vanta_superhelp_", desk_screen);
    uint16_t file = 0;
    for (const char *doc : {"CD", "CR", "PJ", "SI"})
      ASSERT_EQ(up_define_table(db_, doc, "1/4008/12", &file), up_ok);
    ASSERT_EQ(sb_register_exports(lib_payroll, "payroll", check_program,
                                  sizeof check_program / sizeof check_program[0]),
              sb_ok);
    account_ = file_record(get_gl_table, "4000", 0);
    plain_ = file_record(get_name_table, "PLAINCO", 0);
    item_ = file_record(get_item_table, "WIDGET", 0);
    lot_ = file_record(get_aux_table, "LOT1", item_);
    pj_check_ = file_record("PJ", "1001", 0);
    receipt_ = file_record("CR", "2002", 0);
    cd_check_ = file_record("CD", "3003", 0);
  }
  void TearDown() override {
    sb_unregister_exports(lib_payroll);
    SessionDesk::TearDown();
  }
  // Files a record of table numbered number (field 1) with a 64-bit link in field 2 and, when
  // given, a description (field 2's text) and a link in field 1.
  int64_t file_record(const char *table, const char *number, int64_t link,
                      const char *desc = nullptr, int64_t link1 = 0) {
    memory_module *r = rcalc(db_, dadfil(db_, table));
    EXPECT_NE(r, nullptr) << table;
    if (!r) return 0;
    fld_put(r, 1, 1, number);
    if (desc) fld_put(r, 2, 1, desc);
    if (link) fld_put_dint(r, 2, 1, low_word(link), high_word(link));
    if (link1) fld_put_dint(r, 1, 1, low_word(link1), high_word(link1));
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0) << table;
    return dma;
  }
  int64_t link(PWS *w, const char *label) {
    return fld_dint(session_data(s_, w), static_cast<int16_t>(session_prompt(s_, w, label)), 1);
  }
  int64_t account_ = 0, plain_ = 0, item_ = 0, lot_ = 0, pj_check_ = 0, receipt_ = 0, cd_check_ = 0;
};

TEST_F(SuperHelp, OpensTheDocumentsScreenOnTheRecordTheTextNames) {
  struct Case {
    const char *keys;  // typed into the desk, Tab-separated, before the key
    uint16_t key;
    const char *screen;     // null: none opens
    const int64_t *handed;  // null: nothing handed on
    const char *label;
    const char *text;
    const char *shown;     // a stand-in screen takes the record handed on and shows its number
    const int64_t *taken;  // the screen's program took this record when it started
  };
  const Case cases[] = {
      {"4000", key_f1, "GL", &account_, "GLP", "4000", nullptr, nullptr},
      {"\t", key_f1, "AR", nullptr, "CUST", "", nullptr, nullptr},
      {"\tplainco", key_f1, "NAME", &plain_, "CUST", "plainco", nullptr, nullptr},
      {"\t\twidget.lot9", key_f1, "INVENTORY", &item_, "ITEM", "widget.lot9", nullptr, nullptr},
      {"\t\twidget.lot1", key_f1, "INVENTORY AUX", &lot_, "ITEM", "widget.lot1", nullptr, nullptr},
      {"\t\t\t3003", key_f1, "CD", nullptr, "CHK", "3003", "3003", nullptr},
      {"\t\t\t1001", key_f1, "PJ", nullptr, "CHK", "1001", nullptr, &pj_check_},
      {"4000", key_f2, nullptr, nullptr, "GLP", "4000", nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keys);
    PWS *desk = nullptr;
    ASSERT_EQ(session_open(s_, "HELPDESK", &desk), session_ok);
    ASSERT_EQ(session_keys(s_, desk, c.keys), session_ok);
    ASSERT_EQ(session_key(s_, desk, c.key), session_ok);
    PWS *child = nullptr;
    const int32_t rc = session_follow(s_, desk, c.screen ? session_wait_ms : 300, &child);
    if (!c.screen) {
      EXPECT_EQ(child, nullptr) << (child ? child->screen_name : "");
      EXPECT_EQ(desk->handoff_dma, 0);
    } else {
      ASSERT_EQ(rc, session_idle);
      ASSERT_NE(child, nullptr);
      EXPECT_STREQ(child->screen_name, c.screen);
      if (c.shown) {
        EXPECT_EQ(value(child, "NUMBER"), c.shown);
        EXPECT_EQ(desk->handoff_dma, 0);
      } else if (c.taken) {
        EXPECT_EQ(check_handed, *c.taken);
        EXPECT_EQ(desk->handoff_dma, 0);
      } else {
        EXPECT_EQ(desk->handoff_dma, c.handed ? *c.handed : 0);
      }
      ASSERT_EQ(session_keys(s_, child, "\x1b"), session_ok);
      ASSERT_EQ(session_wait(s_, child, session_wait_ms), session_ended);
      ASSERT_EQ(session_wait(s_, desk, session_wait_ms), session_idle);
    }
    // Nothing is written back: the screen was shown a record, or handed none back.
    EXPECT_EQ(value(desk, c.label), c.text);
    EXPECT_EQ(link(desk, c.label), 0);
    ASSERT_EQ(session_keys(s_, desk, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, desk, session_wait_ms), session_ended);
    desk->handoff_dma = 0;
  }
}

TEST_F(SuperHelp, WritesBackTheRecordTheScreenHandsBack) {
  PWS *desk = nullptr;
  ASSERT_EQ(session_open(s_, "HELPDESK", &desk), session_ok);
  ASSERT_EQ(session_keys(s_, desk, "\t\t\t\t"), session_ok);
  ASSERT_EQ(session_key(s_, desk, key_f1), session_ok);
  PWS *cr = nullptr;
  ASSERT_EQ(session_follow(s_, desk, session_wait_ms, &cr), session_idle);
  ASSERT_NE(cr, nullptr);
  EXPECT_STREQ(cr->screen_name, "CR");
  ASSERT_EQ(session_keys(s_, cr, "2002"), session_ok);
  ASSERT_EQ(session_key(s_, cr, key_f10), session_ok);
  ASSERT_EQ(session_wait(s_, cr, session_wait_ms), session_ended);
  ASSERT_EQ(session_wait(s_, desk, session_wait_ms), session_idle);
  EXPECT_EQ(value(desk, "RCP"), "2002");
  EXPECT_EQ(link(desk, "RCP"), receipt_);
  EXPECT_EQ(desk->handoff_dma, 0);
}

TEST_F(SuperHelp, AnyHelpTakesTheTypeFromItsArgumentAndLeavesItAsGiven) {
  PWS *desk = nullptr;
  ASSERT_EQ(session_open(s_, "HELPDESK", &desk), session_ok);
  ASSERT_EQ(session_keys(s_, desk, "\t\t\t\t\t\tPLAINCO"), session_ok);
  ASSERT_EQ(session_key(s_, desk, key_f1), session_ok);
  PWS *ar = nullptr;
  ASSERT_EQ(session_follow(s_, desk, session_wait_ms, &ar), session_idle);
  ASSERT_NE(ar, nullptr);
  EXPECT_STREQ(ar->screen_name, "AR");
  EXPECT_EQ(desk->handoff_dma, plain_) << "the typed ID found exactly in the name index";
  EXPECT_STREQ(desk->func_arg, "ar") << "the caller's argument is not upper-cased";
  ASSERT_EQ(session_keys(s_, ar, "\x1b"), session_ok);
  ASSERT_EQ(session_wait(s_, ar, session_wait_ms), session_ended);
  ASSERT_EQ(session_wait(s_, desk, session_wait_ms), session_idle);
  EXPECT_EQ(link(desk, "ANY"), 0);
}

TEST_F(SuperHelp, TheInvoiceByPartyOpensTheOneOfTheParty) {
  ASSERT_EQ(sb_register_exports(lib_billing, "billing", invoice_program,
                                sizeof invoice_program / sizeof invoice_program[0]),
            sb_ok);
  struct unregister {
    ~unregister() { sb_unregister_exports(lib_billing); }
  } registered;
  // Two invoices numbered 500, each linked to a record that names its party.
  const int64_t party_a = file_record(get_name_table, "PARTYA", 0);
  const int64_t party_b = file_record(get_name_table, "PARTYB", 0);
  int64_t of_a = 0, of_b = 0;
  for (const auto &[party, desc] : {std::pair{party_a, "of A"}, std::pair{party_b, "of B"}}) {
    const int64_t holder = file_record("PJ", desc, party);
    (party == party_a ? of_a : of_b) = file_record("SI", "500", 0, desc, holder);
  }
  const int64_t next = file_record("SI", "501", 0, "next number", 0);
  struct Case {
    int64_t party;
    const int64_t *handed;  // the invoice the screen is given
  };
  const Case cases[] = {{party_b, &of_b}, {party_a, &of_a}, {12345, &next}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.party);
    invoice_handed = -1;
    PWS *desk = nullptr;
    ASSERT_EQ(session_open(s_, "HELPDESK", &desk), session_ok);
    ASSERT_EQ(session_keys(s_, desk, "\t\t\t\t\t500"), session_ok);
    globals_block()->open_arg = c.party;
    ASSERT_EQ(session_key(s_, desk, key_f1), session_ok);
    PWS *si = nullptr;
    ASSERT_EQ(session_follow(s_, desk, session_wait_ms, &si), session_idle);
    ASSERT_NE(si, nullptr);
    EXPECT_STREQ(si->screen_name, "SI");
    // No invoice 500 of the party: the walk ends at the first element past the typed key.
    EXPECT_EQ(invoice_handed, *c.handed);
    ASSERT_EQ(session_keys(s_, si, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, si, session_wait_ms), session_ended);
    ASSERT_EQ(session_keys(s_, desk, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, desk, session_wait_ms), session_ended);
  }
  globals_block()->open_arg = 0;
}

}  // namespace
