// The order and quotation screens start: the unit-price decimals the setting asks for, a new
// document, the hand-over of a memorized document, and the rights to start and to file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "programs/common/order_record.h"
#include "sales_block.h"
#include "sales_session.h"

namespace {

// Key code that files the document on the screen; RightsToStartAndToFile sends it once the text is
// in place.
constexpr uint16_t key_f10 = 320;
// Bits of the rights mask given to start(). Without right_start the screen ends as it opens;
// without right_add it opens and takes text, but filing is refused. The access word is separate
// and must be set as well for a screen to start.
constexpr uint32_t right_start = 0x1, right_add = 0x2, right_edit = 0x4;

// Gives a screen definition as one string. A file that cannot be opened gives an empty string,
// which so_four_decimals reports because it then finds no "prompt UP".
std::string source(const char *name) {
  std::ifstream in(std::string(VANTA_SOURCE_DIR) + "/data/screens/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The "SO" screen with its unit-price prompt defined for four decimals.
std::string so_four_decimals() {
  std::string s = source("so.scr");
  // Both searches below begin at this position, so they change the first picture and flag word
  // after the UP prompt starts, not those of a prompt defined earlier.
  const size_t at = s.find("prompt UP");
  EXPECT_NE(at, std::string::npos);
  size_t pic = s.find("picture \">########.##\"", at);
  s.replace(pic, std::strlen("picture \">########.##\""), "picture \">########.####\"");
  // The flag word has to change with the picture: 0x200000 goes with two decimals and 0x800000
  // with four, and the decimals test checks both.
  size_t flags = s.find("flags 0x200000", at);
  s.replace(flags, std::strlen("flags 0x200000"), "flags 0x800000");
  return s;
}

class SalesStart : public sales_test::sales_session_test {
 protected:
  // A company of its own (with the screens given, which come before the product's), a clerk
  // with the rights asked for, and the order file.
  void start(const std::vector<std::string> &screens = {},
             uint32_t rights = right_start | right_add | right_edit, uint32_t access = 0x200000) {
    // These pointers borrow the text held by screens, so they are good only until this call
    // returns.
    std::vector<const char *> sources;
    for (const std::string &s : screens) sources.push_back(s.c_str());
    sales_session_test::start("vanta_sales", rights,
                              {.access = access,
                               .lookup_tables = false,
                               .sources = sources.data(),
                               .source_count = static_cast<uint32_t>(sources.size())});
  }

  std::string picture(PWS *w, const char *label) {
    // Fields 13 and 34 of the screen record hold one element per prompt, so the prompt number
    // picks the element.
    const char *t = fld_text(w->screen_rec, 13, static_cast<int16_t>(session_prompt(s_, w, label)));
    std::string s;
    // An element ends at a zero byte or at 0xFF. The cast matters where char is signed, since the
    // byte would then compare as -1.
    for (; *t && static_cast<unsigned char>(*t) != 0xFF; ++t) s += *t;
    return s;
  }
  // Quits the screen with Escape and waits until it has ended. The assertions return from this
  // helper only: a failure marks the test as failed, but the calling test goes on.
  void leave(PWS *w) {
    ASSERT_EQ(session_keys(s_, w, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_ended);
  }
};

TEST_F(SalesStart, UnitPriceDecimalsFollowTheSettingOnTwoAndFourDecimalPrompts) {
  struct Case {
    const char *setting;  // null: not set
    int defined;          // decimals the screen defines for "UP"
    uint16_t decimals;    // what the program then works with
    const char *picture;  // the prompt's picture afterwards
  };
  // A setting of 4 or 2 overrides what the screen defines, in both directions. With 3, or with
  // nothing set, the screen's own decimals stand, which is why 3 gives two decimals on one screen
  // and four on the other.
  const Case cases[] = {
      {"4", 2, 4, ">########.####"},     {"4", 4, 4, ">########.####"},
      {"2", 4, 2, ">########.##"},       {"2", 2, 2, ">########.##"},
      {"3", 2, 2, ">########.##"},       {"3", 4, 4, ">########.####"},
      {nullptr, 4, 4, ">########.####"},
  };
  const std::string four = so_four_decimals();
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.setting ? c.setting : "(unset)") + " on " +
                 std::to_string(c.defined));
    start(c.defined == 4 ? std::vector<std::string>{four} : std::vector<std::string>{});
    if (c.setting) {
      // Stored before the screen opens, because the block and the picture are checked as soon as
      // session_open returns.
      ASSERT_EQ(up_store_set(nullptr, "UNIT PRICE DECIMALS", c.setting), up_ok);
    }
    PWS *w = nullptr;
    ASSERT_EQ(session_open(s_, "SO", &w), session_ok) << msg_log_text(0);
    ASSERT_NE(order_block(w), nullptr);
    EXPECT_EQ(order_block(w)->up_decimals, c.decimals);
    EXPECT_EQ(picture(w, "UP"), c.picture);
    // The stored flag word says the same as the prompt record.
    const uint16_t up = session_prompt(s_, w, "UP");
    const int64_t word = sb_text_to_int64(fld_text(w->screen_rec, 34, static_cast<int16_t>(up)));
    // Together the two checks demand that one of the bits is set and the other cleared; adding the
    // new bit without removing the old one would fail.
    EXPECT_EQ((word & 0x800000) != 0, c.decimals == 4);
    EXPECT_EQ((word & 0x200000) != 0, c.decimals == 2);
    leave(w);
    // Each case gets a company of its own, so the unset case at the end of the table does not find
    // a setting stored by an earlier one.
    stop();
  }
}

TEST_F(SalesStart, NewDocumentsGetTheNextNumberTodayAndTheDefaults) {
  start();
  const char *station = globals_block()->station_id;
  // The number stored is the one the next document takes, unchanged: 1005 here must appear as 1005
  // on the order.
  ASSERT_EQ(smod_store_number(db_, "so", "so", 0, station, "1005"), 0);
  ASSERT_EQ(smod_store_number(db_, "quote", "qn", 0, station, "Q-20"), 0);
  PWS *so = nullptr;
  ASSERT_EQ(session_open(s_, "SO", &so), session_ok) << msg_log_text(0);
  EXPECT_EQ(value(so, "SO"), "1005");
  // Dates on the prompts read month, day, year: 12282026 is 28 December 2026. A new order is
  // expected to ship on its own date.
  EXPECT_EQ(value(so, "DT"), "12282026");
  EXPECT_EQ(value(so, "SD"), "12282026");
  EXPECT_EQ(value(so, "@"), "Add:");
  EXPECT_STREQ(globals_block()->caption, "Sales Order");
  EXPECT_EQ(so->pws_flags14 & pws14_handler_done, pws14_handler_done)
      << "the order total waits for this";
  leave(so);

  PWS *q = nullptr;
  ASSERT_EQ(session_open(s_, "QUOTE", &q), session_ok) << msg_log_text(0);
  EXPECT_EQ(value(q, "QN"), "Q-20");
  EXPECT_EQ(value(q, "DT"), "12282026");
  EXPECT_EQ(value(q, "NC"), "12282026");
  EXPECT_EQ(value(q, "EX"), "01312027") << "the end of the next month";
  EXPECT_EQ(value(q, "@"), "Add:");
  EXPECT_STREQ(globals_block()->caption, "Quotation");
  ASSERT_NE(quote_block_of(q), nullptr);
  EXPECT_EQ(quote_block_of(q)->price_decimals, 1);
  leave(q);
}

TEST_F(SalesStart, WithoutAWorkDateNewDocumentsAreDatedToday) {
  start();
  globals_block()->work_date = 0;  // a company opened without one, as the demo is
  char today[12];
  str_from_date8(acc_today(nullptr), today, sizeof today - 1);
  // An empty string here would let a screen that leaves its date prompt empty pass the comparison
  // below.
  ASSERT_NE(today[0], 0);
  for (const char *screen : {"SO", "QUOTE"}) {
    PWS *w = nullptr;
    ASSERT_EQ(session_open(s_, screen, &w), session_ok) << msg_log_text(0);
    EXPECT_EQ(value(w, "DT"), today) << screen;
    leave(w);
  }
}

TEST_F(SalesStart, AMemorizedDocumentHandedOverBecomesANewOrder) {
  start();
  const char *station = globals_block()->station_id;
  ASSERT_EQ(smod_store_number(db_, "so", "so", 0, station, "2001"), 0);
  // The template: an old order with a ship date, a last invoice, flags and two lines, the
  // second only an item link.
  const uint16_t file = ord_file(db_);
  memory_module *t = rcalc(db_, file);
  fld_put(t, ord_fld_number, 1, "T-9");
  fld_put(t, ord_fld_quantity, 1, "3");
  fld_put(t, ord_fld_description, 1, "Monthly service");
  // Unit prices are stored with four implied decimals, so 125000 is 12.5000.
  fld_put(t, ord_fld_unit_price, 1, "125000");
  ord_set_link(t, ord_link_item, 2, 4096);
  // The three dates and the flag are set so that the test can tell what is dropped: the new order
  // takes the current date and must show SD, LI and FL empty.
  ord_set_date(t, ord_item_date, str_date_from_ymd(2025, 1, 5));
  ord_set_date(t, ord_item_ship_date, str_date_from_ymd(2025, 1, 9));
  ord_set_date(t, ord_item_date_12, str_date_from_ymd(2025, 2, 1));
  ord_set_flags(t, ord_flag_keep_open);
  // The record's address is what the links and the hand-over use. Writing leaves the module with
  // the caller, so it is freed separately.
  const int64_t tmpl = rcwrt(db_, t);
  sb_free_module(t);
  ASSERT_NE(tmpl, 0);
  uint16_t memo_file = 0;
  ASSERT_EQ(up_define_table(db_, ord_memorized_table, "1/4008/20", &memo_file), up_ok);
  memory_module *m = rcalc(db_, memo_file);
  fld_put(m, 1, 1, "MONTHLY");
  // The memorized record does not hold the order itself, only the template's address, split into
  // its two 32-bit halves.
  fld_put_dint(m, ord_memo_template, 1, low_word(tmpl), high_word(tmpl));
  const int64_t memo = rcwrt(db_, m);
  sb_free_module(m);
  ASSERT_NE(memo, 0);

  // The hand-over goes through the screen that is current before the new one opens: its
  // handoff_dma holds the address of the record to start from, and opening resets it to 0.
  PWS *main = trace_current_pws();
  ASSERT_NE(main, nullptr);
  main->handoff_dma = memo;
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s_, "SO", &w), session_ok) << msg_log_text(0);
  EXPECT_EQ(main->handoff_dma, 0) << "the hand-over is taken";
  EXPECT_EQ(value(w, "SO"), "2001");
  EXPECT_EQ(value(w, "DT"), "12282026");
  for (const char *empty : {"SD", "LI", "FL"}) EXPECT_EQ(value(w, empty), "") << empty;
  EXPECT_EQ(value(w, "@"), "Add:");
  EXPECT_EQ(value(w, "DS"), "Monthly service");
  EXPECT_EQ(value(w, "QO"), "3");
  // The line that is only an item link is a line of the new order too.
  EXPECT_EQ(fld_dint(session_data(s_, w), static_cast<int16_t>(session_prompt(s_, w, "IN")), 2),
            4096);
  so_block *b = order_block(w);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->doc_dma, 0) << "a new order, not the template";
  EXPECT_EQ(b->doc_rec, nullptr);
  EXPECT_EQ(b->shared.memo_dma, memo) << "filed into the new order's field 20";
  leave(w);

  // The template itself handed over is shown as it is, for looking at.
  main->handoff_dma = tmpl;
  // What is handed over decides the outcome: the memorized record's address gave a new order under
  // the next number, while the order's own address loads that order with its number, its ship date
  // and the "Select:" mode.
  ASSERT_EQ(session_open(s_, "SO", &w), session_ok) << msg_log_text(0);
  EXPECT_EQ(value(w, "SO"), "T-9");
  EXPECT_EQ(value(w, "SD"), "01092025");
  EXPECT_EQ(value(w, "@"), "Select:");
  EXPECT_EQ(order_block(w)->doc_dma, tmpl);
  EXPECT_NE(order_block(w)->doc_rec, nullptr);
  leave(w);
  EXPECT_EQ(order_block(w)->doc_rec, nullptr) << "quit lets the records go";
  EXPECT_EQ(order_block(w)->search_tmp, nullptr);
}

