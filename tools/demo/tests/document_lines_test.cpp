// A user's documents come out right, read back as the screen shows them: on each document
// program of the demo company (the sales invoice, the box invoice, the point of sale, the sales
// order and the quotation) a document of several lines is typed and filed; the new blank
// document that follows shows no line; the filed one brought back (F3, or its number typed)
// shows every line, each with the item, quantity and amount of the record filed; and after an
// item chosen from the pick list ('*' in the item column) the quantity typed next is on the
// chosen item's line. Order processing: the orders it lists and their lines, and the invoices
// it makes shown back on the sales invoice. What the screens show is the text painted on their
// windows (testsupport/screen_text.h), not the values the programs hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "get/accounts.h"
#include "programs/billing/invoice_record.h"
#include "programs/common/order_record.h"
#include "record/reads.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "testsupport/demo_env.h"
#include "testsupport/screen_text.h"

namespace {

constexpr uint16_t key_f3 = 313, key_f4 = 314, key_f5 = 315, key_f10 = 320, key_back = 443,
                   key_down = 303;
constexpr char prefix[] = "demo_document_lines_";

// A line as typed and as it must come back: the item, its quantity (as typed) and its amount
// in hundredths; keys, when given, are typed for it instead of the program's line keys.
struct doc_line {
  const char *item;
  const char *quantity;
  int64_t amount;
  const char *keys = nullptr;
};

// One document program and how a user types a document into it.
struct doc_program {
  const char *name;
  const char *menu;      // keys on the menu's first line that open it
  std::string to_lines;  // from the new document to the first line's first column
  // The keys of one line: item and quantity in, ending on the next line's first column.
  std::string (*line_keys)(const doc_line &);
  const char *quantity;  // the label of the quantity shown and filed
  const char *amount;    // the label of the line's amount
  bool invoice;          // an invoice record ("SI"); else an order or quotation ("SO")
  const char *number;    // the label of the document's number
  bool by_f3;            // F3 brings the filed document back; else its number is typed
  std::vector<doc_line> lines;
  // The pick list: the keys before '*' on the first line (the quantity, where it comes first),
  // '*' itself (and Tab, where the prompt takes the '*' as typed text), the quantity typed after
  // the choice (where it came before, Enter to the next line).
  std::string before_pick, pick, after_pick;
};

std::string invoice_line(const doc_line &l) {
  return std::string(l.item) + "\t\t" + l.quantity + "\t" + l.quantity + "\t\t\t\t\t";
}
std::string box_line(const doc_line &l) {
  return std::string(l.item) + "\t\t" + l.quantity + "\t" + l.quantity + "\t\t\t\t\t\t";
}
std::string counter_line(const doc_line &l) {
  return std::string(l.item) + "\t\t" + l.quantity + "\t\t\t\t\t\t\t";
}
std::string order_line(const doc_line &l) {
  return std::string(l.quantity) + "\t\t" + l.item + "\r";
}
std::string quote_line(const doc_line &l) {
  return std::string(l.quantity) + "\t" + l.item + "\r";
}

const std::string header_to_item = std::string(14, '\t');
// The bolts, a hammer and three tape measures; the box invoice packs the gloves, bolts and
// hammer in a small carton, which is a line of its own above them.
const std::vector<doc_line> three_lines{
    {"BOLT-10", "2", 2990}, {"HAMMER", "1", 1999}, {"TAPE-25", "3", 2925}};
const std::vector<doc_line> ordered_lines{
    {"BOLT-10", "3", 4485}, {"HAMMER", "2", 3998}, {"TAPE-25", "4", 3900}};

const doc_program programs[] = {
    {"SI", "\t\t\t\t\t\t\t\t\t\t\t\r", "\tACME" + header_to_item, invoice_line, "QS", "AM", true,
     "SI", true, three_lines, "", "*", "2\t2\t"},
    {"BOXINV",
     "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r",
     "\tACME" + header_to_item,
     box_line,
     "QS",
     "AM",
     true,
     "SI",
     true,
     {{"CTN-12", "1", 150, "CTN-12\t"},
      {"GLOVE-L", "4", 2600},
      {"BOLT-10", "2", 2990},
      {"HAMMER", "1", 1999}},
     "",
     "*",
     "2\t2\t"},
    {"POS", "\t\t\t\t\t\t\t\t\t\t\t\t\r", "\rCASH" + header_to_item, counter_line, "QS", "AM", true,
     "SI", true, three_lines, "", "*", "2\t"},
    {"SO", "\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "ACME" + std::string(22, '\t'), order_line, "QO", "XP",
     false, "SO", false, ordered_lines, "2\t\t", "*\t", "\r"},
    {"QUOTE", "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "\t\tACME" + std::string(12, '\t'), quote_line,
     "QO", "LP", false, "QN", false, ordered_lines, "2\t", "*\t", "\r"},
};

void PrintTo(const doc_program *p, std::ostream *os) {
  *os << p->name;
}

// A number as a screen or a record writes it ("1,234.50", "$9.75", "2", ".01"), in units of
// 10^-places; what is not a number is -1.
int64_t number_of(const std::string &text, int places) {
  int64_t whole = 0, fraction = 0;
  int digits = 0, after = -1;
  bool negative = false;
  for (char c : text) {
    if (c == ',' || c == '$' || c == ' ') continue;
    if (c == '-') {
      negative = true;
    } else if (c == '.' && after < 0) {
      after = 0;
    } else if (c >= '0' && c <= '9') {
      ++digits;
      if (after < 0) {
        whole = whole * 10 + (c - '0');
      } else if (after < places) {
        fraction = fraction * 10 + (c - '0');
        ++after;
      }
    } else {
      return -1;
    }
  }
  if (!digits) return -1;
  for (int a = after < 0 ? 0 : after; a < places; ++a) fraction *= 10;
  int64_t scale = 1;
  for (int i = 0; i < places; ++i) scale *= 10;
  const int64_t v = whole * scale + fraction;
  return negative ? -v : v;
}

// What a line of a filed record holds: its item's number, the quantity (four decimals) and the
// amount (hundredths).
struct filed_line {
  std::string item;
  int64_t quantity = 0, amount = 0;
  bool operator==(const filed_line &) const = default;
};
std::ostream &operator<<(std::ostream &os, const filed_line &l) {
  return os << l.item << " x " << l.quantity << " = " << l.amount;
}

class DocumentLines : public demo_env::menu_session_test<prefix> {
 protected:
  void SetUp() override {
    demo_env::menu_session_test<prefix>::SetUp();
    db_ = static_cast<int16_t>(globals_block()->current_db);
  }
  void TearDown() override {
    msg_script_clear();
    demo_env::menu_session_test<prefix>::TearDown();
  }

