// The box build's own invoice screen (BOXINV) in a running session, with a chart, a customer,
// an item in stock and the clerk's rights: invoices filed on it by its file handler, shown
// again, and read back from the record engine.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "billing_session.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "pws.h"
#include "record/integrity.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "testsupport/company_db.h"
#include "testsupport/invoice_company.h"

namespace box_test {

using billing_test::clerk;
using billing_test::text_at;

constexpr uint16_t key_f8 = 318, key_file = 320;
constexpr uint32_t right_add = 0x2, right_edit = 0x4, right_void = 0x8, right_change = 0x40,
                   right_delete = 0x80;
constexpr uint32_t all_rights = right_add | right_edit | right_void | right_change | right_delete;
constexpr int64_t fixture_total = 3000;  // "TT" of the fixture invoice

class BoxSession : public billing_test::billing_session_test {
 protected:
  void SetUp() override {
    billing_session_test::SetUp();
    db_ = static_cast<int16_t>(globals_block()->current_db);
    ASSERT_EQ(si_define_invoice_table(db_), up_ok);
    ASSERT_EQ(get_define_tables(db_), up_ok);
    const test_account chart[] = {{"4995", "Box sales"},      {"5995", "Box cost"},
                                  {"1395", "Box stock"},      {"2395", "Box tax"},
                                  {"1195", "Box receivable"}, {"1095", "Box cash"}};
    ASSERT_NO_FATAL_FAILURE(file_chart(db_, chart, accounts_));
    customer_ = file_test_name(db_, {"BOXCO", "Box Company", tn_customer});
    ASSERT_NE(customer_, 0);
    item_ = file_test_item(db_, {"BOX1", "Tulips"});
    ASSERT_NE(item_, 0);
    ASSERT_TRUE(add_test_stock(db_, item_, 100000, 0, 0, 0, "10000"));
    billing_test::grant_invoice_rights(clerk, all_rights);
    w_ = s_.open("BOXINV");
    ASSERT_NE(w_, nullptr);
    ASSERT_EQ(s_.wait(w_), session_idle);
    b_ = s_.block(w_);
    ASSERT_NE(b_, nullptr);
    take_messages();
  }

  void TearDown() override {
    global_block *gb = globals_block();
    gb->system_flags &= ~gb_sys_refuse_outside_period;
    msg_script_clear();
    billing_session_test::TearDown();
  }

  // Runs the box build's handler on the screen with the key that ran it; a question gets
  // answer.
  void run(const char *handler, uint16_t key = 13, const char *answer = "N") {
    scr_drive_hold hold(w_, answer);
    ASSERT_TRUE(hold.held());
    w_->pmt_ctl.end_key = key;
    ASSERT_EQ(scr_drive_call(hold.get(), "_boxinv", handler, nullptr, nullptr), drive_ok)
        << handler;
  }

  void as_screen(const std::function<void()> &fn) { s_.as_screen(w_, fn); }

  // Files an invoice of three tulips at 10.00 on the box screen's file handler. -> its address.
  int64_t file_invoice(const char *number) {
    as_screen([&] {
      for (memory_module **m : {&b_->doc_rec, &b_->tj_rec}) {
        if (*m) sb_free_module(*m);
        *m = nullptr;
      }
      b_->doc_dma = 0;
      b_->edit_mode = 0;
      si_new_invoice(static_cast<uint16_t>(db_));
    });
    const text_at texts[] = {
        {"SI", 1, number},   {"NM", 1, "BOXCO"}, {"DT", 1, "12032026"}, {"IN", 1, "BOX1"},
        {"DS", 1, "Tulips"}, {"QO", 1, "3"},     {"QS", 1, "3"},        {"UP", 1, "100000"},
        {"AM", 1, "3000"},   {"TX", 1, "N"},     {"TT", 1, "3000"},
    };
    for (const text_at &t : texts) s_.put(w_, t.label, t.text, t.line);
    s_.put_link(w_, "NM", customer_);
    s_.put_link(w_, "IN", item_);
    const std::map<std::string, std::string> of = {{"AC", "4995"}, {"HC", "5995"}, {"HI", "1395"},
                                                   {"TC", "2395"}, {"TN", "1195"}, {"CC", "1095"}};
    for (const auto &[label, account] : of) {
      s_.put(w_, label.c_str(), account.c_str());
      s_.put_link(w_, label.c_str(), accounts_.at(account));
    }
    si_terms_flags(b_) = 0;
    b_->access_bit = 0;
    b_->entered = 1;
    run("file", key_file);
    const int64_t dma = find_by_number(number);
    EXPECT_NE(dma, 0) << number << ": " << testing::PrintToString(take_messages());
    return dma;
  }

  // Changes the stored invoice at dma as fn does.
  void stamp(int64_t dma, const std::function<void(memory_module *)> &fn) {
    memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    fn(r);
    ASSERT_NE(rcwrtd(db_, r), 0);
  }

  // The filed invoice on the screen as its number shows it.
  void show(int64_t dma) {
    as_screen([&] {
      if (b_->doc_rec) sb_free_module(b_->doc_rec);
      b_->doc_rec = nullptr;
      b_->doc_dma = dma;
      b_->edit_mode = 0;
      b_->entered = 0;
      si_show_invoice(w_, static_cast<uint16_t>(db_));
    });
    ASSERT_EQ(b_->doc_dma, dma);
    ASSERT_EQ(s_.value(w_, "@"), "Select:");
  }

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
  uint16_t flags(int64_t dma) {
    si_module_ptr r = read(dma);
    uint8_t v[2] = {};
    if (r) fld_raw_copy(r.get(), inv_item_flags, v, 2);
    return get_u16le(v);
  }
  int64_t link(int64_t dma, int16_t element) {
    si_module_ptr r = read(dma);
    return r ? fld_dint(r.get(), inv_fld_number, element) : 0;
  }
  trn_entry head(int64_t entry) {
    trn_entry h{};
    EXPECT_EQ(trn_read(db_, entry, &h, nullptr, 0), 0);
    return h;
  }
  int64_t receivable() {
    int64_t balance = 0;
    EXPECT_EQ(trn_balance(db_, accounts_.at("1195"), &balance), 0);
    return balance;
  }
  bool sound() {
    auto report = std::make_unique<rec_integrity_report>();
    const int32_t problems = rec_check_integrity(db_, report.get());
    EXPECT_EQ(problems, 0) << report->text;
    return problems == 0;
  }
  // Line `line` of the screen's prompt by number, and its 64-bit value.
  std::string line_of(uint16_t prompt, int16_t line) {
    std::string v;
    as_screen([&] { v = si_prompt_value(prompt, line); });
    return v;
  }
  int64_t link_of(uint16_t prompt, int16_t line) {
    int64_t v = 0;
    as_screen([&] { v = si_prompt_link(prompt, line); });
    return v;
  }

  int16_t db_ = 0;
  std::map<std::string, int64_t> accounts_;
  int64_t customer_ = 0, item_ = 0;
  PWS *w_ = nullptr;
  si_block *b_ = nullptr;
};

}  // namespace box_test
