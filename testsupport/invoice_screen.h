// The invoice screen of a running session, for the sales invoice and its box-packing build
// alike: the build's own handlers ("billing" behind "SI", "_boxinv" behind "BOXINV"), a chart of
// the six accounts an invoice posts to, a customer and an item, invoices entered, filed and shown
// as the user would, and the readers the filing tests share (an invoice by its number, its record
// and journal entry, an account's balance, the database's soundness).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "host/session.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "programs/common/doc_filing.h"
#include "programs/common/order_record.h"
#include "pws.h"
#include "pws_flags.h"
#include "record/index_key.h"
#include "record/integrity.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/index.h"
#include "rt/screenmods.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "screen/drive/drive.h"
#include "testsupport/billing_session.h"
#include "testsupport/company_db.h"
#include "testsupport/item_company.h"
#include "testsupport/name_company.h"
#include "testsupport/thread_pws.h"

namespace billing_test {

// A build of the invoice: the module whose handlers its screen runs, and that screen.
struct invoice_build {
  const char *module;
  const char *screen;
};
inline constexpr invoice_build sales_build{"billing", "SI"};
inline constexpr invoice_build box_build{"_boxinv", "BOXINV"};

// A suite on one build's invoice screen, its company made once as billing_session_test makes
// it; the suite names the build, and the session's handler calls go to that build's module.
class invoice_screen_test : public billing_session_test {
 protected:
  static constexpr uint16_t key_delete = 318;  // F8: void, un-void or delete

  explicit invoice_screen_test(invoice_build build) : build_(build) {}

  void SetUp() override {
    billing_session_test::SetUp();
    s_.use_module(build_.module);
    db_ = static_cast<int16_t>(globals_block()->current_db);
  }

  // Files the six accounts an invoice posts to, numbered by digit: 499d sales, 599d cost, 139d
  // stock, 239d tax, 119d receivable and 109d cash, each named after word ("Box sales"); then
  // the customer, and the item when it has a number (run under ASSERT_NO_FATAL_FAILURE).
  void file_company(const char *word, char digit, const test_name &customer,
                    const test_item &item = {}) {
    digit_ = digit;
    static constexpr const char *kinds[][2] = {{"499", "sales"},      {"599", "cost"},
                                               {"139", "stock"},      {"239", "tax"},
                                               {"119", "receivable"}, {"109", "cash"}};
    std::vector<std::string> texts;
    for (const auto &k : kinds) {
      texts.push_back(k[0] + std::string(1, digit));
      texts.push_back(std::string(word) + " " + k[1]);
    }
    std::vector<test_account> chart;
    for (size_t i = 0; i < texts.size(); i += 2)
      chart.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    ASSERT_NO_FATAL_FAILURE(file_chart(db_, chart, accounts_));
    customer_ = file_test_name(db_, customer);
    ASSERT_NE(customer_, 0) << customer.id;
    if (!item.number) return;
    item_ = file_test_item(db_, item);
    ASSERT_NE(item_, 0) << item.number;
  }
  // The number of the chart's account of that kind ("499" -> "4995").
  std::string account(const char *kind) const { return kind + std::string(1, digit_); }

  // Opens the build's screen (or the one named) and waits until it waits for input: w_ and b_.
  void open_screen(const char *name = nullptr) {
    w_ = s_.open(name ? name : build_.screen);
    ASSERT_NE(w_, nullptr) << (name ? name : build_.screen);
    ASSERT_EQ(s_.wait(w_), session_idle);
    b_ = s_.block(w_);
    ASSERT_NE(b_, nullptr) << "ini made no block";
  }

  // Runs the build's handler on the screen as the key would; a question gets answer.
  void run(const char *handler, uint16_t key = 13, const char *answer = "N") {
    ASSERT_EQ(s_.press(w_, key, handler, answer), drive_ok) << handler;
  }
  // Calls the build's handler on the screen (input into its input text when given): drive_ok
  // or why not.
  int32_t call(const char *handler, const char *input = nullptr) {
    return s_.call(w_, handler, input);
  }
  // Runs fn on this thread with the screen's work space as its own while the screen is idle.
  void as_screen(const std::function<void()> &fn) { s_.as_screen(w_, fn); }

  // Types the texts into the screen's prompts.
  void put_texts(std::span<const text_at> texts) {
    for (const text_at &t : texts) s_.put(w_, t.label, t.text, t.line);
  }
  // An account prompt as a lookup fills it: the number and the account's record.
  void put_account(const char *label, const char *number, uint16_t line = 1) {
    s_.put(w_, label, number, line);
    s_.put_link(w_, label, accounts_.at(number), line);
  }