  using module_ptr = std::unique_ptr<memory_module, decltype(&sb_free_module)>;
  module_ptr read(int64_t dma) {
    return module_ptr(dma ? rcred(db_, low_word(dma), high_word(dma)) : nullptr, sb_free_module);
  }
  static std::string text(memory_module *r, int16_t field, int16_t e = 1) {
    std::string t = r ? fld_text(r, field, e) : "";
    return t.substr(0, t.find('\xFF'));
  }
  std::string item_number(int64_t dma) {
    module_ptr r = read(dma);
    return text(r.get(), 1);
  }
  // The lines of the document filed under number: an invoice, or an order or quotation.
  std::vector<filed_line> filed(const doc_program &p, const std::string &number) {
    std::vector<filed_line> out;
    const int64_t dma =
        p.invoice
            ? get_exact_number(db_, dadfil(db_, inv_table_name), number)
            : ord_find_number(db_, number.c_str(),
                              p.number[0] == 'Q' ? ord_find_quotes : ord_find_orders, 0, nullptr);
    module_ptr r = read(dma);
    EXPECT_NE(r, nullptr) << p.name << " " << number << " is on file";
    if (!r) return out;
    const int32_t lines =
        p.invoice ? fld_dint_count(r.get(), inv_fld_items) : ord_line_count(r.get());
    for (int32_t i = 1; i <= lines; ++i) {
      const auto e = static_cast<int16_t>(i);
      filed_line l;
      int64_t price = 0;
      if (p.invoice) {
        l.item = item_number(fld_dint(r.get(), inv_fld_items, e));
        l.quantity = number_of(text(r.get(), inv_fld_shipped, e), 4);
        price = number_of(text(r.get(), inv_fld_price, e), 0);  // 4 implied decimals
      } else {
        l.item = item_number(fld_dint(r.get(), ord_link_item, e));
        l.quantity = number_of(text(r.get(), ord_fld_quantity, e), 4);
        price = number_of(text(r.get(), ord_fld_unit_price, e), 0);  // 4 implied decimals
      }
      if (l.item.empty() && l.quantity <= 0) continue;
      l.amount = (l.quantity * price + 500000) / 1000000;
      out.push_back(l);
    }
    return out;
  }

