// The seed invoice's line, total and terms handlers on a seed installation: a lot line priced by
// its breaks, extended, taxed and totalled; a locked price; stock refused and allowed; the terms
// prompt's steps; the first change of a paid invoice holding its lock; the pole display on a pty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/printers.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/report_blocks.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "invoice_record.h"
#include "screen/drive/drive.h"
#include "seed_install.h"
#include "seedinv.h"
#include "seedinv_start.h"
#include "testsupport/thread_pws.h"

namespace {

constexpr char clerk[] = "CLERK";
constexpr char screen_name[] = "OBZ_SI";

class SeedLines : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = "/tmp/seedlines_XXXXXX";
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder_ = name;
    msg_log_clear();
    msg_script_clear();
    ASSERT_TRUE(seed_install_folder(name.c_str())) << msg_log_text(0);
    session_options so{};
    so.company = name.c_str();
    ASSERT_EQ(session_start(&so, &s_), session_ok) << msg_log_text(0);
    db_ = static_cast<int16_t>(db_current());
    ASSERT_GT(db_, 0);
    up_sign_on(clerk);
    ASSERT_TRUE(seed_install_fill(db_, clerk, &install_)) << msg_log_text(0);
    ASSERT_TRUE(seed_install_corn(db_, &corn_)) << msg_log_text(0);
    globals_block()->work_date = str_date_from_ymd(2026, 12, 28);
    globals_block()->tax_rate = 0.07;
  }

  void TearDown() override {
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
    s_ = nullptr;
    up_sign_on("");
    for (const char *k : {"NEG", "CHANGE SI PRICE"}) up_store_set(nullptr, k, nullptr);
    seed_install_forget();
    globals_block()->tax_rate = 0;
    msg_script_clear();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  void set(const char *key, const char *value) {
    ASSERT_EQ(up_store_set(nullptr, key, value), up_ok) << key;
  }
  // The screen opened and the header passed with Tab, as a user goes to the first line's item.
  void open() {
    ASSERT_EQ(session_open(s_, screen_name, &w_), session_ok) << msg_log_text(0);
    for (int n = 0; n < 30 && label_at() != "IN"; ++n) keys("\t");
    ASSERT_EQ(label_at(), "IN");
    msg_log_clear();
  }
  void keys(const char *k) {
    ASSERT_EQ(session_keys(s_, w_, k), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ok);
  }
  std::string value(const char *label, uint16_t line = 1) {
    const uint16_t p = session_prompt(s_, w_, label);
    if (!p) return "(no prompt)";
    char out[200];
    return session_value(s_, w_, p, line, out, sizeof out);
  }
  std::string label_at() {
    const seedinv_block *b = seedinv_of(w_);
    const uint16_t p = w_->cur_prompt.load();
    for (int i = 0; i < seedinv_label_count; ++i)
      if (b->pmt_cache[i] == p && seedinv_label_text[i]) return seedinv_label_text[i];
    return "#" + std::to_string(p);
  }
  // Runs f as a handler of the screen runs: on its handler lock, in its work space.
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
  // The line "CORN.L1", 20 shipped in bags ("U") of "50LB BAG", typed as a user types it.
  void corn_line(const char *shipped = "20") {
    keys("CORN.L1\t");
    EXPECT_EQ(label_at(), "QO");
    keys("\t");
    keys((std::string(shipped) + "\t").c_str());
    EXPECT_EQ(label_at(), "UM");
    keys("U\t");
  }
  // A stored invoice S-100 with one line, paid when asked; opened handed over by the session's
  // own work space, as a list hands it over.
  int64_t stored_invoice(bool paid) {
    EXPECT_EQ(si_define_invoice_table(db_), up_ok);
    memory_module *r = rcalc(db_, dadfil(db_, inv_table_name));
    EXPECT_NE(r, nullptr);
    if (!r) return 0;
    fld_put(r, 1, 1, "S-100");
    fld_put(r, 7, 1, "Seed corn");
    fld_put(r, 18, 1, "NET 30");
    const uint8_t flags[2] = {static_cast<uint8_t>(paid ? seedinv_flag_paid : 0), 0};
    fld_put(r, seedinv_item_flags, 2, reinterpret_cast<const char *>(flags));
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0);
    pws_preamble()->handoff_dma = dma;
    return dma;
  }
  // Leaves the screen as the user does, abandoning the changes: a changed invoice's lock goes
  // with it.
  void leave() {
    session_answer("Y");
    ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  }
  // Whether another work space can take the record's lock now.
  bool lock_free(int64_t dma) {
    int32_t held = -1;
    std::thread other([&] {
      ThreadPws t;
      t->db_number = static_cast<uint16_t>(db_);
      held = TestLock(db_, low_word(dma), high_word(dma), 0, nullptr, 0, nullptr);
    });
    other.join();
    return held == 0;
  }

  std::string folder_;
  session *s_ = nullptr;
  PWS *w_ = nullptr;
  int16_t db_ = 0;
  seed_installation install_;
  seed_corn corn_;
};