  // F8 on the invoice shown, the question answered `answer` (null: none may be asked), typed by
  // the user or while automatic keys drive the screen (as the card functions drive it; a mode
  // below the queue-only one, so that the typed key still reaches the screen).
  void press_delete(const char *question, const char *answer, bool automatic = false) {
    if (answer) msg_script_expect(question, answer);
    if (automatic) w_->auto_mode = 1;
    ASSERT_EQ(session_key(s_.get(), w_, key_delete), session_ok);
    ASSERT_EQ(s_.wait(w_), session_idle);
    w_->auto_mode = 0;
    EXPECT_EQ(msg_script_pending(), 0) << "a question was not asked";
    msg_script_clear();
  }

  // The chart's accounts in the invoice's account prompts: a line's sales "AC", cost "HC" and
  // stock "HI"; with those of line 1, the invoice's tax "TC", receivable "TN" and cash "CC".
  void put_line_accounts(uint16_t line) {
    put_account("AC", account("499").c_str(), line);
    put_account("HC", account("599").c_str(), line);
    put_account("HI", account("139").c_str(), line);
  }
  void put_accounts() {
    put_line_accounts(1);
    put_account("TC", account("239").c_str());
    put_account("TN", account("119").c_str());
    put_account("CC", account("109").c_str());
  }

  // The 64-bit value of line n of the prompt `after` prompts past the label's, put and read.
  void link(const char *label, uint16_t n, int64_t value, int after = 0) {
    memory_module *data = session_data(s_.get(), w_);
    ASSERT_NE(data, nullptr);
    fld_put_dint(data, static_cast<int16_t>(s_.prompt(w_, label) + after), static_cast<int16_t>(n),
                 low_word(value), high_word(value));
  }
  int64_t link_of(const char *label, uint16_t n, int after = 0) {
    memory_module *data = session_data(s_.get(), w_);
    return fld_dint(data, static_cast<int16_t>(s_.prompt(w_, label) + after),
                    static_cast<int16_t>(n));
  }
  // The values of a column on lines 1 to n, joined by '|'.
  std::string column(const char *label, uint16_t n) {
    std::string s;
    for (uint16_t l = 1; l <= n; ++l) s += (l > 1 ? "|" : "") + s_.value(w_, label, l);
    return s;
  }
  // The pallet tag typed on line n (ended by end_key) and the handler run on leaving it.
  void tag(uint16_t n, const char *typed, uint16_t end_key = '\r') {
    s_.put(w_, "#0", typed, n);
    w_->cur_prompt = s_.prompt(w_, "#0");
    w_->cur_line = n;
    w_->pmt_ctl.end_key = end_key;
    w_->pmt_ctl.exit_code = 0;
    w_->pws_flags1 &= ~pws1_stay;
    ASSERT_EQ(call("PalletTag"), drive_ok);
  }

  // An item of the test's own (its unit in field 36 when given), and a lot of an item.
  int64_t item(const char *number, const char *description, const char *unit = "") {
    const int64_t i = file_test_item(db_, {number, description});
    EXPECT_NE(i, 0) << number;
    if (*unit) set_text(i, 36, 1, unit);
    return i;
  }
  int64_t lot(const char *number, int64_t of) {
    const int64_t a = file_test_aux(db_, {number, get_aux_lot, of, 0, 0});
    EXPECT_NE(a, 0) << number;
    return a;
  }
  // A serial number, lot or location (kind get_aux_*) of an item, quantity on hand given.
  int64_t aux(const char *number, uint16_t kind, int64_t of, int32_t quantity,
              const char *description = "") {
    const int64_t a = file_test_aux(db_, {number, kind, of, 0, quantity, description});
    EXPECT_NE(a, 0) << number;
    return a;
  }
  // The serial picker's key on the item of line n, the rows the user marks answered
  // (comma-separated row numbers; null = no list is expected).
  void pick(uint16_t n, const char *answer) {
    w_->cur_prompt = s_.prompt(w_, "IN");
    w_->cur_line = n;
    if (answer) msg_script_expect("Serial/Lot #", answer);
    ASSERT_EQ(call("si_serial"), drive_ok);
    EXPECT_EQ(msg_script_pending(), 0);
  }
  // Changes one text of the record at dma.
  void set_text(int64_t dma, int16_t field, int16_t element, const char *text) {
    memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    fld_put(r, field, element, text);
    ASSERT_NE(rcwrtd(db_, r), 0);
  }
  // Puts the item or lot record on the pallet `tag` with quantity (whole units): the next
  // element of its tag field and the same element of its quantity field.
  void on_pallet(int64_t dma, bool is_lot, const char *tag, int64_t units) {
    const int16_t tags = is_lot ? get_aux_pallet_tags : get_item_pallet_tags;
    const int16_t quantities = is_lot ? get_aux_pallet_quantities : get_item_pallet_quantities;
    memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    int16_t e = 1;
    while (*fld_text(r, tags, e) && static_cast<unsigned char>(*fld_text(r, tags, e)) != 0xFF) ++e;
    fld_put(r, tags, e, tag);
    fld_put(r, quantities, e, std::to_string(units * 10000).c_str());
    ASSERT_NE(rcwrtd(db_, r), 0);
  }

