// Filing orders and quotations on a running screen: a used number stepped with the user told,
// the stored next number, the links kept in items, auxiliary records and quotations, the
// credit check, a missing right, and a record write that fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/library_ids.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rptrun.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "programs/common/order_record.h"
#include "programs/reports/documents.h"
#include "sales.h"
#include "sales_session.h"
#include "screen/drive/drive.h"
#include "testsupport/name_company.h"
#include "testsupport/page_rows.h"
#include "testsupport/thread_pws.h"

namespace {

constexpr uint32_t right_start = 0x1, right_add = 0x2, right_edit = 0x4;

int32_t refuse_every_write(int16_t, memory_module *) {
  return 1;
}

// The heading of each page the report programs print.
std::mutex pages_lock;
std::vector<std::string> first_rows;
void keep_page(void *, PWS *, const rpt_state *, const char *text, int32_t rows, int32_t width) {
  std::lock_guard<std::mutex> g(pages_lock);
  first_rows.push_back(page_rows::heading(text, rows, width));
}

// The report programs read the orders as the order file holds them: here by number alone.
int32_t read_order(char kind, const char *number, rpg_document *doc) {
  if (kind != rpg_order) return rpg_read_no_file;
  *doc = rpg_document{};
  doc->kind = rpg_order;
  std::snprintf(doc->number, sizeof doc->number, "%s", number);
  return rpg_read_ok;
}

std::string screen_source(const char *name) {
  std::ifstream in(std::filesystem::path(VANTA_SOURCE_DIR) / "data" / "screens" / name,
                   std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class SalesFiling : public sales_test::sales_session_test {
 protected:
  void start(uint32_t rights = right_start | right_add | right_edit, bool reports = false) {
    const std::string forms[] = {screen_source("zrk185.scr"), screen_source("zrk155.scr")};
    const char *sources[] = {forms[0].c_str(), forms[1].c_str()};
    sales_test::start_options o;
    if (reports) {
      o.sources = sources;
      o.source_count = 2;
      const rpt_page_sink sink{keep_page, nullptr};
      rpt_set_page_sink(&sink);
      rpg_set_reader(read_order);
      std::lock_guard<std::mutex> g(pages_lock);
      first_rows.clear();
    }
    sales_session_test::start("vanta_sofile", rights, o);
    if (HasFatalFailure()) return;
    customer_ = file_test_name(db_, {"ACME01", "Acme Supply", tn_customer});
    ASSERT_NE(customer_, 0);
  }
  void TearDown() override {
    sales_set_write_fault(nullptr);
    rpt_set_page_sink(nullptr);
    rpg_set_reader(nullptr);
    sales_session_test::TearDown();
  }

  int64_t record(const char *table, const char *number) {
    memory_module *r = rcalc(db_, dadfil(db_, table));
    fld_put(r, 1, 1, number);
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0) << number;
    return dma;
  }
  // A stored order or quotation of the given flags.
  int64_t stored(const char *number, uint16_t flags = 0, int64_t customer = 0) {
    memory_module *r = rcalc(db_, ord_file(db_));
    fld_put(r, ord_fld_number, 1, number);
    if (customer) ord_set_link(r, ord_link_customer, 1, customer);
    ord_set_flags(r, flags);
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0) << number;
    return dma;
  }
  // The links of list `field` of the record at dma, from element 1.
  std::vector<int64_t> links(int64_t dma, int16_t field) {
    std::vector<int64_t> out;
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    if (!r) return out;
    for (int32_t i = 1; i <= fld_dint_count(r, field); ++i)
      if (const int64_t v = fld_dint(r, field, static_cast<int16_t>(i))) out.push_back(v);
    sb_free_module(r);
    return out;
  }
  uint16_t flags_of(int64_t dma) {
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    const uint16_t f = r ? ord_flags(r) : 0xFFFF;
    if (r) sb_free_module(r);
    return f;
  }
  std::string number_of(int64_t dma) {
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    std::string n = r ? fld_text(r, ord_fld_number, 1) : "";
    if (r) sb_free_module(r);
    return n;
  }
  std::string next_number(const char *screen = "so", const char *label = "so") {
    char v[40] = {};
    return smod_next_number(db_, screen, label, 0, globals_block()->station_id, v, sizeof v - 1);
  }
  void store_next(const char *value, const char *screen = "so", const char *label = "so") {
    ASSERT_EQ(smod_store_number(db_, screen, label, 0, globals_block()->station_id, value), 0);
  }

  // A new order typed: its number and customer, changed since it was started.
  void type_order(PWS *w, const char *number) {
    put(w, "SO", number);
    put(w, "NM", "ACME01", customer_);
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    order_block(w)->changed = 1;
  }
  // A line with its item (and serial record).
  void type_line(PWS *w, uint16_t line, int64_t item, int64_t serial = 0) {
    put(w, "QO", "1", -1, line);
    put(w, "IN", "ITEM", item, line);
    if (serial) {
      scr_drive_hold hold(w);
      ASSERT_TRUE(hold.held());
      const auto p = static_cast<int16_t>(session_prompt(s_, w, "IN") + 1);
      fld_put_dint(session_data(s_, w), p, static_cast<int16_t>(line), low_word(serial),
                   high_word(serial));
    }
  }
  int32_t file(PWS *w, const char *answer = "Y") {
    scr_drive_hold hold(w, answer);
    if (!hold.held()) return hold.result();
    return scr_drive_call(hold.get(), order(w) ? "ordering" : "quote", "file", nullptr, nullptr);
  }
  // savefile for the key end_key: its copy question gets answer.
  int32_t save(PWS *w, uint16_t end_key, const char *answer = "Y") {
    scr_drive_hold hold(w, answer);
    if (!hold.held()) return hold.result();
    w->pmt_ctl.end_key = end_key;
    return scr_drive_call(hold.get(), "ordering", "savefile", nullptr, nullptr);
  }
  // The stored order at dma shown for change, as the first change opens it.
  void open_for_change(PWS *w, int64_t dma) {
    scr_drive_hold hold(w, "N");
    ASSERT_TRUE(hold.held());
    PWS *home = pws_preamble();
    ASSERT_EQ(scr_handler_lock(w, 5000), 1);
    PutPWS(w);
    so_block *b = order_block(w);
    b->doc_dma = dma;
    b->edit_mode = 1;
    const bool shown = so_show_document(w, b, w->db_number);
    b->changed = 1;
    PutPWS(home);
    scr_handler_unlock(w);
    ASSERT_TRUE(shown);
  }
  int64_t find(const char *number) {
    return ord_find_number(db_, number, ord_find_orders, 0, nullptr);
  }
  int32_t call(PWS *w, const char *handler, const char *answer) {
    scr_drive_hold hold(w, answer);
    if (!hold.held()) return hold.result();
    return scr_drive_call(hold.get(), "ordering", handler, nullptr, nullptr);
  }
  // Whether another workstation could take the sales-order file's filing lock now.
  bool filing_lock_free() {
    const uint32_t key = 8u * ord_file(db_) + 1016u;
    int32_t held = -1;
    std::thread other([&] {
      ThreadPws t;
      t->db_number = static_cast<uint16_t>(db_);
      held = TestLock(db_, key, 0, 0, nullptr, 0, nullptr);
    });
    other.join();
    return held == 0;
  }

  int64_t customer_ = 0;
};

TEST_F(SalesFiling, AUsedNumberIsSteppedPastEveryDocumentHoldingOneAndTheUserIsTold) {
  start();
  stored("1005");
  stored("1006", ord_flag_quote);
  PWS *w = open();
  type_order(w, "1005");
  msg_log_clear();
  ASSERT_EQ(file(w), drive_ok);
  EXPECT_TRUE(shown("Document number 1005 has been used.\rAssigning 1007 instead."))
      << msg_log_text(0);
  const int64_t filed = find("1007");
  ASSERT_NE(filed, 0);
  EXPECT_EQ(links(filed, ord_link_customer), std::vector<int64_t>{customer_});
}

TEST_F(SalesFiling, TheStoredNextNumberFollowsOnlyAFiledNumberAtOrJustAboveIt) {
  struct {
    const char *filed, *next_after;
  } const cases[] = {{"1010", "1011"}, {"1050", "1051"}, {"1109", "1110"},
                     {"1110", "1010"}, {"1200", "1010"}, {"900", "1010"}};
  start();
  PWS *w = open();
  for (const auto &c : cases) {
    store_next("1010");
    type_order(w, c.filed);
    ASSERT_EQ(file(w), drive_ok) << c.filed;
    EXPECT_NE(find(c.filed), 0) << c.filed;
    EXPECT_EQ(next_number(), c.next_after) << c.filed;
  }
}

TEST_F(SalesFiling, AClosedOrderKeepsItsAuxiliaryLinksButNoItemBackLinks) {
  start();
  const int64_t item = record(get_item_table, "WIDGET");
  const int64_t serial = record(get_aux_table, "SN-1");
  struct {
    const char *flags;
    bool item_linked;
  } const cases[] = {{"", true}, {"1", false}};
  PWS *w = open();
  for (const auto &c : cases) {
    const std::string number = c.item_linked ? "2001" : "2002";
    type_order(w, number.c_str());
    type_line(w, 1, item, serial);
    put(w, "FL", c.flags);
    ASSERT_EQ(file(w), drive_ok);
    const int64_t dma = find(number.c_str());
    ASSERT_NE(dma, 0) << number;
    EXPECT_EQ(links(dma, ord_link_item), std::vector<int64_t>{item});
    const std::vector<int64_t> sold = links(item, ord_item_backlinks);
    EXPECT_EQ(std::count(sold.begin(), sold.end(), dma), c.item_linked ? 1 : 0) << number;
    const std::vector<int64_t> used = links(serial, ord_aux_backlinks);
    EXPECT_EQ(std::count(used.begin(), used.end(), dma), 1) << number;
  }
}

TEST_F(SalesFiling, AnOrderMadeFromAQuotationClosesItOnceUnlessItIsKeptOpen) {
  start();
  struct {
    uint16_t quote_flags;
    bool closed;
  } const cases[] = {{ord_flag_quote, true}, {ord_flag_quote | ord_flag_keep_open, false}};
  PWS *w = open();
  int n = 3000;
  for (const auto &c : cases) {
    const std::string qn = std::to_string(++n), on = std::to_string(++n);
    const int64_t quote = stored(qn.c_str(), c.quote_flags);
    type_order(w, on.c_str());
    put(w, "QT", qn.c_str(), quote);
    ASSERT_EQ(file(w), drive_ok);
    const int64_t order_dma = find(on.c_str());
    ASSERT_NE(order_dma, 0);
    EXPECT_EQ(links(order_dma, ord_link_quote), std::vector<int64_t>{quote});
    EXPECT_EQ(links(quote, ord_link_quote), std::vector<int64_t>{order_dma});
    EXPECT_EQ((flags_of(quote) & ord_flag_complete) != 0, c.closed) << qn;
    // Filed again, the order is still named once.
    open_for_change(w, order_dma);
    ASSERT_EQ(file(w), drive_ok);
    EXPECT_EQ(links(quote, ord_link_quote), std::vector<int64_t>{order_dma});
    EXPECT_NE(flags_of(order_dma) & ord_flag_refiled, 0);
  }
}

// A quotation keeps the ship via it has (the System Defaults' on a new one) when its customer
// names none, and the order made from it on "From quote" ships as the quotation says, on the
// screen and filed. Typed as a user types: the number, Tab past the date to the customer, then
// "From quote" 14 Tabs past the order's customer.
TEST_F(SalesFiling, AnOrderMadeFromAQuotationShipsByTheQuotationsShipVia) {
  start();
  store_next("7001", "quote", "qn");
  PWS *q = open("QUOTE");
  ASSERT_NE(q, nullptr);
  put(q, "SV", "UPS GROUND");  // as the System Defaults' ship via would be
  ASSERT_EQ(session_keys(s_, q, "\t\tACME01\t"), session_ok);
  ASSERT_EQ(session_wait(s_, q, session_wait_ms), session_idle);
  ASSERT_EQ(link(q, "NM"), customer_);
  EXPECT_EQ(value(q, "SV"), "UPS GROUND") << "a customer without a ship via keeps the one there";
  put(q, "QO", "2");
  put(q, "DS", "Bolts");
  put(q, "UP", "149500");
  ASSERT_EQ(file(q), drive_ok);
  const int64_t quote = ord_find_number(db_, "7001", ord_find_quotes, 0, nullptr);
  ASSERT_NE(quote, 0) << msg_log_text(0);
  msg_script_answer("Y");
  escape(q);

  // The quotation's ship via changed since: the order takes the quotation's, not its own.
  memory_module *r = rcredl(db_, low_word(quote), high_word(quote));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::string(fld_text(r, ord_fld_ship_via, 1)).substr(0, 10), "UPS GROUND");
  fld_put(r, ord_fld_ship_via, 1, "FEDEX 2DAY");
  ASSERT_NE(rcwrtd(db_, r), 0);
  store_next("5001");
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  put(w, "SV", "UPS GROUND");
  ASSERT_EQ(session_keys(s_, w, "ACME01\t\t\t\t\t\t\t\t\t\t\t\t\t\t"), session_ok);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  ASSERT_EQ(w->cur_prompt, session_prompt(s_, w, "QT"));
  EXPECT_EQ(value(w, "SV"), "UPS GROUND");
  ASSERT_EQ(session_keys(s_, w, "7001\t"), session_ok);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  ASSERT_EQ(link(w, "QT"), quote);
  EXPECT_EQ(value(w, "SV"), "FEDEX 2DAY");
  ASSERT_EQ(file(w), drive_ok);
  const int64_t made = find("5001");
  ASSERT_NE(made, 0) << msg_log_text(0);
  r = rcred(db_, low_word(made), high_word(made));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::string(fld_text(r, ord_fld_ship_via, 1)).substr(0, 10), "FEDEX 2DAY");
  sb_free_module(r);
  msg_script_answer("Y");
  escape(w);
}