TEST_F(SeedLines, ALotLineGetsItsBreakPriceAmountTaxAndTotal) {
  open();
  corn_line();
  EXPECT_EQ(value("IN"), "CORN.L1");
  EXPECT_EQ(value("DE"), "Seed corn");
  EXPECT_EQ(value("UM"), "U");
  EXPECT_EQ(value("PK"), "50LB BAG");
  // 20 bags are 1,000 pounds: the break from 1,000 at 0.50 a pound, 25.00 a bag.
  EXPECT_EQ(value("UP"), "250000");
  EXPECT_EQ(value("AM"), "50000");
  EXPECT_EQ(value("TA"), "Y");
  EXPECT_EQ(value("TM"), "3500") << "7% of 500.00";
  EXPECT_EQ(value("GT"), "53500");
  // The lot's cost in bags (0.40 a pound), and the item's accounts.
  EXPECT_EQ(value("UC"), "200000");
  EXPECT_EQ(value("LG"), "4000");
  EXPECT_EQ(value("HI"), "1300");
  as_handler([&](seedinv_block *b) {
    const uint16_t in = b->pmt_cache[seedinv_IN];
    EXPECT_EQ(seed_link(b, seedinv_IN), corn_.item);
    EXPECT_EQ(fld_dint(nullptr, static_cast<int16_t>(in + 1), 1), corn_.lot) << "the lot's link";
    EXPECT_EQ(seed_link(b, seedinv_LG), corn_.sales_account);
    EXPECT_EQ(seed_link(b, seedinv_UC), corn_.cost_account);
    EXPECT_EQ(seed_link(b, seedinv_HI), corn_.inventory_account);
  });
  // The price and the amount stand as the line left them; Tab on the amount starts the next.
  keys("\t\t\t");
  EXPECT_EQ(label_at(), "IN");
  EXPECT_EQ(w_->cur_line.load(), 2);
  EXPECT_EQ(value("GT"), "53500");
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
}

TEST_F(SeedLines, TheBreakFollowsTheQuantityAndUnit) {
  struct c {
    const char *what, *shipped, *unit, *price, *amount;
  } cases[] = {
      {"19 bags miss the break: 0.60 a pound", "19", "U", "300000", "57000"},
      {"1,000 pounds reach it", "1000", "L", "5000", "50000"},
      {"999 pounds do not", "999", "L", "6000", "59940"},
  };
  open();
  int16_t line = 1;
  for (const c &k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(label_at(), "IN");
    ASSERT_EQ(w_->cur_line.load(), line);
    keys("CORN.L1\t\t");
    EXPECT_EQ(label_at(), "QS");
    EXPECT_EQ(w_->cur_line.load(), line);
    keys((std::string(k.shipped) + "\t").c_str());
    keys((std::string(k.unit) + "\t\t").c_str());
    EXPECT_EQ(value("UP", line), k.price);
    EXPECT_EQ(value("AM", line), k.amount);
    keys("\t\t");
    ++line;
  }
  // 570.00 + 500.00 + 599.40, all taxable at 7%.
  EXPECT_EQ(value("TM"), "11686") << "116.858 rounded";
  EXPECT_EQ(value("GT"), std::to_string(166940 + 11686));
}