  // A sales order for an invoice to be made from: its number and customer, its lines' item and
  // serial linked and their texts put where given, and its date (a day number) when given.
  struct test_order_line {
    int64_t item = 0, serial = 0;
    const char *open = nullptr, *quantity = nullptr, *price = nullptr, *description = nullptr;
  };
  int64_t file_test_order(const char *number, int64_t customer,
                          std::initializer_list<test_order_line> lines, uint16_t date = 0) {
    memory_module *r = rcalc(db_, ord_file(db_));
    EXPECT_NE(r, nullptr) << number;
    if (!r) return 0;
    fld_put(r, ord_fld_number, 1, number);
    ord_set_link(r, ord_link_customer, 1, customer);
    int16_t at = 0;
    for (const test_order_line &l : lines) {
      ++at;
      if (l.item) ord_set_link(r, ord_link_item, at, l.item);
      if (l.serial) ord_set_link(r, ord_link_serial, at, l.serial);
      for (const auto &[field, text] :
           {std::pair{ord_fld_open_qty, l.open}, std::pair{ord_fld_quantity, l.quantity},
            std::pair{ord_fld_unit_price, l.price}, std::pair{ord_fld_description, l.description}})
        if (text) fld_put(r, field, at, text);
    }
    if (date) ord_set_date(r, ord_item_date, date);
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0) << number;
    return dma;
  }

  // A new invoice on the screen, whatever it showed.
  void new_invoice() {
    as_screen([&] {
      for (memory_module **m : {&b_->doc_rec, &b_->tj_rec}) {
        if (*m) sb_free_module(*m);
        *m = nullptr;
      }
      b_->doc_dma = 0;
      b_->edit_mode = 0;
      si_new_invoice(static_cast<uint16_t>(db_));
    });
  }
  // The stored invoice at dma on the screen as its number shows it; for change as its first
  // change opens it.
  void show(int64_t dma, bool for_change = false) {
    as_screen([&] {
      for (memory_module **m : {&b_->doc_rec, &b_->tj_rec}) {
        if (*m) sb_free_module(*m);
        *m = nullptr;
      }
      b_->doc_dma = dma;
      b_->edit_mode = for_change ? 1 : 0;
      b_->entered = 0;
      si_show_invoice(w_, static_cast<uint16_t>(db_));
      if (for_change) b_->entered = 1;
    });
    ASSERT_EQ(b_->doc_dma, dma);
    ASSERT_EQ(s_.value(w_, "@"), for_change ? "Change:" : "Select:");
  }

