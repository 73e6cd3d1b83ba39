// The batch list and its detail editor on a company of the test's own: the highlight moved
// through a batch of paychecks by key, click and scroll thumb; an opened paycheck written back
// when changed; paychecks inserted, removed and exchanged in the work file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "batch_company.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "host/session.h"
#include "paybatch.h"
#include "screen/drive/drive.h"
#include "testsupport/company_db.h"
#include "testsupport/script_guard.h"
#include "testsupport/use_pws.h"

namespace {

namespace fs = std::filesystem;

constexpr char clerk[] = "CLERK";

class BatchEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(
        open_batch_company("/tmp/paybatch_editor_XXXXXX", clerk, folder_, s_, db_));
    globals_block()->work_date = str_date_from_ymd(2026, 12, 28);
    ASSERT_TRUE(put_system_default(db_, 15, "W"));
    ASSERT_EQ(session_open(s_, "PAYBATCH", &w_), session_ok) << msg_log_text(0);
    ASSERT_NE(pb_block_of(w_), nullptr);
  }
  void TearDown() override {
    if (w_) {
      if (block()->image_count) msg_script_expect("Quit anyway", "Y");
      EXPECT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
      EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
    }
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
    msg_script_clear();
    up_sign_on("");
    for (const char *v : {"TMPDIR", "XDG_RUNTIME_DIR"}) unsetenv(v);
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  pb_block *block() const { return pb_block_of(w_); }

  // An employee with his name record. -> the employee record.
  int64_t employee(const char *name) {
    memory_module *n = rcalc(db_, dadfil(db_, get_name_table));
    EXPECT_NE(n, nullptr);
    fld_put(n, 1, 1, name);
    fld_put(n, 2, 1, name);
    const int64_t name_dma = rcwrt(db_, n);
    sb_free_module(n);
    memory_module *p = rcalc(db_, dadfil(db_, get_employee_table));
    EXPECT_NE(p, nullptr);
    fld_put_dint(p, 1, 0, low_word(name_dma), high_word(name_dma));
    const int64_t dma = rcwrt(db_, p);
    sb_free_module(p);
    EXPECT_NE(dma, 0);
    return dma;
  }

  // Image k of a batch of count: its net k x 100 and its first distribution line k x 1000
  // tell it apart.
  static pb_image numbered(uint32_t k) {
    pb_image im{};
    im.net = static_cast<int32_t>(k * 100);
    im.gross = static_cast<int32_t>(k * 1000);
    im.distribution_amount[0] = im.gross;
    return im;
  }
  // A batch of count numbered images in the work file, none opened; visible lines of the list.
  void batch(uint32_t count, uint16_t visible = 12) {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    use_thread_pws(w_);
    pb_block *b = block();
    ASSERT_TRUE(pb_work_file_empty(b));
    b->batch_net = 0;
    for (uint32_t k = 1; k <= count; ++k) {
      ASSERT_TRUE(pb_image_write(b, k, numbered(k)));
      b->batch_net += numbered(k).net;
    }
    b->image_count = static_cast<uint16_t>(count);
    b->current_image = 0;
    b->list_line = 0;
    w_->prompt_recs[pb_prompt::list]->page_lines = visible;
  }
  // Puts the cursor on the list at image n on line h (the detail opened) and runs a handler.
  void at(uint16_t n, uint16_t h) {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    use_thread_pws(w_);
    block()->current_image = n;
    block()->list_line = h;
    w_->cur_prompt = pb_prompt::list;
    w_->cur_line = h;
    w_->pmt_ctl.exit_code = 6;
    ASSERT_EQ(scr_drive_call(hold.get(), "paybatch", "paybatch_fill_lines", nullptr, nullptr),
              drive_ok);
    ASSERT_EQ(scr_drive_call(hold.get(), "paybatch", "paybatch_edit", nullptr, nullptr), drive_ok);
  }
  void run(const char *handler, uint16_t event = 0, const char *input = nullptr) {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    use_thread_pws(w_);
    w_->pmt_ctl.exit_code = event;
    ASSERT_EQ(scr_drive_call(hold.get(), "paybatch", handler, input, nullptr), drive_ok);
  }
  // A detail prompt's line typed: the cursor put there and the handler run.
  void typed(const char *handler, uint16_t prompt, uint16_t line, const char *input,
             uint16_t event = 1) {
    {
      scr_drive_hold hold(w_);
      ASSERT_TRUE(hold.held());
      w_->cur_prompt = prompt;
      w_->cur_line = line;
    }
    run(handler, event, input);
  }
  std::string text(uint16_t prompt, uint16_t line = 1) {
    scr_drive_hold hold(w_);
    EXPECT_TRUE(hold.held());
    use_thread_pws(w_);
    std::string s = fld_text(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line));
    return s.substr(0, s.find('\xFF'));
  }
  void put(uint16_t prompt, uint16_t line, const char *t) {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    use_thread_pws(w_);
    fld_put(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line), t);
  }
  int64_t hidden_of(uint16_t prompt, uint16_t line) {
    scr_drive_hold hold(w_);
    EXPECT_TRUE(hold.held());
    use_thread_pws(w_);
    return fld_dint(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line));
  }
  pb_image image(uint32_t n) {
    pb_image im{};
    EXPECT_TRUE(pb_image_read(block(), n, &im));
    return im;
  }
  int64_t file_size() {
    struct stat st {};
    EXPECT_EQ(stat(block()->file_path, &st), 0);
    return st.st_size;
  }

  ScriptGuard guard_;
  std::string folder_;
  session *s_ = nullptr;
  PWS *w_ = nullptr;
  int16_t db_ = 0;
};

