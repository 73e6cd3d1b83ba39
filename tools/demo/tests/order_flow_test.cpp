// From a quotation to invoices on the demo company, end to end and headless, typed as a user
// types: a quotation for ACME filed; an order made from it on the sales order's "From quote"
// prompt, which closes the quotation; the order pulled into a sales invoice and partly shipped;
// order processing invoicing what is left of it together with the demo's partly shipped order;
// and a box invoice packing two boxes. After every step the test reads back what a user would
// look at: the records written, their journal entries (balanced, on the right accounts), the
// items' stock and the open orders they list, the orders' ordered and open quantities, and the
// record engine's integrity check over the whole company.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/transact.h"
#include "get/accounts.h"
#include "get/inv_adjust.h"
#include "programs/billing/invoice_record.h"
#include "programs/common/order_record.h"
#include "record/integrity.h"
#include "record/reads.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "testsupport/demo_env.h"

namespace {

constexpr char prefix[] = "demo_order_flow_";

// The flow's keys, one step after another, in the tour's names: characters are typed as they
// stand ("\t" Tab, "\r" Enter, "\x1b" Esc), "{name}" is a key by its name ("{f10}",
// "{shift-tab}"), "{quote}" and "{order}" the numbers the quotation and the order screen
// offered. The main menu's cursor stays on the line last opened.
struct flow_step {
  const char *menu;    // keys on the main menu that open the step's screen
  const char *screen;  // the screen they open
  const char *keys;    // what is typed into it (questions are answered from the script)
};
// Lines 12 SI, 14 SO, 15 QUOTE, 16 BOXINV, 17 ORDBATCH of the menu.
const flow_step quotation{"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "QUOTE",
                          // the date, then the customer; on through the header to the lines
                          "\t\tACME\t\t\t\t\t\t\t\t\t\t\t\t"
                          // quantity, item, Enter: the next line's quantity
                          "3\tBOLT-10\r"
                          "2\tHAMMER\r"
                          "{f10}"};
const flow_step order{"{shift-tab}\r", "SO",
                      // the customer, Tab on to "From quote": the quotation's number
                      "ACME\t\t\t\t\t\t\t\t\t\t\t\t\t\t{quote}\t"
                      "{f10}"};
const flow_step invoicing{"{shift-tab}{shift-tab}\r", "SI",
                          // the customer, on to "Sales order": the order's number pulls it in
                          "\tACME\t\t\t\t\t\t\t\t\t\t\t\t{order}\t"
                          // Tab to the first line's shipped quantity: two of the three
                          "\t\t\t\t2\t"
                          "{f10}"};
const flow_step processing{"\t\t\t\t\t\r", "ORDBATCH",
                           // the open orders dated up to today selected (F5), the invoices
                           // made of them (F10, "YES")
                           "{f5}{f10}"};
const flow_step box_invoice{"{shift-tab}\r", "BOXINV",
                            // the customer, on to the first line's item: a box opens there
                            // and the cursor goes on to the next line, whose bolts go into it
                            "\tACME\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
                            "CTN-12\tBOLT-10\t\t2\t2\t"
                            // Tab on past the line's last column to the next line: the second
                            // box, and its item
                            "\t\t\t\t\tCTN-24\t"
                            "HAMMER\t\t1\t1\t"
                            "{f10}"};

struct line_quantities {
  const char *ordered, *open;
};

class OrderFlow : public demo_env::menu_session_test<prefix> {
 protected:
  void SetUp() override {
    demo_env::menu_session_test<prefix>::SetUp();
    db_ = static_cast<int16_t>(globals_block()->current_db);
    for (const char *a : {"1100", "1200", "2100", "4000", "5000"})
      accounts_[get_exact_number(db_, dadfil(db_, get_gl_table), a)] = a;
  }

