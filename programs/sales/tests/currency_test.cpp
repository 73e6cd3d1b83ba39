// Orders and quotations to a customer billed in another currency: typed and shown in the
// customer's currency with the home amounts beside them, filed with the home prices, and never
// filed while the document's date has no rate.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/exchange.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "host/session.h"
#include "programs/common/order_record.h"
#include "sales.h"
#include "sales_session.h"
#include "screen/drive/drive.h"
#include "testsupport/company_db.h"
#include "testsupport/name_company.h"

namespace {

constexpr uint32_t all_rights = 0x7;
constexpr int64_t rate = 800000;  // 0.80 home units per CAD

class ForeignOrders : public sales_test::sales_session_test {
 protected:
  // The company keeps USD; NORDIC is billed in CAD at 0.80 from `from` on (the work date is
  // 28 Dec 2026).
  void start_in_cad(uint16_t from = str_date_from_ymd(2026, 12, 1)) {
    start("vanta_socur", all_rights);
    if (HasFatalFailure()) return;
    customer_ = file_test_name(db_, {"NORDIC", "Nordic Timber", tn_customer});
    ASSERT_NE(customer_, 0);
    ASSERT_TRUE(bill_in_currency(db_, "USD", customer_, "CAD", from, rate));
  }
  // The screen opened and the customer typed at its customer prompt.
  PWS *open_for_nordic(const char *screen) {
    PWS *w = open(screen);
    if (!w) return nullptr;
    if (std::strcmp(screen, "QUOTE") == 0) {
      const uint16_t nm = session_prompt(s_, w, "NM");
      for (int i = 0; i < 20 && w->cur_prompt != nm; ++i) keys(w, "\t");
    }
    keys(w, "NORDIC\t");
    return w;
  }
  void keys(PWS *w, const char *k) {
    ASSERT_EQ(session_keys(s_, w, k), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }
  // The program's handler run on the screen, its questions answered `answer`.
  int32_t run(PWS *w, const char *handler, const char *prompt_label = nullptr,
              const char *answer = "Y") {
    scr_drive_hold hold(w, answer);
    if (!hold.held()) return hold.result();
    if (prompt_label) {
      w->cur_prompt = session_prompt(s_, w, prompt_label);
      w->cur_line = 1;
      w->pmt_ctl.exit_code = 2;
    }
    return scr_drive_call(hold.get(), order(w) ? "ordering" : "quote", handler, nullptr, nullptr);
  }
  // A line typed straight into the screen: quantity, unit price (as the screen holds it) and
  // tax letter; then the quantity handler on its price.
  void type_line(PWS *w, const char *quantity, const char *price) {
    {
      scr_drive_hold hold(w);
      ASSERT_TRUE(hold.held());
      memory_module *data = session_data(s_, w);
      const std::pair<const char *, const char *> typed[] = {
          {"QO", quantity}, {"UP", price}, {"TX", "N"}};
      for (const auto &[label, text] : typed)
        fld_put(data, static_cast<int16_t>(session_prompt(s_, w, label)), 1, text);
    }
    ASSERT_EQ(run(w, "quantity", "UP"), drive_ok);
  }
  bool prompt_shown(PWS *w, const char *label) {
    const prompt_rec *p = pws_prompt_slot(w, session_prompt(s_, w, label));
    return p && !(p->flags & pr_hidden) && p->shown != 1;
  }
  std::string mask_width(PWS *w, const char *label) {
    std::string t = fld_text(w->screen_rec, scr_field::mask_width,
                             static_cast<int16_t>(session_prompt(s_, w, label)));
    return t.substr(0, t.find('\xFF'));
  }
  std::string stored(int64_t dma, int16_t field, int16_t line = 1) {
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    if (!r) return "(unreadable)";
    std::string t = fld_text(r, field, line);
    sb_free_module(r);
    return t.substr(0, t.find('\xFF'));
  }

  int64_t customer_ = 0;
};

TEST_F(ForeignOrders, AnOrderShowsItsCurrencyWithTheHomeAmountsBesideAndFilesTheHomePrices) {
  start_in_cad();
  PWS *w = open_for_nordic("SO");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->pws_flags7 & pws7_foreign_currency) << msg_log_text(0);
  // The home amounts show, in the description's right part.
  for (const char *label : {"UP$", "XP$", "SU$", "SX$", "GT$"})
    EXPECT_TRUE(prompt_shown(w, label)) << label;
  EXPECT_EQ(mask_width(w, "DS"), "80");