TEST_F(SalesStart, RightsToStartAndToFile) {
  struct Case {
    const char *name;
    uint32_t rights, access;
    const char *screen;
    bool starts;
    const char *refusal;  // null: filing is not refused
  };
  // The first two cases each lack one thing needed to start, the access word or right_start. The
  // others start, and differ in whether right_add lets filing past the privilege check.
  const Case cases[] = {
      {"no access", right_start | right_add, 0, "SO", false, nullptr},
      {"no right to the screen", right_add, 0x200000, "SO", false, nullptr},
      {"no right to add", right_start, 0x200000, "SO", true,
       "You have insufficient privileges to add this record."},
      {"every right", right_start | right_add, 0x200000, "SO", true, nullptr},
      {"quotation without the right to add", right_start, 0x200000, "QUOTE", true,
       "You have insufficient privileges to add this record."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    start({}, c.rights, c.access);
    PWS *w = nullptr;
    const int32_t rc = session_open(s_, c.screen, &w);
    if (!c.starts) {
      // A refused screen still hands back its work space, so the test can wait for it to end and
      // look at its flags. The return code is left unchecked on this path.
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_ended);
      EXPECT_NE(w->pws_flags2 & pws2_removing, 0u) << "refused at the start";
      stop();
      continue;
    }
    ASSERT_EQ(rc, session_ok) << msg_log_text(0);
    // The name is typed into a different prompt on each screen: NM on the order, OB on the
    // quotation.
    const char *who = std::strcmp(c.screen, "SO") == 0 ? "NM" : "OB";
    ASSERT_EQ(session_keys(s_, w, std::strcmp(c.screen, "SO") == 0 ? "ACME SUPPLY" : ""),
              session_ok);
    if (std::strcmp(c.screen, "QUOTE") == 0) {
      // Put the text straight into the ordered-by prompt: the cursor starts on the number.
      fld_put(session_data(s_, w), static_cast<int16_t>(session_prompt(s_, w, who)), 1,
              "ACME SUPPLY");
    }
    // Cleared just before the key, so the searches below see only messages that filing caused.
    msg_log_clear();
    ASSERT_EQ(session_key(s_, w, key_f10), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle) << "the screen stays";
    if (c.refusal) {
      EXPECT_GE(msg_log_find(c.refusal), 0) << msg_log_text(0);
    } else {
      // Only the privilege message is ruled out here; filing may stop for another reason, as the
      // screen is expected to keep its text and stay in "Add:" mode.
      EXPECT_LT(msg_log_find("insufficient privileges"), 0) << msg_log_text(0);
    }
    EXPECT_EQ(value(w, who), "ACME SUPPLY") << "what was typed stays";
    EXPECT_EQ(value(w, "@"), "Add:");
    leave(w);
    stop();
  }
}

}  // namespace

