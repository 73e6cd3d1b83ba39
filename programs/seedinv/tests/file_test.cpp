// The file key of the seed invoice on a seed installation, with its background filing thread:
// what an unchanged invoice files, a used number stepped with its message, the stored next
// number, the pure-live-seed conversion of the posting image, a filing refused or broken off
// after its first write, and waiting for a filing still under way.
#include <atomic>
#include <thread>

#include <mutex>
#include <vector>

#include "common/report_blocks.h"
#include "common/rptrun.h"
#include "common/rt/run.h"
#include "common/rt/screenmods.h"
#include "common/trace_frame.h"
#include "platform/win/thread.h"
#include "programs/common/doc_print.h"
#include "rt/index.h"
#include "seed_file.h"
#include "seedinv_load.h"
#include "stock_fixture.h"

namespace {

constexpr uint32_t all_rights = 0x1 | 0x2 | 0x4 | 0x8 | 0x40 | 0x80;  // 0x1: the screen opens

std::atomic<int> hook_fail_at{0};   // phase whose hook answers true
std::atomic<int> hook_pause_ms{0};  // phase 2 waits this long
std::atomic<int> hook_runs{0};
bool test_hook(int phase, int64_t) {
  ++hook_runs;
  if (phase == 2 && hook_pause_ms.load())
    std::this_thread::sleep_for(std::chrono::milliseconds(hook_pause_ms.load()));
  return phase == hook_fail_at.load();
}

class SeedFile : public SeedStock {
 protected:
  void before_open() override {
    ASSERT_EQ(up_store_set_right(clerk, 4, 9, all_rights), up_ok);
    hook_fail_at = 0;
    hook_pause_ms = 0;
    hook_runs = 0;
    seed_set_filing_hook(test_hook);
    filed("X-0", 0, 0);  // the invoice table
  }
  void TearDown() override {
    wait_idle();
    seed_set_filing_hook(nullptr);
    SeedStock::TearDown();
  }
  void wait_idle() {
    seedinv_block *b = w_ ? seedinv_of(w_) : nullptr;
    if (b && b->ev_idle) win_event_wait(b->ev_idle, 10000);
  }
  // A new invoice of one line: 20 pounds of CORN.L1 at 25.00, to the first customer.
  void fill(seedinv_block *b, const char *number, bool lot = true, const char *ps = "") {
    const uint16_t in = b->pmt_cache[seedinv_IN];
    seed_put(b, seedinv_SI, number);
    seed_put(b, seedinv_DT, "12282026");
    seed_put(b, seedinv_NA, "GREENACRES");
    seed_put_link(b, seedinv_NA, install_.customer);
    seed_put(b, seedinv_IN, lot ? "CORN.L1" : "CORN", 1);
    seed_put_link(b, seedinv_IN, corn_.item, 1);
    if (lot)
      fld_put_dint(nullptr, static_cast<int16_t>(in + 1), 1, low_word(corn_.lot),
                   high_word(corn_.lot));
    seed_put(b, seedinv_QO, "20", 1);
    seed_put(b, seedinv_QS, "20", 1);
    seed_put(b, seedinv_UM, "L", 1);
    seed_put(b, seedinv_DE, "Seed corn", 1);
    seed_put(b, seedinv_UP, "250000", 1);
    seed_put(b, seedinv_AM, "50000", 1);
    if (ps[0]) {
      seed_put(b, seedinv_PL, "N", 1);
      seed_put(b, seedinv_PS, ps, 1);
    }
    seed_put_link(b, seedinv_LG, corn_.sales_account, 1);
    seed_put_link(b, seedinv_TN, install_.ar_account);
    seed_put(b, seedinv_TT, "50000");
    b->entered = 1;
  }
  // The file key typed on the screen as it stands; or the handler run after another key.
  void file_key(uint16_t last_key = 320) {
    if (last_key == 320) {
      ASSERT_EQ(session_key(s_, w_, 320), session_ok);
      ASSERT_EQ(session_wait(s_, w_, 20000), session_ok);
      return;
    }
    as_handler([&](seedinv_block *) {
      w_->pmt_ctl.end_key = last_key;
      seedinv::file();
    });
  }
  // The invoice of that number, 0 when none.
  int64_t filed_as(const char *number) {
    const uint16_t file = dadfil(db_, "SI");
    memory_module *index = file ? idx_open(db_, static_cast<int16_t>(file), 1) : nullptr;
    if (!index) return 0;
    uint8_t element[300] = {};
    std::memcpy(element, number, std::strlen(number));
    const int64_t at = ixexac(db_, index, element);
    sb_free_module(index);
    return at;
  }
  std::string text(int64_t dma, int16_t field, int16_t element) {
    memory_module *r = read(dma);
    if (!r) return "(none)";
    std::string t = fld_text(r, field, element);
    sb_free_module(r);
    return t.substr(0, t.find('\xFF'));
  }
  int64_t link(int64_t dma, int16_t field, int16_t element) {
    memory_module *r = read(dma);
    if (!r) return -1;
    const int64_t v = fld_dint_count(r, field) >= element ? fld_dint(r, field, element) : 0;
    sb_free_module(r);
    return v;
  }
  std::string screen_text(seedinv_label l, int16_t line = 1) {
    std::string s;
    as_handler([&](seedinv_block *b) { s = seed_text(b, l, line); });
    return s;
  }
  std::string stored_next() {
    char next[64] = {};
    smod_next_number(db_, "si", "si", 0, globals_block()->station_id, next, sizeof next - 1);
    return next;
  }
  bool said(const char *text) { return msg_log_find(text) >= 0; }
  int said_count(const char *text) {
    int n = 0;
    for (int i = 0; i < msg_log_count(); ++i)
      if (std::strstr(msg_log_text(i), text)) ++n;
    return n;
  }
};

TEST_F(SeedFile, ANewInvoiceIsFiledAndPosted) {
  const int64_t before = stock();
  as_handler([&](seedinv_block *b) { fill(b, "N-100"); });
  file_key();
  wait_idle();
  const int64_t inv = filed_as("N-100");
  ASSERT_NE(inv, 0) << msg_log_text(msg_log_count() - 1);
  EXPECT_NE(link(inv, 1, 1), 0) << "its journal entry";
  EXPECT_EQ(before - stock(), 200000) << "the lot ships 20";
  EXPECT_EQ(text(inv, 6, 1), "20");
  EXPECT_STREQ(w_->last_doc_key, "N-100");
  EXPECT_EQ(screen_text(seedinv_SI), "") << "an empty invoice follows";
  seedinv_block *b = seedinv_of(w_);
  EXPECT_NE(b->file_thread, nullptr) << "the thread stays for the next invoice";
  EXPECT_EQ(b->file_refused, 0);
}

// A memorize request opens the memorized-document screen on the invoice just filed, as the
// sales invoice does (no such screen is installed here: it is asked for by name and missed).
TEST_F(SeedFile, AMemorizeRequestOpensTheMemorizeScreenOnTheFiledInvoice) {
  msg_log_clear();
  as_handler([&](seedinv_block *b) {
    fill(b, "M-100");
    b->then_memorize = 1;
  });
  file_key();
  wait_idle();
  const int64_t inv = filed_as("M-100");
  ASSERT_NE(inv, 0) << msg_log_text(msg_log_count() - 1);
  EXPECT_EQ(said_count("Can't find screen MEMDOCSAVE"), 1);
  EXPECT_EQ(w_->handoff_dma, inv) << "the screen is handed the filed invoice";
  EXPECT_EQ(seedinv_of(w_)->then_memorize, 0) << "the request is done";
}

TEST_F(SeedFile, AnUnchangedLoadedInvoiceFilesNothing) {
  const int64_t inv = filed("L-1", 0, 0);
  const int64_t entry = link(inv, 1, 1);
  struct Case {
    const char *what;
    uint16_t key;
    bool copy, after_work;
  };
  for (const Case &c : {Case{"another key", 0, false, false},
                        Case{"the file key: the after-filing work", 320, false, true},
                        Case{"a copy", 0, true, true}}) {
    SCOPED_TRACE(c.what);
    as_handler([&](seedinv_block *b) {
      b->inv_dma = inv;
      b->changed = 0;
      seed_load_invoice(w_, db_);
      b->then_copy = c.copy ? 1 : 0;
    });
    file_key(c.key);
    seedinv_block *b = seedinv_of(w_);
    EXPECT_EQ(b->file_thread, nullptr) << "no filing";
    EXPECT_EQ(link(inv, 1, 1), entry) << "nothing posted again";
    EXPECT_EQ(b->inv_dma, c.after_work ? 0 : inv);
    if (c.copy) {
      EXPECT_EQ(b->entered, 1) << "a copy is a new invoice to file";
      EXPECT_EQ(b->then_copy, 0);
    }
    as_handler([&](seedinv_block *) { seedinv::clear(); });
  }
}

TEST_F(SeedFile, AUsedNumberIsSteppedAndARefileKeepsItsOwn) {
  filed("N-7", 0, 0);
  as_handler([&](seedinv_block *b) { fill(b, "N-7"); });
  msg_log_clear();
  file_key();
  wait_idle();
  EXPECT_TRUE(said("Document number N-7 has been used.\rAssigning N-8 instead."));
  const int64_t inv = filed_as("N-8");
  ASSERT_NE(inv, 0);

  // The invoice loaded again and changed keeps its number.
  as_handler([&](seedinv_block *b) {
    b->inv_dma = inv;
    b->changed = 1;
    seed_load_invoice(w_, db_);
    ASSERT_NE(b->inv_rec, nullptr);
    b->entered = 1;
    seed_put(b, seedinv_DE, "Seed corn, treated", 1);
  });
  msg_log_clear();
  file_key();
  wait_idle();
  EXPECT_FALSE(said("has been used"));
  EXPECT_EQ(filed_as("N-8"), inv) << "refiled under its own number";
  EXPECT_EQ(filed_as("N-9"), 0);
}

TEST_F(SeedFile, TheStoredNextNumberFollowsOnlyANumberCloseAboveIt) {
  struct Case {
    const char *stored, *filed, *after;
  };
  for (const Case &c : {Case{"S-10", "S-10", "S-11"}, Case{"S-20", "S-119", "S-120"},
                        Case{"S-30", "S-130", "S-30"}, Case{"S-50", "S-40", "S-50"}}) {
    SCOPED_TRACE(c.filed);
    ASSERT_EQ(smod_store_number(db_, "si", "si", 0, globals_block()->station_id, c.stored), 0);
    as_handler([&](seedinv_block *b) { fill(b, c.filed); });
    file_key();
    wait_idle();
    ASSERT_NE(filed_as(c.filed), 0);
    EXPECT_EQ(stored_next(), c.after);
  }
}

TEST_F(SeedFile, APureLiveSeedLineIsPostedConvertedOnlyWithItsLot) {
  struct Case {
    const char *what, *number;
    bool lot;
    const char *shipped;
  };
  for (const Case &c : {Case{"with a lot: in pure live seed", "P-1", true, "25"},
                        Case{"without a lot: as typed", "P-2", false, "20"}}) {
    SCOPED_TRACE(c.what);
    if (!c.lot) {
      // An item that ships without a lot.
      memory_module *item = rcredl(db_, low_word(corn_.item), high_word(corn_.item));
      ASSERT_NE(item, nullptr);
      fld_put(item, 36, 1, "NSD");
      ASSERT_NE(rcwrtd(db_, item), 0);
    }
    as_handler([&](seedinv_block *b) { fill(b, c.number, c.lot, "8000"); });
    file_key();
    wait_idle();
    const int64_t inv = filed_as(c.number);
    ASSERT_NE(inv, 0) << msg_log_text(msg_log_count() - 1);
    EXPECT_EQ(text(inv, 6, 1), c.shipped);
    EXPECT_EQ(screen_text(seedinv_QS), "") << "an empty invoice follows";
  }
  // The conversion itself: the quantity and the price divided by the factor, the line marked.
  as_handler([&](seedinv_block *b) {
    fill(b, "P-3", true, "8000");
    EXPECT_TRUE(seed_pls_convert(b));
    EXPECT_EQ(seed_text(b, seedinv_QS, 1), "25");
    EXPECT_EQ(seed_text(b, seedinv_UP, 1), "312500");
    EXPECT_EQ(seed_text(b, seedinv_PL, 1), "Y");
  });
}

std::atomic<int> receipts{0};
std::string receipt_number;
int32_t count_receipt(const char *) {
  ++receipts;
  receipt_number = trace_current_pws() ? trace_current_pws()->last_doc_key : "";
  return 0;
}

// The pages the report programs print, each as its rows (trailing blanks cut), a line feed
// after each.
std::mutex pages_lock;
std::vector<std::string> pages;
void keep_page(void *, PWS *, const rpt_state *, const char *text, int32_t rows, int32_t width) {
  std::string page;
  for (int32_t r = 0; r < rows; ++r) {
    std::string row(text + size_t(r) * size_t(width),
                    strnlen(text + size_t(r) * size_t(width), size_t(width)));
    row.erase(row.find_last_not_of(' ') + 1);
    page += row + "\n";
  }
  std::lock_guard<std::mutex> g(pages_lock);
  pages.push_back(page);
}
std::vector<std::string> printed() {
  std::lock_guard<std::mutex> g(pages_lock);
  return pages;
}

// What filing prints: nothing without "PIM"; the receipt "pos_40" at a receipt station; else
// the forms "PIM" names, typed into the invoice form's program "zrk115" as letters (I the
// form of a counter sale, P the picking list, A the packing slip), which reads the seed invoice
// back from its record and journal entry.
TEST_F(SeedFile, WhatFilingPrintsFollowsPimAndTheStation) {
  ASSERT_EQ(run_register_program("pos_40", count_receipt), run_ok);
  ASSERT_EQ(up_store_set(nullptr, "FORMS DESTINATION", ""), up_ok);
  const rpt_page_sink sink{keep_page, nullptr};
  rpt_set_page_sink(&sink);
  struct Case {
    const char *what, *pim, *flags;
    bool receipt_station;
    int prints;
    std::vector<const char *> forms;  // the title of each page zrk115 printed, in order
  };
  int k = 0;
  for (const Case &c :
       {Case{"no \"PIM\": nothing", "", "K", true, 0, {}},
        Case{"a counter sale's form at a receipt station", "8", "K", true, 1, {}},
        Case{"the form of an invoice that is no counter sale", "8", "", true, 0, {}},
        Case{"a packing slip at a receipt station", "A", "", true, 1, {}},
        Case{"a counter sale's form elsewhere: the invoice form", "8", "K", false, 0, {"INVOICE"}},
        Case{"all three", "89A", "K", false, 0, {"INVOICE", "PICKING LIST", "PACKING SLIP"}},
        Case{"the lists of an invoice that is no counter sale",
             "98A",
             "",
             false,
             0,
             {"PICKING LIST", "PACKING SLIP"}}}) {
    SCOPED_TRACE(c.what);
    receipts = 0;
    {
      std::lock_guard<std::mutex> g(pages_lock);
      pages.clear();
    }
    const std::string number = "T-" + std::to_string(++k);
    as_handler([&](seedinv_block *b) {
      fill(b, number.c_str());
      // Taxed at 7%: filing figures the totals again.
      b->cur_tax_rate = 0.07;
      seed_put(b, seedinv_TA, "Y", 1);
      seed_put(b, seedinv_TM, "3500");
      seed_put_link(b, seedinv_TG, install_.tax_account);
      seed_put(b, seedinv_TT, "53500");
      seed_put(b, seedinv_FL, c.flags);
      seed_put(b, seedinv_BY, "CASH");
      seed_put(b, seedinv_PO, "GA-77");
      std::snprintf(b->pim, sizeof b->pim, "%s", c.pim);
      auto *ps = static_cast<printer_state *>(w_->lib_data[lib_slot::printers]);
      ASSERT_NE(ps, nullptr);
      ps->receipt_invoice = c.receipt_station ? 1 : 0;
    });
    file_key();
    wait_idle();
    ASSERT_NE(filed_as(number.c_str()), 0) << msg_log_text(msg_log_count() - 1);
    EXPECT_EQ(receipts.load(), c.prints);
    if (c.prints) {
      EXPECT_EQ(receipt_number, number) << "the program reads the filed number";
    }
    const std::vector<std::string> got = printed();
    ASSERT_EQ(got.size(), c.forms.size()) << msg_log_text(msg_log_count() - 1);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NE(got[i].find(c.forms[i]), std::string::npos) << got[i];
      EXPECT_NE(got[i].find(number), std::string::npos) << got[i];
    }
    if (!got.empty() && std::string(c.forms[0]) == "INVOICE") {
      // The seed invoice as filed: its customer, its line, the tax and the total.
      for (const char *shown : {"Green Acres Farm", "Seed corn", "}}20{", "}}25.00{", "}}500.00\n",
                                "Tax{{r8.00}}35.00", "Total{{r8.00}}535.00", "P.O. GA-77"})
        EXPECT_NE(got[0].find(shown), std::string::npos) << shown << " in\n" << got[0];
    }
  }
  rpt_set_page_sink(nullptr);
  run_unregister_program("pos_40");
}