// A lot without breaks is priced from the company's price table, the table's pounds converted
// into the line's unit, only where the company keeps one; the table's name is its setting's.
TEST_F(SeedLines, ALineNoBreakPricesTakesThePriceTable) {
  memory_module *lot = rcredl(db_, low_word(corn_.lot), high_word(corn_.lot));
  ASSERT_NE(lot, nullptr);
  for (int16_t f : {43, 45, 65}) fld_put(lot, f, 0, "");
  ASSERT_NE(rcwrtd(db_, lot), 0);
  for (const auto &[file, price] :
       {std::pair<const char *, const char *>{"PRICES.CSV", "0.70"}, {"SPRING.CSV", "0.80"}})
    std::ofstream(folder_ + "/" + file)
        << "SEED PRICES UM=L,CORN\nCOATINGS:\nNONE," << price << "\nTREATMENTS:\n";
  struct c {
    const char *what, *use, *table, *shipped, *unit, *price;
  } cases[] = {
      {"no table kept", nullptr, nullptr, "1000", "L", ""},
      {"a table kept: PRICES, in pounds", "Y", nullptr, "1000", "L", "7000"},
      {"in bags of 50 pounds", "Y", nullptr, "19", "U", "350000"},
      {"the table the setting names", "Y", "SPRING", "10", "L", "8000"},
      {"the table given up", "N", "SPRING", "10", "L", ""},
  };
  open();
  int16_t line = 1;
  for (const c &k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(up_store_set(nullptr, "USEPRICETABLE", k.use), up_ok);
    ASSERT_EQ(up_store_set(nullptr, "PRICE TABLE", k.table), up_ok);
    ASSERT_EQ(label_at(), "IN");
    keys("CORN.L1\t\t");
    keys((std::string(k.shipped) + "\t").c_str());
    keys((std::string(k.unit) + "\t\t").c_str());
    EXPECT_EQ(value("UP", line), k.price);
    keys("\t\t");
    ++line;
  }
  for (const char *key : {"USEPRICETABLE", "PRICE TABLE"}) up_store_set(nullptr, key, nullptr);
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
}

TEST_F(SeedLines, ALockedPriceRefusesATypedOne) {
  set("CHANGE SI PRICE", "N");
  open();
  corn_line();
  keys("\t");  // the package stands
  ASSERT_EQ(label_at(), "UP");
  keys("99.\t");
  EXPECT_EQ(value("UP"), "250000") << "the seed price stands";
  EXPECT_EQ(value("AM"), "50000");
  EXPECT_EQ(label_at(), "UP");
  EXPECT_NE(std::string(msg_log_text(0)).find("may not be changed"), std::string::npos)
      << msg_log_text(0);
}

TEST_F(SeedLines, AnOpenPriceTakesATypedOne) {
  open();
  corn_line();
  keys("\t");
  ASSERT_EQ(label_at(), "UP");
  keys("30.\t");
  EXPECT_EQ(value("UP"), "300000");
  EXPECT_EQ(value("AM"), "60000");
  EXPECT_EQ(value("GT"), "64200");
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
}

TEST_F(SeedLines, MoreThanTheLotHoldsIsRefusedUnlessNegativeIsAllowed) {
  struct c {
    const char *neg;
    bool refused;
  } cases[] = {{"", true}, {"N", true}, {"Y", false}};
  for (const c &k : cases) {
    SCOPED_TRACE(std::string("NEG ") + k.neg);
    set("NEG", k.neg);
    msg_log_clear();
    open();
    corn_line("30");
    if (k.refused) {
      EXPECT_NE(std::string(msg_log_text(0)).find("Insufficient quantity of lot #L1"),
                std::string::npos)
          << msg_log_text(0);
      EXPECT_EQ(value("QS"), "");
    } else {
      EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
      EXPECT_EQ(value("QS"), "30");
      EXPECT_EQ(value("AM"), "75000") << "30 bags at the break";
    }
    leave();
  }
}

TEST_F(SeedLines, CheckForEnoughNamesEachShortLot) {
  set("NEG", "Y");
  open();
  corn_line("30");
  msg_log_clear();
  int16_t short_lines = -1;
  as_handler([&](seedinv_block *) { short_lines = seedinv::CheckForEnough(); });
  EXPECT_EQ(short_lines, 1);
  EXPECT_NE(std::string(msg_log_text(0)).find("Insufficient quantity of lot #L1"),
            std::string::npos)
      << msg_log_text(0);
}

TEST_F(SeedLines, TheFirstChangeOfAPaidInvoiceWarnsOnceHoldsItsLockAndKeepsTheValue) {
  const int64_t dma = stored_invoice(true);
  open();
  ASSERT_EQ(seedinv_of(w_)->inv_dma, dma);
  EXPECT_EQ(seedinv_of(w_)->changed, 0);
  EXPECT_TRUE(lock_free(dma)) << "shown, not yet changed";
  keys("CORN.L1\t");
  EXPECT_EQ(value("IN"), "CORN.L1") << "the value typed survives the reading again";
  EXPECT_EQ(value("DE"), "Seed corn");
  EXPECT_EQ(seedinv_of(w_)->changed, 1);
  EXPECT_FALSE(lock_free(dma)) << "a second work space cannot lock it";
  keys("\t20\t");
  EXPECT_EQ(value("QS"), "20");
  int warned = 0;
  for (int i = 0; i < msg_log_count(); ++i)
    if (std::string(msg_log_text(i)) == "This invoice has been paid. Use caution when editing.")
      ++warned;
  EXPECT_EQ(warned, 1) << msg_log_text(0);
  leave();
  EXPECT_TRUE(lock_free(dma)) << "leaving lets it go";
}