std::string net_text(uint32_t image, uint32_t count) {
  return image >= 1 && image <= count ? std::to_string(image * 100) : std::string();
}

// The highlight moved by the list's events through 30 images on 12 visible lines: where it
// lands, the list line's net, the detail's net, and the first and last lines painted.
TEST_F(BatchEditor, TheListsEventsMoveTheHighlight) {
  struct Case {
    const char *what;
    uint16_t n, h, event, line;  // line: the clicked line, or the thumb's place + 1
    uint16_t to_n, to_h;
  };
  const Case cases[] = {
      {"page down", 5, 5, 9, 0, 17, 12},
      {"page down to the place after the last", 29, 12, 46, 0, 31, 12},
      {"page up", 20, 5, 8, 0, 8, 1},
      {"page up not before the first", 5, 5, 45, 0, 1, 1},
      {"down", 5, 5, 2, 0, 6, 6},
      {"down scrolls at the last line", 17, 12, 1, 0, 18, 12},
      {"down to the place after the last", 30, 12, 4, 0, 31, 12},
      {"no further down", 31, 12, 2, 0, 31, 12},
      {"event 19 counts as down", 5, 5, 19, 0, 6, 6},
      {"up", 5, 5, 3, 0, 4, 4},
      {"up scrolls at the first line", 13, 1, 5, 0, 12, 1},
      {"no further up", 1, 1, 41, 0, 1, 1},
      {"event 17 counts as up", 5, 5, 17, 0, 4, 4},
      {"first", 20, 5, 7, 0, 1, 1},
      {"last", 5, 5, 10, 0, 31, 12},
      {"a click", 5, 5, 28, 9, 9, 9},
      {"a click under the place after the last", 25, 5, 28, 12, 31, 11},
      {"the thumb", 5, 5, 40, 20, 20, 12},
      {"the thumb upward", 20, 12, 40, 15, 15, 7},
      {"no movement", 5, 5, 6, 0, 5, 5},
  };
  ASSERT_NO_FATAL_FAILURE(batch(30));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(at(c.n, c.h));
    {
      scr_drive_hold hold(w_);
      ASSERT_TRUE(hold.held());
      use_thread_pws(w_);
      if (c.event == 28) w_->cur_line = c.line;
      if (c.event == 40) {
        w_->pws_flags9 &= ~pws9_swallow;
        set_scrollbar_range(pb_prompt::list_bar, 30);
        set_thumb_position(pb_prompt::list_bar, c.line - 1, 30);
      }
    }
    ASSERT_NO_FATAL_FAILURE(run("move", c.event));
    EXPECT_EQ(block()->current_image, c.to_n);
    EXPECT_EQ(block()->list_line, c.to_h);
    EXPECT_EQ(w_->cur_line, c.to_h);
    EXPECT_EQ(text(pb_prompt::list_net, c.to_h), net_text(c.to_n, 30));
    EXPECT_EQ(text(pb_prompt::net), c.to_n <= 30 ? net_text(c.to_n, 30) : "");
    const uint32_t first = c.to_n - c.to_h + 1u;
    EXPECT_EQ(text(pb_prompt::list_net, 1), net_text(first, 30));
    EXPECT_EQ(text(pb_prompt::list_net, 12), net_text(first + 11, 30));
    EXPECT_EQ(text(pb_prompt::list_gross, 1), first <= 30 ? std::to_string(first * 1000) : "");
  }
}

