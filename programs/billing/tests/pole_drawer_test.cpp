// The point-of-sale screen's pole display and cash drawer in a running session: the bytes the
// display gets, read from the other end of a pty that stands for its serial port (each change
// once, cut and right-aligned to the width set up, the further lines blank, prices cut to two
// decimals), a display that does not read, the port let go on leaving, and the drawer's codes at
// the receipt printer of a cupsd of the test's own.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/global_block.h"
#include "common/printers.h"
#include "common/report_blocks.h"
#include "platform/print/print_job.h"
#include "pws.h"
#include "report/printers/backend.h"
#include "rt/access.h"
#include "rt/field.h"
#include "screen/drive/drive.h"
#include "testsupport/billing_session.h"
#include "testsupport/cups_server.h"
#include "testsupport/temp_folder.h"

namespace {

using billing_test::billing_session_test;

constexpr uint16_t key_f12 = 322;  // the screen's drawer key

// A pty pair whose slave stands for the pole display's serial port; the test reads what the
// display gets from the master.
struct pty_pair {
  pty_pair() {
    char name[128] = "";
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
  }
  ~pty_pair() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  pty_pair(const pty_pair &) = delete;
  pty_pair &operator=(const pty_pair &) = delete;
  int master = -1, slave = -1;
  std::string path;
};

// Up to n bytes from fd, waiting at most ms for them.
std::string read_bytes(int fd, size_t n, int ms) {
  std::string got;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (got.size() < n) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          until - std::chrono::steady_clock::now())
                          .count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, int(left)) <= 0) break;
    char buf[4096];
    const ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
    if (r <= 0) break;
    got.append(buf, size_t(r));
  }
  return got;
}

// Fills the line from the slave's side until it takes nothing more: the master's input full
// (it stays as it is over a pause) and no room left to write.
void fill_line(const pty_pair &pty) {
  const int fl = fcntl(pty.slave, F_GETFL);
  ASSERT_EQ(fcntl(pty.slave, F_SETFL, fl | O_NONBLOCK), 0);
  const std::string filler(1024, '.');
  int queued = -1;
  for (int i = 0; i < 200; ++i) {
    while (write(pty.slave, filler.data(), filler.size()) > 0) {
    }
    while (write(pty.slave, ".", 1) > 0) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int now = 0;
    ASSERT_EQ(ioctl(pty.master, FIONREAD, &now), 0);
    if (now > 0 && now == queued) return;
    queued = now;
  }
  ADD_FAILURE() << "the line never filled";
}

// The line takes one more byte (written from the slave's side, which the port shares).
bool takes_a_byte(const pty_pair &pty) {
  return write(pty.slave, ".", 1) == 1;
}

// A display line of the width the tests set up: exactly 20 characters.
std::string row(const std::string &text) {
  EXPECT_LE(text.size(), 20u) << text;
  std::string s = text;
  s.resize(20, ' ');
  return s;
}

