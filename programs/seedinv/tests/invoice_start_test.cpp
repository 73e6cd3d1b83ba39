// Starting the seed invoice's screen on a seed company: the rights that refuse it, the settings
// and rates its start reads, the default accounts, the barcode characters of the entry prompts,
// and the new invoice it puts up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/menu.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "invoice_record.h"
#include "programs/common/order_record.h"
#include "seed_install.h"
#include "seedinv.h"
#include "seedinv_start.h"
#include "testsupport/company_db.h"
#include "testsupport/thread_pws.h"

namespace {

// The user each fixture test signs on as. The rights in grant go to this name, and invoice puts it
// in a salesman's field 3 to make an invoice count as the user's own.
constexpr char clerk[] = "CLERK";
constexpr char screen_name[] = "OBZ_SI";
// The access number and the option bit that grant gives; it stores 0 in their place to withhold
// them.
constexpr uint32_t access_invoice = 4, option_class = 1, option_seed = 0x80;
// The right is a word of bits: 1 opens the screen, and 0x100 beside it marks the user as
// restricted, so a restricted user who may still open it holds 0x101.
constexpr uint32_t rights_class = 4, rights_item = 9, right_open = 1, right_restricted = 0x100;

// Settings live in the store and not in the test's folder, so they outlast a test unless cleared.
// TearDown and the settings test clear exactly these keys; a key newly passed to set must be added
// here or it leaks into the tests that follow.
const char *const setting_keys[] = {"AUTORECEIVE",     "ONSCREENMIX",
                                    "ALLOWCASHSALES",  "ZEROSHIPPEDFROMSO",
                                    "ALLITEMSTAXABLE", "NEG",
                                    "CHANGE SI PRICE", "PIM",
                                    "SEEDTAXRATE",     "NONSEEDTAXRATE",
                                    "NONINVTAXRATE",   "VATRATE",
                                    "GSTRATE",         "VATGL",
                                    "GSTGL",           "LSV",
                                    "LIMITLOCATION",   "REPORT PREPAY",
                                    "BARCODE PREFIX",  "BARCODE SUFFIX"};

// Gives each test a seed company in a temporary folder of its own, a running session on it and a
// signed-on clerk. Tests adjust rights, settings and records first and open the screen afterwards,
// because the start is what reads them.
class SeedInvoiceStart : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = "/tmp/seedstart_XXXXXX";
    // mkdtemp writes the unique name over the X's in place, so the name is copied to folder_ only
    // after this call.
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder_ = name;
    msg_log_clear();
    ASSERT_TRUE(seed_install_folder(name.c_str())) << msg_log_text(0);
    session_options so{};
    so.company = name.c_str();
    ASSERT_EQ(session_start(&so, &s_), session_ok) << msg_log_text(0);
    db_ = static_cast<int16_t>(db_current());
    ASSERT_GT(db_, 0);
    up_sign_on(clerk);
    ASSERT_TRUE(seed_install_fill(db_, clerk, &install_)) << msg_log_text(0);
    // A fixed work date makes the dates shown predictable: the invoice date prompt reads 12282026.
    globals_block()->work_date = str_date_from_ymd(2026, 12, 28);
    globals_block()->tax_rate = 0;
  }

  void TearDown() override {
    // Hooks are put back only when tables replaced them; otherwise kept_hooks_ is still all zero
    // and would wipe the ones in force.
    if (hooked_) acc_set_hooks(&kept_hooks_);
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the session may never have
    // started.
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
    s_ = nullptr;
    up_sign_on("");
    for (const char *k : setting_keys) up_store_set(nullptr, k, nullptr);
    seed_install_forget();
    // With an error code remove_all reports a failure instead of throwing, so a folder that cannot
    // be removed does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // Writes the three stores anew on each call, with 0 for whatever is withheld, so nothing of an
  // earlier grant remains. For example grant(true, true, true, right_restricted) stores access 4,
  // option 0x80 and right 0x101.
  void grant(bool access, bool option, bool right, uint32_t more_rights = 0) {
    ASSERT_EQ(up_store_set_access(clerk, access ? access_invoice : 0), up_ok);
    ASSERT_EQ(up_store_set_option(clerk, option_class, option ? option_seed : 0), up_ok);
    ASSERT_EQ(up_store_set_right(clerk, rights_class, rights_item,
                                 (right ? right_open : 0) | more_rights),
              up_ok);
  }

  void set(const char *key, const char *value) {
    ASSERT_EQ(up_store_set(nullptr, key, value), up_ok) << key;
  }

  // Links of System Defaults field 1 (the default accounts).
  void put_default_link(int16_t element, int64_t value) {
    memory_module *d = rconel(db_, 10);
    ASSERT_NE(d, nullptr);
    // A link is stored as two words, low before high; the account link and the centre link after
    // it are separate elements of the same field.
    fld_put_dint(d, 1, element, low_word(value), high_word(value));
    ASSERT_NE(rcwrtd(db_, d), 0);
  }

  // Sets w_, which block, value and leave depend on. It demands that the screen stays up, so tests
  // expecting a refusal call session_open themselves with a local pointer.
  void open(const char *name = screen_name) {
    ASSERT_EQ(session_open(s_, name, &w_), session_ok) << msg_log_text(0);
  }

  // A filed record of table with the texts given (field, element 1) and links (field, element 1).
  int64_t file(const char *table, const std::vector<std::pair<int16_t, const char *>> &texts,
               const std::vector<std::pair<int16_t, int64_t>> &links = {}) {
    memory_module *r = rcalc(db_, dadfil(db_, table));
    // EXPECT with an explicit return stands here because GoogleTest's ASSERT macros work only in
    // functions returning void. The caller gets 0 when no record could be made.
    EXPECT_NE(r, nullptr) << table;
    if (!r) return 0;
    for (const auto &[f, t] : texts) fld_put(r, f, 1, t);
    for (const auto &[f, v] : links) fld_put_dint(r, f, 1, low_word(v), high_word(v));
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0) << table;
    return dma;
  }
  // A stored invoice S-100 of the salesman whose field 3 lists user, voided when asked.
  int64_t invoice(const char *user, bool voided) {
    // The invoice is tied to its salesman by a link in field 4, so the salesman's record must be
    // filed first to have an address to link to.
    const int64_t rep = file("NAME", {{1, "REP1"}, {2, "Rep One"}, {3, user}});
    memory_module *r = rcalc(db_, dadfil(db_, inv_table_name));
    EXPECT_NE(r, nullptr);
    if (!r) return 0;
    fld_put(r, 1, 1, "S-100");
    fld_put(r, 7, 1, "Sweet corn");
    fld_put_dint(r, 4, 1, low_word(rep), high_word(rep));
    // The flags are handed to fld_put as a text, so a zero byte follows the flag byte to end it.
    const uint8_t flags[2] = {static_cast<uint8_t>(voided ? seedinv_flag_void : 0), 0};
    fld_put(r, seedinv_item_flags, 2, reinterpret_cast<const char *>(flags));
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0);
    return dma;
  }
  // Opens the screen with dma handed over by the opening work space (the session's own).
  void open_with(int64_t dma) {
    // The address goes into the work space current on the test's thread and must be there before
    // the open. The start takes it and clears it, so a second open would not load the same record
    // again.
    pws_preamble()->handoff_dma = dma;
    open();
    EXPECT_EQ(pws_preamble()->handoff_dma, 0) << "taken";
  }
  // Must run before invoice or file is used for these tables, since both find their table by name
  // in the database.
  void tables() {
    ASSERT_EQ(si_define_invoice_table(db_), up_ok);
    uint16_t file = 0;
    ASSERT_EQ(up_define_table(db_, ord_memorized_table, "1/4008/20", &file), up_ok);
    acc_get_hooks(&kept_hooks_);
    // Starts from a copy of the hooks in force so that only kind_file changes and the others keep
    // working.
    acc_hooks with = kept_hooks_;
    // The lambda captures nothing and looks the table up in the database number it is given. Any
    // kind but MEMORIZE gives 0.
    with.kind_file = [](int32_t db, const char *kind) -> int32_t {
      return std::string(kind) == "MEMORIZE" ? dadfil(static_cast<int16_t>(db), "MEMORIZE") : 0;
    };
    acc_set_hooks(&with);
    // Set last: if a step above fails, the hooks are untouched and TearDown must not restore them.
    hooked_ = true;
  }
  // Esc must end the screen at once, so this suits only screens without changes that would raise a
  // question. The work space can still be read through w_ afterwards.
  void leave() {
    ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  }
  seedinv_block *block() { return seedinv_of(w_); }
  std::string value(const char *label, uint16_t line = 1) {
    const uint16_t p = session_prompt(s_, w_, label);
    // A label the screen lacks gives a text of its own, so a test expecting a blank prompt fails
    // instead of passing on a mistyped label.
    if (!p) return "(no prompt)";
    char out[200];
    return session_value(s_, w_, p, line, out, sizeof out);
  }

  std::string folder_;
  session *s_ = nullptr;
  PWS *w_ = nullptr;
  int16_t db_ = 0;
  seed_installation install_;
  // Holds the earlier hooks only while hooked_ is true.
  acc_hooks kept_hooks_{};
  bool hooked_ = false;
};

