// The stock side of a filed seed invoice on a seed installation: the reversal of a filed
// invoice under each flag word that keeps stock or order links, the line posting and reversal
// with their opposite signs, the paying document given the amount back, and the customer's
// allocation by the document's date and the allocation's unit.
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
    ASSERT_EQ(session_open(s_, "OBZ_SI", &w_), session_ok) << msg_log_text(0);
  }
  void TearDown() override {
    seed_set_order_links(nullptr);
    if (w_) {
      session_answer("Y");
      session_keys(s_, w_, "\x1b");
      session_wait(s_, w_, session_wait_ms);
    }
    if (s_) EXPECT_EQ(session_stop(s_), 0);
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

TEST_F(SeedStock, ReversalKeepsWhatTheFlagWordSays) {
  struct Case {
    const char *what;
    uint16_t flags;
    bool stock_back, links;
  };
  const uint16_t in_year = str_date_from_ymd(2026, 6, 1);
  const int64_t acct = allocate("L", "200000");
  int k = 0;
  for (const Case &c : {Case{"a plain invoice: all of it", 0, true, true},
                        Case{"0x400: the entry only", 0x400, false, false},
                        Case{"0x800: no line stock, the order links", 0x800, false, true},
                        Case{"0x80: neither", 0x80, false, false},
                        Case{"a voided entry: no line stock", 0x1, false, true}}) {
    SCOPED_TRACE(c.what);
    const std::string number = "R" + std::to_string(++k);
    const int64_t inv = filed(number.c_str(), c.flags, in_year);
    ASSERT_NE(inv, 0);
    const int64_t before = stock();
    const double taken_before = taken(acct);
    links_run = 0;
    int64_t journal = 0, voiding = 0, amount = 0;
    memory_module *r = read(inv);
    ASSERT_NE(r, nullptr);
    const int64_t entry = fld_dint(r, 1, 1);
    as_handler([&](seedinv_block *b) {
      seed_put_link(b, seedinv_NA, install_.customer);
      amount = seed_reverse(w_, db_, &journal, r, 'V', nullptr, inv, &voiding);
    });
    sb_free_module(r);
    EXPECT_EQ(journal, entry) << "the entry of field 1";
    EXPECT_EQ(amount, 53500) << "the receivable's journal line";
    if (c.flags & 0x1) {
      EXPECT_EQ(voiding, 0) << "a voided entry is not voided again";
    } else {
      EXPECT_NE(voiding, 0) << "the entry is voided";
    }
    EXPECT_EQ(stock() - before, c.stock_back ? 200000 : 0);
    EXPECT_DOUBLE_EQ(taken(acct), taken_before - (c.stock_back ? 20 : 0));
    EXPECT_EQ(links_run, c.links ? 1 : 0);
    if (c.links) {
      EXPECT_EQ(links_direction, 1);
      EXPECT_EQ(links_operation, 'V');
    }
  }
}

TEST_F(SeedStock, DeleteAndEditOfTheEntry) {
  const int64_t inv = filed("D1", 0, 0);
  memory_module *r = read(inv);
  ASSERT_NE(r, nullptr);
  const int64_t entry = fld_dint(r, 1, 1);
  int64_t journal = entry, voiding = 0;
  as_handler(
      [&](seedinv_block *) { seed_reverse(w_, db_, &journal, r, 'E', nullptr, inv, &voiding); });
  EXPECT_EQ(journal, entry) << "an edit keeps the entry";
  EXPECT_EQ(voiding, 0);
  as_handler(
      [&](seedinv_block *) { seed_reverse(w_, db_, &journal, r, 'D', nullptr, inv, &voiding); });
  sb_free_module(r);
  EXPECT_EQ(journal, 0) << "a deleted entry's reference is emptied";
  memory_module *gone = rcred(db_, low_word(entry), high_word(entry));
  EXPECT_EQ(gone, nullptr) << "the entry is deleted";
  if (gone) sb_free_module(gone);
}

TEST_F(SeedStock, ThePayingDocumentOwesTheAmountAgain) {
  const int64_t inv = filed("P1", seed_flag_settled, 0);
  const int64_t payer = filed("P2", seed_flag_paid, 0);
  memory_module *p = rcredl(db_, low_word(payer), high_word(payer));
  ASSERT_NE(p, nullptr);
  fld_put_dint(p, 7, 1, 777, 0);
  fld_put_dint(p, 7, 2, low_word(inv), high_word(inv));
  fld_put_dint(p, -12, 8, 1000, 0);
  ASSERT_NE(rcwrtd(db_, p), 0);
  memory_module *r = read(inv);
  ASSERT_NE(r, nullptr);
  fld_put_dint(r, 7, 1, low_word(payer), high_word(payer));
  int64_t journal = 0, voiding = 0;
  as_handler(
      [&](seedinv_block *) { seed_reverse(w_, db_, &journal, r, 'E', nullptr, inv, &voiding); });
  sb_free_module(r);
  p = read(payer);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(fld_dint_count(p, 7), 1);
  EXPECT_EQ(fld_dint(p, 7, 1), 777);
  EXPECT_EQ(fld_dint(p, -12, 8), 1000 + 53500);
  EXPECT_EQ(fld_dint(p, -14, 2) & seed_flag_paid, 0) << "no longer paid";
  sb_free_module(p);
}

TEST_F(SeedStock, PostingAndReversalOfALineUseOppositeSigns) {
  const int64_t acct = allocate("L", "1000000");  // 100 pounds taken
  const int64_t inv = filed("S1", 0, str_date_from_ymd(2026, 3, 3));
  memory_module *r = read(inv);
  ASSERT_NE(r, nullptr);
  const int64_t before = stock();
  as_handler([&](seedinv_block *b) {
    seed_put_link(b, seedinv_NA, install_.customer);
    seed_put(b, seedinv_UM, "L", 1);
    seed_put(b, seedinv_UC, "4000", 1);
    seed_line_posting(w_, db_, nullptr, corn_.item, corn_.lot, 1, r, inv, 20.0);
  });
  EXPECT_EQ(stock(), before - 200000) << "posting takes the stock";
  EXPECT_DOUBLE_EQ(taken(acct), 120.0) << "and adds to the allocation";
  as_handler([&](seedinv_block *) {
    seed_lot_entry *e = seed_current_lot(w_);
    ASSERT_NE(e, nullptr);
    EXPECT_DOUBLE_EQ(e->line_quantity, -20.0);
    EXPECT_DOUBLE_EQ(e->line_unit_value, 0.4);
    seed_line_reversal(w_, db_, r, corn_.item, corn_.lot, 1, nullptr, inv);
  });
  sb_free_module(r);
  EXPECT_EQ(stock(), before) << "the reversal gives it back";
  EXPECT_DOUBLE_EQ(taken(acct), 100.0);
}

TEST_F(SeedStock, AllocationsFollowTheFiscalYearAndTheirUnit) {
  struct Case {
    const char *what;
    const char *kept_unit;
    const char *line_unit;
    uint16_t date;
    double quantity, expected;
  };
  const uint16_t in_year = str_date_from_ymd(2026, 1, 1),
                 last_year = str_date_from_ymd(2025, 12, 31);
  for (const Case &c : {Case{"pounds in the year", "L", "L", in_year, 10, 15},
                        Case{"an allocation without unit counts pounds", "", "L", in_year, 10, 15},
                        Case{"a document of last year", "L", "L", last_year, 10, 5},
                        Case{"kilograms for a line in pounds", "K", "L", in_year, 22.0462262, 15},
                        Case{"nothing moved", "L", "L", in_year, 0, 5}}) {
    SCOPED_TRACE(c.what);
    const int64_t acct = allocate(c.kept_unit, "50000");
    const int64_t inv = filed("A", 0, c.date);
    memory_module *r = read(inv);
    ASSERT_NE(r, nullptr);
    as_handler([&](seedinv_block *) {
      CustAllocation(low_word(corn_.item), high_word(corn_.item), low_word(install_.customer),
                     high_word(install_.customer), c.quantity, nullptr, low_word(inv),
                     high_word(inv), c.line_unit);
    });
    sb_free_module(r);
    EXPECT_NEAR(taken(acct), c.expected, 1e-4);
  }
  uint16_t start = 0, end = 0;
  seed_fiscal_year(&start, &end);
  EXPECT_EQ(end, str_date_from_ymd(2026, 12, 31));
  EXPECT_EQ(start, str_date_from_ymd(2026, 1, 1)) << "360 days back, the first of that month";
}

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

TEST_F(SeedOrders, InvoiceLinesDrawOffTheirOrderLines) {
  struct Case {
    const char *what;
    std::initializer_list<order_line> lines;
    double quantity;
    int16_t hint;
    const char *left1, *left2;
    double rest;
    bool over;
  };
  for (const Case &c :
       {Case{"part of a line", {{true, "30", ""}, {true, "30", ""}}, 20, 0, "10", "30", 0, false},
        Case{"over two lines", {{true, "30", ""}, {true, "30", ""}}, 40, 0, "0", "20", 0, false},
        Case{"more than ordered", {{true, "30", ""}, {true, "5", ""}}, 40, 0, "0", "0", 5, true},
        Case{"a closed line is never drawn",
             {{true, "30", "C"}, {true, "10", ""}},
             20,
             0,
             "30",
             "0",
             10,
             true},
        Case{"the hint line first",
             {{true, "30", ""}, {true, "30", ""}},
             20,
             2,
             "30",
             "10",
             0,
             false},
        Case{"an order line without lot",
             {{false, "30", ""}, {true, "30", ""}},
             20,
             0,
             "10",
             "30",
             0,
             false}}) {
    SCOPED_TRACE(c.what);
    const int64_t o = order(c.lines);
    msg_log_clear();
    double rest = -1;
    as_handler([&](seedinv_block *) {
      memory_module *r = rcredl(db_, low_word(o), high_word(o));
      ASSERT_NE(r, nullptr);
      rest = seed_order_match(db_, r, line(c.quantity, c.hint), false);
      rcwrtd(db_, r);
    });
    EXPECT_DOUBLE_EQ(rest, c.rest);
    EXPECT_EQ(left(o, 1), c.left1);
    EXPECT_EQ(left(o, 2), c.left2);
    int said = 0;
    for (int i = 0; msg_log_text(i)[0]; ++i)
      if (std::strstr(msg_log_text(i), "Quantity of CORN.L1 on invoice greater than order")) ++said;
    EXPECT_EQ(said, c.over ? 1 : 0);
  }
}

TEST_F(SeedOrders, ReversalGivesTheQuantityBackAndReopensTheOrder) {
  const int64_t o = order({{true, "30", ""}}, "3,1");
  const int64_t inv = filed("O1", 0, 0);
  // Filed from the order: 20 drawn, the invoice listed on the order.
  memory_module *r = rcredl(db_, low_word(o), high_word(o));
  ASSERT_NE(r, nullptr);
  fld_put(r, 9, 1, "10");
  fld_put_dint(r, 13, 1, low_word(inv), high_word(inv));
  ASSERT_NE(rcwrtd(db_, r), 0);
  memory_module *iv = read(inv);
  ASSERT_NE(iv, nullptr);
  fld_put_dint(iv, 3, 1, low_word(o), high_word(o));
  seed_set_order_links(nullptr);
  int64_t journal = 0, voiding = 0;
  as_handler(
      [&](seedinv_block *) { seed_reverse(w_, db_, &journal, iv, 'V', nullptr, inv, &voiding); });
  sb_free_module(iv);
  EXPECT_EQ(left(o, 1), "30") << "the shipped 20 given back";
  r = read(o);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(fld_dint_count(r, 13), 0) << "the invoice is off the order's list";
  EXPECT_STREQ(std::string(fld_text(r, 83, 1)).substr(0, 1).c_str(), "3") << "\"1\" removed";
  EXPECT_EQ(std::string(fld_text(r, 83, 1)).find('1'), std::string::npos);
  sb_free_module(r);
  memory_module *lot = read(corn_.lot);
  ASSERT_NE(lot, nullptr);
  EXPECT_EQ(fld_dint(lot, 4, 1), o) << "the lot lists the open order";
  sb_free_module(lot);
}

TEST_F(SeedOrders, RefilingAnUnchangedInvoiceLeavesTheOrderAsItWas) {
  const int64_t o = order({{true, "30", ""}, {true, "30", ""}});
  as_handler([&](seedinv_block *) {
    memory_module *r = rcredl(db_, low_word(o), high_word(o));
    ASSERT_NE(r, nullptr);
    EXPECT_DOUBLE_EQ(seed_order_match(db_, r, line(40), false), 0);
    EXPECT_DOUBLE_EQ(seed_order_match(db_, r, line(40), true), 0) << "given back";
    EXPECT_DOUBLE_EQ(seed_order_match(db_, r, line(40), false), 0) << "drawn again";
    rcwrtd(db_, r);
  });
  EXPECT_EQ(left(o, 1), "0");
  EXPECT_EQ(left(o, 2), "20");
}

}  // namespace