// An opened paycheck goes back into its image only when changed, with its texts cut to their
// widths; a move without movement writes nothing.
TEST_F(BatchEditor, AChangedPaycheckIsWrittenBack) {
  ASSERT_NO_FATAL_FAILURE(batch(3));
  ASSERT_NO_FATAL_FAILURE(at(2, 2));
  put(pb_prompt::wage_units, 1, "4500");
  put(pb_prompt::wage_description, 1, "A description far too long for it");
  put(pb_prompt::memo, 1, std::string(60, 'm').c_str());
  ASSERT_NO_FATAL_FAILURE(run("move", 2));
  EXPECT_EQ(image(2).wage_units[0], 0) << "unchanged: not written";
  ASSERT_NO_FATAL_FAILURE(at(2, 2));
  put(pb_prompt::wage_units, 1, "4500");
  put(pb_prompt::wage_description, 1, "A description far too long for it");
  put(pb_prompt::memo, 1, std::string(60, 'm').c_str());
  block()->changed = 1;
  ASSERT_NO_FATAL_FAILURE(run("move", 6));
  EXPECT_EQ(image(2).wage_units[0], 0) << "no movement: not written";
  ASSERT_NO_FATAL_FAILURE(run("move", 2));
  const pb_image im = image(2);
  EXPECT_EQ(im.wage_units[0], 4500);
  EXPECT_EQ(std::string(im.wage_description[0]), "A description far t");
  EXPECT_EQ(std::string(im.memo), std::string(49, 'm'));
  EXPECT_EQ(im.net, 200);
  EXPECT_EQ(block()->changed, 0);
  EXPECT_EQ(block()->current_image, 3);
}

// A memo typed alone on an opened paycheck is kept: its handler marks the paycheck changed and
// the move writes it back, amounts unchanged; with no paycheck open nothing is marked.
TEST_F(BatchEditor, AMemoTypedAloneIsWrittenBack) {
  ASSERT_NO_FATAL_FAILURE(batch(3));
  ASSERT_NO_FATAL_FAILURE(at(2, 2));
  put(pb_prompt::memo, 1, "Shop overtime 12/22");
  ASSERT_NO_FATAL_FAILURE(typed("memo", pb_prompt::memo, 1, "Shop overtime 12/22"));
  EXPECT_EQ(block()->changed, 1);
  ASSERT_NO_FATAL_FAILURE(typed("move", pb_prompt::list, 2, nullptr, 2));  // down the list
  const pb_image im = image(2);
  EXPECT_EQ(std::string(im.memo), "Shop overtime 12/22");
  EXPECT_EQ(im.net, numbered(2).net);
  EXPECT_EQ(block()->changed, 0);
  block()->current_image = 0;
  ASSERT_NO_FATAL_FAILURE(typed("memo", pb_prompt::memo, 1, "x"));
  EXPECT_EQ(block()->changed, 0);
}

// Inserting an empty paycheck before image 3 of 5 moves images 3 to 5 one place on.
TEST_F(BatchEditor, AddingBeforeTheThirdOfFive) {
  ASSERT_NO_FATAL_FAILURE(batch(5));
  ASSERT_NO_FATAL_FAILURE(at(3, 3));
  ASSERT_NO_FATAL_FAILURE(run("addemp"));
  EXPECT_EQ(block()->image_count, 6);
  EXPECT_EQ(block()->current_image, 3);
  EXPECT_EQ(file_size(), 6 * 12816);
  const int32_t nets[6] = {100, 200, 0, 300, 400, 500};
  for (uint32_t k = 1; k <= 6; ++k) EXPECT_EQ(image(k).net, nets[k - 1]) << k;
  EXPECT_EQ(image(3).employee, 0);
  EXPECT_EQ(text(pb_prompt::list_net, 3), "");
  EXPECT_EQ(text(pb_prompt::list_net, 4), "300");
  EXPECT_EQ(block()->changed, 1);
}

// Removing paychecks: one of several closes the gap and takes its net out of the batch's; the
// only one leaves an empty list, an empty work file and the cursor in the detail.
TEST_F(BatchEditor, RemovingPaychecks) {
  ASSERT_NO_FATAL_FAILURE(batch(3));
  ASSERT_NO_FATAL_FAILURE(at(2, 2));
  ASSERT_NO_FATAL_FAILURE(run("removeemp"));
  EXPECT_EQ(block()->image_count, 2);
  EXPECT_EQ(file_size(), 2 * 12816);
  EXPECT_EQ(image(2).net, 300);
  EXPECT_EQ(block()->batch_net, 400);
  EXPECT_EQ(text(pb_prompt::batch_net), "400");
  EXPECT_EQ(text(pb_prompt::list_net, 2), "300");
  EXPECT_EQ(text(pb_prompt::list_net, 3), "");

  ASSERT_NO_FATAL_FAILURE(batch(1));
  ASSERT_NO_FATAL_FAILURE(at(1, 1));
  ASSERT_NO_FATAL_FAILURE(run("removeemp"));
  EXPECT_EQ(block()->image_count, 0);
  EXPECT_EQ(file_size(), 0);
  EXPECT_NE(w_->cur_prompt, pb_prompt::list);
  EXPECT_EQ(text(pb_prompt::list, 1), "");
  EXPECT_EQ(text(pb_prompt::list_net, 1), "");
  EXPECT_EQ(block()->batch_net, 0);
}