TEST_F(SeedLines, AChangeOfAnUnpaidInvoiceSaysNothing) {
  const int64_t dma = stored_invoice(false);
  open();
  keys("CORN.L1\t");
  EXPECT_EQ(seedinv_of(w_)->changed, 1);
  EXPECT_FALSE(lock_free(dma));
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
  leave();
}

TEST_F(SeedLines, ChangesOfANewInvoiceAreKeptFromLeaving) {
  open();
  keys("CORN.L1\t");
  EXPECT_EQ(seedinv_of(w_)->changed, 0) << "no invoice loaded";
  EXPECT_EQ(seedinv_of(w_)->entered, 1);
  // Leaving asks before the line typed is let go.
  session_answer("N");
  ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ok);
  EXPECT_EQ(msg_script_pending(), 0);
  EXPECT_EQ(value("IN"), "CORN.L1");
  leave();
}

// The steps of the terms handler, each case on a screen of its own.
TEST_F(SeedLines, TermsSteps) {
  struct c {
    const char *what;
    bool loaded = false;      // a stored invoice is shown
    bool quiet = false;       // terms_quiet set
    bool keep_cc = false;     // terms_keep_cc set
    bool on_terms = true;     // the cursor on "TE"
    bool cash_sale = false;   // no customer account
    bool lookup_bit = false;  // pws11_terms_lookup set
    bool changed = false;     // the invoice marked changed
    uint32_t doc_flags = 0;   // the document's flag bits
    const char *typed_terms = "NET 30";
    const char *cash = "", *paid = "";
    const char *answer = nullptr;  // the answer to the cash question; null: none asked
    // What follows.
    const char *terms, *due, *cc, *left_cash, *left_paid;
    int changed_after;
  };
  const c cases[] = {
      {"the quiet run skips the change mark once", true, true, false, false, false, false, false, 8,
       "NET 30", "", "", nullptr, "NET 30", "", "1010", "", "", 0},
      // Read again locked, the invoice brings its own flags; without a cash line of its own
      // the loader shows the default cash-clearing account.
      {"a loaded invoice's terms typed mark it changed", true, false, false, false, false, false,
       false, 8, "NET 30", "", "", nullptr, "NET 30", "", "1000", "", "", 1},
      {"a cash sale looks up CASH", false, false, false, true, true, false, false, 1, "NET 30", "",
       "", nullptr, "CASH", "12282026", "1000", "", "", 0},
      {"the lookup bit takes the terms typed, cash sale or not", false, false, false, false, true,
       true, false, 1, "NET 30", "", "", nullptr, "NET 30", "01272027", "1000", "", "", 0},
      {"NET 30 is due 30 days after the date", false, false, false, true, false, false, false, 1,
       "NET 30", "", "", nullptr, "NET 30", "01272027", "1000", "", "", 0},
      {"doc_flags bit 3: the card clearing account", false, false, false, false, false, false,
       false, 8, "NET 30", "", "", nullptr, "NET 30", "", "1010", "", "", 0},
      {"the filing thread's run keeps CC", false, false, true, false, false, false, false, 8,
       "NET 30", "", "", nullptr, "NET 30", "", "", "", "", 0},
      {"unchanged: the cash amount comes off the amount paid", false, false, false, false, false,
       false, false, 0, "NET 30", "2000", "5000", nullptr, "NET 30", "", "", "", "3000", 0},
      {"not below 0", false, false, false, false, false, false, false, 0, "NET 30", "7000", "5000",
       nullptr, "NET 30", "", "", "", "0", 0},
      {"changed: no, the cash amount stays", false, false, false, false, false, false, true, 0,
       "NET 30", "2000", "5000", "N", "NET 30", "", "", "2000", "5000", 1},
      {"changed: yes, it moves", false, false, false, false, false, false, true, 0, "NET 30",
       "2000", "5000", "Y", "NET 30", "", "", "", "3000", 1},
      {"changed without a cash amount: nothing asked", false, false, false, false, false, false,
       true, 0, "NET 30", "", "5000", nullptr, "NET 30", "", "", "", "5000", 1},
  };
  for (const c &k : cases) {
    SCOPED_TRACE(k.what);
    msg_log_clear();
    msg_script_clear();
    if (k.loaded) stored_invoice(false);
    ASSERT_EQ(session_open(s_, screen_name, &w_), session_ok) << msg_log_text(0);
    as_handler([&](seedinv_block *b) {
      const uint16_t kept = w_->cur_prompt;
      if (k.on_terms) w_->cur_prompt = b->pmt_cache[seedinv_TE];
      const uint32_t kept11 = w_->pws_flags11;
      if (k.lookup_bit) w_->pws_flags11 |= pws11_terms_lookup;
      b->terms_quiet = k.quiet;
      b->terms_keep_cc = k.keep_cc;
      b->cash_sale = k.cash_sale;
      b->doc_flags = k.doc_flags;
      if (!k.loaded) b->changed = k.changed;
      seed_put(b, seedinv_TE, k.typed_terms);
      seed_put(b, seedinv_CC, "");
      seed_put(b, seedinv_DU, "");
      seed_put(b, seedinv_CA, k.cash);
      seed_put(b, seedinv_PD, k.paid);
      if (k.answer) msg_script_expect("Invoice shows a {Cash Amount}", k.answer);
      seedinv::terms();
      EXPECT_EQ(seed_text(b, seedinv_TE), k.terms);
      EXPECT_EQ(seed_text(b, seedinv_DU), k.due);
      EXPECT_EQ(seed_text(b, seedinv_CC), k.cc);
      EXPECT_EQ(seed_text(b, seedinv_CA), k.left_cash);
      EXPECT_EQ(seed_text(b, seedinv_PD), k.left_paid);
      EXPECT_EQ(b->changed, k.changed_after);
      EXPECT_EQ(b->terms_quiet, 0);
      EXPECT_EQ(b->terms_keep_cc, 0);
      EXPECT_EQ(msg_script_pending(), 0) << "the question asked when it should be";
      if (k.quiet) {
        // Once: the next run marks the change.
        seedinv::terms();
        EXPECT_EQ(b->changed, 1) << msg_log_text(0);
      }
      w_->pws_flags11 = kept11;
      w_->cur_prompt = kept;
    });
    leave();
  }
}

