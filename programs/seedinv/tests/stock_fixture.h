// The fixture of the stock and posting tests: a seed installation with CORN and its lot, a
// session with the seed invoice screen "OBZ_SI" open, the open-order links counted instead of
// run, helpers that file an invoice, give the customer an allocation and write a sales order.
// Each test file that includes it keeps its own copy (an unnamed namespace).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/biz/seedget.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/seedinv.h"
#include "host/session.h"
#include "screen/drive/drive.h"
#include "seed_install.h"
#include "seed_lots.h"
#include "seed_orders.h"
#include "seed_post.h"
#include "seed_stock.h"
#include "seedinv.h"
#include "seedinv_start.h"

namespace {

constexpr char clerk[] = "CLERK";

int links_run = 0;
int links_direction = 0;
char links_operation = 0;
void count_links(int16_t, int direction, memory_module *, int64_t, char operation) {
  ++links_run;
  links_direction = direction;
  links_operation = operation;
}

class SeedStock : public ::testing::Test {
 protected:
  // Runs before the screen opens (settings its start reads).
  virtual void before_open() {}

  void SetUp() override {
    std::string name = "/tmp/seedstock_XXXXXX";
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder_ = name;
    msg_log_clear();
    ASSERT_TRUE(seed_install_folder(name.c_str())) << msg_log_text(0);
    session_options so{};
    so.company = name.c_str();
    ASSERT_EQ(session_start(&so, &s_), session_ok) << msg_log_text(0);
    db_ = static_cast<int16_t>(db_current());
    up_sign_on(clerk);
    ASSERT_TRUE(seed_install_fill(db_, clerk, &install_)) << msg_log_text(0);
    ASSERT_TRUE(seed_install_corn(db_, &corn_)) << msg_log_text(0);
    globals_block()->work_date = str_date_from_ymd(2026, 12, 28);
    seed_forget_fiscal_year();
    seed_set_order_links(count_links);
    links_run = 0;
    before_open();
    ASSERT_EQ(session_open(s_, "OBZ_SI", &w_), session_ok) << msg_log_text(0);
  }
  void TearDown() override {
    seed_set_order_links(nullptr);
    if (w_) {
      session_answer("Y");
      session_keys(s_, w_, "\x1b");
      session_wait(s_, w_, session_wait_ms);
    }
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
    msg_script_clear();  // an answer the quit did not take
    up_sign_on("");
    seed_install_forget();
    seed_forget_fiscal_year();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  template <class F>
  void as_handler(F f, const char *answer = "N") {
    scr_drive_hold hold(w_, answer);
    ASSERT_TRUE(hold.held());
    ASSERT_EQ(scr_handler_lock(w_, 5000), 1);
    PutPWS(w_);
    f(seedinv_of(w_));
    PutPWS(hold.get()->home);
    scr_handler_unlock(w_);
  }

  int64_t stock() {
    memory_module *r = rcred(db_, low_word(corn_.lot), high_word(corn_.lot));
    if (!r) return -1;
    const int64_t v = std::atoll(fld_text(r, sg_fld_stock, 1));
    sb_free_module(r);
    return v;
  }
  static void put_word(memory_module *r, int16_t item, uint16_t v) {
    uint8_t w[2];
    put_u16le(w, v);
    fld_put(r, item, 2, reinterpret_cast<const char *>(w));
  }
  // The customer's account gets an allocation of CORN in unit (taken 0).
  int64_t allocate(const char *unit, const char *taken = "0") {
    memory_module *n = rcredl(db_, low_word(install_.customer), high_word(install_.customer));
    EXPECT_NE(n, nullptr);
    int64_t acct = n ? fld_dint(n, 1, 1) : 0;
    if (n && !acct) {
      memory_module *c = rcalc(db_, dadfil(db_, get_customer_table));
      acct = c ? rcwrt(db_, c) : 0;
      if (c) sb_free_module(c);
      fld_put_dint(n, 1, 1, low_word(acct), high_word(acct));
      EXPECT_NE(rcwrtd(db_, n), 0);
    } else if (n) {
      sb_free_module(n);
    }
    memory_module *a = acct ? rcredl(db_, low_word(acct), high_word(acct)) : nullptr;
    EXPECT_NE(a, nullptr);
    if (!a) return 0;
    fld_put_dint(a, 7, 1, 12345, 0);  // another item first
    fld_put_dint(a, 7, 2, low_word(corn_.item), high_word(corn_.item));
    fld_put(a, 29, 2, taken);
    fld_put(a, 30, 2, unit);
    EXPECT_NE(rcwrtd(db_, a), 0);
    return acct;
  }
  double taken(int64_t acct) {
    memory_module *a = rcred(db_, low_word(acct), high_word(acct));
    if (!a) return -1;
    const double v = std::strtod(fld_text(a, 29, 2), nullptr) / 10000.0;
    sb_free_module(a);
    return v;
  }
  // The filed invoice (20 pounds of CORN.L1 shipped) with its flag word; dated (item -16).
  int64_t filed(const char *number, uint16_t flags, uint16_t date) {
    seed_filed f{number};
    f.flags = flags;
    const int64_t dma = seed_install_file_invoice(db_, install_, corn_, f);
    memory_module *r = dma ? rcredl(db_, low_word(dma), high_word(dma)) : nullptr;
    EXPECT_NE(r, nullptr);
    if (!r) return 0;
    fld_put(r, 32, 1, "L");
    if (date) put_word(r, -16, date);
    EXPECT_NE(rcwrtd(db_, r), 0);
    return dma;
  }
  memory_module *read(int64_t dma) { return rcred(db_, low_word(dma), high_word(dma)); }

  std::string folder_;
  session *s_ = nullptr;
  PWS *w_ = nullptr;
  int16_t db_ = 0;
  seed_installation install_;
  seed_corn corn_;
};

// A sales order of CORN lines: per line the lot, what is left, the line codes; unit L, package
// "50LB BAG".
struct order_line {
  bool lot;
  const char *left;
  const char *codes;
};
class SeedOrders : public SeedStock {
 protected:
  int64_t order(std::initializer_list<order_line> lines, const char *status = "") {
    EXPECT_EQ(seed_define_order_table(db_), up_ok);
    memory_module *o = rcalc(db_, dadfil(db_, seed_order_table));
    EXPECT_NE(o, nullptr);
    if (!o) return 0;
    int16_t k = 0;
    for (const order_line &l : lines) {
      ++k;
      fld_put_dint(o, 5, k, low_word(corn_.item), high_word(corn_.item));
      fld_put(o, 5, k, "50LB BAG:Seed corn");
      if (l.lot) fld_put_dint(o, 6, k, low_word(corn_.lot), high_word(corn_.lot));
      fld_put(o, 9, k, l.left);
      fld_put(o, 29, k, "30");
      fld_put(o, 22, k, "L");
      fld_put(o, 62, k, l.codes);
    }
    fld_put(o, 83, 1, status);
    const int64_t dma = rcwrt(db_, o);
    sb_free_module(o);
    return dma;
  }
  std::string left(int64_t o, int16_t k) {
    memory_module *r = read(o);
    if (!r) return "(none)";
    std::string t = fld_text(r, 9, k);
    sb_free_module(r);
    return t.substr(0, t.find('\xFF'));
  }
  seed_order_draw_line line(double q, int16_t hint = 0) {
    seed_order_draw_line l;
    l.item = corn_.item;
    l.lot = corn_.lot;
    l.quantity = q;
    l.unit = "L";
    l.package = "50LB BAG";
    l.hint = hint;
    return l;
  }
};

}  // namespace
