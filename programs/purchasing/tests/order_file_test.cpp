// Filing, showing, browsing and deleting purchase orders in a running session: the number a new
// order gets, the stored next number, the copy of a shown order, the document event of a refile
// and its question, the hand-back to the screen that opened the order, the items' lists, the
// memorized order's use count, the lock of change mode, 'P' from a new screen, the group list,
// the search criteria, the caption, the rights of played keys, a site of its own, and the
// printed order through "zrk173".
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/search.h"
#include "common/rt/sitecode.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "order_fixture.h"
#include "platform/print/print_job.h"
#include "report/printers/backend.h"
#include "report/printers/definition.h"
#include "report/printers/printer_list.h"
#include "testsupport/pdf_tools.h"

namespace {

using order_test::order_test_base;

// A document event as reported: its kind, the event, and the first line's quantity of the
// record and of its earlier copy ("-" none).
struct event_seen {
  std::string kind;
  int32_t event;
  std::string now, before;
};
std::vector<event_seen> events;
std::string quantity_of(memory_module *r) {
  const char *t = r ? fld_text(r, po_fld_ordered, 1) : nullptr;
  return r ? (t ? t : "") : "-";
}
void listen(memory_module *record, memory_module *old_record, const char *kind, int32_t event,
            void *) {
  events.push_back({kind ? kind : "", event, quantity_of(record), quantity_of(old_record)});
}

class OrderFiling : public order_test_base {
 protected:
  void SetUp() override {
    start_orders("vanta_po_file");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(up_define_table(db_, "MEMORIZE", "1/4008/20", nullptr), up_ok);
    store_next("1001");
    acme_ = vendor("ACME", "Acme Supply");
    widget_ = item("WIDGET", "Widget", 25000);
    w_ = open_order();
    ASSERT_NE(w_, nullptr);
    events.clear();
    ASSERT_EQ(acc_listen_doc_events(listen, nullptr), 0);
  }
  void TearDown() override {
    acc_unlisten_doc_events(listen, nullptr);
    if (w_ && s_ && !(w_->pws_flags1 & pws1_end_screen)) leave(w_);
    order_test_base::TearDown();
  }
  po_block *b() { return po_block_of(w_); }