namespace {

TEST_F(SalesStart, AUserWhoQuotesOnTheOrderScreenGetsItInsteadOfTheQuotationScreen) {
  start();
  ASSERT_EQ(up_store_set_option("CLERK", 1, 0x80), up_ok);
  // Reset first, so that the 1 expected below can only have been set while the quotation screen
  // was opening.
  globals_block()->quote_mode = 0;
  PWS *q = nullptr;
  // The result is left unchecked because this screen gives way to another; session_follow then
  // finds the order screen that took its place.
  session_open(s_, "QUOTE", &q);
  ASSERT_NE(q, nullptr);
  PWS *so = nullptr;
  ASSERT_EQ(session_follow(s_, q, session_wait_ms, &so), session_ok) << msg_log_text(0);
  ASSERT_NE(so, nullptr);
  EXPECT_STREQ(so->screen_name, "SO");
  EXPECT_EQ(globals_block()->quote_mode, 1);
  EXPECT_EQ(value(so, "@"), "Add:");
  leave(so);
  EXPECT_EQ(session_wait(s_, q, session_wait_ms), session_ended) << "the quotation screen ends";
  EXPECT_NE(q->pws_flags2 & pws2_removing, 0u);
  EXPECT_EQ(quote_block_of(q)->search_tmp, nullptr) << "its screen was never set up";
}

}  // namespace

