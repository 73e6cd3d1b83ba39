// The purchase-invoice filing fixture: a session on the invoice screen with two vendors, an
// item, two profit centers and the accounts of the System Defaults; invoices typed and filed as
// the user would, orders of the vendor, and the ledger and stock read back for the checks.
#pragma once
#include <gtest/gtest.h>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "get/inv_adjust.h"
#include "platform/print/print_job.h"
#include "programs/common/doc_print.h"
#include "purch_session.h"
#include "report/printers/backend.h"
#include "report/printers/definition.h"
#include "report/printers/printer_list.h"
#include "testsupport/pdf_tools.h"

namespace purch_test {

constexpr uint32_t serial_access = 0x400000;

// One line as the user types it.
struct line_in {
  const char *ordered;   // "QO"
  const char *received;  // "QR"
  const char *description;
  const char *unit_cost;         // "UP", four decimals
  const char *amount;            // "AM", hundredths
  bool item = false;             // the test's item on the line
  const char *center = nullptr;  // "A" or "B": the line's profit center
};

// A line of the posted entry: amount, account and first center by the test's names.
using posted = std::tuple<int64_t, std::string, std::string>;

class InvoiceFiling : public purch_session_test {
 protected:
  void SetUp() override {
    purch_test::start_options o;
    o.access = purch_test::invoice_access | serial_access;
    start("vanta_pi_file", o);
    ASSERT_FALSE(HasFatalFailure());
    vendor_ = name("ACME", "Acme Supply");
    other_vendor_ = name("BOLT", "Bolt Works");
    item_ = record(get_item_table, {{1, "WIDGET"}, {2, "Widget"}});
    center_a_ = account("A", "Center A", get_acct_center);
    center_b_ = account("B", "Center B", get_acct_center);
    names_ = {{payable_, "payable"}, {freight_, "freight"}, {expense_, "expense"},
              {center_a_, "A"},      {center_b_, "B"},      {0, ""}};
    w_ = open("PI");
    ASSERT_NE(w_, nullptr);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  }
  void TearDown() override {
    trn_test_fail_balance_write(0);
    for (PWS *w : {w_, w2_})
      if (w && s_) leave(w);
    purch_session_test::TearDown();
  }

  int64_t name(const char *id, const char *title) {
    const int64_t n = record(get_name_table, {{1, id}, {2, title}}, {}, {{-2, 2, get_name_vendor}});
    const int64_t v = record(get_vendor_table, {{31, "N"}}, {{1, n}});
    memory_module *r = rcredl(db_, low_word(n), high_word(n));
    EXPECT_NE(r, nullptr);
    fld_put_dint(r, 2, 1, low_word(v), high_word(v));
    EXPECT_NE(rcwrtd(db_, r), 0);
    return n;
  }

  // An order of the vendor: one line of the test's item per due quantity.
  int64_t order(const char *number, int64_t vendor, const std::vector<const char *> &due) {
    memory_module *r = rcalc(db_, po_file(db_));
    EXPECT_NE(r, nullptr);
    fld_put(r, po_fld_number, 0, number);
    fld_put_dint(r, po_fld_number, 0, low_word(vendor), high_word(vendor));
    for (size_t k = 0; k < due.size(); ++k) {
      const auto e = static_cast<int16_t>(k + 1);
      fld_put(r, po_fld_ordered, e, due[k]);
      fld_put_dint(r, po_fld_ordered, e, low_word(item_), high_word(item_));
      fld_put(r, po_fld_description, e, "Widget");
      fld_put(r, po_fld_due, e, due[k]);
    }
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0);
    EXPECT_EQ(pur_add_reference(db_, item_, 0, pur_item_orders, 1, dma), 1);
    return dma;
  }

  pi_block *block(PWS *w) { return pi_block_of(w); }

  // A new invoice typed on w: number, vendor, lines, freight and paid amount.
  void type(PWS *w, const char *number, const std::vector<line_in> &lines, const char *freight = "",
            const char *paid = "", int64_t vendor = 0) {
    as_screen(w, [] { pi_clear(); });
    put(w, "PI", number);
    put(w, "NM", "ACME");
    put_link(w, "NM", vendor ? vendor : vendor_);
    put(w, "DT", "12282026");
    for (size_t i = 0; i < lines.size(); ++i) {
      const line_in &l = lines[i];
      const auto n = static_cast<uint16_t>(i + 1);
      put(w, "QO", l.ordered, n);
      put(w, "QR", l.received, n);
      put(w, "DS", l.description, n);
      put(w, "UP", l.unit_cost, n);
      put(w, "AM", l.amount, n);
      put(w, "AC", "6000", n);
      put_link(w, "AC", expense_, n);
      if (l.center) {
        const uint16_t c = static_cast<uint16_t>(session_prompt(s_, w, "AC") + 1);
        fld_put_dint(session_data(s_, w), static_cast<int16_t>(c), static_cast<int16_t>(n),
                     low_word(center(l.center)), high_word(center(l.center)));
      }
      if (l.item) {
        put(w, "IN", "WIDGET", n);
        put_link(w, "IN", item_, n);
      }
    }
    put(w, "FA", freight);
    put(w, "PD", paid);
  }
  int64_t center(const char *c) { return c[0] == 'A' ? center_a_ : center_b_; }