// Exchanging a paycheck with the next: nothing on the last one.
TEST_F(BatchEditor, SwappingWithTheNext) {
  ASSERT_NO_FATAL_FAILURE(batch(5));
  ASSERT_NO_FATAL_FAILURE(at(5, 5));
  ASSERT_NO_FATAL_FAILURE(run("swap"));
  for (uint32_t k = 1; k <= 5; ++k) EXPECT_EQ(image(k).net, static_cast<int32_t>(k * 100));
  ASSERT_NO_FATAL_FAILURE(at(2, 2));
  ASSERT_NO_FATAL_FAILURE(run("swap"));
  EXPECT_EQ(image(2).net, 300);
  EXPECT_EQ(image(3).net, 200);
  EXPECT_EQ(text(pb_prompt::list_net, 2), "300");
  EXPECT_EQ(text(pb_prompt::list_net, 3), "200");
  EXPECT_EQ(text(pb_prompt::net), "300");
}

// A line shows its employee's name; one without an employee its columns but no name, an
// empty image nothing.
TEST_F(BatchEditor, ListLinesWithAndWithoutEmployee) {
  const int64_t e = employee("Ann Able");
  ASSERT_NO_FATAL_FAILURE(batch(3));
  {
    pb_image im = numbered(1);
    im.employee = e;
    ASSERT_TRUE(pb_image_write(block(), 1, im));
    ASSERT_TRUE(pb_image_write(block(), 3, pb_image{}));
  }
  ASSERT_NO_FATAL_FAILURE(at(1, 1));
  EXPECT_EQ(text(pb_prompt::list, 1), "Ann Able");
  EXPECT_EQ(text(pb_prompt::employee), "Ann Able - Ann Able");
  EXPECT_EQ(text(pb_prompt::list, 2), "");
  EXPECT_EQ(text(pb_prompt::list_gross, 2), "2000");
  EXPECT_EQ(text(pb_prompt::list_net, 2), "200");
  for (uint16_t p = pb_prompt::list; p <= pb_prompt::list_net; ++p) EXPECT_EQ(text(p, 3), "") << p;
}

// A typed tax or deduction amount goes into the open paycheck: an employer's share leaves the
// net, an employee's share or a deduction changes it, and the list's net, the paycheck's and
// the batch's agree; a deleted deduction line closes up through line 6 only.
TEST_F(BatchEditor, TypedTaxesAndDeductions) {
  ASSERT_NO_FATAL_FAILURE(batch(2));
  pb_image im = numbered(1);
  im.gross = 60000;
  im.tax_4_employee = 3720;
  im.tax_4_employer = 3720;
  for (int i = 0; i < 4; ++i) im.flagged_amount[i] = 100 * (i + 1);
  for (int i = 0; i < 9; ++i) im.after_tax_amount[i] = 10 * (i + 1);
  im.flagged_total = 1000;
  im.after_tax_total = 450;
  im.net = pb_image_net(im);
  EXPECT_EQ(im.net, 60000 - 3720 - 1000 - 450);
  ASSERT_TRUE(pb_image_write(block(), 1, im));
  block()->batch_net = im.net + 200;
  ASSERT_NO_FATAL_FAILURE(at(1, 1));
  const auto agree = [&](int32_t net) {
    EXPECT_EQ(block()->image.net, net);
    EXPECT_EQ(text(pb_prompt::list_net, 1), std::to_string(net));
    EXPECT_EQ(text(pb_prompt::net), std::to_string(net));
    EXPECT_EQ(block()->batch_net, net + 200);
    EXPECT_EQ(text(pb_prompt::batch_net), std::to_string(net + 200));
  };
  const int32_t net = im.net;

  ASSERT_NO_FATAL_FAILURE(typed("otherded", pb_prompt::tax_4, 2, "1234"));
  EXPECT_EQ(block()->image.tax_4_employer, 1234);
  EXPECT_EQ(block()->image.tax_4_employee, 3720);
  agree(net);
  ASSERT_NO_FATAL_FAILURE(typed("otherded", pb_prompt::tax_4, 1, "4000"));
  EXPECT_EQ(block()->image.tax_4_employee, 4000);
  agree(net - 280);

  struct Case {
    const char *what;
    uint16_t prompt, line;
    std::vector<int32_t> flagged, after_tax;  // the first nine lines after it
  };
  const Case cases[] = {
      {"flagged 2 of 4 deleted",
       pb_prompt::flagged_amount,
       2,
       {100, 300, 400, 0, 0, 0, 0, 0, 0},
       {10, 20, 30, 40, 50, 60, 70, 80, 90}},
      {"after-tax 8 of 9 cleared, 9 kept",
       pb_prompt::after_tax_amount,
       8,
       {100, 300, 400, 0, 0, 0, 0, 0, 0},
       {10, 20, 30, 40, 50, 60, 70, 0, 90}},
      {"after-tax 2 of 9: up to line 6",
       pb_prompt::after_tax_amount,
       2,
       {100, 300, 400, 0, 0, 0, 0, 0, 0},
       {10, 30, 40, 50, 60, 0, 70, 0, 90}},
  };
  int32_t left = net - 280;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(typed("otherded", c.prompt, c.line, "", 11));
    int64_t deductions = 0;
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(block()->image.flagged_amount[i], c.flagged[i]) << i + 1;
      EXPECT_EQ(block()->image.after_tax_amount[i], c.after_tax[i]) << i + 1;
      deductions += c.flagged[i] + c.after_tax[i];
    }
    left = static_cast<int32_t>(60000 - 4000 - deductions);
    agree(left);
  }
}