TEST_F(SalesFiling, AFailedWriteKeepsTheStoredOrderItsLinksAndTheNextNumber) {
  start();
  const int64_t item = record(get_item_table, "WIDGET");
  const int64_t quote = stored("900", ord_flag_quote);
  store_next("1001");
  PWS *w = open();
  type_order(w, "1001");
  type_line(w, 1, item);
  put(w, "QT", "900", quote);
  ASSERT_EQ(file(w), drive_ok);
  const int64_t dma = find("1001");
  ASSERT_NE(dma, 0);
  ASSERT_EQ(links(item, ord_item_backlinks), std::vector<int64_t>{dma});
  ASSERT_EQ(next_number(), "1002");

  // A change to the stored order that cannot be written.
  open_for_change(w, dma);
  put(w, "PO", "PO-77");
  sales_set_write_fault(refuse_every_write);
  msg_log_clear();
  ASSERT_EQ(file(w), drive_ok);
  EXPECT_TRUE(shown("could not be filed")) << msg_log_text(0);
  EXPECT_TRUE(filing_lock_free());
  EXPECT_EQ(links(item, ord_item_backlinks), std::vector<int64_t>{dma});
  EXPECT_EQ(links(quote, ord_link_quote), std::vector<int64_t>{dma});
  EXPECT_EQ(flags_of(dma) & ord_flag_refiled, 0);
  EXPECT_EQ(value(w, "PO"), "PO-77");  // the typed change is still on the screen
  EXPECT_EQ(value(w, "@"), "Change:");
  EXPECT_TRUE(order_block(w)->edit_mode);

  // Once the write goes through, the same screen files the change.
  sales_set_write_fault(nullptr);
  ASSERT_EQ(file(w), drive_ok);
  memory_module *r = rcred(db_, low_word(dma), high_word(dma));
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(fld_text(r, ord_fld_po, 1), "PO-77");
  sb_free_module(r);
  EXPECT_EQ(links(item, ord_item_backlinks), std::vector<int64_t>{dma});

  // A new order that cannot be written is not stored and does not move the next number.
  sales_set_write_fault(refuse_every_write);
  type_order(w, "1002");
  ASSERT_EQ(file(w), drive_ok);
  EXPECT_EQ(find("1002"), 0);
  EXPECT_TRUE(filing_lock_free());
  EXPECT_EQ(next_number(), "1002");
  EXPECT_EQ(value(w, "SO"), "1002");
  sales_set_write_fault(nullptr);
  ASSERT_EQ(file(w), drive_ok);
  EXPECT_NE(find("1002"), 0);
  EXPECT_EQ(next_number(), "1003");
}