  // What the screen's window shows in the prompt labelled label on line line, read back from
  // its surface.
  std::string shown(PWS *w, const char *label, uint16_t line = 1) {
    screen_text t;
    EXPECT_EQ(screen_text_read(w, &t), 0) << "the window's text";
    return screen_text_cell(t, label, line);
  }
  // The lines the screen shows: each of the first lines with text in its item, quantity or
  // amount column.
  std::vector<filed_line> shown_lines(PWS *w, const doc_program &p, uint16_t lines) {
    screen_text t;
    EXPECT_EQ(screen_text_read(w, &t), 0) << "the window's text";
    std::vector<filed_line> out;
    for (uint16_t n = 1; n <= lines; ++n) {
      filed_line l;
      l.item = screen_text_cell(t, "IN", n);
      const std::string quantity = screen_text_cell(t, p.quantity, n);
      const std::string total = screen_text_cell(t, p.amount, n);
      l.quantity = number_of(quantity, 4);
      l.amount = number_of(total, 2);
      if (!l.item.empty() || !quantity.empty() || !total.empty()) out.push_back(l);
    }
    return out;
  }
  // Whatever the first lines show in their item, description, quantity or amount column.
  std::vector<std::string> painted_lines(PWS *w, const doc_program &p, uint16_t lines) {
    screen_text t;
    EXPECT_EQ(screen_text_read(w, &t), 0) << "the window's text";
    std::vector<std::string> out;
    for (uint16_t n = 1; n <= lines; ++n)
      for (const char *label : {"IN", "DS", p.quantity, p.amount})
        if (const std::string c = screen_text_cell(t, label, n); !c.empty())
          out.push_back(std::string(label) + " " + std::to_string(n) + ": " + c);
    return out;
  }
  // Every line's item, description, quantity and amount as the window shows them, for a message.
  std::string screen_of(PWS *w, const doc_program &p, uint16_t lines) {
    screen_text t;
    screen_text_read(w, &t);
    std::string s;
    for (uint16_t n = 1; n <= lines; ++n)
      s += "\n  line " + std::to_string(n) + ": [" + screen_text_cell(t, "IN", n) + "] [" +
           screen_text_cell(t, "DS", n) + "] [" + screen_text_cell(t, p.quantity, n) + "] [" +
           screen_text_cell(t, p.amount, n) + "]";
    return s;
  }
  std::string at(PWS *w) {
    std::string label;
    if (w->screen_rec)
      for (const char *t = fld_text(w->screen_rec, scr_field::label, w->cur_prompt);
           *t && static_cast<unsigned char>(*t) != 0xFF; ++t)
        label += *t;
    return label + ":" + std::to_string(w->cur_line.load());
  }
  // Brings the filed document back: F3 (the one filed last), or its number typed into the
  // number prompt, to which Shift+Tab goes back from where the new document stands (Tab
  // does not leave an empty customer), and Enter.
  void bring_back(PWS *w, const doc_program &p, const std::string &number) {
    if (p.by_f3) {
      key(w, key_f3);
      return;
    }
    const uint16_t prompt = session_prompt(s_, w, p.number);
    for (int n = 0; n < 60 && w->cur_prompt != prompt; ++n) key(w, key_back);
    ASSERT_EQ(w->cur_prompt, prompt) << at(w);
    keys(w, number + "\r");
  }

  // Opens the program, types its lines (each shown as typed) and files the document with F10:
  // the record filed holds the lines typed, and a new document follows, which is returned.
  PWS *type_and_file(const doc_program &p) {
    PWS *w = open_from_menu(p.menu, p.name);
    if (!w) return nullptr;
    filed_number_ = value(w, p.number);
    keys(w, p.to_lines);
    for (const doc_line &l : p.lines) keys(w, l.keys ? l.keys : p.line_keys(l));
    const auto rows = static_cast<uint16_t>(p.lines.size());
    std::vector<filed_line> typed;
    for (const doc_line &l : p.lines) typed.push_back({l.item, number_of(l.quantity, 4), l.amount});
    EXPECT_EQ(shown_lines(w, p, rows + 1), typed) << "as typed:" << screen_of(w, p, rows + 1);
    said();
    key(w, key_f10);
    EXPECT_EQ(said(), std::vector<std::string>{});
    EXPECT_NE(value(w, p.number), filed_number_) << "filed, a new document follows";
    EXPECT_EQ(filed(p, filed_number_), typed) << "the record filed";
    return w;
  }