// The distribution's first line balances the gross against the other lines.
TEST_F(BatchEditor, TheDistributionBalances) {
  ASSERT_NO_FATAL_FAILURE(batch(1));
  pb_image im = numbered(1);
  im.gross = 67500;
  ASSERT_TRUE(pb_image_write(block(), 1, im));
  ASSERT_NO_FATAL_FAILURE(at(1, 1));
  put(pb_prompt::distribution_amount, 2, "5000");
  put(pb_prompt::distribution_amount, 3, "2500");
  ASSERT_NO_FATAL_FAILURE(typed("amount", pb_prompt::distribution_amount, 2, "5000"));
  EXPECT_EQ(text(pb_prompt::distribution_amount, 1), "60000");
  EXPECT_EQ(block()->image.distribution_amount[0], 60000);
  EXPECT_NE(block()->changed, 0);
}

// The state prompt says once how a batch starts, while no batch is listed.
TEST_F(BatchEditor, TheStateReminderIsShownOnce) {
  ASSERT_NO_FATAL_FAILURE(typed("state", pb_prompt::state, 1, "MN"));
  ASSERT_NO_FATAL_FAILURE(typed("state", pb_prompt::state, 1, "MN"));
  int said = 0;
  for (int32_t i = 0; i < msg_log_count(); ++i)
    said += std::string(msg_log_text(i)).find("You must press [F4]") != std::string::npos;
  EXPECT_EQ(said, 1);
}

// Toggling between list and detail, and the detail lines' own up and down.
TEST_F(BatchEditor, ToggleAndStayfield) {
  ASSERT_NO_FATAL_FAILURE(batch(3));
  ASSERT_NO_FATAL_FAILURE(at(2, 2));
  ASSERT_NO_FATAL_FAILURE(run("paybatch_toggle"));
  EXPECT_EQ(w_->cur_prompt, pb_prompt::wage_units);
  EXPECT_EQ(w_->cur_line, 1);
  EXPECT_EQ(w_->pws_flags2 & pws2_keep_across_open, 0u);
  ASSERT_NO_FATAL_FAILURE(run("paybatch_toggle"));
  EXPECT_EQ(w_->cur_prompt, pb_prompt::list);
  EXPECT_EQ(w_->cur_line, 2);
  EXPECT_NE(w_->pws_flags2 & pws2_keep_across_open, 0u);

  put(pb_prompt::wage_units, 0, "");
  put(pb_prompt::wage_units, 1, "1");
  put(pb_prompt::wage_units, 2, "2");
  {
    scr_drive_hold hold(w_);
    use_thread_pws(w_);
    w_->cur_prompt = pb_prompt::wage_units;
    w_->cur_line = 2;
  }
  ASSERT_NO_FATAL_FAILURE(run("stayfield", 2));
  EXPECT_EQ(w_->cur_line, 3);
  ASSERT_NO_FATAL_FAILURE(run("stayfield", 2));
  EXPECT_EQ(w_->cur_line, 3) << "past the last line";
  ASSERT_NO_FATAL_FAILURE(run("stayfield", 3));
  EXPECT_EQ(w_->cur_line, 2);
}