namespace {

TEST_F(SeedStock, TheTagPageShowsALinesTagsAndStoresTheNextCounterValue) {
  ASSERT_EQ(smod_store_number(db_, "so", "pt", 0, globals_block()->station_id, "20000"), 0);
  const auto counter = [&] {
    char out[100] = "";
    smod_next_number(db_, "so", "pt", 0, globals_block()->station_id, out, sizeof out - 1);
    return std::string(out);
  };
  as_handler([&](seedinv_block *b) {
    ASSERT_NE(b->pmt_cache[seedinv_P1], 0);
    // A line with tags: shown as they are, no number taken.
    seed_put(b, seedinv_PT, "A17, B26", 2);
    w_->cur_line = 2;
    GetPalletTags();
    EXPECT_EQ(seed_text(b, seedinv_P1, 1), "A17");
    EXPECT_EQ(seed_text(b, seedinv_P1, 2), "B26");
    EXPECT_EQ(seed_text(b, seedinv_P2, 3), "3.");
    EXPECT_EQ(w_->cur_line.load(), 2);
    EXPECT_EQ(counter(), "20000") << "no number taken";
    // Entering an empty third line numbers on from the second; leaving joins them into "PT".
    w_->cur_line = 3;
    w_->input_buf[0] = 0;
    w_->pmt_ctl.exit_code = 1;
    PutPalletTags();
    EXPECT_EQ(seed_text(b, seedinv_P1, 3), "B34");
    w_->pmt_ctl.exit_code = 0;
    PutPalletTags();
    EXPECT_EQ(seed_text(b, seedinv_PT, 2), "A17,B26,B34");
    EXPECT_EQ(w_->cur_prompt.load(), b->pmt_cache[seedinv_PT]);
    EXPECT_EQ(w_->cur_line.load(), 2);
  });
  EXPECT_EQ(counter(), "B42") << "the tag after the last one";
  as_handler([&](seedinv_block *b) {
    // A line without tags takes its first from the counter.
    w_->cur_line = 1;
    GetPalletTags();
    EXPECT_EQ(seed_text(b, seedinv_P1, 1), "B42");
  });
}

}  // namespace

