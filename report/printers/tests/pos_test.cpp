// Point-of-sale preferences: the items of the preferences text, the pole display's port on a
// pty with its line settings, the names refused as a port, the fall-back to the company's
// text, and the card credentials kept out of the work space's block.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "biz/cardpay.h"
#include "global_block.h"
#include "platform/biz/cardpay/test_processor.h"
#include "report/printers/pos_line.h"
#include "report/printers/printers.h"
#include "rt/access.h"
#include "rt/field.h"
#include "rt/memory_module.h"
#include "testsupport/company_db.h"
#include "testsupport/pws_env.h"

namespace {

namespace fs = std::filesystem;

// A pty pair whose slave stands for the pole display's serial port.
struct pty_pair {
  // When openpty fails, the path stays empty and both descriptors stay at -1, so the destructor
  // has nothing to close and a test can detect the failure from the path.
  pty_pair() {
    char name[128] = "";
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
  }
  ~pty_pair() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  int master = -1, slave = -1;
  std::string path;
};

class pos_prefs : public settings_env {
 protected:
  void SetUp() override {
    settings_env::SetUp();
    acc_set_station_folder(folder_.c_str());
    w = pws_preamble();
    ps = static_cast<printer_state *>(w->lib_data[lib_slot::printers]);
    ASSERT_NE(ps, nullptr);
  }
  // A pole_port of 0 or more is an open descriptor and -1 means none. It is closed before the base
  // class tears down, while ps can still be read. The test of ps covers a SetUp that stopped
  // early.
  void TearDown() override {
    if (ps && ps->pole_port >= 0) close(int(ps->pole_port));
    acc_set_station_folder(nullptr);
    settings_env::TearDown();
  }
  void apply(const std::string &text) { pos_apply_prefs(ps, text.c_str(), nullptr); }

  PWS *w = nullptr;
  printer_state *ps = nullptr;
};

// pos_setup on a company database of its own ("ACME.DB"), with a station of its own.
class pos_company : public CompanyDb {
 protected:
  void SetUp() override {
    CompanyDb::SetUp();
    acc_set_station_folder(path("").c_str());
    w = pws_preamble();
    ini_G_printers();  // the fixture's work space was made without the libraries' blocks
    ps = static_cast<printer_state *>(w->lib_data[lib_slot::printers]);
    ASSERT_NE(ps, nullptr);
  }
  void TearDown() override {
    if (ps && ps->pole_port >= 0) close(int(ps->pole_port));
    acc_set_station_folder(nullptr);
    // Loaded card credentials are held outside the work space until this call, so without it they
    // would carry over into the next test.
    pos_card_reset();
    CompanyDb::TearDown();
  }