// The item's quantity on sales orders is what the open orders have open of it, whatever is done
// to them: filed, changed, closed, opened again, deleted; a quotation holds none.
TEST_F(SalesFiling, TheItemsQuantityOnSalesOrdersIsWhatTheOpenOrdersHaveOpen) {
  constexpr uint32_t right_delete = 0x18;  // asked, and may delete
  start(right_start | right_add | right_edit | right_delete);
  const int64_t item = record(get_item_table, "WIDGET");
  auto on_orders = [&] {
    memory_module *r = rcred(db_, low_word(item), high_word(item));
    std::string t = r ? fld_text(r, ord_item_on_orders, 1) : "?";
    if (r) sb_free_module(r);
    return t.substr(0, t.find('\xFF'));
  };
  enum class act { file_new, change, remove };
  struct {
    const char *what;
    act action;
    const char *number;
    const char *ordered, *open, *flags;  // the order's first line and flag letters
    const char *on_orders;
  } const cases[] = {
      {"a new order of 3", act::file_new, "7001", "3", "3", "", "3"},
      {"a second order, 2 open of 2.5", act::file_new, "7002", "2.5", "2", "", "5"},
      {"the first changed to 1", act::change, "7001", "1", "1", "", "3"},
      {"the first closed", act::change, "7001", "1", "1", "1", "2"},
      {"the first opened again", act::change, "7001", "1", "1", "", "3"},
      {"the second deleted", act::remove, "7002", nullptr, nullptr, nullptr, "1"},
      {"the first deleted", act::remove, "7001", nullptr, nullptr, nullptr, "0"},
  };
  PWS *w = open();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.action == act::remove) {
      ASSERT_EQ(call(w, "clear", "N"), drive_ok);
      open_for_change(w, find(c.number));
      msg_script_answer("D");
      ASSERT_EQ(call(w, "delet", "D"), drive_ok);
      msg_script_clear();
      EXPECT_EQ(find(c.number), 0);
    } else {
      if (c.action == act::file_new) {
        type_order(w, c.number);
        type_line(w, 1, item);
      } else {
        open_for_change(w, find(c.number));
      }
      put(w, "QO", c.ordered);
      put(w, "ND", c.open);
      put(w, "FL", c.flags);
      ASSERT_EQ(file(w), drive_ok);
    }
    EXPECT_EQ(on_orders(), c.on_orders);
  }
  // A quotation sells nothing yet.
  PWS *q = open("QUOTE");
  ASSERT_NE(q, nullptr);
  put(q, "NM", "ACME01", customer_);
  put(q, "QO", "4");
  put(q, "IN", "WIDGET", item);
  ASSERT_EQ(file(q), drive_ok);
  EXPECT_EQ(on_orders(), "0");
}