  // A new order typed: number, the vendor and one line of the widget.
  void type(const char *number, const char *quantity = "3", const char *cost = "25000") {
    as_screen(w_, [] { po_clear(); });
    put(w_, "PO", number);
    put(w_, "NM", "ACME");
    put_link(w_, "NM", acme_);
    put(w_, "QO", quantity);
    put(w_, "ND", quantity);
    put(w_, "IN", "WIDGET");
    put_link(w_, "IN", widget_);
    put(w_, "DS", "Widget");
    put(w_, "UC", cost);
  }
  // Files what the screen holds (a typed change) -> the filed order's address.
  int64_t file(uint16_t key = 0, const char *answer = "N") {
    msg_log_clear();
    int64_t dma = 0;
    as_screen(
        w_,
        [&] {
          b()->changed = 1;
          w_->pmt_ctl.end_key = key;
          w_->pws_flags1 &= ~pws1_stay;
          po_file_order();
          dma = po_find_number(db_, w_->last_doc_key, 0);
        },
        answer);
    return dma;
  }
  // Shows the order at dma (for change with edit).
  void show(int64_t dma, bool edit = false) {
    as_screen(w_, [&] {
      b()->doc_dma = dma;
      b()->edit_mode = edit ? 1 : 0;
      po_load_order(w_, db_);
    });
  }
  std::string next_number() {
    char out[40] = {};
    smod_next_number(db_, "po", "po", 0, globals_block()->station_id, out, sizeof out - 1);
    return out;
  }
  std::string today() {
    char t[16] = {};
    str_from_date8(acc_today(nullptr), t, sizeof t - 1);
    return t;
  }
  int64_t browse(char letter) {
    msg_log_clear();
    int64_t shown = 0;
    as_screen(w_, [&] {
      po_browse_orders(w_, db_, letter);
      shown = b()->doc_dma;
    });
    return shown;
  }
  uint16_t memo_count(int64_t memo) {
    memory_module *m = rcred(db_, low_word(memo), high_word(memo));
    EXPECT_NE(m, nullptr);
    const auto n = m ? static_cast<uint16_t>(fld_dint(m, -6, 2)) : 0;
    if (m) sb_free_module(m);
    return n;
  }
  PWS *w_ = nullptr;
  int64_t acme_ = 0, widget_ = 0;
};

// A new order whose number another holds gets the next free one, and the message names both
// on two lines; the stored next number follows it.
TEST_F(OrderFiling, ANewOrderWhoseNumberIsUsedGetsTheNextFree) {
  type("1001");
  const int64_t first = file();
  ASSERT_NE(first, 0) << msg_log_text(0);
  EXPECT_EQ(next_number(), "1002");
  type("1001");
  const int64_t second = file();
  ASSERT_NE(second, 0);
  EXPECT_NE(second, first);
  EXPECT_EQ(std::string(w_->last_doc_key), "1002");
  const int32_t said = msg_log_find("has been used");
  ASSERT_GE(said, 0);
  EXPECT_STREQ(msg_log_text(said), "Document number 1001 has been used.\rAssigning 1002 instead.");
  EXPECT_EQ(next_number(), "1003");
  // A filed order keeps what the screen held.
  memory_module *r = rcred(db_, low_word(first), high_word(first));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(fld_dint(r, po_fld_number, 0), acme_);
  EXPECT_EQ(fld_dint(r, po_fld_ordered, 1), widget_);
  EXPECT_STREQ(fld_text(r, po_fld_cycles, 0), "-1") << "a first filing has no cycle limit";
  EXPECT_EQ(fld_dint(r, po_item_date, 2), acc_today(nullptr));
  sb_free_module(r);
  EXPECT_TRUE(events.empty()) << "a new filing reports no event";
}

// The stored next number moves only for a filed number less than 100 above it.
TEST_F(OrderFiling, TheNextNumberMovesOnlyWithin99) {
  struct Case {
    const char *stored, *typed, *after;
  };
  const Case cases[] = {{"2000", "2000", "2001"},
                        {"2000", "2099", "2100"},
                        {"2000", "2100", "2000"},
                        {"2000", "1999", "2000"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    store_next(c.stored);
    type(c.typed);
    ASSERT_NE(file(), 0) << msg_log_text(0);
    EXPECT_EQ(next_number(), c.after);
  }
}

// A refile takes the order out of its items' lists and lists it again once, and reports the
// document event with the earlier record.
TEST_F(OrderFiling, ARefileIsReportedAndListedOnceInItsItems) {
  type("1001");
  const int64_t dma = file();
  ASSERT_NE(dma, 0) << msg_log_text(0);
  EXPECT_EQ(links_of(widget_, pur_item_orders), std::vector<int64_t>{dma});
  show(dma, true);
  EXPECT_EQ(value(w_, "@"), "Change:");
  put(w_, "QO", "5");
  EXPECT_EQ(file(), dma) << msg_log_text(0);
  EXPECT_EQ(links_of(widget_, pur_item_orders), std::vector<int64_t>{dma});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, "PO");
  EXPECT_EQ(events[0].event, acc_event_filed);
  EXPECT_EQ(events[0].now, "5");
  EXPECT_EQ(events[0].before, "3");
  memory_module *r = rcred(db_, low_word(dma), high_word(dma));
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(fld_text(r, po_fld_ordered, 1), "5");
  EXPECT_EQ(fld_dint(r, po_item_flags, 2) & po_flag_refiled, po_flag_refiled);
  sb_free_module(r);
  // The refile let go of the order: it can be taken for change again.
  show(dma, true);
  EXPECT_EQ(value(w_, "@"), "Change:") << msg_log_text(0);
  EXPECT_EQ(value(w_, "QO"), "5");
}

// The copy key on a shown, unchanged order keeps its lines as a new order with the next
// number, the default date and no flags or ship date, and writes nothing.
TEST_F(OrderFiling, TheCopyKeyOnAnUnchangedOrderWritesNothing) {
  type("1001");
  put(w_, "FL", "4");
  const int64_t dma = file();
  ASSERT_NE(dma, 0) << msg_log_text(0);
  show(dma);
  EXPECT_EQ(value(w_, "@"), "Select:");
  put(w_, "DT", "01022026");
  as_screen(w_, [&] {
    b()->copy_request = 1;
    b()->changed = 0;
    po_file_order();
  });
  EXPECT_EQ(value(w_, "@"), "Add:");
  EXPECT_EQ(value(w_, "PO"), "1002");
  EXPECT_EQ(value(w_, "DT"), today());
  EXPECT_EQ(value(w_, "FL"), "");
  EXPECT_EQ(value(w_, "SD"), "");
  EXPECT_EQ(value(w_, "DS"), "Widget");
  EXPECT_EQ(po_find_number(db_, "1002", 0), 0) << "nothing written";
  EXPECT_EQ(b()->doc_dma, 0);
  EXPECT_EQ(b()->changed, 1);
}

// The check refuses before anything is written, in a box, the cursor on the prompt.
TEST_F(OrderFiling, TheCheckRefusesAtThePrompt) {
  struct Case {
    const char *name, *message, *prompt;
    int spoil;
  };
  const Case cases[] = {
      {"no vendor", "?Name error", "NM", 0},
      {"no number", "?Order number error", "PO", 1},
      {"an item refused", "?Inventory error", "IN", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    type("1001");
    if (c.spoil == 0) put_link(w_, "NM", 0);
    if (c.spoil == 1) put(w_, "PO", "");
    if (c.spoil == 2) b()->inventory_error = 1;
    EXPECT_EQ(file(), 0);
    const int32_t said = msg_log_find(c.message);
    ASSERT_GE(said, 0) << msg_log_text(0);
    EXPECT_EQ(msg_log_kind(said), msg_kind_box);
    EXPECT_EQ(w_->cur_prompt, session_prompt(s_, w_, c.prompt));
    EXPECT_EQ(po_find_number(db_, "1001", 0), 0);
    b()->inventory_error = 0;
  }
}

// An order opened from another screen's prompt line goes back into that line (number and
// address) and the order's screen closes.
TEST_F(OrderFiling, AnOrderOpenedFromAPromptLineIsHandedBack) {
  PWS *parent = w_->parent_pws;
  ASSERT_NE(parent, nullptr);
  memory_module *kept = parent->screen_data;
  memory_module *lines = rctmp();
  ASSERT_NE(lines, nullptr);
  parent->screen_data = lines;
  parent->launch_prompt = parent->cur_prompt = 5;
  parent->launch_line = parent->cur_line = 2;
  type("1001");
  file();
  const int64_t dma = po_find_number(db_, "1001", 0);
  parent->screen_data = kept;
  ASSERT_NE(dma, 0) << msg_log_text(0);
  EXPECT_STREQ(fld_text(lines, 5, 2), "1001");
  EXPECT_EQ(fld_dint(lines, 5, 2), dma);
  EXPECT_EQ(parent->handoff_dma, dma);
  EXPECT_NE(w_->pws_flags1 & pws1_end_screen, 0u);
  EXPECT_EQ(parent->launch_prompt, 0);
  parent->handoff_dma = 0;
  sb_free_module(lines);
  session_wait(s_, w_, session_wait_ms);
  w_ = nullptr;
}

// 'P' from a new screen starts just before the number it shows; past the first order it says
// so and starts a new order.
TEST_F(OrderFiling, PreviousStartsBeforeTheNumberShown) {
  std::vector<int64_t> filed;
  for (const char *n : {"1001", "1002", "1003"}) {
    type(n);
    filed.push_back(file());
    ASSERT_NE(filed.back(), 0) << msg_log_text(0);
  }
  as_screen(w_, [] { po_clear(); });
  put(w_, "PO", "1003");
  EXPECT_EQ(browse('P'), filed[1]);
  EXPECT_EQ(value(w_, "PO"), "1002");
  EXPECT_EQ(value(w_, "@"), "Select:");
  EXPECT_EQ(browse('P'), filed[0]);
  EXPECT_EQ(browse('P'), 0);
  EXPECT_GE(msg_log_find("At beginning of file - no more matches"), 0);
  EXPECT_EQ(value(w_, "@"), "Add:");
  EXPECT_EQ(browse('N'), filed[0]);
  EXPECT_EQ(value(w_, "NM"), "ACME");
  EXPECT_EQ(value(w_, "IN"), "WIDGET");
  EXPECT_EQ(value(w_, "XC"), "750");
  EXPECT_EQ(value(w_, "GT"), "750");
}

// A group browse whose criteria no order meets says the end of the file.
TEST_F(OrderFiling, AGroupWithoutAMatchSaysTheEnd) {
  type("1001");
  ASSERT_NE(file(), 0) << msg_log_text(0);
  as_screen(w_, [] { po_clear(); });
  put(w_, "OB", "NOSUCH");
  as_screen(w_, [&] {
    w_->cur_prompt = session_prompt(s_, w_, "OB");
    w_->cur_line = 1;
    po_setkey();
  });
  ASSERT_GT(b()->search.crit_count, 0);
  EXPECT_EQ(browse('G'), 0);
  EXPECT_GE(msg_log_find("At end of file - no more matches"), 0) << msg_log_text(0);
  EXPECT_EQ(value(w_, "@"), "Add:");
}

// A memorized order comes up new; filing it counts one use, deleting it takes that back, and
// the count never goes below 0.
TEST_F(OrderFiling, AMemorizedOrderIsCountedAndDeletingTakesItBack) {
  type("1001");
  put(w_, "SD", "01052027");
  put(w_, "FL", "4");
  const int64_t model = file();
  ASSERT_NE(model, 0) << msg_log_text(0);
  const int64_t memo = record("MEMORIZE", {{1, "MONTHLY"}}, {{1, model}});
  leave(w_);
  msg_script_clear();  // the answer to a question the unchanged order never asked
  globals_block()->main_pws->handoff_dma = memo;
  w_ = open_order();
  ASSERT_NE(w_, nullptr);
  EXPECT_EQ(value(w_, "@"), "Add:");
  EXPECT_EQ(value(w_, "PO"), "1002");
  EXPECT_EQ(value(w_, "DT"), today());
  EXPECT_EQ(value(w_, "SD"), "");
  EXPECT_EQ(value(w_, "FL"), "");
  EXPECT_EQ(value(w_, "DS"), "Widget");
  EXPECT_EQ(b()->kept.memo_dma, memo);

  const int64_t made = file();
  ASSERT_NE(made, 0) << msg_log_text(0);
  EXPECT_EQ(memo_count(memo), 1);
  auto remove = [&](int64_t dma) {
    show(dma);
    msg_log_clear();
    msg_script_expect("D = Delete, Q = Quit", "D");
    as_screen(w_, [] { po_delet(); });
    EXPECT_EQ(msg_script_pending(), 0) << "the question was not asked";
    msg_script_clear();
  };
  remove(made);
  EXPECT_EQ(memo_count(memo), 0);
  EXPECT_EQ(po_find_number(db_, "1002", 0), 0) << msg_log_text(0);
  EXPECT_EQ(links_of(widget_, pur_item_orders), std::vector<int64_t>{model});
  EXPECT_EQ(value(w_, "@"), "Add:");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().event, acc_event_deleted);

  // Another order of the same memorized one, its count already 0.
  type("1005");
  b()->kept.memo_dma = memo;
  const int64_t again = file();
  ASSERT_NE(again, 0);
  memory_module *m = rcredl(db_, low_word(memo), high_word(memo));
  ASSERT_NE(m, nullptr);
  fld_put_dint(m, -6, 2, 0, 0);
  ASSERT_NE(rcwrtd(db_, m), 0);
  remove(again);
  EXPECT_EQ(memo_count(memo), 0);
  EXPECT_EQ(po_find_number(db_, "1005", 0), 0);
}

// The caption names the order and the vendor summary, cut to 40 characters before ")".
TEST_F(OrderFiling, TheCaptionIsCutBeforeItsParenthesis) {
  type("1001");
  const int64_t dma = file();
  ASSERT_NE(dma, 0);
  show(dma);
  const std::string caption = globals_block()->caption;
  EXPECT_EQ(caption, "Purch Ord (1001, Acme Supply, 1 Main St,)");
  EXPECT_EQ(caption.size(), 41u);
}

// With "PIM" naming '3' the filed order prints through "zrk173": the PDF shows the vendor, the
// lines and the total.
TEST_F(OrderFiling, TheFiledOrderPrintsThroughItsReportProgram) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("po_print_pdf_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  char reader[260] = {};
  acc_station_get("ACROBAT PATH", reader, sizeof reader);
  ASSERT_EQ(acc_station_set("ACROBAT PATH", "/bin/true"), 0);
  ASSERT_EQ(up_store_set(nullptr, "PDF FOLDER", folder.c_str()), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "FORMS DESTINATION", "A"), up_ok);
  memory_module *defs = rconel(db_, ptr_definitions_slot);
  ASSERT_NE(defs, nullptr);
  fld_put(defs, ptr_def::windows_name, 1, prn_pdf_printer);
  fld_put(defs, ptr_def::description, 1, "PDF");
  fld_put(defs, ptr_def::id, 1, "4242");
  ASSERT_NE(rcwrtd(db_, defs), 0);
  ptr_set_backend(nullptr);
  ASSERT_EQ(up_store_set(nullptr, "PIM", "3"), up_ok);
  type("7001", "3", "125000");
  put(w_, "QO", "2", 2);
  put(w_, "DS", "Delivery pallet", 2);
  put(w_, "UC", "45000", 2);
  const int64_t dma = file();
  up_store_set(nullptr, "PIM", "");
  ASSERT_NE(dma, 0) << msg_log_text(0);
  std::vector<fs::path> made;
  for (const auto &f : fs::directory_iterator(folder))
    if (f.path().extension() == ".pdf") made.push_back(f.path());
  ASSERT_EQ(made.size(), 1u) << msg_log_text(0);
  const std::string text = pdf_page_text(made[0].string(), 1);
  for (const char *s :
       {"PURCHASE ORDER", "Order 7001", "Acme Supply", "1 Main St", "Vendor ACME", "WIDGET",
        "Widget", "12.50", "37.50", "Delivery pallet", "4.50", "9.00", "Total", "46.50"})
    EXPECT_NE(text.find(s), std::string::npos) << s << " in\n" << text;
  acc_station_set("ACROBAT PATH", reader);
  up_store_set(nullptr, "PDF FOLDER", "");
  up_store_set(nullptr, "FORMS DESTINATION", "");
  fs::remove_all(folder);
}

}  // namespace