// A pty pair whose slave stands for the pole display's serial port; the test reads what the
// display gets from the master.
struct pty_pair {
  pty_pair() {
    char name[128] = "";
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
  }
  ~pty_pair() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  pty_pair(const pty_pair &) = delete;
  pty_pair &operator=(const pty_pair &) = delete;
  // Up to n bytes, waiting at most ms for them.
  std::string read(size_t n, int ms = 2000) const {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < n) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            until - std::chrono::steady_clock::now())
                            .count();
      pollfd p{master, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, int(left)) <= 0) break;
      char buf[512];
      const ssize_t r = ::read(master, buf, std::min(sizeof buf, n - got.size()));
      if (r <= 0) break;
      got.append(buf, size_t(r));
    }
    return got;
  }
  int master = -1, slave = -1;
};

// A display line of 20 characters.
std::string row(const std::string &text) {
  std::string s = text;
  s.resize(20, ' ');
  return s;
}

TEST_F(SeedLines, ThePoleDisplayGetsTheIdleLinesEachLineAndTheTotals) {
  pty_pair pty;
  ASSERT_GE(pty.slave, 0);
  open();
  corn_line();
  printer_state *ps = static_cast<printer_state *>(w_->lib_data[lib_slot::printers]);
  ASSERT_NE(ps, nullptr);
  as_handler([&](seedinv_block *) {
    ps->pole_port = pty.slave;
    ps->pole_width = 20;
    ps->pole_lines = 2;
    ps->pole_seq1[0] = 0x0C;  // the display's clear code, sent before each update
    ps->pole_seq1_len = 1;
    std::strcpy(ps->pole_idle1, "WELCOME TO");
    std::strcpy(ps->pole_idle2, "SEED CO");
    ps->pole_shown1[0] = ps->pole_shown2[0] = 0;
    struct c {
      int16_t code;
      std::string first, second;
    } cases[] = {
        {3, "WELCOME TO", "SEED CO"},
        {1, "Seed corn", "         20 @ $25.00"},
        {2, "    Sales Tax $35.00", "       Total $535.00"},
    };
    for (const c &k : cases) {
      SCOPED_TRACE(k.code);
      seedinv::pole_display(k.code);
      EXPECT_EQ(pty.read(41), "\x0C" + row(k.first) + row(k.second));
    }
    // The same lines again are not sent again.
    seedinv::pole_display(2);
    EXPECT_EQ(pty.read(1, 200), "");
    // Without a display nothing is written.
    ps->pole_port = -1;
    seedinv::pole_display(3);
  });
  EXPECT_EQ(pty.read(1, 200), "");
}

}  // namespace