  PWS *w = nullptr;
  printer_state *ps = nullptr;
};

TEST_F(pos_company, APtyAsThePolePortTakesTheLineSettingsAndIsHeldExclusively) {
  pty_pair pty;
  ASSERT_FALSE(pty.path.empty());
  // Commas separate the items of the text and \xFE separates the parts within one item. The
  // literals are broken after \xFE because a hex escape takes in every hex digit that follows;
  // "\xFE8" in one piece would be read as a single, longer escape.
  ASSERT_EQ(acc_station_set("POS PREFS ACME.DB", ("IS=S,PP=RECEIPT1,PD=" + pty.path +
                                                  ",PDS=9600\xFEN\xFE"
                                                  "8\xFE"
                                                  "1,PD7=20,PD6=2")
                                                     .c_str()),
            0);
  pos_setup(w);
  ASSERT_GE(ps->pole_port, 0) << msg_log_text(0);
  EXPECT_EQ(msg_log_count(), 0) << msg_log_text(0);
  EXPECT_STREQ(ps->receipt_printer, "RECEIPT1");
  EXPECT_EQ(ps->receipt_invoice, 1);
  EXPECT_EQ(ps->pole_width, 20);
  EXPECT_EQ(ps->pole_lines, 2);
  termios t{};
  // Line settings belong to the terminal and not to a descriptor, so what was set through the pole
  // port can be read back through the slave that the test holds open.
  ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
  EXPECT_EQ(cfgetispeed(&t), speed_t(B9600));
  EXPECT_EQ(t.c_cflag & PARENB, 0u) << "no parity";
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(t.c_cflag & CSTOPB, 0u) << "one stop bit";
  EXPECT_EQ(t.c_oflag & OPOST, 0u) << "the display's control bytes go out as they are";
  // In exclusive mode a further open of the terminal fails for an ordinary process, which is why a
  // second request for the same display has to be given the handle already held.
  int excl = 0;
  ASSERT_EQ(ioctl(pty.slave, TIOCGEXCL, &excl), 0);
  EXPECT_NE(excl, 0) << "held exclusively";
  const int fl = fcntl(int(ps->pole_port), F_GETFL);
  EXPECT_EQ(fl & O_NONBLOCK, 0) << "writes wait for the line";
  // Another work space of the station setting up the same display shares the handle.
  EXPECT_EQ(pos_open_pole_port(pty.path.c_str()), ps->pole_port);
}

// A pty keeps the speed and the stop bits it is given (its line is always eight bits without
// parity): the rest is seen in the settings as the port is given them.
TEST(pos_line, ParityDataBitsStopBitsAndOneAndAHalfSentAsTwo) {
  struct Case {
    const char *settings;
    speed_t speed;
    tcflag_t parity, size, stop;
    bool note;
  };
  // Mark and space parity are built from CMSPAR, with PARODD for M and without it for S; an empty
  // parity means none. One and a half stop bits become two with a message, while five data bits
  // with no stop part set CSTOPB without one. In the last row the speed 12345 and the size 9 are
  // not accepted, so the B38400 and CS7 set beforehand remain.
  const Case cases[] = {
      {"2400\xFE"
       "E\xFE"
       "7\xFE"
       "1",
       B2400, PARENB, CS7, 0, false},
      {"4800\xFEO\xFE"
       "8\xFE"
       "2",
       B4800, PARENB | PARODD, CS8, CSTOPB, false},
      {"9600\xFE\xFE"
       "8\xFE"
       "1.5",
       B9600, 0, CS8, CSTOPB, true},
      {"19200\xFEM\xFE"
       "5",
       B19200, PARENB | PARODD | CMSPAR, CS5, CSTOPB, false},
      {"1200\xFES\xFE"
       "6\xFE"
       "1",
       B1200, PARENB | CMSPAR, CS6, 0, false},
      {"12345\xFEN\xFE"
       "9\xFE"
       "1",
       B38400, 0, CS7, 0, false},  // no such rate or size
  };
  for (const Case &c : cases) {
    msg_log_clear();
    termios t{};
    cfsetospeed(&t, B38400);
    t.c_cflag |= CS7;
    pos_line_settings(&t, c.settings);
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.settings;
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parity) << c.settings;
    // Input parity checking has to follow parity: on for every kind of parity and off without it.
    EXPECT_EQ(bool(t.c_iflag & INPCK), c.parity != 0) << c.settings;
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.settings;
    EXPECT_EQ(t.c_cflag & CSTOPB, c.stop) << c.settings;
    EXPECT_EQ(msg_log_find("1.5 stop bits") >= 0, c.note) << c.settings;
  }
}

TEST_F(pos_prefs, ThePortPassesBytesAsTheyAreWithoutLineSettings) {
  pty_pair pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  // Confirms the starting point: output processing is on in a new pty, so finding the bytes
  // unchanged later is the work of pos_open_pole_port.
  ASSERT_NE(before.c_oflag & OPOST, 0u) << "a new pty changes what is written";
  const intptr_t port = pos_open_pole_port(pty.path.c_str());
  ASSERT_GE(port, 0);
  const char bytes[] = "\x1b@\n\x0cTOTAL";
  // The nine bytes include a line feed, which output processing would send as carriage return and
  // line feed, making ten. The closing zero of the literal is left out of the count.
  ASSERT_EQ(write(int(port), bytes, sizeof bytes - 1), ssize_t(sizeof bytes - 1));
  char got[32] = "";
  ASSERT_EQ(read(pty.master, got, sizeof got), ssize_t(sizeof bytes - 1));
  EXPECT_EQ(std::string(got, sizeof bytes - 1), std::string(bytes)) << "no newline made \\r\\n";
  // The handle was never stored in ps, so TearDown does not know of it and the test must close it
  // itself.
  close(int(port));
}