namespace {

TEST_F(SalesStart, AQuotationHandedOverShowsTheOrdersMadeFromIt) {
  start();
  const uint16_t file = ord_file(db_);
  memory_module *o = rcalc(db_, file);
  fld_put(o, ord_fld_number, 1, "5150");
  const int64_t order = rcwrt(db_, o);
  sb_free_module(o);
  memory_module *q = rcalc(db_, file);
  fld_put(q, ord_fld_number, 1, "Q-77");
  fld_put(q, ord_fld_description, 1, "Shelving");
  // Orders and quotations share one file, and this flag is what marks the record as a quotation.
  ord_set_flags(q, ord_flag_quote);
  ord_set_date(q, ord_item_date_10, str_date_from_ymd(2027, 1, 31));
  ord_set_link(q, ord_link_quote, 1, order);
  ord_set_link(q, ord_link_quote, 2, 4096);  // a link that reads as nothing is left out
  const int64_t quote = rcwrt(db_, q);
  sb_free_module(q);
  ASSERT_NE(quote, 0);

  PWS *main = trace_current_pws();
  main->handoff_dma = quote;
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s_, "QUOTE", &w), session_ok) << msg_log_text(0);
  EXPECT_EQ(main->handoff_dma, 0);
  EXPECT_EQ(value(w, "QN"), "Q-77");
  EXPECT_EQ(value(w, "DS"), "Shelving");
  EXPECT_EQ(value(w, "EX"), "01312027");
  EXPECT_EQ(value(w, "SO"), "SO:5150");
  EXPECT_EQ(value(w, "SO", 2), "");
  EXPECT_EQ(value(w, "@"), "Select:");
  EXPECT_EQ(quote_block_of(w)->doc_dma, quote);
  leave(w);
}

}  // namespace