// The opened paycheck's wage lines, written straight into the image of an employee of rate
// 15.00: line 1 regular 40.00 hours, further lines as given; the distribution's first line
// the gross less a second line of 50.00.
class OpenedPaycheck : public BatchEditor {
 protected:
  // An employee whose name record links him (field 3), with the raw items given.
  int64_t payee(const char *name, std::initializer_list<std::pair<int16_t, int64_t>> items = {}) {
    memory_module *n = rcalc(db_, dadfil(db_, get_name_table));
    EXPECT_NE(n, nullptr);
    fld_put(n, 1, 1, name);
    fld_put(n, 2, 1, name);
    const int64_t name_dma = rcwrt(db_, n);
    sb_free_module(n);
    memory_module *p = rcalc(db_, dadfil(db_, get_employee_table));
    EXPECT_NE(p, nullptr);
    fld_put_dint(p, 1, 0, low_word(name_dma), high_word(name_dma));
    fld_put(p, 11, 1, "W");
    fld_put(p, 18, 1, "REG");
    for (const auto &[item, v] : items)
      fld_put_dint(p, item, (item == -2 || item == -8 || item == -148 || item == -54) ? 2 : 4,
                   static_cast<uint32_t>(v), 0);
    const int64_t dma = rcwrt(db_, p);
    sb_free_module(p);
    n = rcred(db_, low_word(name_dma), high_word(name_dma));
    EXPECT_NE(n, nullptr);
    fld_put_dint(n, 3, 0, low_word(dma), high_word(dma));
    EXPECT_NE(rcwrt(db_, n), 0);
    sb_free_module(n);
    return dma;
  }
  void paycheck(int64_t employee_dma) {
    ASSERT_NO_FATAL_FAILURE(batch(2));
    pb_image im{};
    im.employee = employee_dma;
    im.wage_units[0] = 4000;
    im.wage_rate[0] = 1500;
    std::strcpy(im.wage_description[0], "Regular");
    im.gross = 60000;
    im.distribution_amount[0] = 55000;
    im.distribution_amount[1] = 5000;
    im.net = 60000;
    ASSERT_TRUE(pb_image_write(block(), 1, im));
    block()->batch_net = 60000 + 200;
    ASSERT_NO_FATAL_FAILURE(at(1, 1));
  }
  // The list's net, the paycheck's and the batch's agree.
  void nets_agree() {
    const int32_t net = block()->image.net;
    EXPECT_EQ(net, pb_image_net(block()->image));
    EXPECT_EQ(text(pb_prompt::list_net, 1), net ? std::to_string(net) : "");
    EXPECT_EQ(text(pb_prompt::net), std::to_string(net));
    EXPECT_EQ(block()->batch_net, net + 200);
    EXPECT_EQ(text(pb_prompt::batch_net), std::to_string(net + 200));
  }
  bool said(const std::string &what) {
    for (int32_t i = 0; i < msg_log_count(); ++i)
      if (std::string(msg_log_text(i)).find(what) != std::string::npos) return true;
    return false;
  }
};

// More units on the regular line raise the regular amount, the gross and the distribution's
// first line by their pay; the nets follow.
TEST_F(OpenedPaycheck, UnitsRaiseTheRegularAmount) {
  ASSERT_NO_FATAL_FAILURE(paycheck(payee("Ann Able")));
  EXPECT_EQ(text(pb_prompt::wage_description, 2), "Overtime") << "the overtime line put in";
  put(pb_prompt::wage_units, 1, "4500");
  ASSERT_NO_FATAL_FAILURE(typed("units", pb_prompt::wage_units, 1, "4500"));
  EXPECT_EQ(block()->regular_amount, 67500);
  EXPECT_EQ(block()->image.gross, 67500);
  EXPECT_EQ(block()->image.distribution_amount[0], 62500);
  EXPECT_EQ(text(pb_prompt::distribution_amount, 1), "62500");
  EXPECT_EQ(text(pb_prompt::total_earnings), "67500");
  EXPECT_EQ(text(pb_prompt::wage_code, 1), "REG") << "the employee's wage code";
  EXPECT_NE(block()->changed, 0);
  nets_agree();
  // Moving on writes the paycheck back as computed.
  {
    scr_drive_hold hold(w_);
    w_->cur_prompt = pb_prompt::list;
  }
  ASSERT_NO_FATAL_FAILURE(run("move", 2));
  const pb_image im = image(1);
  EXPECT_EQ(im.wage_units[0], 4500);
  EXPECT_EQ(im.gross, 67500);
  EXPECT_EQ(im.distribution_amount[0], 62500);
}