  // Files what w shows: -> the invoice filed (0 when none was).
  int64_t file(PWS *w, bool split = false, const std::function<void(pi_block *)> &before = {}) {
    msg_log_clear();
    int64_t dma = 0;
    as_screen(
        w,
        [&] {
          pi_block *b = block(w);
          b->changed = 1;
          b->split_by_profit_center = split ? 1 : 0;
          w->pmt_ctl.end_key = 0;
          w->pws_flags1 &= ~pws1_stay;
          if (before) before(b);
          pi_file_invoice();
          dma = pi_find_number(db_, w->last_doc_key, 0);
        },
        "N");
    if (dma) invoices_[dma] = true;
    return dma;
  }

  // Shows the filed invoice for change on w.
  void change(PWS *w, int64_t dma) {
    as_screen(w, [&] {
      pi_block *b = block(w);
      b->doc_dma = dma;
      b->edit_mode = 1;
      ASSERT_EQ(pi_show_invoice(w, db_), 1) << msg_log_text(0);
    });
  }

  std::string text(int64_t dma, int16_t field, int16_t e) {
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    if (!r) return "?";
    const char *t = fld_text(r, field, e);
    std::string out = t ? std::string(t, std::strcspn(t, "\xFF")) : "";
    sb_free_module(r);
    return out;
  }
  int64_t item(int64_t dma, int16_t it, int width) {
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    if (!r) return -1;
    const int64_t v = fld_dint(r, it, static_cast<int16_t>(width));
    sb_free_module(r);
    return v;
  }
  int64_t entry_of(int64_t invoice) { return links_of(invoice, pi_link_tj).at(0); }

  // The lines of an entry as (amount, account, center 1) by the test's names.
  std::vector<posted> lines_of(int64_t entry, uint16_t *flags = nullptr) {
    trn_entry head{};
    std::vector<trn_line> lines(40);
    EXPECT_EQ(trn_read(db_, entry, &head, lines.data(), 40), 0);
    if (flags) *flags = head.flags;
    lines.resize(static_cast<size_t>(std::min(head.line_count, 40)));
    std::vector<posted> out;
    for (const trn_line &l : lines)
      out.emplace_back(l.amount, names_[l.account], names_[l.center[0]]);
    return out;
  }

  // Every account's balance, as the journal keeps it on the account and as it sums its
  // entries, is the sum of the lines of the invoices' entries.
  void expect_ledger() {
    std::map<int64_t, int64_t> sum;
    for (const auto &[invoice, live] : invoices_) {
      if (!live) continue;
      memory_module *r = rcred(db_, low_word(invoice), high_word(invoice));
      if (!r) continue;  // not written after all
      sb_free_module(r);
      trn_entry head{};
      std::vector<trn_line> lines(60);
      ASSERT_EQ(trn_read(db_, entry_of(invoice), &head, lines.data(), 60), 0);
      int64_t total = 0;
      for (int i = 0; i < head.line_count; ++i) {
        sum[lines[size_t(i)].account] += lines[size_t(i)].amount;
        total += lines[size_t(i)].amount;
      }
      EXPECT_EQ(total, 0) << "entry of invoice " << invoice;
    }
    for (int64_t account : {payable_, freight_, expense_, center_a_, center_b_}) {
      int64_t journal = 0;
      EXPECT_EQ(trn_balance(db_, account, &journal), 0);
      EXPECT_EQ(journal, sum[account]) << names_[account];
      EXPECT_EQ(item(account, trn_gl_item_balance, trn_gl_balance_width), sum[account])
          << names_[account];
    }
  }

  // The item's cost layers: (unit cost, quantity), both four decimals, empty ones left out.
  std::vector<std::pair<int64_t, int64_t>> layers() {
    memory_module *r = rcred(db_, low_word(item_), high_word(item_));
    EXPECT_NE(r, nullptr);
    std::vector<std::pair<int64_t, int64_t>> out;
    if (!r) return out;
    for (const inv_layer &l : inv_read_layers(r))
      if (l.quantity) out.emplace_back(l.cost, l.quantity);
    sb_free_module(r);
    return out;
  }

  std::vector<std::string> dues(int64_t order_dma, size_t n) {
    std::vector<std::string> out;
    for (size_t k = 1; k <= n; ++k) out.push_back(text(order_dma, po_fld_due, int16_t(k)));
    return out;
  }

  int64_t vendor_ = 0, other_vendor_ = 0, item_ = 0, center_a_ = 0, center_b_ = 0;
  std::map<int64_t, std::string> names_;
  std::map<int64_t, bool> invoices_;
  PWS *w_ = nullptr, *w2_ = nullptr;
};

}  // namespace purch_test