// A conversion in a work space without the block makes it, and nothing of an invoice screen's.
TEST(SeedInvoiceBlock, AConversionWithoutTheBlockMakesItAndNothingElse) {
  ThreadPws w;
  // The work space belongs to some other screen, so anything an invoice start would do to it shows
  // up as a change below.
  std::strcpy(w->screen_name, "LOT");
  ASSERT_EQ(seedinv_of(w.get()), nullptr);
  double q = 2;
  // The conversion is called for its side effect as much as its result: 2 K become 2000 G, and the
  // block missing before now exists.
  to_uomf(&q, "K", "G", nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(q, 2000);
  const seedinv_block *b = seedinv_of(w.get());
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < seedinv_label_count; ++i) EXPECT_EQ(b->pmt_cache[i], 0) << i;
  EXPECT_EQ(b->map_count, 0);
  EXPECT_EQ(b->ev_idle, nullptr);
  EXPECT_EQ(b->ev_go, nullptr);
  EXPECT_EQ(b->search.key_rec, nullptr);
  EXPECT_EQ(b->sys_defaults, nullptr);
  EXPECT_EQ(w->date_prompt, 0);
  EXPECT_EQ(w->pws_flags1 & pws1_end_screen, 0u) << "the screen running there goes on";
}

// Each case withholds exactly one of the three requirements and grants the other two, which shows
// that each alone is enough to refuse the start.
TEST_F(SeedInvoiceStart, WithoutTheAccessTheSeedOptionOrTheRightTheScreenEndsSilently) {
  struct Case {
    const char *what;
    bool access, option, right;
  };
  const Case cases[] = {{"no access 4", false, true, true},
                        {"no option (1, 0x80)", true, false, true},
                        {"no right (4, 9, 1)", true, true, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    grant(c.access, c.option, c.right);
    msg_log_clear();
    PWS *w = nullptr;
    const int32_t opened = session_open(s_, screen_name, &w);
    // The screen runs on its own, so it may end before or after session_open returns; both results
    // are accepted, and the wait below settles that it ended.
    ASSERT_TRUE(opened == session_ok || opened == session_ended) << opened;
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_ended);
    EXPECT_EQ(msg_log_find("right"), -1) << msg_log_text(0);
    ASSERT_NE(seedinv_of(w), nullptr) << "the block is made before the refusal";
    // The SI prompt has a nonzero number once the cache is filled, so 0 here shows the start
    // stopped before that step.
    EXPECT_EQ(seedinv_of(w)->pmt_cache[seedinv_SI], 0) << "nothing was set up";
  }
}