// A line's description from its kinds, when empty or "regular"; the pay of each kind.
TEST_F(OpenedPaycheck, LinesTakeTheirKindsWords) {
  struct Case {
    const char *flags, *description, *units, *rate;
    const char *becomes;
    int32_t gross;  // with the regular line's 60000
  };
  const Case cases[] = {
      {"5", "regular", "800", "1500", "Vacation", 72000},
      {"", "", "800", "1500", "Regular", 72000},
      {"45", "REGULAR", "800", "1500", "Sick,Vacation", 72000},
      {"7", "", "", "5000", "Bonus", 65000},
      {"0", "", "", "100000", "Salary", 160000},
      {"8", "", "100", "2500", "", 62500},
      {"5", "Paid leave", "800", "1500", "Paid leave", 72000},
  };
  ASSERT_NO_FATAL_FAILURE(paycheck(payee("Ann Able")));
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.flags) + " " + c.description);
    put(pb_prompt::wage_units, 3, c.units);
    put(pb_prompt::wage_rate, 3, c.rate);
    put(pb_prompt::wage_flags, 3, c.flags);
    put(pb_prompt::wage_description, 3, c.description);
    ASSERT_NO_FATAL_FAILURE(typed("units", pb_prompt::wage_rate, 3, c.rate));
    EXPECT_EQ(text(pb_prompt::wage_description, 3), c.becomes);
    EXPECT_EQ(block()->image.gross, c.gross);
    nets_agree();
  }
}

// A deleted wage line takes its units and rate away and the distribution lines after it up.
TEST_F(OpenedPaycheck, ADeletedLine) {
  ASSERT_NO_FATAL_FAILURE(paycheck(payee("Ann Able")));
  ASSERT_NO_FATAL_FAILURE(typed("units", pb_prompt::wage_units, 1, "", 11));
  EXPECT_EQ(text(pb_prompt::wage_units, 1), "");
  EXPECT_EQ(text(pb_prompt::wage_rate, 1), "");
  EXPECT_EQ(block()->image.distribution_amount[1], 0);
  EXPECT_EQ(block()->image.gross, 0);
  nets_agree();
}

// The flags typed on a line must hold the employee's exemptions.
TEST_F(OpenedPaycheck, ExemptionsAgainstTheFilingStatus) {
  ASSERT_NO_FATAL_FAILURE(paycheck(payee("Ann Able", {{-10, 0x20}})));  // exempt from code 2
  put(pb_prompt::wage_flags, 1, "");
  ASSERT_NO_FATAL_FAILURE(typed("units", pb_prompt::wage_flags, 1, ""));
  EXPECT_TRUE(said("Tax exemptions don't match employee filing status"));
  msg_log_clear();
  put(pb_prompt::wage_flags, 1, pb_flags_text(0x2000).c_str());
  ASSERT_NO_FATAL_FAILURE(typed("units", pb_prompt::wage_flags, 1, "D"));
  EXPECT_FALSE(said("Tax exemptions don't match"));
}