namespace {

using order_test::order_test_base;

// The rights of filing, changing and deleting hold for played keys too; a number typed into
// "PO" shows the order filed under it; a site of its own files and shows orders as any other.
class OrderRights : public OrderFiling {
 protected:
  void rights(uint32_t r) {
    ASSERT_EQ(
        up_store_set_right(purch_test::clerk, order_test::order_class, order_test::order_item, r),
        up_ok);
  }
};

TEST_F(OrderRights, PlayedKeysNeedTheRights) {
  type("1001");
  const int64_t dma = file();
  ASSERT_NE(dma, 0) << msg_log_text(0);
  struct Case {
    const char *name;
    uint32_t rights;
    bool shown;  // the filed order on the screen for change, else a new one
    bool filed;
  };
  const Case cases[] = {
      {"a new order without the right to add", 0xFFFF & ~2u, false, false},
      {"a new order with it", 0xFFFF & ~4u, false, true},
      {"a change without the right to change", 0xFFFF & ~4u, true, false},
      {"a change with it", 0xFFFF & ~2u, true, true},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    rights(0xFFFF);
    std::string number = std::to_string(2001 + n++);
    if (c.shown) {
      show(dma, true);
      ASSERT_EQ(value(w_, "@"), "Change:") << msg_log_text(0) << msg_log_count();
      put(w_, "OB", number.c_str());
    } else {
      type(number.c_str());
    }
    rights(c.rights);
    w_->auto_mode = 1;
    file();
    w_->auto_mode = 0;
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    const std::string ob = fld_text(r, po_fld_ob, 0) ? fld_text(r, po_fld_ob, 0) : "";
    sb_free_module(r);
    const bool written = c.shown ? ob == number : po_find_number(db_, number.c_str(), 0) != 0;
    EXPECT_EQ(written, c.filed);
    EXPECT_EQ(value(w_, "@"), "Add:") << "the screen starts a new order either way";
  }
  rights(0xFFFF & ~4u);
  show(dma);
  show(dma, true);
  EXPECT_GE(msg_log_find("You have insufficient privileges to edit this record."), 0);
  EXPECT_EQ(value(w_, "@"), "Select:");
  EXPECT_EQ(b()->edit_mode, 0);
  rights(0xFFFF & ~(8u | 16u));
  msg_log_clear();
  as_screen(w_, [] { po_delet(); });
  EXPECT_EQ(msg_log_find("D = Delete"), -1) << "no right to delete: not even asked";
  EXPECT_NE(po_find_number(db_, "1001", 0), 0);
}

TEST_F(OrderRights, ANumberTypedIntoTheOrderPromptShowsItsOrder) {
  type("1001");
  const int64_t dma = file();
  ASSERT_NE(dma, 0) << msg_log_text(0);
  struct Case {
    const char *typed;
    int64_t shown;
    const char *mode;
  };
  const Case cases[] = {{"1001", dma, "Select:"}, {"1099", 0, "Add:"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    as_screen(w_, [] { po_clear(); });
    put(w_, "PO", c.typed);
    run(w_, "PO", po_order);
    EXPECT_EQ(b()->doc_dma, c.shown);
    EXPECT_EQ(value(w_, "@"), c.mode);
    EXPECT_EQ(value(w_, "NM"), c.shown ? "ACME" : "");
  }
  // The steps go on from the order typed.
  type("1002");
  const int64_t second = file();
  ASSERT_NE(second, 0);
  as_screen(w_, [] { po_clear(); });
  put(w_, "PO", "1001");
  run(w_, "PO", po_order);
  EXPECT_EQ(browse('N'), second);
  EXPECT_EQ(browse('P'), dma);
}

TEST_F(OrderRights, ASiteOfItsOwnLosesNoOrder) {
  ASSERT_EQ(up_store_set(nullptr, "SITE KEY", "ASHCOMBE"), up_ok);
  ASSERT_EQ(acc_site_is("ASHCOMBE"), 1);
  site_register();  // the site's routines, as the product's host has them
  int32_t answered = -1;
  ASSERT_EQ(sb_call_export_result("sitecode", "bldpo_ashcombe", "", &answered), sb_ok)
      << "the site's routines are there";
  EXPECT_EQ(answered, 0);
  type("1001");
  const int64_t dma = file();
  ASSERT_NE(dma, 0) << msg_log_text(0);
  show(dma);
  EXPECT_EQ(value(w_, "@"), "Select:");
  EXPECT_EQ(value(w_, "DS"), "Widget");
  up_store_set(nullptr, "SITE KEY", "");
}

}  // namespace
// Every way out of change mode lets go of the order's lock: the order can be taken for change
// again at once.
TEST_F(OrderFiling, LeavingChangeModeLetsGoOfTheOrder) {
  type("1001");
  const int64_t dma = file();
  ASSERT_NE(dma, 0) << msg_log_text(0);
  struct Case {
    const char *name;
    int way;
  };
  const Case cases[] = {{"a new order", 0},
                        {"a refile", 1},
                        {"the delete question answered Q", 2},
                        {"the changes abandoned for the next order", 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    show(dma, true);
    ASSERT_EQ(value(w_, "@"), "Change:") << msg_log_text(0);
    switch (c.way) {
      case 0:
        as_screen(w_, [] { po_clear(); });
        break;
      case 1:
        put(w_, "OB", c.name);
        ASSERT_EQ(file(), dma);
        break;
      case 2:
        msg_script_expect("D = Delete, Q = Quit", "Q");
        as_screen(w_, [] { po_delet(); });
        EXPECT_EQ(msg_script_pending(), 0);
        msg_script_clear();
        EXPECT_EQ(value(w_, "@"), "Change:");
        as_screen(w_, [] { po_clear(); });
        break;
      case 3:
        b()->changed = 1;
        as_screen(
            w_, [&] { po_browse_orders(w_, db_, 'N'); }, "Y");
        break;
    }
  }
  show(dma, true);
  EXPECT_EQ(value(w_, "@"), "Change:") << msg_log_text(0);
}

namespace {

// The search criteria typed into the order's prompts find the orders they name; the search
// library's match handler walks the same orders.
class OrderSearch : public OrderFiling {
 protected:
  void file_order(const char *number, int64_t vendor, const char *ob, const char *quantity,
                  const char *description) {
    type(number, quantity);
    if (vendor) put_link(w_, "NM", vendor);
    put(w_, "OB", ob);
    put(w_, "DS", description);
    ASSERT_NE(file(), 0) << msg_log_text(0);
  }
  // The numbers 'N' reaches from a new screen with the criterion typed into label.
  std::string found(const char *label, const char *key) {
    as_screen(w_, [] { po_clear(); });
    put(w_, label, key);
    as_screen(w_, [&] {
      w_->cur_prompt = session_prompt(s_, w_, label);
      w_->cur_line = 1;
      po_setkey();
    });
    std::string out;
    for (int n = 0; n < 5 && browse('N'); ++n) out += (out.empty() ? "" : " ") + value(w_, "PO");
    return out;
  }
};

TEST_F(OrderSearch, CriteriaFindTheOrdersTheyName) {
  const int64_t bolt = vendor("BOLT", "Bolt Works");
  file_order("1001", 0, "RUSH", "3", "Widget");
  file_order("1002", bolt, "SLOW", "5", "Bolts");
  file_order("1003", 0, "RUSH", "5", "Widget");
  struct Case {
    const char *label, *key, *orders;
  };
  const Case cases[] = {
      {"OB", "SLOW", "1002"},      {"OB", "RUSH", "1001 1003"}, {"NM", "BOLT", "1002"},
      {"NM", "ACME", "1001 1003"}, {"DS", "BOLT", "1002"},      {"QO", "5", "1002 1003"},
      {"PO", "1003", "1003"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + c.key);
    EXPECT_EQ(found(c.label, c.key), c.orders);
  }
  // The match handler: the orders the criterion holds for, first to last.
  found("OB", "RUSH");
  std::vector<std::string> walked;
  as_screen(w_, [&] {
    for (void *r = po_mmd(db_, 1); r; r = po_mmd(db_, 0)) {
      auto *m = static_cast<memory_module *>(r);
      walked.push_back(fld_text(m, po_fld_number, 1));
      sb_free_module(m);
    }
  });
  EXPECT_EQ(walked, (std::vector<std::string>{"1001", "1003"}));
}

}  // namespace

namespace {

// The group list: a row an order (date, number, vendor, first description, amount), the row
// chosen shown.
TEST_F(OrderSearch, TheGroupListsTheOrdersAndShowsTheOneChosen) {
  const int64_t bolt = vendor("BOLT", "Bolt Works");
  file_order("1001", 0, "", "3", "Widget");
  file_order("1002", bolt, "", "", "Bolts");
  as_screen(w_, [] { po_clear(); });
  msg_script_answer("2");
  const int64_t chosen = browse('G');
  msg_script_clear();
  const db_pick_block &pb = w_->pick_list;
  ASSERT_EQ(db_pick_rows(&pb), 2);
  auto cell = [&](int row, int column) {
    char t[100] = {};
    db_pick_cell(&pb, row, column, t, sizeof t - 1);
    std::string s = t;
    return s.substr(std::min(s.size(), s.find_first_not_of(' ')));
  };
  char day[12] = {};
  str_from_date6(acc_today(nullptr), day, sizeof day - 1);
  struct Row {
    const char *number, *name, *description, *amount;
  };
  const Row rows[] = {{"1001", "Acme Supply", "Widget", "7.50"},
                      {"1002", "Bolt Works", "Bolts", "2.50"}};
  for (int r = 0; r < 2; ++r) {
    SCOPED_TRACE(rows[r].number);
    EXPECT_EQ(cell(r, 0), day);
    EXPECT_EQ(cell(r, 1), rows[r].number);
    EXPECT_EQ(cell(r, 2), rows[r].name);
    EXPECT_EQ(cell(r, 3), rows[r].description);
    EXPECT_EQ(cell(r, 4), rows[r].amount) << "no quantity counts one";
  }
  EXPECT_EQ(chosen, po_find_number(db_, "1002", 0));
  EXPECT_EQ(value(w_, "PO"), "1002");
  EXPECT_EQ(value(w_, "@"), "Select:");
}

}  // namespace

namespace {

// With the system's refile question on, a changed order is refiled only when the user says so.
TEST_F(OrderFiling, TheRefileQuestionKeepsTheChangeOnNo) {
  type("1001");
  const int64_t dma = file();
  ASSERT_NE(dma, 0) << msg_log_text(0);
  global_block *gb = globals_block();
  const uint32_t kept = gb->system_flags;
  gb->system_flags |= 0x800;
  struct Case {
    const char *answer, *quantity, *filed, *mode;
  };
  const Case cases[] = {{"N", "7", "3", "Change:"}, {"Y", "8", "8", "Add:"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    if (!b()->edit_mode) show(dma, true);
    put(w_, "QO", c.quantity);
    file(0, c.answer);
    EXPECT_GE(msg_log_find("You've altered this record - refile anyway"), 0);
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(fld_text(r, po_fld_ordered, 1), c.filed);
    sb_free_module(r);
    EXPECT_EQ(value(w_, "@"), c.mode);
  }
  gb->system_flags = kept;
}

}  // namespace