  // Types keys (see flow_step) into the screen, waiting after each named key until it is idle.
  void type(PWS *w, const std::string &k, const std::map<std::string, std::string> &numbers = {}) {
    static const std::pair<const char *, uint16_t> named[] = {
        {"{shift-tab}", 443}, {"{down}", 303}, {"{up}", 302}, {"{f2}", 312}, {"{f5}", 315},
        {"{end}", 305},       {"{home}", 304}, {"{f7}", 317}, {"{f9}", 319}, {"{f10}", 320}};
    std::string text;
    auto flush = [&] {
      if (text.empty()) return;
      ASSERT_EQ(session_keys(s_, w, text.c_str()), session_ok);
      ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle) << text;
      text.clear();
    };
    for (size_t i = 0; i < k.size();) {
      if (k[i] != '{') {
        text += k[i++];
        continue;
      }
      const std::string name = k.substr(i, k.find('}', i) - i + 1);
      i += name.size();
      if (auto n = numbers.find(name); n != numbers.end()) {
        text += n->second;
        continue;
      }
      uint16_t code = 0;
      for (const auto &[n, c] : named)
        if (name == n) code = c;
      ASSERT_NE(code, 0) << name;
      flush();
      ASSERT_EQ(session_key(s_, w, code), session_ok);
      ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle) << name;
    }
    flush();
  }
  PWS *open(const flow_step &step) {
    type(menu_, step.menu);
    PWS *child = nullptr;
    EXPECT_EQ(session_follow(s_, menu_, session_wait_ms, &child), session_idle);
    EXPECT_EQ(demo_env::name_of(child), step.screen);
    return child;
  }

  using module_ptr = std::unique_ptr<memory_module, decltype(&sb_free_module)>;
  module_ptr read(int64_t dma) {
    return module_ptr(dma ? rcred(db_, low_word(dma), high_word(dma)) : nullptr, sb_free_module);
  }
  int64_t item(const char *number) {
    return get_exact_number(db_, dadfil(db_, get_item_table), number);
  }
  int64_t customer(const char *code) {
    return get_exact_number(db_, dadfil(db_, get_name_table), code);
  }
  // Units in stock (four decimals): the item's quantity table.
  int64_t on_hand(const char *number) {
    module_ptr r = read(item(number));
    int64_t sum = 0;
    for (int32_t e = 1; r && e <= fld_text_count(r.get(), 8); ++e)
      sum += sb_text_to_int64(fld_text(r.get(), 8, static_cast<int16_t>(e)));
    return sum;
  }
  // What the stock of the item is worth, in hundredths.
  int64_t stock_value(const char *number) {
    module_ptr r = read(item(number));
    if (!r) return 0;
    __int128 sum = 0;
    for (const inv_layer &l : inv_read_layers(r.get()))
      sum += static_cast<__int128>(l.quantity) * l.cost;
    return static_cast<int64_t>(sum / 1000000);
  }
  // The item's quantity on sales orders (four decimals).
  std::string on_orders(const char *number) {
    module_ptr r = read(item(number));
    return text(r.get(), ord_item_on_orders);
  }
  // The quantities on sales orders of the bolts, the hammers and the drills, against what the
  // open orders have open of them.
  std::vector<int64_t> on_order_now() {
    return {ord_on_orders(db_, item("BOLT-10")), ord_on_orders(db_, item("HAMMER")),
            ord_on_orders(db_, item("DRILL-18"))};
  }
  std::vector<int64_t> open_of_orders() {
    std::vector<int64_t> out(3, 0);
    const int64_t items[] = {item("BOLT-10"), item("HAMMER"), item("DRILL-18")};
    // Every document of the sales-order file, through its number index.
    memory_module *index = ord_open_index(db_, ord_ix_number);
    uint8_t key[256] = {};
    for (int64_t dma = index ? ixbest(db_, index, key) : 0; dma; dma = ixstep(db_, index, key, 1)) {
      module_ptr r = read(dma);
      for (const ord_open_quantity &q : ord_open_by_item(r.get()))
        for (size_t k = 0; k < 3; ++k)
          if (q.item == items[k]) out[k] += q.quantity;
    }
    if (index) sb_free_module(index);
    return out;
  }
  // The open orders the item lists.
  std::vector<int64_t> orders_of(const char *number) {
    module_ptr r = read(item(number));
    std::vector<int64_t> out;
    for (int32_t e = 1; r && e <= fld_dint_count(r.get(), ord_item_backlinks); ++e)
      out.push_back(fld_dint(r.get(), ord_item_backlinks, static_cast<int16_t>(e)));
    return out;
  }
  bool lists(const char *item_number, int64_t order) {
    for (int64_t o : orders_of(item_number))
      if (o == order) return true;
    return false;
  }
  static std::string text(memory_module *r, int16_t field, int16_t e = 1) {
    std::string t = r ? fld_text(r, field, e) : "";
    return t.substr(0, t.find('\xFF'));
  }
  // The ordered and open quantities of each line of the order or quotation.
  std::vector<std::pair<std::string, std::string>> quantities(int64_t dma) {
    module_ptr r = read(dma);
    std::vector<std::pair<std::string, std::string>> out;
    for (int32_t i = 1; r && i <= ord_line_count(r.get()); ++i) {
      const auto e = static_cast<int16_t>(i);
      out.emplace_back(text(r.get(), ord_fld_quantity, e), text(r.get(), ord_fld_open_qty, e));
    }
    return out;
  }
  static std::vector<std::pair<std::string, std::string>> expect(
      std::initializer_list<line_quantities> lines) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const line_quantities &l : lines) out.emplace_back(l.ordered, l.open);
    return out;
  }
  uint16_t flags(int64_t dma) {
    module_ptr r = read(dma);
    return r ? ord_flags(r.get()) : 0;
  }
  int64_t invoice(const std::string &number) {
    return get_exact_number(db_, dadfil(db_, inv_table_name), number.c_str());
  }
  // The invoice's journal entry summed by account number (hundredths, debits positive); the
  // entry's balance under "".
  std::map<std::string, int64_t> entry(int64_t invoice_dma) {
    module_ptr r = read(invoice_dma);
    const int64_t e = r ? fld_dint(r.get(), inv_fld_number, 1) : 0;
    std::map<std::string, int64_t> out;
    trn_entry head{};
    if (!e || trn_read(db_, e, &head, nullptr, 0) != 0) return out;
    std::vector<trn_line> lines(static_cast<size_t>(head.line_count) + 1);
    if (trn_read(db_, e, &head, lines.data(), head.line_count) != 0) return out;
    out[""] = 0;
    for (int32_t i = 0; i < head.line_count; ++i) {
      const trn_line &l = lines[static_cast<size_t>(i)];
      const auto a = accounts_.find(l.account);
      out[a == accounts_.end() ? "?" : a->second] += l.amount;
      out[""] += l.amount;
    }
    return out;
  }
  // The integrity check, and the items' quantities on sales orders what the open orders have
  // open of them.
  void company_is_sound() {
    EXPECT_EQ(on_order_now(), open_of_orders());
    auto report = std::make_unique<rec_integrity_report>();
    EXPECT_EQ(rec_check_integrity(db_, report.get()), 0) << report->text;
  }

  int16_t db_ = 0;
  std::map<int64_t, std::string> accounts_;
};