// The point-of-sale screen on the demo company, the station's preferences of the test's own.
class PoleDrawer : public billing_session_test {
 protected:
  static void SetUpTestSuite() { make_suite_company("billing_pole_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    acc_set_station_folder(stations_.path());
    billing_session_test::SetUp();
  }
  void TearDown() override {
    billing_session_test::TearDown();
    acc_set_station_folder(nullptr);
  }

  // The station's preferences for the company's database, then the screen "POS" opened.
  void open_pos(const std::string &prefs) {
    const global_block *gb = globals_block();
    std::string path = fld_text(gb->pathnames_mmd, 1, static_cast<int16_t>(gb->current_db));
    path = path.substr(0, path.find('\xFF'));
    const std::string file = path.substr(path.find_last_of("/\\") + 1);
    ASSERT_EQ(acc_station_set(("POS PREFS " + file).c_str(), prefs.c_str()), 0);
    w_ = s_.open("POS");
    ASSERT_NE(w_, nullptr);
    ASSERT_EQ(s_.wait(w_), session_idle);
    b_ = s_.block(w_);
    ASSERT_NE(b_, nullptr);
    ps_ = static_cast<printer_state *>(w_->lib_data[lib_slot::printers]);
    ASSERT_NE(ps_, nullptr);
  }

  // Runs fn on this thread with the screen's work space as its own while the screen is idle.
  void as_screen(const std::function<void()> &fn) {
    scr_drive_hold hold(w_, "N");
    ASSERT_TRUE(hold.held());
    ASSERT_TRUE(scr_handler_lock(w_, scr_drive_default_ms));
    PutPWS(w_);
    fn();
    PutPWS(hold.get()->home);
    scr_handler_unlock(w_);
  }

  // Line 1 of the invoice as typed, then the display of that type, the prompt just left changed
  // or not.
  void show(int16_t type, bool changed = true) {
    as_screen([&] {
      w_->cur_line = 1;
      globals_block()->shared_result = changed ? 1 : 0;
      pole_show(type);
      globals_block()->shared_result = 0;
    });
  }
  void line(const char *description, const char *quantity, const char *price) {
    s_.put(w_, "DS", description);
    s_.put(w_, "QS", quantity);
    s_.put(w_, "UP", price);
  }

  TempFolder stations_;
  PWS *w_ = nullptr;
  si_block *b_ = nullptr;
  printer_state *ps_ = nullptr;
};

// The display's set-up: two control sequences before each update, 20 characters a line, four
// lines, an idle message with a comma in it.
std::string display_prefs(const std::string &port) {
  return "PD=" + port +
         ",PD7=20,PD6=4,PD1=27\xFE"
         "64,PD4=12,PDI=Welcome\xFD"
         "friend\xFE"
         "Open";
}

// What the display gets for two lines: the sequences, the lines, lines 3 and 4 blank.
std::string frame(const std::string &line1, const std::string &line2) {
  return "\x1b@\x0c" + row(line1) + row(line2) + std::string(40, ' ');
}

TEST_F(PoleDrawer, TheDisplayGetsEachChangeOnceCutAndRightAlignedWithItsBlankLines) {
  pty_pair pty;
  ASSERT_FALSE(pty.path.empty());
  open_pos(display_prefs(pty.path));
  ASSERT_GE(ps_->pole_port, 0) << ps_->pole_port;
  const std::string idle = frame("Welcome,friend", "Open");
  EXPECT_EQ(read_bytes(pty.master, idle.size(), 5000), idle)
      << "a new invoice shows the idle message";

  struct Step {
    const char *what;
    std::function<void()> act;
    std::string sent;  // "" nothing: the next step's bytes would show anything sent here
  };
  const Step steps[] = {
      {"an item line",
       [&] {
         line("Tulips", "2", "1235");
         show(1);
       },
       frame("Tulips", "          2 @ $12.35")},
      {"the same lines again", [&] { show(1); }, ""},
      {"a prompt left unchanged",
       [&] {
         line("Roses", "3", "500");
         show(1, false);
       },
       ""},
      {"a line without a description",
       [&] {
         line("", "3", "500");
         show(1);
       },
       ""},
      {"a long description and a long second line are cut, the second without blanks before",
       [&] {
         line("A very long description", "1000000", "123456789");
         show(1);
       },
       frame("A very long descript", "1000000 @ $1,234,567")},
      {"the tax and the amount due",
       [&] {
         s_.put(w_, "TA", "204");
         s_.put(w_, "TT", "3173");
         show(2);
       },
       frame("     Sales Tax $2.04", "        Total $31.73")},
      {"nothing left due (a card charged for it): the total, never an empty amount",
       [&] {
         s_.put(w_, "TT", "");
         s_.put(w_, "GT", "3173");
         s_.put(w_, "CD", "000");
         show(2);
       },
       ""},
      {"tendered more than the total: the change",
       [&] {
         s_.put(w_, "CD", "827");
         show(2);
       },
       frame("        Total $31.73", "        Change $8.27")},
      {"the tender taken back: the tax and the amount due again",
       [&] {
         s_.put(w_, "CD", "000");
         s_.put(w_, "TT", "1000");
         show(2);
       },
       frame("     Sales Tax $2.04", "        Total $10.00")},
      {"the idle message", [&] { show(3); }, frame("Welcome,friend", "Open")},
      {"the item line from before the idle message",
       [&] {
         line("Tulips", "2", "1235");
         show(1);
       },
       frame("Tulips", "          2 @ $12.35")},
      {"a four-decimal price loses its further digits, not rounded",
       [&] {
         as_screen([&] { b_->up_mode = 4; });
         line("Bulbs", "", "123456");
         show(1);
         as_screen([&] { b_->up_mode = 2; });
       },
       frame("Bulbs", "              $12.34")},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    if (!s.sent.empty()) {
      EXPECT_EQ(read_bytes(pty.master, s.sent.size(), 5000), s.sent);
    }
  }
  EXPECT_EQ(read_bytes(pty.master, 1, 200), "") << "nothing after the last change";
}

// The lines kept of what was sent hold 41 characters: a wider display is set up with 41, so the
// same long line built again compares equal to the one kept and is not sent again.
TEST_F(PoleDrawer, AWidthAboveTheKeptLinesIsCutAtSetUpSoALongLineIsSentOnce) {
  pty_pair pty;
  ASSERT_FALSE(pty.path.empty());
  open_pos("PD=" + pty.path + ",PD7=60,PD6=2");
  EXPECT_EQ(ps_->pole_width, pos_pole_width_max);
  const std::vector<std::string> said = take_messages();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "Pole display: lines of 60 characters are cut to 41");