  int16_t db_ = 0;
  std::string filed_number_;
};

class DocumentLinesOf : public DocumentLines,
                        public ::testing::WithParamInterface<const doc_program *> {};

// Typed, each line shows its item, quantity and amount; F10 files the document as typed and a
// new one follows.
TEST_P(DocumentLinesOf, AFiledDocumentLeavesABlankScreen) {
  const doc_program &p = *GetParam();
  PWS *w = type_and_file(p);
  ASSERT_NE(w, nullptr);
  const auto rows = static_cast<uint16_t>(p.lines.size());
  EXPECT_EQ(painted_lines(w, p, rows + 1), std::vector<std::string>{})
      << "the new document shows lines:" << screen_of(w, p, rows + 1);
  leave(w);
}

// Brought back (F3, or its number typed), the filed document shows every line it was filed
// with, each with its item, quantity and amount.
TEST_P(DocumentLinesOf, AFiledDocumentComesBackWithEveryLine) {
  const doc_program &p = *GetParam();
  PWS *w = type_and_file(p);
  ASSERT_NE(w, nullptr);
  const auto rows = static_cast<uint16_t>(p.lines.size());
  bring_back(w, p, filed_number_);
  EXPECT_EQ(value(w, p.number), filed_number_);
  EXPECT_EQ(shown(w, p.number), filed_number_);
  EXPECT_EQ(shown_lines(w, p, rows + 1), filed(p, filed_number_))
      << "brought back:" << screen_of(w, p, rows + 1);
  said();
  leave(w);
}

// F3 and F4 on the order and the quotation step back and on through the filed documents: from
// a new one, F3 shows the one filed last with its lines, F3 again one filed before it, and F4
// the one filed last again.
class DocumentBrowse : public DocumentLines,
                       public ::testing::WithParamInterface<const doc_program *> {};

TEST_P(DocumentBrowse, F3AndF4StepBackAndOnThroughTheFiledDocuments) {
  const doc_program &p = *GetParam();
  PWS *w = type_and_file(p);
  ASSERT_NE(w, nullptr);
  const auto rows = static_cast<uint16_t>(p.lines.size());
  const std::vector<filed_line> lines = filed(p, filed_number_);
  key(w, key_f3);
  EXPECT_EQ(shown(w, p.number), filed_number_) << "F3 from the new document";
  EXPECT_EQ(shown_lines(w, p, rows + 1), lines) << screen_of(w, p, rows + 1);
  key(w, key_f3);
  const std::string before = shown(w, p.number);
  EXPECT_FALSE(before.empty());
  EXPECT_LT(std::stoi("0" + before), std::stoi(filed_number_)) << "F3 again: one filed before";
  key(w, key_f4);
  EXPECT_EQ(shown(w, p.number), filed_number_) << "F4 on from " << before;
  EXPECT_EQ(shown_lines(w, p, rows + 1), lines) << screen_of(w, p, rows + 1);
  said();
  leave(w);
}

// A new order's empty customer is left with Tab as the invoice's is, without a word; filing
// the order without a customer is refused and says why, with the cursor back on the customer.
TEST_F(DocumentLines, TabLeavesANewOrdersEmptyCustomerAndFilingWithoutOneSaysWhy) {
  const doc_program &so = programs[3];
  PWS *w = open_from_menu(so.menu, so.name);
  ASSERT_NE(w, nullptr);
  const uint16_t customer = session_prompt(s_, w, "NM");
  ASSERT_EQ(w->cur_prompt, customer) << at(w);
  keys(w, "\t");
  EXPECT_NE(w->cur_prompt, customer) << "Tab from the empty customer: " << at(w);
  EXPECT_EQ(said(), std::vector<std::string>{});
  keys(w, "\t\t");
  key(w, key_f10);
  EXPECT_EQ(said(), std::vector<std::string>{"Name error"});
  EXPECT_EQ(w->cur_prompt, customer) << at(w);
  leave(w);
}

// An item chosen from the pick list ('*' in the item column; the headless list is answered by
// its row: the fourth, the drill) fills the line it was asked on, and the quantity typed next is
// that line's: the line shows the drill, the quantity and its amount, and the line below stays
// empty.
class DocumentPickList : public DocumentLines,
                         public ::testing::WithParamInterface<const doc_program *> {};

TEST_P(DocumentPickList, TheQuantityAfterAPickListChoiceIsOnThePickedItemsLine) {
  const doc_program &p = *GetParam();
  PWS *w = open_from_menu(p.menu, p.name);
  ASSERT_NE(w, nullptr);
  keys(w, p.to_lines + p.before_pick);
  msg_script_expect(nullptr, "4");
  keys(w, p.pick);
  EXPECT_EQ(msg_script_pending(), 0) << "the list was offered";
  keys(w, p.after_pick);
  const std::vector<filed_line> drill{{"DRILL-18", 20000, 17800}};
  EXPECT_EQ(shown_lines(w, p, 3), drill) << at(w) << screen_of(w, p, 3);
  EXPECT_EQ(value(w, p.quantity, 1), "2") << "the value held";
  EXPECT_EQ(value(w, p.quantity, 2), "") << "the value held";
  said();
  leave(w);
}

// Order processing: a sales order of three lines filed for ACME beside the demo's order 5002 (six
// of its ten drills open); F5 lists both, one row each, and the lines below the list are the
// current order's open lines as filed; F10 ("File now", YES) makes an invoice of each, and each
// invoice, its number typed on the sales invoice, shows the lines of its order.
TEST_F(DocumentLines,
       OrderProcessingListsTheOrdersItInvoicesAndTheInvoicesComeBackOnTheSalesInvoice) {
  const doc_program &so = programs[3];
  PWS *w = open_from_menu(so.menu, so.name);
  ASSERT_NE(w, nullptr);
  const std::string order = value(w, "SO");
  keys(w, so.to_lines);
  for (const doc_line &l : so.lines) keys(w, so.line_keys(l));
  key(w, key_f10);
  EXPECT_EQ(said(), std::vector<std::string>{});
  close_screen(w);

  // The open lines of each order, as order processing shows them: the quantity open.
  const std::vector<filed_line> drills{{"DRILL-18", 60000, 53400}};
  const std::vector<filed_line> three = filed(so, order);
  ASSERT_EQ(three.size(), 3u);
  w = open_from_menu("\t\t\t\r", "ORDBATCH");  // three lines below the sales order
  ASSERT_NE(w, nullptr);
  const std::string first_invoice = value(w, "SI");
  keys(w, "\t\t\t\t\tACME\t");
  key(w, key_f5);
  EXPECT_EQ(said(), std::vector<std::string>{});
  const doc_program batch{"ORDBATCH", "",    "", nullptr, "QO", "LA", false,
                          "SO",       false, {}, "",      "",   ""};
  std::vector<std::string> listed;
  for (uint16_t row = 1; row <= 3; ++row) {
    const std::string customer = shown(w, "NA", row);
    if (!customer.empty()) listed.push_back(customer + " " + shown(w, "IT", row));
  }
  // One row per order, with its total: six drills and their tax; the three lines and theirs.
  EXPECT_EQ(listed, (std::vector<std::string>{"Acme Hardware 572.72", "Acme Hardware 132.81"}));
  std::vector<std::string> orders;
  for (size_t row = 0; row < listed.size(); ++row) {
    if (row) key(w, key_down);  // the next order of the list
    const std::string number = shown(w, "SO");
    orders.push_back(number);
    const std::vector<filed_line> lines = shown_lines(w, batch, 5);
    EXPECT_EQ(lines, number == order ? three : drills)
        << "the lines of order " << number << ":" << screen_of(w, batch, 5);
  }
  EXPECT_EQ(orders, (std::vector<std::string>{"5002", order}));

  msg_script_expect("File now", "YES");
  key(w, key_f10);
  EXPECT_EQ(msg_script_pending(), 0);
  said();
  close_screen(w);

  // Five lines up, the sales invoice: each invoice made, its number typed on a new invoice,
  // shows its order's lines as filed.
  for (int n = 0; n < 5; ++n) key(menu_, key_back);
  const doc_program &invoice = programs[0];
  std::vector<std::vector<filed_line>> invoiced;
  for (int n = 0; n < 2; ++n) {
    const std::string number = std::to_string(std::stoi(first_invoice) + n);
    PWS *si = open_from_menu("\r", "SI");
    ASSERT_NE(si, nullptr);
    keys(si, number + "\r");
    EXPECT_EQ(shown(si, "SI"), number);
    const std::vector<filed_line> lines = filed(invoice, number);
    EXPECT_EQ(shown_lines(si, invoice, 5), lines)
        << "invoice " << number << ":" << screen_of(si, invoice, 5);
    invoiced.push_back(lines);
    said();
    leave(si);
  }
  EXPECT_EQ(invoiced, (std::vector<std::vector<filed_line>>{drills, three}))
      << "an invoice of each order, shipped in full";
}

const auto program_name = [](const auto &info) { return std::string(info.param->name); };
INSTANTIATE_TEST_SUITE_P(, DocumentLinesOf,
                         ::testing::Values(&programs[0], &programs[1], &programs[2], &programs[3],
                                           &programs[4]),
                         program_name);
INSTANTIATE_TEST_SUITE_P(, DocumentBrowse, ::testing::Values(&programs[3], &programs[4]),
                         program_name);
INSTANTIATE_TEST_SUITE_P(, DocumentPickList,
                         ::testing::Values(&programs[0], &programs[1], &programs[2], &programs[3],
                                           &programs[4]),
                         program_name);

}  // namespace