// The balance and the grand total are both in cents: an order that takes the customer past the
// limit by a cent is asked about.
TEST_F(SalesFiling, TheCreditCheckAddsTheGrandTotalInCentsToTheBalance) {
  struct {
    const char *total, *answer;
    bool asked, filed;
  } const cases[] = {
      {"5000", "N", false, true}, {"5001", "N", true, false}, {"5001", "Y", true, true}};
  start();
  PWS *w = open();
  int n = 4000;
  for (const auto &c : cases) {
    const std::string number = std::to_string(++n);
    type_order(w, number.c_str());
    put(w, "GT", c.total);
    {
      scr_drive_hold hold(w);
      ASSERT_TRUE(hold.held());
      order_block(w)->cust_balance = 5000;
      order_block(w)->credit_limit = 10000;
    }
    msg_log_clear();
    ASSERT_EQ(file(w, c.answer), drive_ok);
    EXPECT_EQ(shown("exceeds credit limit"), c.asked) << c.total;
    EXPECT_EQ(find(number.c_str()) != 0, c.filed) << c.total << c.answer;
  }
}

TEST_F(SalesFiling, WithoutTheRightToAddTheUserIsRefusedAndTheTypedOrderStays) {
  start(right_start | right_edit);
  PWS *w = open();
  type_order(w, "5001");
  ASSERT_EQ(file(w), drive_ok);
  EXPECT_TRUE(shown("insufficient privileges to add")) << msg_log_text(0);
  EXPECT_EQ(find("5001"), 0);
  EXPECT_EQ(value(w, "SO"), "5001");
  EXPECT_EQ(value(w, "NM"), "ACME01");
}