  // Two at 25.00 CAD: 50.00 CAD, 40.00 USD.
  type_line(w, "2", "2500");
  EXPECT_EQ(value(w, "XP"), "5000");
  EXPECT_EQ(value(w, "UP$"), "2000");
  EXPECT_EQ(value(w, "XP$"), "4000");
  EXPECT_EQ(value(w, "SU$"), "4000");
  EXPECT_EQ(value(w, "GT$"), std::to_string(4000 + sb_text_to_int64(value(w, "SX$").c_str())));

  put(w, "SO", "5101");
  {
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    order_block(w)->changed = 1;
  }
  ASSERT_EQ(run(w, "file"), drive_ok);
  const int64_t dma = ord_find_number(db_, "5101", ord_find_orders, 0, nullptr);
  ASSERT_NE(dma, 0) << msg_log_text(0);
  // The record keeps the home price, four decimals: 20.00 USD.
  EXPECT_EQ(stored(dma, ord_fld_unit_price), "200000");
  // The new order after it is nobody's yet: home, the companions gone, the description whole.
  EXPECT_FALSE(w->pws_flags7 & pws7_foreign_currency);
  EXPECT_FALSE(prompt_shown(w, "UP$"));
  EXPECT_EQ(mask_width(w, "DS"), "260");

  // Shown again, it is in CAD once more.
  {
    scr_drive_hold hold(w, "N");
    ASSERT_TRUE(hold.held());
    PWS *home = pws_preamble();
    ASSERT_EQ(scr_handler_lock(w, 5000), 1);
    PutPWS(w);
    so_block *b = order_block(w);
    b->doc_dma = dma;
    const bool shown = so_show_document(w, b, w->db_number);
    PutPWS(home);
    scr_handler_unlock(w);
    ASSERT_TRUE(shown);
  }
  EXPECT_TRUE(w->pws_flags7 & pws7_foreign_currency);
  EXPECT_EQ(value(w, "UP"), "2500");
  EXPECT_EQ(value(w, "XP"), "5000");
  EXPECT_EQ(value(w, "UP$"), "2000");
  EXPECT_EQ(value(w, "XP$"), "4000");
  EXPECT_TRUE(prompt_shown(w, "UP$"));
}

TEST_F(ForeignOrders, WithoutARateForTheDocumentsDateNeitherAnOrderNorAQuotationIsFiled) {
  struct Case {
    const char *screen, *number_label, *number;
    int32_t kind;
  };
  const Case cases[] = {{"SO", "SO", "5201", ord_find_orders},
                        {"QUOTE", "QN", "7201", ord_find_quotes}};
  // The first rate is dated after the documents' date.
  start_in_cad(str_date_from_ymd(2027, 1, 4));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.screen);
    PWS *w = open_for_nordic(c.screen);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->pws_flags7 & pws7_foreign_currency);
    type_line(w, "1", "100000");
    put(w, c.number_label, c.number);
    if (order(w)) {
      scr_drive_hold hold(w);
      ASSERT_TRUE(hold.held());
      order_block(w)->changed = 1;
    }
    msg_log_clear();
    ASSERT_EQ(run(w, "file"), drive_ok);
    EXPECT_TRUE(shown("No exchange rate for CAD on 12/28/2026")) << msg_log_text(0);
    EXPECT_EQ(ord_find_number(db_, c.number, c.kind, 0, nullptr), 0);
    // The document stays on the screen as typed.
    EXPECT_EQ(value(w, c.number_label), c.number);
    EXPECT_EQ(value(w, "NM"), "NORDIC");
    // With a rate for the day it is filed.
    ASSERT_EQ(xch_store_rate(db_, "CAD", str_date_from_ymd(2026, 12, 28), rate), xch_ok);
    ASSERT_EQ(run(w, "file"), drive_ok);
    EXPECT_NE(ord_find_number(db_, c.number, c.kind, 0, nullptr), 0) << msg_log_text(0);
    ASSERT_EQ(xch_store_rate(db_, "CAD", str_date_from_ymd(2026, 12, 28), 0), xch_ok);
    escape(w);
  }
}

}  // namespace