TEST_F(SeedInvoiceStart, TheSettingsGiveTheFlagsAndTheThreeTaxRates) {
  struct Case {
    const char *what;
    std::vector<std::pair<const char *, const char *>> settings;
    int32_t seed, nonseed, noninv;
    uint16_t auto_receive, allow_negative, allow_cash_sales;
  };
  // Rates are held in ten-thousandths of a percent, so 7 becomes 70000 and 2.5 becomes 25000. In
  // the third case the rate without a setting of its own comes out as the seed rate 10000, not the
  // 90000 of VATRATE. AUTORECEIVE takes only a lone capital Y, while NEG also takes "yes"; cash
  // sales are allowed unless refused.
  const Case cases[] = {
      {"NONINVTAXRATE 7 alone", {{"NONINVTAXRATE", "7"}}, 70000, 70000, 70000, 0, 0, 1},
      {"VATRATE 0, GSTRATE 5", {{"VATRATE", "0"}, {"GSTRATE", "5"}}, 50000, 50000, 50000, 0, 0, 1},
      {"each rate its own",
       {{"SEEDTAXRATE", "1"}, {"NONSEEDTAXRATE", "2.5"}, {"VATRATE", "9"}},
       10000,
       25000,
       10000,
       0,
       0,
       1},
      {"AUTORECEIVE lower-case y", {{"AUTORECEIVE", "y"}}, 0, 0, 0, 0, 0, 1},
      {"AUTORECEIVE Yes", {{"AUTORECEIVE", "Yes"}}, 0, 0, 0, 0, 0, 1},
      {"AUTORECEIVE Y", {{"AUTORECEIVE", "Y"}}, 0, 0, 0, 1, 0, 1},
      {"NEG yes", {{"NEG", "yes"}}, 0, 0, 0, 0, 1, 1},
      {"ALLOWCASHSALES empty", {{"ALLOWCASHSALES", ""}}, 0, 0, 0, 0, 0, 1},
      {"ALLOWCASHSALES no", {{"ALLOWCASHSALES", "no"}}, 0, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the case before set, since a start reads whatever the store holds and a
    // left-over rate would change the next result.
    for (const char *k : setting_keys) up_store_set(nullptr, k, nullptr);
    for (const auto &[k, v] : c.settings) set(k, v);
    open();
    const seed_settings &s = seed_current_settings();
    EXPECT_EQ(s.seed_tax_rate, c.seed);
    EXPECT_EQ(s.nonseed_tax_rate, c.nonseed);
    EXPECT_EQ(s.noninv_tax_rate, c.noninv);
    EXPECT_EQ(s.auto_receive, c.auto_receive);
    EXPECT_EQ(s.allow_negative, c.allow_negative);
    EXPECT_EQ(s.allow_cash_sales, c.allow_cash_sales);
    leave();
  }
}

// The same two settings are tried on both kinds of user. The screen is left and opened again after
// the grant because the limits are worked out at the start.
TEST_F(SeedInvoiceStart, LimitLocationIsKeptWithCommasOnlyForARestrictedUser) {
  set("LIMITLOCATION", "A;B");
  set("LSV", "Y");
  open();
  EXPECT_STREQ(block()->limit_location, "");
  EXPECT_EQ(block()->own_invoices_only, 0);
  leave();
  grant(true, true, true, right_restricted);
  open();
  EXPECT_STREQ(block()->limit_location, "A,B");
  EXPECT_EQ(block()->own_invoices_only, 1);
  leave();
}

TEST_F(SeedInvoiceStart, AVatAccountNamingNoAccountLeavesTheTaxAccountTheDefault) {
  // Elements 51 and 52 become the account and the first centre of dflt_acct_51; the unlike numbers
  // would show a swap.
  put_default_link(51, 0x1234);
  put_default_link(52, 0x5678);
  set("VATGL", "NO SUCH ACCOUNT");
  open();
  const seedinv_block *b = block();
  EXPECT_EQ(b->dflt_acct_51.gl_account, 0x1234);
  EXPECT_EQ(b->dflt_acct_51.center1, 0x5678);
  // Compares the whole structure, so the links beyond the account and first centre must match as
  // well.
  EXPECT_EQ(std::memcmp(&b->tax_acct, &b->dflt_acct_51, sizeof(RelGL)), 0);
  leave();
}

TEST_F(SeedInvoiceStart, TheCacheTheHeaderMapAndANewInvoice) {
  open();
  const seedinv_block *b = block();
  ASSERT_NE(b, nullptr);
  // Every label of the screen is cached at its own number; the entry without one stays 0.
  for (int i = 0; i < seedinv_label_count; ++i) {
    if (!seedinv_label_text[i]) {
      EXPECT_EQ(b->pmt_cache[i], 0);
      continue;
    }
    EXPECT_EQ(b->pmt_cache[i], session_prompt(s_, w_, seedinv_label_text[i]))
        << seedinv_label_text[i];
    // Without this check a label missing from the screen would pass the comparison above, as 0
    // equals 0.
    EXPECT_NE(b->pmt_cache[i], 0) << seedinv_label_text[i] << " is on the screen";
  }
  // The numbers the search keys know.
  EXPECT_EQ(b->pmt_cache[seedinv_SI], 9);
  EXPECT_EQ(b->pmt_cache[seedinv_OO], 12);
  EXPECT_EQ(b->pmt_cache[seedinv_PR], 14);
  EXPECT_EQ(b->pmt_cache[seedinv_SV], 18);
  EXPECT_EQ(b->map_count, 96);
  int pairs = 0;
  // Counts the entries with both a field and a prompt; three of the 96 lack one or the other.
  for (int i = 0; i < b->map_count; ++i) pairs += b->map_field[i] && b->map_prompt[i];
  EXPECT_EQ(pairs, 93);
  EXPECT_EQ(b->map_field[0], 1);
  EXPECT_EQ(b->map_prompt[0], b->pmt_cache[seedinv_SI]);
  // A new invoice: the work date, the terms upper-cased, the ship via and the default accounts
  // (each account's text, its link and the further links after it), "Add:", the caption.
  EXPECT_EQ(value("DT"), "12282026");
  EXPECT_EQ(value("TE"), seed_install_terms);
  EXPECT_EQ(value("SV"), seed_install_ship_via);
  struct Account {
    const char *label, *text;
    int64_t link;
  };
  for (const Account &a : {Account{"TG", seed_install_tax, install_.tax_account},
                           Account{"CC", seed_install_cash, install_.cash_account},
                           Account{"TN", seed_install_ar, install_.ar_account}}) {
    EXPECT_EQ(value(a.label), a.text) << a.label;
    const uint16_t p = session_prompt(s_, w_, a.label);
    // The account's link is kept in the screen's data under the prompt's own number, so text and
    // link are checked at the same place.
    EXPECT_EQ(fld_dint(session_data(s_, w_), static_cast<int16_t>(p), 1), a.link) << a.label;
  }
  EXPECT_EQ(b->tn_acct.gl_account, install_.ar_account);
  EXPECT_STREQ(b->tn_acct_text, seed_install_ar);
  EXPECT_EQ(value("@"), "Add:");
  EXPECT_EQ(b->inv_dma, 0);
  EXPECT_NE(b->ev_idle, nullptr);
  EXPECT_NE(b->search.key_rec, nullptr);
  char caption[80];
  EXPECT_STREQ(menu_caption(caption, sizeof caption), "Sales Invoice");
  leave();
  // The events and the search record were seen to be set before leaving, so null here shows that
  // quitting released them.
  EXPECT_EQ(block()->ev_idle, nullptr) << "quit closes the events";
  EXPECT_EQ(block()->search.key_rec, nullptr);
  EXPECT_EQ(block()->sys_defaults, nullptr);
}

TEST_F(SeedInvoiceStart, ABarcodePrefixIsAddedToTheEntryPromptsOnce) {
  set("BARCODE PREFIX", "~");
  set("BARCODE SUFFIX", "^");
  open();
  const seedinv_block *b = block();
  const uint16_t na = b->pmt_cache[seedinv_NA], am = b->pmt_cache[seedinv_AM];
  ASSERT_TRUE(na && am && na <= am);
  // The exit keys are read only up to the first 0xFF byte; when there is none, find gives npos and
  // substr keeps the whole text.
  auto keys_of = [&](uint16_t p) {
    std::string t = fld_text(w_->screen_rec, scr_field::exit_keys, static_cast<int16_t>(p));
    return t.substr(0, t.find('\xFF'));
  };
  EXPECT_NE(keys_of(na).find('~'), std::string::npos);
  EXPECT_NE(keys_of(am).find('^'), std::string::npos);
  // A start again in the same screen record adds nothing.
  seed_add_barcode_characters(w_, b);
  // Both characters must stand exactly once at either end of the entry prompts, after the start's
  // own call and the repeated one.
  for (const uint16_t p : {na, am}) {
    const std::string k = keys_of(p);
    EXPECT_EQ(std::count(k.begin(), k.end(), '~'), 1) << k;
    EXPECT_EQ(std::count(k.begin(), k.end(), '^'), 1) << k;
  }
  // Outside the entry prompts nothing is added.
  EXPECT_EQ(keys_of(b->pmt_cache[seedinv_SI]).find('~'), std::string::npos);
  leave();
}

TEST_F(SeedInvoiceStart, AMemorizedDocumentOpensAsANewInvoice) {
  tables();
  // Voided on purpose: the checks that the new invoice carries no void mark would prove nothing
  // with a plain one.
  const int64_t inv = invoice(clerk, true);
  // Field 1 of the memorized record links to the invoice, and it is this record's address, not the
  // invoice's, that is handed over.
  const int64_t memo = file("MEMORIZE", {{2, "Weekly corn"}}, {{1, inv}});
  // Sets the next number apart from the stored S-100, so S-200 on the screen can only be a newly
  // drawn number.
  ASSERT_EQ(smod_store_number(db_, "si", "si", 0, globals_block()->station_id, "S-200"), 0);
  open_with(memo);
  const seedinv_block *b = block();
  EXPECT_EQ(value("DE"), "Sweet corn") << "the memorized invoice's lines";
  EXPECT_EQ(value("SI"), "S-200") << "a new number";
  EXPECT_EQ(value("DT"), "12282026") << "the work date";
  EXPECT_EQ(value("@"), "Add:");
  for (const char *l : {"SD", "DD", "DU", "PA", "SO", "CR", "FL"}) EXPECT_EQ(value(l), "") << l;
  EXPECT_EQ(b->voided, 0) << "no void mark";
  EXPECT_EQ(b->void_shown, 0);
  EXPECT_EQ(b->inv_dma, 0) << "filing makes a new invoice";
  EXPECT_EQ(b->inv_rec, nullptr);
  EXPECT_EQ(b->memo_dma, memo);
  EXPECT_EQ(b->changed + b->entered, 0);
  leave();
}

TEST_F(SeedInvoiceStart, AnInvoiceOfAnotherSalesmanIsNotShownUnderLsv) {
  tables();
  set("LSV", "Y");
  // The restricted right and the LSV setting are both needed before the start limits the user to
  // invoices of their own.
  grant(true, true, true, right_restricted);
  struct Case {
    const char *salesman_lists;
    bool shown;
  };
  for (const Case &c : {Case{"SOMEONE", false}, Case{clerk, true}}) {
    SCOPED_TRACE(c.salesman_lists);
    msg_log_clear();
    const int64_t inv = invoice(c.salesman_lists, false);
    // Set directly and not through open_with, which would fail the test in the case where the
    // screen is refused.
    pws_preamble()->handoff_dma = inv;
    PWS *w = nullptr;
    const int32_t opened = session_open(s_, screen_name, &w);
    const int32_t said =
        msg_log_find("This invoice belongs to another\rsalesman. You may not view it.");
    if (c.shown) {
      ASSERT_EQ(opened, session_ok);
      // The helpers below read w_, so the local pointer is handed over once the screen is known to
      // be up.
      w_ = w;
      EXPECT_EQ(said, -1);
      EXPECT_EQ(block()->inv_dma, inv);
      EXPECT_EQ(value("SI"), "S-100");
      EXPECT_EQ(value("DE"), "Sweet corn");
      leave();
    } else {
      EXPECT_NE(said, -1) << msg_log_text(0);
      EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_ended) << "the screen quits";
      EXPECT_EQ(seedinv_of(w)->inv_dma, 0);
      EXPECT_EQ(seedinv_of(w)->inv_rec, nullptr) << "not loaded";
    }
  }
}