// The invoice form's program never comes up: the filing waits for it only until its deadline,
// says so, and the invoice stays filed and posted.
int32_t never_opens(const char *) {
  return 1;
}

TEST_F(SeedFile, AFormsProgramThatNeverComesUpIsSaidAndTheInvoiceStaysFiled) {
  const run_program_entry form = run_find_program("zrk115");
  ASSERT_EQ(run_register_program("zrk115", never_opens), run_ok);
  doc_print_set_deadline(1500);
  as_handler([&](seedinv_block *b) {
    fill(b, "P-1");
    seed_put(b, seedinv_FL, "K");
    std::snprintf(b->pim, sizeof b->pim, "%s", "8");
  });
  msg_log_clear();
  file_key();
  wait_idle();
  doc_print_set_deadline(0);
  if (form) run_register_program("zrk115", form);
  EXPECT_TRUE(said("Report program zrk115 did not start."));
  const int64_t inv = filed_as("P-1");
  ASSERT_NE(inv, 0);
  EXPECT_NE(link(inv, 1, 1), 0) << "posted";
  EXPECT_EQ(screen_text(seedinv_DE), "") << "the screen went on to the next invoice";
}

// The invoice form's program comes up but takes no key (its handlers held by another thread):
// the filing waits for it to print and to close only until the deadlines, says it did not
// close, and the invoice stays filed and posted; the program stays for the user to close.
TEST_F(SeedFile, AFormsProgramThatNeverClosesIsSaidAndTheInvoiceStaysFiled) {
  doc_print_set_deadline(1500);
  seedinv_block *b = seedinv_of(w_);
  std::atomic<bool> held{false};
  std::atomic<PWS *> form{nullptr};
  std::thread holder([&] {
    for (int i = 0; i < 10000 && !form.load(); ++i) {
      PWS *c = w_->child_pws.load();
      if (c && c->hwnd.load() && std::strcmp(c->screen_name, "ZRK115") == 0) form = c;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!form.load() || scr_handler_lock(form.load(), 5000) != 1) return;
    held = true;
    win_event_wait(b->ev_idle, 30000);  // the filing is over
    scr_handler_unlock(form.load());
  });
  as_handler([&](seedinv_block *b) {
    fill(b, "P-2");
    seed_put(b, seedinv_FL, "K");
    seed_put(b, seedinv_BY, "CASH");
    std::snprintf(b->pim, sizeof b->pim, "%s", "8");
  });
  msg_log_clear();
  file_key();
  wait_idle();
  holder.join();
  doc_print_set_deadline(0);
  ASSERT_TRUE(held.load()) << "the program came up";
  EXPECT_TRUE(said("Report program zrk115 did not close."));
  const int64_t inv = filed_as("P-2");
  ASSERT_NE(inv, 0);
  EXPECT_NE(link(inv, 1, 1), 0) << "posted";
  EXPECT_EQ(screen_text(seedinv_DE), "") << "the screen went on to the next invoice";
  EXPECT_NE(form.load()->hwnd.load(), nullptr) << "still open, for the user to close";
}