TEST_F(OrderFlow, AQuotationBecomesAnOrderItsInvoicesAndABoxInvoice) {
  const int64_t acme = customer("ACME");
  ASSERT_NE(acme, 0);
  const int64_t bolts = on_hand("BOLT-10"), hammers = on_hand("HAMMER");
  // The bolts, hammers and drills on sales orders before the flow.
  const std::vector<int64_t> on_order = on_order_now();
  auto on_order_moved = [&](int64_t bolts_by, int64_t hammers_by, int64_t drills_by) {
    return std::vector<int64_t>{on_order[0] + bolts_by, on_order[1] + hammers_by,
                                on_order[2] + drills_by};
  };
  company_is_sound();

  // 1. The quotation, filed: a quotation of ACME's, open, its two lines; nothing moves.
  PWS *w = open(quotation);
  ASSERT_NE(w, nullptr);
  const std::string quote_number = value(w, "QN");
  type(w, quotation.keys);
  EXPECT_TRUE(said().empty());
  EXPECT_NE(value(w, "QN"), quote_number) << "a new quotation follows";
  close_screen(w);
  const int64_t quote = ord_find_number(db_, quote_number.c_str(), ord_find_quotes, 0, nullptr);
  ASSERT_NE(quote, 0) << quote_number;
  {
    module_ptr q = read(quote);
    EXPECT_EQ(ord_link(q.get(), ord_link_customer, 1), acme);
    EXPECT_EQ(ord_link(q.get(), ord_link_item, 1), item("BOLT-10"));
    EXPECT_EQ(ord_link(q.get(), ord_link_item, 2), item("HAMMER"));
    EXPECT_EQ(text(q.get(), ord_fld_unit_price, 1), "149500");
    EXPECT_EQ(text(q.get(), ord_fld_unit_price, 2), "199900");
  }
  EXPECT_EQ(flags(quote) & (ord_flag_quote | ord_flag_complete), ord_flag_quote);
  EXPECT_EQ(quantities(quote), expect({{"3", "3"}, {"2", "2"}}));
  EXPECT_FALSE(lists("BOLT-10", quote)) << "a quotation commits no stock";
  EXPECT_EQ(on_hand("BOLT-10"), bolts);
  EXPECT_EQ(on_order_now(), on_order) << "a quotation orders nothing";
  company_is_sound();

  // 2. The order made from it: the quotation's lines, the quotation closed.
  w = open(order);
  ASSERT_NE(w, nullptr);
  const std::string order_number = value(w, "SO");
  type(w, order.keys, {{"{quote}", quote_number}});
  EXPECT_TRUE(said().empty());
  EXPECT_NE(value(w, "SO"), order_number) << "a new order follows";
  close_screen(w);
  const int64_t so = ord_find_number(db_, order_number.c_str(), ord_find_orders, 0, nullptr);
  ASSERT_NE(so, 0) << order_number;
  {
    module_ptr o = read(so);
    EXPECT_EQ(ord_link(o.get(), ord_link_customer, 1), acme);
    EXPECT_EQ(ord_link(o.get(), ord_link_quote, 1), quote);
  }
  EXPECT_EQ(flags(so) & (ord_flag_quote | ord_flag_complete), 0);
  EXPECT_EQ(quantities(so), expect({{"3", "3"}, {"2", "2"}}));
  EXPECT_NE(flags(quote) & ord_flag_complete, 0) << "an order made from a quotation closes it";
  {
    module_ptr q = read(quote);
    EXPECT_EQ(ord_link(q.get(), ord_link_quote, 1), so) << "the quotation names the order";
  }
  EXPECT_TRUE(lists("BOLT-10", so));
  EXPECT_TRUE(lists("HAMMER", so));
  EXPECT_EQ(on_hand("BOLT-10"), bolts);
  EXPECT_EQ(on_order_now(), on_order_moved(30000, 20000, 0)) << "the order's 3 bolts, 2 hammers";
  company_is_sound();

  // 3. The order pulled into an invoice, two of the three boxes of bolts and both hammers
  // shipped: the stock moves, the entry balances, the order keeps one box open.
  w = open(invoicing);
  ASSERT_NE(w, nullptr);
  const std::string first_invoice = value(w, "SI");
  type(w, invoicing.keys, {{"{order}", order_number}});
  EXPECT_EQ(said(), std::vector<std::string>{"Sales Order contains backordered items"});
  EXPECT_EQ(value(w, "@"), "Add:") << "the next invoice";
  close_screen(w);
  const int64_t si = invoice(first_invoice);
  ASSERT_NE(si, 0) << first_invoice;
  {
    module_ptr r = read(si);
    EXPECT_EQ(fld_dint(r.get(), inv_fld_order, 1), so);
    EXPECT_EQ(text(r.get(), inv_fld_shipped, 1), "2");
    EXPECT_EQ(text(r.get(), inv_fld_shipped, 2), "2");
  }
  // 2 x 14.95 + 2 x 19.99 = 69.88, tax 7.25 % 5.07; at cost 2 x 8.20 + 2 x 11.10 = 38.60.
  EXPECT_EQ(entry(si), (std::map<std::string, int64_t>{{"", 0},
                                                       {"1100", 7495},
                                                       {"4000", -6988},
                                                       {"2100", -507},
                                                       {"5000", 3860},
                                                       {"1200", -3860}}));
  EXPECT_EQ(on_hand("BOLT-10"), bolts - 20000);
  EXPECT_EQ(on_hand("HAMMER"), hammers - 20000);
  EXPECT_EQ(quantities(so), expect({{"3", "1"}, {"2", "0"}}));
  EXPECT_EQ(flags(so) & ord_flag_complete, 0) << "a box is still to ship";
  EXPECT_TRUE(lists("BOLT-10", so));
  EXPECT_EQ(on_order_now(), on_order_moved(10000, 0, 0)) << "one box of bolts still on order";
  company_is_sound();

  // 4. Order processing: the open orders up to today are what is left of this order and the
  // demo's partly shipped order 5002 (the standing order waits for its cycle); one invoice
  // each, both orders closed and gone from their items' lists of open orders.
  const int64_t drills = on_hand("DRILL-18"), drills_worth = stock_value("DRILL-18");
  const int64_t demo_order = ord_find_number(db_, "5002", ord_find_orders, 0, nullptr);
  ASSERT_NE(demo_order, 0) << "the demo's partly shipped order";
  EXPECT_EQ(quantities(demo_order), expect({{"10", "6"}}));
  EXPECT_EQ(on_orders("DRILL-18"), "6");
  w = open(processing);
  ASSERT_NE(w, nullptr);
  const std::string next_invoice = value(w, "SI");
  msg_script_expect("File now", "YES");
  type(w, processing.keys);
  EXPECT_EQ(msg_script_pending(), 0);
  said();
  EXPECT_EQ(value(w, "SI"), std::to_string(std::stoi(next_invoice) + 2)) << "two invoices made";
  close_screen(w);
  std::map<int64_t, int64_t> made;  // order -> invoice
  for (int n = 0; n < 2; ++n) {
    const int64_t dma = invoice(std::to_string(std::stoi(next_invoice) + n));
    ASSERT_NE(dma, 0) << next_invoice << " + " << n;
    module_ptr r = read(dma);
    made[fld_dint(r.get(), inv_fld_order, 1)] = dma;
  }
  ASSERT_EQ(made.count(so), 1u);
  ASSERT_EQ(made.count(demo_order), 1u);
  // The last box of bolts: 14.95, tax 1.08, at cost 8.20.
  EXPECT_EQ(entry(made[so]), (std::map<std::string, int64_t>{{"", 0},
                                                             {"1100", 1603},
                                                             {"4000", -1495},
                                                             {"2100", -108},
                                                             {"5000", 820},
                                                             {"1200", -820}}));
  // Six drills: 534.00, tax 38.72, at what the six took off the drills' stock.
  const int64_t drills_cost = drills_worth - stock_value("DRILL-18");
  EXPECT_EQ(drills_cost, 6 * 5240) << "the demo costs at the average: 52.40 a drill";
  EXPECT_EQ(entry(made[demo_order]), (std::map<std::string, int64_t>{{"", 0},
                                                                     {"1100", 57272},
                                                                     {"4000", -53400},
                                                                     {"2100", -3872},
                                                                     {"5000", drills_cost},
                                                                     {"1200", -drills_cost}}));
  EXPECT_EQ(on_hand("DRILL-18"), drills - 60000);
  EXPECT_EQ(on_hand("BOLT-10"), bolts - 30000);
  EXPECT_EQ(quantities(so), expect({{"3", "0"}, {"2", "0"}}));
  EXPECT_EQ(quantities(demo_order), expect({{"10", "0"}}));
  for (int64_t o : {so, demo_order}) EXPECT_NE(flags(o) & ord_flag_complete, 0) << o;
  EXPECT_FALSE(lists("BOLT-10", so));
  EXPECT_FALSE(lists("HAMMER", so));
  EXPECT_FALSE(lists("DRILL-18", demo_order));
  EXPECT_EQ(on_orders("DRILL-18"), "0");
  EXPECT_EQ(on_order_now(), on_order_moved(0, 0, -60000));
  company_is_sound();

  // 5. A box invoice: two boxes of bolts in the small box, a hammer in the large one. The
  // boxes are billed and leave the stock with what they hold.
  const int64_t small_boxes = on_hand("CTN-12"), large_boxes = on_hand("CTN-24");
  const int64_t worth = stock_value("BOLT-10") + stock_value("HAMMER") + stock_value("CTN-12") +
                        stock_value("CTN-24");
  w = open(box_invoice);
  ASSERT_NE(w, nullptr);
  const std::string box_number = value(w, "SI");
  type(w, box_invoice.keys);
  EXPECT_TRUE(said().empty());
  EXPECT_EQ(value(w, "@"), "Add:") << "the next invoice";
  close_screen(w);
  const int64_t boxed = invoice(box_number);
  ASSERT_NE(boxed, 0) << box_number;
  {
    module_ptr r = read(boxed);
    const std::vector<std::pair<int64_t, std::string>> lines = {{item("CTN-12"), "1"},
                                                                {item("BOLT-10"), "2"},
                                                                {item("CTN-24"), "1"},
                                                                {item("HAMMER"), "1"}};
    for (size_t i = 0; i < lines.size(); ++i) {
      const auto e = static_cast<int16_t>(i + 1);
      EXPECT_EQ(fld_dint(r.get(), inv_fld_items, e), lines[i].first) << "line " << e;
      EXPECT_EQ(text(r.get(), inv_fld_shipped, e), lines[i].second) << "line " << e;
    }
  }
  const int64_t cost = worth - stock_value("BOLT-10") - stock_value("HAMMER") -
                       stock_value("CTN-12") - stock_value("CTN-24");
  // 1.50 + 2 x 14.95 + 3.25 + 19.99 = 54.64, boxes taxed as the rest.
  const std::map<std::string, int64_t> e = entry(boxed);
  EXPECT_EQ(e.at(""), 0) << "a balanced entry";
  EXPECT_EQ(e.at("4000"), -5464);
  EXPECT_EQ(e.at("2100"), -396) << "7.25 % of 54.64";
  EXPECT_EQ(e.at("1100"), 5860);
  EXPECT_EQ(e.at("5000"), cost);
  EXPECT_EQ(e.at("1200"), -cost);
  EXPECT_EQ(cost, 60 + 1640 + 140 + 1110) << "at the boxes', bolts' and hammer's costs";
  EXPECT_EQ(on_hand("CTN-12"), small_boxes - 10000);
  EXPECT_EQ(on_hand("CTN-24"), large_boxes - 10000);
  EXPECT_EQ(on_hand("BOLT-10"), bolts - 50000);
  EXPECT_EQ(on_hand("HAMMER"), hammers - 30000);
  EXPECT_EQ(on_order_now(), on_order_moved(0, 0, -60000)) << "a box invoice of no order";
  company_is_sound();
}

}  // namespace