// A NAME record is neither an invoice nor a memorized document, so the start must drop it and go
// on with a blank invoice.
TEST_F(SeedInvoiceStart, ARecordOfAnotherKindHandedInLeavesTheNewInvoice) {
  tables();
  const int64_t name = file("NAME", {{1, "X"}});
  open_with(name);
  EXPECT_EQ(block()->inv_dma, 0);
  EXPECT_EQ(value("@"), "Add:");
  EXPECT_EQ(block()->memo_dma, 0);
  leave();
}

// The seed company's folder carries the seed product library: its "SI" and "POS" are the seed
// invoice's screen, "POS" in counter mode.
TEST_F(SeedInvoiceStart, TheSeedLibrarysSiAndPosAreTheSeedInvoice) {
  for (const char *name : {"SI", "POS"}) {
    SCOPED_TRACE(name);
    open(name);
    ASSERT_NE(block(), nullptr);
    EXPECT_STREQ(w_->prog_name, "_SEEDINV");
    EXPECT_EQ(block()->pmt_cache[seedinv_SI], 9);
    EXPECT_EQ(block()->counter_mode, std::string(name) == "POS" ? 1 : 0);
    EXPECT_EQ(value("TE"), seed_install_terms);
    leave();
  }
}

// The seed library's copies are the source of "OBZ_SI" but for their heads and names.
TEST(SeedScreens, TheSeedLibrarysSourcesAreObzSiUnderTheirNames) {
  // Returns a screen source from the end of its "number" line on, leaving out the head where the
  // copies may differ. A file that is missing or has no such line gives an empty text.
  auto body = [](const std::string &file) {
    std::ifstream in(std::string(SCREENS_DIR) + "/" + file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    const size_t start = text.find("\nnumber ");
    return start == std::string::npos ? std::string() : text.substr(text.find('\n', start + 1));
  };
  const std::string obz = body("obz_si.scr");
  // Keeps the comparisons below from passing on three files that could not be read.
  ASSERT_FALSE(obz.empty());
  EXPECT_EQ(body("seed/si.scr"), obz);
  EXPECT_EQ(body("seed/pos.scr"), obz);
}

}  // namespace