TEST_F(pos_prefs, StopBitsReachThePort) {
  // termios has one flag for stop bits, CSTOPB, which means two; both texts must therefore end in
  // the same setting.
  for (const char *stop : {"2", "1.5"}) {
    pty_pair pty;
    const intptr_t port = pos_open_pole_port(pty.path.c_str());
    ASSERT_GE(port, 0);
    EXPECT_EQ(pos_set_serial(port, (std::string("4800\xFEN\xFE"
                                                "8\xFE") +
                                    stop)
                                       .c_str()),
              1);
    termios t{};
    ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B4800)) << stop;
    EXPECT_EQ(t.c_cflag & CSTOPB, tcflag_t(CSTOPB)) << stop;
    close(int(port));
  }
}

TEST_F(pos_prefs, ARegularFileOrALinkAsThePortIsRefusedWithAMessage) {
  pty_pair pty;
  const std::string file = folder_ + "/COM1", link = folder_ + "/pole";
  std::ofstream(file) << "x";
  fs::create_symlink(pty.path, link);
  // A regular file, a link to a real terminal and a name that does not exist are all treated
  // alike: the port stays -1 and the message names it. The log is cleared each time so that an
  // earlier message cannot count.
  for (const std::string &name : {file, link, folder_ + "/missing"}) {
    msg_log_clear();
    apply("PD=" + name +
          ",PDS=9600\xFEN\xFE"
          "8\xFE"
          "1");
    EXPECT_EQ(ps->pole_port, -1) << name;
    EXPECT_GE(logged(("The pole display port " + name).c_str()), 0) << name;
  }
  // Starts at 1, so the 0 must come from the terminal. Had the link been followed and the port set
  // up, exclusive mode would show here.
  int excl = 1;
  ASSERT_EQ(ioctl(pty.slave, TIOCGEXCL, &excl), 0);
  EXPECT_EQ(excl, 0) << "the device behind the link was never opened";
  apply("PP=X");
  EXPECT_EQ(ps->pole_port, -1) << "no port named";
}

TEST_F(pos_prefs, CodeListsIdleLinesAndTheScannersLeadIn) {
  apply(
      "OD=27\xFE"
      "112\xFE"
      "0\xFE"
      "25\xFE"
      "250,PD1=12\xFE"
      "1\xFE"
      "2\xFE"
      "3\xFE"
      "4\xFE"
      "5\xFE"
      "6,PDI=Welcome\xFDthanks\xFEOpen,WL=~");
  // A code list may contain 0, as this one does, so drawer_len and not the first zero byte marks
  // its end. The comparison takes in the sixth byte to check that a zero follows the five codes.
  const uint8_t drawer[] = {27, 112, 0, 25, 250, 0};
  EXPECT_EQ(ps->drawer_len, 5);
  EXPECT_EQ(std::memcmp(ps->drawer_codes, drawer, sizeof drawer), 0);
  // Seven codes are given and five fit: 12, 1, 2, 3 and 4 are kept, 5 and 6 are lost, and the byte
  // after them is 0.
  EXPECT_EQ(ps->pole_seq1_len, 5) << "codes beyond the room are dropped";
  EXPECT_EQ(ps->pole_seq1[4], 4);
  EXPECT_EQ(ps->pole_seq1[5], 0);
  EXPECT_EQ(ps->pole_seq2_len, 0);
  // A comma would end the item, so a comma inside the text is written as \xFD. \xFE divides the
  // first idle line from the second.
  EXPECT_STREQ(ps->pole_idle1, "Welcome,thanks");
  EXPECT_STREQ(ps->pole_idle2, "Open");
  EXPECT_STREQ(ps->wedge_lead, "~");
  EXPECT_STREQ(ps->receipt_printer, "pos");
  EXPECT_EQ(ps->receipt_invoice, 0);
}