TEST_F(SalesFiling, AQuotationIsAlwaysFiledAsAQuotation) {
  start();
  store_next("7001", "quote", "qn");
  PWS *w = open("QUOTE");
  put(w, "QN", "7001");
  put(w, "NM", "ACME01", customer_);
  put(w, "FL", "");
  ASSERT_EQ(file(w), drive_ok);
  const int64_t dma = ord_find_number(db_, "7001", ord_find_quotes, 0, nullptr);
  ASSERT_NE(dma, 0) << msg_log_text(0);
  EXPECT_NE(flags_of(dma) & ord_flag_quote, 0);
  EXPECT_EQ(number_of(dma), "7001");
  EXPECT_EQ(next_number("quote", "qn"), "7002");
}

TEST_F(SalesFiling, ACopyRequestLeavesTheFiledOrdersLinesAsANewOrderWithTheNextNumber) {
  start();
  const int64_t item = record(get_item_table, "WIDGET");
  store_next("8001");
  PWS *w = open();
  type_order(w, "8001");
  type_line(w, 1, item);
  ASSERT_EQ(save(w, 368), drive_ok);
  const int64_t first = find("8001");
  ASSERT_NE(first, 0) << msg_log_text(0);
  EXPECT_EQ(value(w, "@"), "Add:");
  EXPECT_EQ(value(w, "SO"), "8002");
  EXPECT_EQ(value(w, "QO"), "1");
  EXPECT_TRUE(order_block(w)->changed);
  EXPECT_EQ(order_block(w)->doc_dma, 0);

  // The copy asks for its own ship date, then files as an order of its own, selling the same
  // item.
  EXPECT_EQ(value(w, "SD"), "");
  msg_log_clear();
  ASSERT_EQ(file(w), drive_ok);
  EXPECT_EQ(w->cur_prompt, session_prompt(s_, w, "SD")) << msg_log_text(0);
  EXPECT_EQ(find("8002"), 0);
  put(w, "SD", "01052027");
  ASSERT_EQ(file(w), drive_ok);
  const int64_t copy = find("8002");
  ASSERT_NE(copy, 0);
  EXPECT_EQ(links(copy, ord_link_item), std::vector<int64_t>{item});
  EXPECT_EQ(links(item, ord_item_backlinks), (std::vector<int64_t>{first, copy}));
}