namespace {

// A box the seed invoice's source draws on a page: a prompt's label (`patch`) or its value
// (`mask`); page 0 is every page.
struct page_box {
  std::string prompt, kind;
  std::vector<int> pages;
  int x, y, w, h;
  // Edges that merely touch do not overlap: a box at x 0 of width 10 and one at x 10 give 10 < 10,
  // which is false.
  bool overlaps(const page_box &o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
  // Page 0 on either side matches any page of the other, so a box on every page is compared with
  // each paged one.
  bool shares_a_page(const page_box &o) const {
    for (int p : pages)
      for (int q : o.pages)
        if (p == 0 || q == 0 || p == q) return true;
    return false;
  }
};

// Reads the source line by line and gathers a prompt's boxes apart until the prompt ends, because
// its page list or hidden mark may follow the boxes it applies to.
std::vector<page_box> page_boxes(const std::string &file) {
  std::ifstream in(std::string(SCREENS_DIR) + "/" + file);
  std::vector<page_box> all, prompt;
  std::string name;
  std::vector<int> pages{0};
  bool hidden = false;
  // Ends a prompt: gives its boxes the pages read, keeps them unless it is hidden, and resets the
  // state so that the next prompt starts visible and on every page.
  const auto close = [&] {
    for (page_box &b : prompt) b.pages = pages;
    if (!hidden) all.insert(all.end(), prompt.begin(), prompt.end());
    prompt.clear();
    pages = {0};
    hidden = false;
  };
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "prompt") {
      close();
      name.clear();
      words >> name;
    } else if (word == "patch" || word == "mask") {
      page_box b{name, word, {}, 0, 0, 0, 0};
      // Boxes with no width or height draw nothing and are left out, as are lines without four
      // numbers.
      if (words >> b.x >> b.y >> b.w >> b.h && b.w > 0 && b.h > 0) prompt.push_back(b);
    } else if (word == "page") {
      pages.clear();
      std::string list;
      // Takes one word, so the list must be written without spaces: "1,3" becomes "1 3" and then
      // pages 1 and 3, in place of the default 0.
      words >> list;
      std::replace(list.begin(), list.end(), ',', ' ');
      std::istringstream each(list);
      for (int p = 0; each >> p;) pages.push_back(p);
    } else if ((word == "flags" && line.find("hidden") != std::string::npos) ||
               (word == "visibility" && line.find("hidden") != std::string::npos)) {
      hidden = true;
    }
  }
  // No further prompt line follows the last prompt, so its boxes are added here.
  close();
  return all;
}