TEST_F(pos_prefs, TheCompanysTextStandsInForAnEmptyStationText) {
  memory_module *paths = globals_block()->pathnames_mmd;
  // Remembers whether the path module was made here. An existing one belongs to others and must
  // only have its two elements emptied at the end, never be freed.
  const bool made = !paths;
  if (made) paths = globals_block()->pathnames_mmd = sb_alloc_module(1024);
  // Database number 7 selects element 7 of the paths, and only the file name at its end goes into
  // the station key, "POS PREFS ACME.DB".
  fld_put(paths, 1, 7, "/DATA/ACME.DB");
  fld_put(paths, 1, 8, "/DATA/OTHER.DB");
  memory_module *defaults = sb_alloc_module(1024);
  fld_put(defaults, 2, 45, "PP=COUNTER");
  fld_put(defaults, 2, 46, "PD=/dev/null");  // the next element is not part of the text
  // One byte longer than the length passed, which leaves room for the terminator at full length.
  char text[4001];
  pos_read_prefs(7, defaults, text, 4000);
  EXPECT_STREQ(text, "PP=COUNTER");
  ASSERT_EQ(acc_station_set("POS PREFS ACME.DB", "PP=STATION"), 0);
  pos_read_prefs(7, defaults, text, 4000);
  EXPECT_STREQ(text, "PP=STATION") << "each station keeps one text per database";
  // Neither text: the defaults, and the lead-in from the barcode prefix or "^".
  apply("");
  EXPECT_STREQ(ps->receipt_printer, "pos");
  EXPECT_EQ(ps->pole_port, -1);
  EXPECT_STREQ(ps->wedge_lead, "^");
  // The lead-in is only the first character of the barcode prefix, so "%B" gives "%", while
  // barcode_prefix keeps the whole text. The cash register's id is stored in capitals.
  ASSERT_EQ(up_store_set(nullptr, "BARCODE PREFIX", "%B"), up_ok);
  ASSERT_EQ(acc_station_set("CASH REGISTER ID", "reg-2"), 0);
  apply("");
  EXPECT_STREQ(ps->wedge_lead, "%");
  EXPECT_STREQ(ps->barcode_prefix, "%B");
  EXPECT_STREQ(ps->cash_register_id, "REG-2");
  sb_free_module(defaults);
  fld_put(paths, 1, 7, "");
  fld_put(paths, 1, 8, "");
  if (made) {
    sb_free_module(paths);
    globals_block()->pathnames_mmd = nullptr;
  }
}

TEST_F(pos_company, CardCredentialsStayWithTheHolderAndNeverInTheBlock) {
  ASSERT_EQ(up_store_set(nullptr, "CC USER ID", "acme-user"), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "CC PASSWORD", "s3cret-pw"), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "CC MERCHANT ID", "M-4711"), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "CC CLERK", "ANN"), up_ok);
  pos_setup(w);
  EXPECT_STREQ(ps->cc_clerk, "ANN");
  // Searches the raw bytes of the whole block and not single fields, so a credential would be
  // found wherever it lay, even behind a terminator. The clerk's name is the one card setting
  // checked to be there.
  const char *bytes = reinterpret_cast<const char *>(ps);
  for (const char *secret : {"s3cret-pw", "acme-user", "M-4711"})
    EXPECT_EQ(memmem(bytes, sizeof *ps, secret, std::strlen(secret)), nullptr) << secret;
  pos_card_credentials c{};
  EXPECT_EQ(pos_card_load(&c), 1);
  EXPECT_STREQ(c.password, "s3cret-pw");
  EXPECT_STREQ(c.merchant_id, "M-4711");
  // Held until card processing starts again; then loaded anew when needed.
  ASSERT_EQ(up_store_set(nullptr, "CC PASSWORD", "n3w-pw"), up_ok);
  // The store already has the new password, but the credentials loaded earlier are still the ones
  // handed out. Only pos_card_reset makes the next load read the store again.
  pos_card_load(&c);
  EXPECT_STREQ(c.password, "s3cret-pw");
  pos_card_reset();
  pos_card_load(&c);
  EXPECT_STREQ(c.password, "n3w-pw");
  // Clears the caller's copy; the held credentials are a separate matter and are dropped by the
  // reset that follows.
  pos_card_forget(&c);
  EXPECT_EQ(c.password[0], 0);
  pos_card_reset();
}

TEST_F(pos_company, SetUpStartsTheCardLibraryOnTheStationsProcessor) {
  card_test_processor processor;
  // The address has to be in the station's settings before pos_setup runs, because that is where
  // set-up finds the processor.
  ASSERT_EQ(acc_station_set("CARD PROCESSOR", processor.address().c_str()), 0);
  pos_setup(w);
  card_request b;
  // The request is declared without an initial value, so it is wiped before the first field is put
  // in.
  card_wipe(&b);
  card_put(&b, card_transaction, "PURCHASE");
  card_put(&b, card_amount_text, "12.34");
  card_put(&b, card_merchant_id, "M-4711");
  card_put(&b, card_number, "4111111111111111");
  EXPECT_EQ(card_sale(&b), 0);
  EXPECT_EQ(card_get(&b, card_status), "ACCEPT");
  // One ledger entry shows that the sale reached this processor, and that it was sent once and not
  // repeated.
  EXPECT_EQ(processor.ledger().size(), 1u);
}

}  // namespace