  const std::string long_text(50, 'x');
  line(long_text.c_str(), "", "");
  show(1);
  show(1);
  line("Next", "", "");
  show(1);
  const std::string want = std::string(41, 'x') + std::string(41, ' ') + "Next" +
                           std::string(37, ' ') + std::string(41, ' ');
  EXPECT_EQ(read_bytes(pty.master, want.size(), 5000), want);
  EXPECT_EQ(read_bytes(pty.master, 1, 200), "");
}

// A display that stops reading fills its line; the screen goes on all the same, and once the
// display reads again it gets the whole of the lines that did not reach it.
TEST_F(PoleDrawer, ADisplayThatDoesNotReadDoesNotHoldTheScreen) {
  pty_pair pty;
  ASSERT_FALSE(pty.path.empty());
  open_pos(display_prefs(pty.path));
  const std::string idle = frame("Welcome,friend", "Open");
  EXPECT_EQ(read_bytes(pty.master, idle.size(), 5000), idle);

  // Nobody reads the master: the line fills until it takes nothing more.
  fill_line(pty);
  ASSERT_FALSE(takes_a_byte(pty)) << "the display's line is full";

  // Should the update hold the screen, reading the master lets it go and fails the test.
  line("Tulips", "2", "1235");
  auto shown = std::async(std::launch::async, [&] { show(1); });
  const bool returned = shown.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  if (!returned)
    while (shown.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
      read_bytes(pty.master, 1 << 20, 10);
  EXPECT_TRUE(returned) << "the update waited for the display";

  // The display reads again: the same lines go out whole, though they are the lines kept.
  while (!read_bytes(pty.master, 1 << 20, 500).empty()) {
  }
  show(1);
  const std::string want = frame("Tulips", "          2 @ $12.35");
  const std::string got = read_bytes(pty.master, want.size(), 5000);
  EXPECT_EQ(got, want);
  show(1);
  EXPECT_EQ(read_bytes(pty.master, 1, 200), "") << "once whole, the same lines are not sent again";
}

// Leaving the screen puts the idle message on the display and lets its port go; the next
// point of sale takes the port again and shows the idle message once more.
TEST_F(PoleDrawer, LeavingTheScreenShowsTheIdleMessageAndLetsThePortGo) {
  pty_pair pty;
  ASSERT_FALSE(pty.path.empty());
  open_pos(display_prefs(pty.path));
  const std::string idle = frame("Welcome,friend", "Open");
  EXPECT_EQ(read_bytes(pty.master, idle.size(), 5000), idle);
  line("Tulips", "2", "1235");
  show(1);
  const std::string item = frame("Tulips", "          2 @ $12.35");
  EXPECT_EQ(read_bytes(pty.master, item.size(), 5000), item);

  // The screen is the port's only holder now: its master hangs up once the port is let go.
  close(pty.slave);
  pty.slave = -1;
  pollfd p{pty.master, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 0), 0) << "the screen holds the port";
  ASSERT_EQ(s_.keys(w_, "\x1b"), session_ended);
  EXPECT_EQ(read_bytes(pty.master, idle.size(), 5000), idle);
  p = {pty.master, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  EXPECT_TRUE(p.revents & POLLHUP) << "the port is let go";
  take_messages();

  open_pos(display_prefs(pty.path));
  ASSERT_GE(ps_->pole_port, 0);
  EXPECT_EQ(read_bytes(pty.master, idle.size(), 5000), idle) << "the idle message again";
}

// The idle message goes once however the screens come and go: leaving a screen that shows it
// already sends nothing more; the box invoice, a sales invoice of the station, takes the port
// after the point of sale let it go and shows the idle message on its new invoice, once, since
// what a display shows is not known to a screen that opens its port anew.
TEST_F(PoleDrawer, TheIdleMessageGoesOnceAsTheStationsInvoiceScreensComeAndGo) {
  pty_pair pty;
  ASSERT_FALSE(pty.path.empty());
  const std::string idle = frame("Welcome,friend", "Open");
  for (const char *screen : {"POS", "BOXINV"}) {
    SCOPED_TRACE(screen);
    const global_block *gb = globals_block();
    std::string path = fld_text(gb->pathnames_mmd, 1, static_cast<int16_t>(gb->current_db));
    path = path.substr(0, path.find('\xFF'));
    const std::string file = path.substr(path.find_last_of("/\\") + 1);
    ASSERT_EQ(acc_station_set(("POS PREFS " + file).c_str(), display_prefs(pty.path).c_str()), 0);
    w_ = s_.open(screen);
    ASSERT_NE(w_, nullptr);
    ASSERT_EQ(s_.wait(w_), session_idle);
    ps_ = static_cast<printer_state *>(w_->lib_data[lib_slot::printers]);
    ASSERT_NE(ps_, nullptr);
    ASSERT_GE(ps_->pole_port, 0);
    EXPECT_EQ(read_bytes(pty.master, idle.size(), 5000), idle) << "the new invoice's idle message";
    ASSERT_EQ(s_.keys(w_, "\x1b"), session_ended);
    EXPECT_EQ(read_bytes(pty.master, 1, 300), "") << "leaving on the idle message sends no more";
    take_messages();
  }
}

// The cash drawer behind the receipt printer: a cupsd of the test's own with the server's
// default printer "office" and the receipt printer "receipts", both raw queues into files.
class CashDrawer : public PoleDrawer {
 protected:
  void SetUp() override {
    cups_ = std::make_unique<CupsServer>(std::vector<std::string>{"office", "receipts"});
    ASSERT_TRUE(cups_->running());
    prn_set_server(cups_->address().c_str());
    ptr_set_backend(nullptr);  // the printer list is made again from this server
    PoleDrawer::SetUp();
  }
  void TearDown() override {
    PoleDrawer::TearDown();
    prn_set_server(nullptr);
    ptr_set_backend(nullptr);
    cups_.reset();
  }

  // F12 on the screen, then the server's work done.
  void press_drawer_key() {
    ASSERT_EQ(session_key(s_.get(), w_, key_f12), session_ok);
    ASSERT_EQ(s_.wait(w_), session_idle);
    if (cups_) {
      ASSERT_TRUE(cups_->wait_idle());
    }
  }

  std::unique_ptr<CupsServer> cups_;
};

constexpr char drawer_prefs[] =
    "PP=receipts,OD=27\xFE"
    "112\xFE"
    "0\xFE"
    "25\xFE"
    "250";
const std::string drawer_bytes("\x1b\x70\x00\x19\xfa", 5);

TEST_F(CashDrawer, TheCodesGoToTheReceiptPrinterWhateverPrinterTheScreenHad) {
  open_pos(drawer_prefs);
  // The screen printed on the office printer before: its device context is there.
  as_screen([&] {
    char text[260] = "";
    ps_->want_dc = 1;
    ASSERT_EQ(ptr_select(text, ptr_opt_default, 0, 0), 1);
  });
  ASSERT_STREQ(ps_->device_name, "office");
  ASSERT_NE(ps_->hdc_printer, nullptr);

  press_drawer_key();
  EXPECT_EQ(cups_->printed("receipts"), drawer_bytes) << "the codes byte for byte";
  EXPECT_EQ(cups_->printed("office"), "");
  EXPECT_STREQ(ps_->device_name, "receipts");
  const void *context = ps_->hdc_printer;
  std::filesystem::remove(cups_->output("receipts"));  // each job writes the queue's file anew
  press_drawer_key();
  EXPECT_EQ(cups_->printed("receipts"), drawer_bytes);
  EXPECT_EQ(ps_->hdc_printer, context) << "on the receipt printer already: not selected again";
}

// Each way the drawer stays shut is said, and nothing goes to another printer.
TEST_F(CashDrawer, ADrawerThatCannotBeOpenedIsSaid) {
  struct Case {
    const char *prefs, *said;
  };
  const Case cases[] = {
      {"PP=nowhere,OD=27\xFE"
       "112",
       "The cash drawer was not opened: the receipt printer nowhere could not be selected."},
      {"PP=receipts", "The cash drawer was not opened: this station has no drawer codes set up."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.said);
    ASSERT_TRUE(s_.start(company_));
    open_pos(c.prefs);
    press_drawer_key();
    EXPECT_EQ(take_messages(), std::vector<std::string>{c.said});
    EXPECT_EQ(cups_->printed("office"), "") << "never the default printer instead";
    EXPECT_EQ(cups_->printed("receipts"), "");
    s_.stop();
  }

  // The receipt printer is chosen, then its server goes away.
  ASSERT_TRUE(s_.start(company_));
  open_pos(drawer_prefs);
  press_drawer_key();
  EXPECT_EQ(cups_->printed("receipts"), drawer_bytes);
  cups_.reset();
  press_drawer_key();
  EXPECT_EQ(take_messages(),
            std::vector<std::string>{"The cash drawer was not opened: the receipt printer "
                                     "receipts did not take the job."});
}

}  // namespace