// Each page of the seed invoice as drawn: no prompt's label or value lies over another's on
// the same page, and each lies inside the screen's background (its first prompt's patch).
TEST(SeedScreens, EachPageDrawsNoBoxOverAnotherAndNothingOutsideTheScreen) {
  for (const char *file : {"obz_si.scr", "seed/si.scr", "seed/pos.scr"}) {
    SCOPED_TRACE(file);
    std::vector<page_box> boxes = page_boxes(file);
    // Fails early when a file could not be read; otherwise front would be called on an empty list.
    ASSERT_GT(boxes.size(), 100u);
    // A copy, since the erase below would leave a reference pointing at another box. The
    // background has to leave the list because it lies under the rest and would count as an
    // overlap.
    const page_box screen = boxes.front();
    ASSERT_EQ(screen.prompt, "!");
    boxes.erase(boxes.begin());
    for (size_t i = 0; i < boxes.size(); ++i) {
      const page_box &a = boxes[i];
      // A box may reach the background's edge exactly but not pass it.
      EXPECT_TRUE(a.x >= screen.x && a.y >= screen.y && a.x + a.w <= screen.x + screen.w &&
                  a.y + a.h <= screen.y + screen.h)
          << a.prompt << " " << a.kind << " is cut off by the screen";
      // Starting at i + 1 tests each pair once. A label and value of the same prompt may overlap,
      // as may boxes that never share a page.
      for (size_t j = i + 1; j < boxes.size(); ++j)
        if (a.prompt != boxes[j].prompt && a.shares_a_page(boxes[j]) && a.overlaps(boxes[j]))
          ADD_FAILURE() << a.prompt << " " << a.kind << " lies over " << boxes[j].prompt << " "
                        << boxes[j].kind;
    }
  }
}

}  // namespace