TEST_F(SeedFile, ARefusalKeepsTheInvoiceOnTheScreen) {
  as_handler([&](seedinv_block *b) {
    fill(b, "R-1");
    seed_put_link(b, seedinv_NA, 0);
    seed_put(b, seedinv_NA, "");
    seed_put(b, seedinv_at, "Add:");
  });
  msg_log_clear();
  file_key(0);
  EXPECT_TRUE(said("Name error"));
  seedinv_block *b = seedinv_of(w_);
  EXPECT_EQ(b->file_refused, 1);
  EXPECT_EQ(w_->pmt_ctl.end_key, 320) << "the last key made the file key";
  EXPECT_EQ(screen_text(seedinv_at), "Add:") << "the status put back";
  EXPECT_EQ(screen_text(seedinv_SI), "R-1");
  EXPECT_EQ(filed_as("R-1"), 0);
}

TEST_F(SeedFile, AFilingBrokenOffAfterItsFirstWriteIsPostedWholeWhenFiledAgain) {
  const int64_t before = stock();
  as_handler([&](seedinv_block *b) { fill(b, "B-1"); });
  hook_fail_at = 1;
  msg_log_clear();
  file_key();
  wait_idle();
  EXPECT_TRUE(said("Invoice B-1 was written but not posted. File it again to post it."));
  const int64_t inv = filed_as("B-1");
  ASSERT_NE(inv, 0) << "the first write stands";
  EXPECT_EQ(link(inv, 1, 1), 0) << "not posted";
  EXPECT_EQ(stock(), before);
  EXPECT_EQ(screen_text(seedinv_DE), "Seed corn") << "the screen keeps the invoice";

  hook_fail_at = 0;
  file_key();
  wait_idle();
  EXPECT_EQ(filed_as("B-1"), inv) << "the same record";
  EXPECT_NE(link(inv, 1, 1), 0) << "posted";
  EXPECT_EQ(before - stock(), 200000) << "shipped once";
  EXPECT_EQ(text(inv, 6, 1), "20");
}