  // The invoice filed under number, found by the invoice file's number index (0 = none).
  int64_t invoice(const char *number) {
    si_module_ptr h(idx_open(db_, static_cast<int16_t>(si_invoice_file(db_)), 1));
    si_module_ptr scratch(rctmp());
    if (!h || !scratch) return 0;
    fld_put(scratch.get(), inv_fld_number, 1, number);
    uint8_t key[300] = {};
    const uint16_t element = 1;
    uint16_t repeat = 0;
    char words[512];
    if (bldkey(scratch.get(), key, h.get(), &element, &repeat, sizeof key, words, sizeof words) !=
        ix_key_built)
      return 0;
    std::memset(key + ix_desc_key_length(ix_handle_desc(h.get())), 0, 8);
    return ixexac(db_, h.get(), key);
  }
  // The invoice filed under number, found by reading every record of the invoice table (0 =
  // none): what is on file whatever its index says.
  int64_t find_by_number(const char *number) {
    for (int64_t dma : table_records(db_, inv_table_name)) {
      si_module_ptr r(rcred(db_, low_word(dma), high_word(dma)));
      if (r && si_field_text(r.get(), inv_fld_number, 1) == number) return dma;
    }
    return 0;
  }
  si_module_ptr read(int64_t dma) {
    return si_module_ptr(rcred(db_, low_word(dma), high_word(dma)));
  }
  // Changes the stored record at dma as fn does.
  void stamp(int64_t dma, const std::function<void(memory_module *)> &fn) {
    memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    fn(r);
    ASSERT_NE(rcwrtd(db_, r), 0);
  }
  // The flag word of an invoice record (inv_flag_*), and of the invoice at dma.
  static uint16_t flags_of(memory_module *r) {
    uint8_t v[2] = {};
    if (r) fld_raw_copy(r, inv_item_flags, v, 2);
    return get_u16le(v);
  }
  uint16_t flags(int64_t dma) { return flags_of(read(dma).get()); }
  // Element `element` of the invoice's journal links: 1 its entry, 2 the entry voiding it.
  int64_t link(int64_t dma, int16_t element) {
    const si_module_ptr r = read(dma);
    return r ? fld_dint(r.get(), inv_fld_number, element) : 0;
  }
  trn_entry head(int64_t entry) {
    trn_entry h{};
    EXPECT_EQ(trn_read(db_, entry, &h, nullptr, 0), 0);
    return h;
  }
  // The journal entry of the invoice at dma, and a field of it as text.
  int64_t entry_of(int64_t dma) {
    const si_module_ptr r = read(dma);
    return r ? fld_dint(r.get(), inv_fld_number, 1) : 0;
  }
  std::string field_of(int64_t dma, int16_t field, int16_t element = 1) {
    const si_module_ptr r = read(dma);
    return r ? si_field_text(r.get(), field, element) : "";
  }
  // What the journal holds on the account of that number; on the chart's receivable, where
  // one fixture invoice is its total.
  // The account record's balance item must hold the same sum.
  int64_t balance(const std::string &number) {
    const int64_t account = accounts_.at(number);
    int64_t v = 0;
    EXPECT_EQ(trn_balance(db_, account, &v), 0);
    memory_module *r = rcred(db_, low_word(account), high_word(account));
    EXPECT_NE(r, nullptr) << number;
    if (r) {
      EXPECT_EQ(fld_dint(r, trn_gl_item_balance, trn_gl_balance_width), v) << number;
    }
    sb_free_module(r);
    return v;
  }
  int64_t receivable() { return balance(account("119")); }

  // The next invoice number the screen would offer, and storing it.
  std::string next_number() {
    char v[40] = {};
    return smod_next_number(db_, "si", "si", 0, globals_block()->station_id, v, sizeof v - 1);
  }
  void store_next(const char *number) {
    ASSERT_EQ(smod_store_number(db_, "si", "si", 0, globals_block()->station_id, number), 0);
  }
  // Whether another workstation could take the lock of that key now: a record's by its
  // address, the invoice file's filing lock.
  bool lock_free(uint32_t key_lo, uint32_t key_hi) {
    int32_t held = -1;
    std::thread other([&] {
      ThreadPws t;
      t->db_number = static_cast<uint16_t>(db_);
      held = TestLock(db_, key_lo, key_hi, 0, nullptr, 0, nullptr);
    });
    other.join();
    return held == 0;
  }
  bool record_free(int64_t dma) { return lock_free(low_word(dma), high_word(dma)); }
  bool filing_lock_free() { return lock_free(doc_filing_lock_key(si_invoice_file(db_)), 0); }
  bool sound() {
    auto report = std::make_unique<rec_integrity_report>();
    const int32_t problems = rec_check_integrity(db_, report.get());
    EXPECT_EQ(problems, 0) << report->text;
    return problems == 0;
  }

  // The messages and questions said since the last call, once each (a question that the
  // driver answered is logged a second time as driven); the log is emptied.
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < msg_log_count(); ++i)
      if (msg_log_kind(i) != msg_kind_driven) out.push_back(msg_log_text(i));
    msg_log_clear();
    return out;
  }
  // Whether a message (or question) holding text was said; the log is emptied.
  bool said(const char *text) {
    bool found = false;
    for (const std::string &m : messages())
      if (m.find(text) != std::string::npos) found = true;
    return found;
  }
  // Whether one of the messages shown holds part.
  static bool said(const std::vector<std::string> &shown, const std::string &part) {
    for (const std::string &m : shown)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }

  const invoice_build build_;
  int16_t db_ = 0;
  char digit_ = '0';
  std::map<std::string, int64_t> accounts_;
  int64_t customer_ = 0, item_ = 0;
  PWS *w_ = nullptr;
  si_block *b_ = nullptr;
};

}  // namespace billing_test