// G/L accounts: the cash account must be a cash account; a distribution line without an amount
// takes its wage line's pay, a prepaid line none; an account not found holds the list.
TEST_F(OpenedPaycheck, AccountsTyped) {
  const auto account = [&](const char *number, uint32_t flags) {
    memory_module *gl = rcalc(db_, dadfil(db_, get_gl_table));
    EXPECT_NE(gl, nullptr);
    fld_put(gl, 1, 1, number);
    fld_put(gl, 2, 1, number);
    fld_put_dint(gl, -20, 4, flags, 0);
    const int64_t dma = rcwrtd(db_, gl);
    EXPECT_NE(dma, 0);
  };
  account("1010", 0x400);
  account("6000", 0);
  ASSERT_NO_FATAL_FAILURE(paycheck(payee("Ann Able")));

  put(pb_prompt::cash_account, 1, "6000");
  ASSERT_NO_FATAL_FAILURE(typed("account", pb_prompt::cash_account, 1, "6000"));
  EXPECT_TRUE(said("Account type must be CASH"));
  msg_log_clear();
  put(pb_prompt::cash_account, 1, "1010");
  ASSERT_NO_FATAL_FAILURE(typed("account", pb_prompt::cash_account, 1, "1010"));
  EXPECT_FALSE(said("Account type must be CASH"));
  EXPECT_NE(block()->posting_accounts[0].gl_account, 0);

  put(pb_prompt::wage_units, 3, "800");
  put(pb_prompt::wage_rate, 3, "1500");
  put(pb_prompt::wage_flags, 3, "5");
  ASSERT_NO_FATAL_FAILURE(typed("units", pb_prompt::wage_units, 3, "800"));
  put(pb_prompt::distribution_amount, 2, "");
  put(pb_prompt::distribution_account, 3, "6000");
  ASSERT_NO_FATAL_FAILURE(typed("account", pb_prompt::distribution_account, 3, "6000"));
  EXPECT_EQ(text(pb_prompt::distribution_amount, 3), "12000");
  EXPECT_EQ(block()->image.distribution_amount[2], 12000);
  EXPECT_EQ(text(pb_prompt::distribution_amount, 1), "72000") << "line 2 empty: line 3 not counted";
  EXPECT_NE(hidden_of(pb_prompt::distribution_account, 3), 0);
  put(pb_prompt::distribution_amount, 2, "1");
  put(pb_prompt::distribution_account, 3, "6000");
  ASSERT_NO_FATAL_FAILURE(typed("account", pb_prompt::distribution_account, 3, "6000"));
  EXPECT_EQ(text(pb_prompt::distribution_amount, 3), "12000") << "an amount is kept";
  ASSERT_NO_FATAL_FAILURE(typed("amount", pb_prompt::distribution_amount, 2, "1"));
  EXPECT_EQ(text(pb_prompt::distribution_amount, 1), "59999");

  put(pb_prompt::wage_flags, 4, "B");
  put(pb_prompt::wage_rate, 4, "100");
  put(pb_prompt::distribution_account, 4, "6000");
  ASSERT_NO_FATAL_FAILURE(typed("account", pb_prompt::distribution_account, 4, "6000"));
  EXPECT_TRUE(said("Prepaid wages can't be disbursed on paycheck"));
  EXPECT_EQ(text(pb_prompt::distribution_amount, 4), "");

  // A set refusal is lifted by an account taken; one not on file is no refusal.
  block()->account_refused = 1;
  put(pb_prompt::distribution_account, 3, "9999");
  ASSERT_NO_FATAL_FAILURE(typed("account", pb_prompt::distribution_account, 3, "9999"));
  EXPECT_EQ(block()->account_refused, 0);
}

// Another employee typed into the paycheck: his own paycheck over it, or a reason why not.
TEST_F(OpenedPaycheck, AnotherEmployee) {
  const int64_t ann = payee("Ann Able");
  payee("Bob Brown", {{-14, 2000}, {-54, 4000}});
  payee("Cy Gone", {{-14, 2000}, {-54, 4000}, {-2, str_date_from_ymd(2026, 3, 1)}});
  payee("Di Paid", {{-14, 2000}, {-54, 4000}, {-8, str_date_from_ymd(2026, 12, 28)}});
  ASSERT_NO_FATAL_FAILURE(paycheck(ann));
  put(pb_prompt::check_date, 1, "12/28/2026");
  const struct {
    const char *name, *message;
  } refused[] = {{"Cy Gone", "Employee terminated"},
                 {"Di Paid", "Employee already paid for this period"}};
  for (const auto &r : refused) {
    SCOPED_TRACE(r.name);
    msg_log_clear();
    put(pb_prompt::employee, 1, r.name);
    ASSERT_NO_FATAL_FAILURE(typed("employee", pb_prompt::employee, 1, r.name));
    EXPECT_TRUE(said(r.message)) << msg_log_text(0);
    EXPECT_EQ(image(1).employee, ann);
    EXPECT_EQ(text(pb_prompt::list, 1), "Ann Able");
  }
  put(pb_prompt::employee, 1, "Bob Brown");
  ASSERT_NO_FATAL_FAILURE(typed("employee", pb_prompt::employee, 1, "Bob Brown"));
  const pb_image im = image(1);
  EXPECT_NE(im.employee, ann);
  EXPECT_EQ(im.gross, 80000);
  EXPECT_EQ(text(pb_prompt::list, 1), "Bob Brown");
  EXPECT_EQ(text(pb_prompt::employee), "Bob Brown - Bob Brown");
  EXPECT_EQ(block()->image_count, 2);
  EXPECT_EQ(block()->batch_net, im.net + 200);
  EXPECT_EQ(text(pb_prompt::list_net, 1), std::to_string(im.net));
  EXPECT_EQ(text(pb_prompt::batch_net), std::to_string(im.net + 200));
}

}  // namespace