TEST_F(SeedFile, TheNextFilingAndQuitWaitForTheOneUnderWay) {
  hook_pause_ms = 1500;
  // The filing thread's work after the invoice was written, where it prints: hook phase 2 has
  // begun.
  const auto posting = [&](int runs) {
    for (int i = 0; i < 5000 && hook_runs.load() < runs; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(hook_runs.load(), runs);
  };
  // What the screen's thread does on the file key (and on Esc), run on the screen's work
  // space while that thread waits for a key.
  const auto on_screen = [&](auto f) {
    return std::thread([this, f] {
      PutPWS(w_);
      f(seedinv_of(w_));
    });
  };
  const auto file_as = [&](const char *number) {
    return on_screen([this, number](seedinv_block *b) {
      fill(b, number);
      w_->pmt_ctl.end_key = 320;
      seedinv::file();
    });
  };
  msg_log_clear();
  std::thread first = file_as("Q-1");
  posting(2);
  first.join();
  file_as("Q-2").join();
  EXPECT_EQ(said_count("The previous record is still filing..."), 1);
  EXPECT_NE(filed_as("Q-1"), 0);
  wait_idle();
  EXPECT_NE(filed_as("Q-2"), 0);

  const int runs = hook_runs.load();
  msg_log_clear();
  file_as("Q-3").join();
  posting(runs + 2);
  on_screen([](seedinv_block *) { seed_quit(); }).join();
  EXPECT_EQ(said_count("The record is still filing..."), 1);
  EXPECT_NE(filed_as("Q-3"), 0) << "filed before the screen ended";
  EXPECT_EQ(seedinv_of(w_)->file_thread, nullptr) << "the thread ended";
  EXPECT_EQ(seedinv_of(w_)->ev_idle, nullptr);
}

}  // namespace
