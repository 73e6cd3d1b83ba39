// The sales invoice and its box-packing build in one host process, as the host runs them: both
// loaded by name, each on its own screen ("SI" and "BOXINV") of one company at the same time.
// Each files an invoice into the same invoice file and journal, each keeps its own program,
// block and screen, and the next number they share moves on for both.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/global_block.h"
#include "common/record.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "pws.h"
#include "record/index_key.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/index.h"
#include "rt/screenmods.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "testsupport/invoice_screen.h"
#include "testsupport/item_company.h"

namespace {

using billing_test::clerk;
using billing_test::text_at;

constexpr uint16_t key_file = 320, key_save = 321;
constexpr uint32_t right_add = 0x2, right_edit = 0x4, right_change = 0x40;

class TwoScreens : public billing_test::invoice_screen_test {
 protected:
  TwoScreens() : invoice_screen_test(billing_test::sales_build) {}
  static void SetUpTestSuite() { make_suite_company("boxinv_two_screens_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    invoice_screen_test::SetUp();
    ASSERT_NO_FATAL_FAILURE(file_company("Two", '6',
                                         {"TWOCO", "Two Screens Co", tn_customer, 0, "Omaha", "NE"},
                                         {"TWO1", "Tulips"}));
    billing_test::grant_invoice_rights(clerk, right_add | right_edit | right_change);
    sales_ = open("SI");
    box_ = open("BOXINV");
    take_messages();
  }

  // Opens the screen and waits until it waits for input, ready to file.
  PWS *open(const char *name) {
    PWS *w = s_.open(name);
    EXPECT_NE(w, nullptr) << name;
    if (!w) return nullptr;
    EXPECT_EQ(s_.wait(w), session_idle) << name;
    si_block *b = s_.block(w);
    EXPECT_NE(b, nullptr) << name << ": ini made no block";
    if (b) {
      si_terms_flags(b) = 0;
      b->access_bit = 0;
    }
    return w;
  }

  // One line of tulips, as typed on screen w: it holds a new invoice with something entered.
  void enter(PWS *w, const char *number, const char *description) {
    w_ = w;  // the screen the fixture's helpers type into
    const text_at texts[] = {
        {"SI", 1, number},      {"NM", 1, "TWOCO"}, {"DT", 1, "12032026"}, {"IN", 1, "TWO1"},
        {"DS", 1, description}, {"QO", 1, "3"},     {"QS", 1, "3"},        {"UP", 1, "100000"},
        {"AM", 1, "3000"},      {"TX", 1, "N"},     {"TT", 1, "3000"},
    };
    put_texts(texts);
    s_.put_link(w, "NM", customer_);
    s_.put_link(w, "IN", item_);
    put_accounts();
    s_.block(w)->entered = 1;
  }

  // Runs the handler of library on the screen as the key would.
  void run(PWS *w, const char *library, const char *handler, uint16_t key) {
    scr_drive_hold hold(w, "N");
    ASSERT_TRUE(hold.held());
    w->pmt_ctl.end_key = key;
    ASSERT_EQ(scr_drive_call(hold.get(), library, handler, nullptr, nullptr), drive_ok)
        << library << " " << handler;
  }

  // What was filed at dma: its description and its journal entry, read back.
  struct filed {
    std::string description;
    trn_entry head{};
    std::vector<trn_line> lines;
  };
  filed read_back(int64_t dma) {
    filed f;
    const si_module_ptr r = read(dma);
    if (!r) return f;
    f.description = si_field_text(r.get(), inv_fld_describe, 1);
    const int64_t entry = fld_dint(r.get(), inv_fld_number, 1);
    if (entry && trn_read(db_, entry, &f.head, nullptr, 0) == 0) {
      f.lines.resize(static_cast<size_t>(f.head.line_count));
      if (trn_read(db_, entry, &f.head, f.lines.data(), f.head.line_count) != 0) f.lines.clear();
    }
    return f;
  }

  PWS *sales_ = nullptr;
  PWS *box_ = nullptr;
};

TEST_F(TwoScreens, EachBuildFilesItsInvoiceOnItsOwnScreenAndKeepsItsOwnState) {
  ASSERT_NE(sales_, nullptr);
  ASSERT_NE(box_, nullptr);
  si_block *sb = s_.block(sales_);
  si_block *bb = s_.block(box_);
  ASSERT_NE(sb, bb) << "a block per screen";
  EXPECT_STREQ(sales_->prog_name, "SI");
  EXPECT_STREQ(box_->prog_name, "_BOXINV");
  // ini of the box build showed its own labels: "FP" is its box-price column, 42.
  EXPECT_EQ(bb->pmt_cache[si_FP], 42);
  EXPECT_NE(sb->pmt_cache[si_FP], 42);
  // Its card payments are "TE" where the sales invoice's are "TEN".
  EXPECT_NE(bb->pmt_cache[si_TEN], 0);
  EXPECT_EQ(bb->pmt_cache[si_TEN], s_.prompt(box_, "TE"));
  EXPECT_EQ(sb->pmt_cache[si_TEN], s_.prompt(sales_, "TEN"));

  ASSERT_EQ(smod_store_number(db_, "si", "si", 0, globals_block()->station_id, "W-100"), 0);
  enter(sales_, "W-100", "Sold on SI");
  enter(box_, "W-101", "Packed on BOXINV");
  // The sales invoice files with F10 and starts a new invoice; the box build's savefile, by
  // any key but 368, files and keeps its invoice shown.
  ASSERT_NO_FATAL_FAILURE(run(sales_, "billing", "file", key_file));
  ASSERT_NO_FATAL_FAILURE(run(box_, "_boxinv", "savefile", key_file));
  EXPECT_TRUE(take_messages().empty());

  const int64_t sold = invoice("W-100"), packed = invoice("W-101");
  ASSERT_NE(sold, 0);
  ASSERT_NE(packed, 0);
  struct Case {
    int64_t dma;
    const char *description;
  };
  for (const Case &c : {Case{sold, "Sold on SI"}, Case{packed, "Packed on BOXINV"}}) {
    SCOPED_TRACE(c.description);
    const filed f = read_back(c.dma);
    EXPECT_EQ(f.description, c.description);
    ASSERT_FALSE(f.lines.empty()) << "no journal entry";
    EXPECT_EQ(f.head.document, c.dma);
    EXPECT_EQ(f.head.name, customer_);
    int64_t sum = 0, receivable = 0;
    for (const trn_line &l : f.lines) {
      sum += l.amount;
      if (l.account == accounts_.at("1196")) receivable += l.amount;
    }
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(receivable, 3000);
  }

  // The sales invoice's screen is on a new invoice; the box screen shows its filed one.
  EXPECT_EQ(sb->doc_dma, 0);
  EXPECT_EQ(s_.value(sales_, "@"), "Add:");
  EXPECT_EQ(s_.value(sales_, "DS"), "");
  EXPECT_EQ(bb->doc_dma, packed);
  EXPECT_EQ(s_.value(box_, "@"), "Select:");
  EXPECT_EQ(s_.value(box_, "SI"), "W-101");
  EXPECT_EQ(s_.value(box_, "DS"), "Packed on BOXINV");
  EXPECT_EQ(bb->savefile_321, 0) << "the save request is used up by the filing";
  EXPECT_EQ(bb->copy_req, 0);
  EXPECT_STREQ(sales_->prog_name, "SI");
  EXPECT_STREQ(box_->prog_name, "_BOXINV");

  // The next number is shared: the sales invoice's screen, polling it, offers the one after
  // the box build's invoice; the box screen, with an invoice shown, keeps its number.
  EXPECT_EQ(next_number(), "W-102");
  for (PWS *w : {sales_, box_}) {
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    s_.block(w)->number_poll_time = 0;
    w->cur_prompt = s_.prompt(w, "DT");
  }
  ASSERT_NO_FATAL_FAILURE(run(sales_, "billing", "update_si_no", 357));
  ASSERT_NO_FATAL_FAILURE(run(box_, "_boxinv", "update_si_no", 357));
  EXPECT_EQ(s_.value(sales_, "SI"), "W-102");
  EXPECT_EQ(s_.value(box_, "SI"), "W-101");
}

TEST_F(TwoScreens, SavefileOnTheBoxScreenFilesByAnyKeyAndKeepsTheInvoiceOnTheScreen) {
  ASSERT_NE(box_, nullptr);
  si_block *bb = s_.block(box_);
  struct Case {
    const char *number;
    uint16_t key;
  };
  // The file key, the sales invoice's save key, and a key that names neither.
  const Case cases[] = {{"K-1", key_file}, {"K-2", key_save}, {"K-3", 13}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number);
    ASSERT_NO_FATAL_FAILURE(run(box_, "_boxinv", "clear", 332));
    enter(box_, c.number, "Kept");
    ASSERT_NO_FATAL_FAILURE(run(box_, "_boxinv", "savefile", c.key));
    EXPECT_TRUE(take_messages().empty());
    const int64_t dma = invoice(c.number);
    ASSERT_NE(dma, 0) << "not filed";
    EXPECT_FALSE(read_back(dma).lines.empty()) << "not posted";
    EXPECT_EQ(bb->doc_dma, dma);
    EXPECT_EQ(s_.value(box_, "SI"), c.number);
    EXPECT_EQ(s_.value(box_, "DS"), "Kept");
    EXPECT_EQ(s_.value(box_, "@"), "Select:");
    EXPECT_EQ(bb->copy_req, 0) << "no copy without its key";
    EXPECT_EQ(bb->memorize_req, 0);
  }
}

}  // namespace