TEST_F(SalesFiling, ASaveRequestShowsTheFiledOrderAgain) {
  start();
  PWS *w = open();
  type_order(w, "8101");
  ASSERT_EQ(save(w, 321), drive_ok);
  const int64_t dma = find("8101");
  ASSERT_NE(dma, 0);
  EXPECT_EQ(order_block(w)->doc_dma, dma);
  EXPECT_EQ(value(w, "SO"), "8101");
  EXPECT_EQ(value(w, "@"), "Select:");
  EXPECT_FALSE(order_block(w)->edit_mode);
  EXPECT_FALSE(order_block(w)->save_req[1]);
}

// The documents made from a quotation are no prompt's: filing the quotation again keeps them.
TEST_F(SalesFiling, ARefiledQuotationKeepsTheDocumentsMadeFromIt) {
  start();
  const int64_t quote = stored("7101", ord_flag_quote, customer_);
  const int64_t made = stored("7102");
  ASSERT_EQ(ord_add_backlink(db_, quote, ord_file(db_), ord_link_quote, made), 1);
  PWS *w = open("QUOTE");
  {
    scr_drive_hold hold(w, "N");
    ASSERT_TRUE(hold.held());
    PWS *home = pws_preamble();
    ASSERT_EQ(scr_handler_lock(w, 5000), 1);
    PutPWS(w);
    quote_block *b = static_cast<quote_block *>(w->lib_data[lib_slot::quote]);
    b->doc_dma = quote;
    b->edit_mode = 1;
    const bool shown_for_change = quote_show_document(w, b, w->db_number);
    PutPWS(home);
    scr_handler_unlock(w);
    ASSERT_TRUE(shown_for_change);
  }
  ASSERT_EQ(file(w), drive_ok);
  EXPECT_NE(flags_of(quote) & ord_flag_refiled, 0) << msg_log_text(0);
  EXPECT_EQ(links(quote, ord_link_quote), std::vector<int64_t>{made});
}