namespace {

TEST_F(SeedOrders, AFilingDrawsItsOrdersAndFillsOrReopensThem) {
  struct Case {
    const char *what, *flags, *status;
    const char *left;  // order line 1 afterwards
    const char *status_after;
    bool listed;  // the invoice heads the order's list
    const char *answer;
    int asked;
  };
  for (const Case &c :
       {Case{"flags 7 leave the order alone", "7", "", "30", "", false, "N", 0},
        Case{"flags A too", "A", "", "30", "", false, "N", 0},
        Case{"the ordered quantity drawn, the order filled", "", "", "20", "1", true, "N", 0},
        Case{"status 3 draws the shipped quantity", "", "3", "25", "3", true, "N", 0},
        Case{"a filled order with lines left: kept filled on no", "", "3,1", "25", "3,1", true, "N",
             1},
        Case{"re-opened on yes", "", "3,1", "25", "3", true, "Y", 1}}) {
    SCOPED_TRACE(c.what);
    const int64_t o = order({{true, "30", ""}, {true, "30", ""}}, c.status);
    const int64_t o2 = order({{true, "30", ""}}, c.status);
    const int64_t inv = filed("F1", 0, 0);
    memory_module *iv = read(inv);
    ASSERT_NE(iv, nullptr);
    msg_log_clear();
    bool asked = false;
    int32_t reopen = 0;
    as_handler(
        [&](seedinv_block *b) {
          const uint16_t in = b->pmt_cache[seedinv_IN];
          for (int16_t n = 1; n <= 2; ++n) {
            seed_put_link(b, seedinv_SO, n == 1 ? o : o2, n);
            seed_put_link(b, seedinv_IN, corn_.item, n);
            fld_put_dint(nullptr, static_cast<int16_t>(in + 1), n, low_word(corn_.lot),
                         high_word(corn_.lot));
            seed_put(b, seedinv_QO, "10", n);
            seed_put(b, seedinv_QS, "5", n);
            seed_put(b, seedinv_UM, "L", n);
            seed_put(b, seedinv_PK, "50LB BAG", n);
            seed_put(b, seedinv_DE, "Seed corn", n);
          }
          seed_put(b, seedinv_FL, c.flags);
          seed_put(b, seedinv_DT, "12282026");
          seed_draw_orders(w_, db_, iv, nullptr, inv, &asked, &reopen);
        },
        c.answer);
    EXPECT_EQ(fld_dint(iv, 3, 1), o) << "the line's order into field 3";
    sb_free_module(iv);
    EXPECT_EQ(left(o, 1), c.left);
    memory_module *r = read(o);
    ASSERT_NE(r, nullptr);
    std::string st = fld_text(r, 83, 1);
    EXPECT_EQ(st.substr(0, st.find('\xFF')), c.status_after);
    EXPECT_EQ(fld_dint(r, 13, 1) == inv, c.listed);
    if (c.listed) {
      EXPECT_EQ(fld_dint(r, -4, 2), str_date_from_ymd(2026, 12, 28)) << "the first invoice date";
    }
    sb_free_module(r);
    int questions = 0;
    for (int i = 0; msg_log_text(i)[0]; ++i)
      if (msg_log_kind(i) == msg_kind_ask &&
          std::strstr(msg_log_text(i), "contain unshipped lines"))
        ++questions;
    EXPECT_EQ(questions, c.asked) << "asked once for both orders";
  }
}

}  // namespace
