// The purchase order tests' fixture: the purchasing session of purch_session.h with the clerk
// also given the purchase order's access and right, names with vendor records (terms, ship-to
// names, a default line account), and a handler run on a prompt of the open screen as the
// screen run time runs it.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "purch_session.h"
#include "purchord.h"

namespace order_test {

constexpr uint32_t order_access = 0x100000, order_class = 2, order_item = 26;
constexpr uint16_t ev_enter = 1, ev_up = 3, ev_exit = 13;

struct order_options {
  uint32_t access = order_access;
  uint32_t rights = 0xFFFF;
  const char *terms = "NET 30";
  const char *const *sources = nullptr;
  uint32_t source_count = 0;
};

class order_test_base : public purch_test::purch_session_test {
 protected:
  void start_orders(const char *prefix, const order_options &o = {}) {
    start(prefix, {.terms = o.terms, .sources = o.sources, .source_count = o.source_count});
    if (HasFatalFailure()) return;
    ASSERT_EQ(up_store_set_access(purch_test::clerk, o.access), up_ok);
    ASSERT_EQ(up_store_set_right(purch_test::clerk, order_class, order_item, o.rights), up_ok);
  }
  void store_next(const char *next) {
    ASSERT_EQ(smod_store_number(db_, "po", "po", 0, globals_block()->station_id, next), 0);
  }
  // A name record `id` with a vendor record (terms code, ship-to names, default line account)
  // when vendor is true.
  int64_t vendor(const char *id, const char *title, bool vendor = true, const char *terms = "",
                 std::vector<int64_t> ship_to = {}, int64_t line_account = 0) {
    const int64_t n = record(get_name_table, {{1, id}, {2, title}, {4, "1 Main St"}, {5, "Salem"}},
                             {}, {{-2, 2, vendor ? get_name_vendor : 0}});
    if (!vendor) return n;
    memory_module *v = rcalc(db_, dadfil(db_, get_vendor_table));
    EXPECT_NE(v, nullptr);
    if (!v) return n;
    fld_put_dint(v, 1, 1, low_word(n), high_word(n));
    if (terms[0]) fld_put(v, 5, 1, terms);
    fld_put(v, 12, 1, "FEDEX");
    for (size_t k = 0; k < ship_to.size(); ++k)
      fld_put_dint(v, 4, static_cast<int16_t>(k + 1), low_word(ship_to[k]), high_word(ship_to[k]));
    if (line_account) fld_put_dint(v, 3, 1, low_word(line_account), high_word(line_account));
    const int64_t vd = rcwrt(db_, v);
    sb_free_module(v);
    memory_module *r = rcredl(db_, low_word(n), high_word(n));
    EXPECT_NE(r, nullptr);
    fld_put_dint(r, 2, 1, low_word(vd), high_word(vd));
    EXPECT_NE(rcwrtd(db_, r), 0);
    return n;
  }
  // A plain name (a ship-to place).
  int64_t place(const char *id, const char *title) {
    return record(get_name_table, {{1, id}, {2, title}});
  }
  int64_t item(const char *number, const char *title, int64_t cost, int64_t factor = 0,
               int64_t account = 0) {
    return record(get_item_table, {{1, number}, {2, title}}, {{1, account}},
                  {{-10, 8, cost}, {-26, 4, factor}});
  }

  PWS *open_order() {
    PWS *w = open("PO");
    if (!w) return nullptr;
    EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
    return w;
  }
  // Runs handler on prompt `label`, line `line`, as ended by event and key, with `before` as
  // the value the prompt held when it was entered; questions get `answer`. -> the stay bit.
  bool run(PWS *w, const char *label, int32_t (*handler)(), uint16_t line = 1,
           uint16_t event = ev_enter, uint16_t key = 13, const char *before = "",
           const char *answer = "N") {
    bool stayed = false;
    const uint16_t p = session_prompt(s_, w, label);
    EXPECT_NE(p, 0) << label;
    as_screen(
        w,
        [&] {
          w->cur_prompt = p;
          w->cur_line = line;
          w->pmt_ctl.exit_code = event;
          w->pmt_ctl.end_key = key;
          str_copy(before, w->entry_value, sizeof w->entry_value - 1);
          w->pws_flags1 &= ~pws1_stay;
          handler();
          stayed = (w->pws_flags1 & pws1_stay) != 0;
        },
        answer);
    return stayed;
  }
  // The label of the prompt the cursor is on (among the line and header prompts).
  std::string at_prompt(PWS *w) {
    for (const char *l : {"NM", "ST", "TA", "QO", "ND", "IN", "DS", "UC", "XC", "AC"})
      if (session_prompt(s_, w, l) == w->cur_prompt) return l;
    return std::to_string(w->cur_prompt);
  }
  // The "ST" prompt's choices as the screen offers them, lines joined by "|".
  std::string ship_choices(PWS *w) {
    const char *t = fld_text(w->screen_rec, scr_field::default_value,
                             static_cast<int16_t>(session_prompt(s_, w, "ST")));
    std::string out = t ? std::string(t, std::strcspn(t, "\xFF")) : "";
    for (char &c : out)
      if (static_cast<unsigned char>(c) == 0xFE) c = '|';
    return out;
  }
};

}  // namespace order_test