// Each report program the setting names starts after filing, in the order 5, 6, 7 whatever the
// setting's order, and prints the order just filed: the order form, the picking list, the
// packing slip.
TEST_F(SalesFiling, TheFiledOrderIsPrintedByEachReportProgramThePimSettingNamesInItsOrder) {
  struct {
    const char *pim, *number;
    std::vector<std::string> forms;
  } const cases[] = {{"765", "6001", {"SALES ORDER", "PICKING LIST", "PACKING SLIP"}},
                     {"6", "6002", {"PICKING LIST"}},
                     {"", "6003", {}}};
  start(right_start | right_add | right_edit, true);
  PWS *w = open();
  for (const auto &c : cases) {
    {
      std::lock_guard<std::mutex> g(pages_lock);
      first_rows.clear();
    }
    ASSERT_EQ(up_store_set(nullptr, "PIM", c.pim), up_ok);
    type_order(w, c.number);
    ASSERT_EQ(file(w), drive_ok);
    EXPECT_NE(find(c.number), 0);
    std::lock_guard<std::mutex> g(pages_lock);
    ASSERT_EQ(first_rows.size(), c.forms.size()) << c.pim;
    for (size_t i = 0; i < c.forms.size(); ++i) {
      EXPECT_NE(first_rows[i].find(c.forms[i]), std::string::npos) << first_rows[i];
      EXPECT_NE(first_rows[i].find(std::string("Order ") + c.number), std::string::npos)
          << first_rows[i];
    }
  }
}

}  // namespace
