// The forms of the report programs: the invoice and sales-order form, the picking list and
// packing slip on Letter paper, and the point-of-sale receipt on an 80 mm roll, each printed
// through the report run time from a filled rpg_document.
//
// A form is laid out by position, not in character columns: every row is one print item whose
// pieces carry their own position items in inches ("{{x0.50}}" a piece starting half an inch
// from the paper's left edge, "{{r8.00}}" one ending at 8 inches, "{{cn1.57}}" one centred
// there, "l2.50" a width it is cut to), so that the renderer measures each piece in the font
// that draws it and amounts stand right-aligned under their headings whatever the font. A text
// file takes the same items as columns of a tenth of an inch.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/rptrun.h"
#include "documents.h"
#include "input/markup.h"
#include "pws.h"
#include "rt/userprefs.h"
#include "statement.h"

namespace {

// Letter paper at six lines an inch: 66 rows; half an inch of margin on every side.
constexpr uint16_t page_lines = 66, footer_rows = 5, top_rows = 3;
// The rows are pieces with their position items: room for them and the texts.
constexpr uint16_t page_columns = 250;
constexpr int left = 50, right_edge = 800, middle = 425;  // hundredths of an inch
constexpr int body_points = 10;
constexpr char form_font[] = "ARIAL";

// The receipt: an 80 mm roll, as long as the receipt, 4 mm of margin at the sides.
constexpr int receipt_paper_width = 800;               // tenths of a millimetre
constexpr int receipt_left = 16, receipt_right = 299;  // hundredths of an inch
constexpr int receipt_centre = (receipt_left + receipt_right) / 2;
constexpr int receipt_points = 9;
constexpr int receipt_margin_rows = 2;
constexpr uint16_t receipt_columns = 120;
constexpr int kept_rows = 100;  // rows of the last page kept for the screens
constexpr int text_cpi = 10;    // columns an inch of the plain rows (and of a text file)

// The last page a layout printed on this thread, for the screen that shows it.
thread_local std::string last_rows[kept_rows];
thread_local int32_t last_pages = 0;
thread_local bool last_to_screen = false;
thread_local bool last_failed = false;  // the last report went nowhere (its failure was said)

// Where a piece stands.
enum class align { left, right, centre };

struct piece {
  int x;  // hundredths of an inch
  std::string text;
  align how = align::left;
  int limit = 0;  // the width it is cut to, hundredths of an inch; 0 none
  bool bold = false;
  int points = 0;     // 0: the form's size
  bool rule = false;  // a rule from x, limit long, in place of a text
  bool twin = false;  // with rule: two rules close together
};
using row = std::vector<piece>;

std::string inches(int hundredths) {
  char t[24];
  std::snprintf(t, sizeof t, "%d.%02d", hundredths / 100, hundredths % 100);
  return t;
}

// Where the page's text starts on paper, hundredths of an inch from its left edge: a printer
// definition's left margin moves it in; the form's own positions are from the paper's edge.
thread_local int origin_x = 0;
// Rows of the paper's top that the printer definition's top margin takes already.
thread_local int margin_rows = 0;

// A row as the item the report run time places: each piece behind its group of position,
// width, weight and size items.
std::string markup_of(const row &r) {
  std::string out;
  bool bold = false;
  int points = 0;
  for (const piece &p : r) {
    const int x = std::max(p.x - origin_x, 0);
    if (p.rule) {
      // Two rules are a box of no sides.
      out += p.twin ? "{{x" + inches(x) + ",bx" + inches(p.limit) + ",0.04,0.01,0}}"
                    : "{{x" + inches(x) + ",hl" + inches(p.limit) + ",0.01}}";
      continue;
    }
    if (p.text.empty()) continue;
    std::string g = p.how == align::right ? "r" : p.how == align::centre ? "cn" : "x";
    g += inches(x);
    if (p.limit > 0) g += ",l" + inches(p.limit);
    if (p.bold != bold) g += p.bold ? ",a=0" : ",a=";
    if (p.points != points) g += p.points ? ",s=" + std::to_string(p.points) : ",s=";
    bold = p.bold;
    points = p.points;
    out += "{{" + g + "}}" + p.text;
  }
  return out;
}

// A row laid out in plain columns of a tenth of an inch, as a text file takes it: a piece cut
// to its width (12.5 characters an inch), then placed; one that would cover text already there
// goes behind it.
std::string plain_row(const row &r) {
  std::string out;
  for (const piece &p : r) {
    std::string t =
        p.rule ? std::string(size_t(p.limit * text_cpi / 100), p.twin ? '=' : '-') : p.text;
    if (p.limit > 0 && !p.rule)
      t.resize(std::min(t.size(), size_t((p.limit * text_cpi * 125 / 100 + 50) / 100)));
    int col = p.x * text_cpi / 100;
    if (p.how == align::right) col -= int(t.size());
    if (p.how == align::centre) col -= int(t.size()) / 2;
    col = std::max(col, 0);
    size_t end = out.find_last_not_of(' ');
    end = end == std::string::npos ? 0 : end + 1;
    if (size_t(col) < end) col = int(end) + (end ? 1 : 0);
    if (out.size() < size_t(col)) out.resize(size_t(col), ' ');
    out.replace(size_t(col), std::min(t.size(), out.size() - size_t(col)), t);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// What the layout of the calling thread printed of its current page, in plain columns, by row.
thread_local std::vector<std::string> page_rows;

// Prints a row; a rule is a line on paper and on the screen, dashes in a text file.
void print_row(const row &r) {
  rpt_state *rs = rpt_state_of(pws_preamble());
  pg_env *e = rs ? rpt_env_of(rs) : nullptr;
  if (e && e->cur_row == 0) page_rows.clear();
  std::string text;
  if (rs && rs->to_file && std::any_of(r.begin(), r.end(), [](const piece &p) { return p.rule; })) {
    row dashes = r;
    for (piece &p : dashes)
      if (p.rule) p = {p.x, std::string(size_t(p.limit * text_cpi / 100), p.twin ? '=' : '-')};
    text = markup_of(dashes);
  } else {
    text = markup_of(r);
  }
  rpt_prog_print(text.c_str(), 0, 0, 0);
  // The row it went to: the one before the row it left the page at (a row that began a new
  // page went below that page's header).
  const int at = e && e->cur_row > 0 ? e->cur_row - 1 : 0;
  if (page_rows.size() <= size_t(at)) page_rows.resize(size_t(at) + 1);
  page_rows[size_t(at)] = plain_row(r);
}
void blank_row() {
  print_row({});
}
void rule(int from, int to) {
  piece p{from, ""};
  p.limit = to - from;
  p.rule = true;
  print_row({p});
}

// Ends the report, keeping the rows of its last page.
void end_report() {
  rpt_prog_end();
  rpt_state *rs = rpt_state_of(pws_preamble());
  last_pages = rs && rs->page_length ? rs->lines_spooled / rs->page_length : 0;
  last_to_screen = rs && rs->to_screen;
  last_failed = rs && rs->print_error == 1;
  for (int r = 0; r < kept_rows; ++r)
    last_rows[r] = size_t(r) < page_rows.size() ? page_rows[size_t(r)] : std::string();
  page_rows.clear();
  rpt_prog_release();
}

std::string money(int64_t v) {
  char t[32];
  rpg_money(v, t, sizeof t);
  return t;
}
std::string quantity(int64_t v) {
  char t[32];
  rpg_quantity(v, t, sizeof t);
  return t;
}
std::string price(int64_t v) {
  // Unit prices show two decimals unless they carry more.
  char t[40];
  const int64_t a = v < 0 ? -v : v;
  if (a % 100 == 0)
    std::snprintf(t, sizeof t, "%s", money(v / 100).c_str());
  else
    std::snprintf(t, sizeof t, "%s%lld.%04lld", v < 0 ? "-" : "", (long long)(a / 10000),
                  (long long)(a % 10000));
  return t;
}

// A text as the form prints it: its markup groups and hidden text left out (a colour cut off
// mid-group spoiled the rest of the row), and a separator's dashes ("----BOX 1---- 12 x 10 in")
// dropped around its words. Every character of the code page stays as it is.
std::string plain(const char *description) {
  std::string t = description ? description : "";
  t.resize(size_t(markup_remove_hidden(t.data())));
  std::string out;
  int from = 0;
  markup_element e{};
  while (markup_next_element(t.c_str(), int(t.size()), from, &e) != markup_end) {
    out.append(t, size_t(from), size_t(e.start - from));
    if (e.kind != markup_group) out.append(t, size_t(e.start), size_t(e.end - e.start));
    from = e.end;
  }
  out.append(t, size_t(from), std::string::npos);
  if (!out.starts_with("--")) return out;
  std::string words;
  for (size_t i = 0; i < out.size();) {
    if (out[i] == '-' && (i + 1 < out.size() && out[i + 1] == '-')) {
      while (i < out.size() && out[i] == '-') ++i;
      if (!words.empty() && words.back() != ' ') words += ' ';
      continue;
    }
    if (out[i] == ' ' && (words.empty() || words.back() == ' ')) {
      ++i;
      continue;
    }
    words += out[i++];
  }
  while (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

// The lines of a name and address as printed: both name lines, the street lines and the city
// line, empty ones left out.
std::vector<std::string> address_lines(const rpg_address &a) {
  std::vector<std::string> out;
  for (const char *t : {a.name, a.name2}) {
    if (t[0]) out.push_back(plain(t));
  }
  for (const char *t : a.line)
    if (t[0]) out.push_back(plain(t));
  return out;
}

struct form_context {
  const rpg_document *doc;
  const char *title;
  int32_t form;  // rpg_form_* or, for the lists, 10 + variant
};

bool priced(const form_context &c) {
  return c.form == rpg_form_invoice || c.form == rpg_form_order || c.form == rpg_form_purchase ||
         c.form == rpg_form_purchase_order;
}

// Item columns: the item, the description, and the right ends of the three number columns.
constexpr int col_item = left, item_width = 140, col_description = 200, description_width = 300;
constexpr int col_quantity = 580, col_price = 685, col_amount = right_edge;
constexpr int list_quantity = 650, list_description_width = 400;

// The seller's block at the left and the document's title, number, date and page at the right.
void title_rows(const form_context &c, int32_t page_no) {
  const rpg_document &d = *c.doc;
  std::vector<std::string> seller = address_lines(d.seller);
  if (d.seller.phone[0]) seller.push_back("Phone " + plain(d.seller.phone));
  const char *what = d.kind == rpg_order ? "Order" : d.kind == rpg_paycheck ? "Check" : "Invoice";
  const std::string right_side[] = {c.title, std::string(what) + " " + d.number,
                                    "Date " + std::string(d.date),
                                    "Page " + std::to_string(page_no)};
  const size_t rows = std::max<size_t>(seller.size(), std::size(right_side));
  for (size_t i = 0; i < rows; ++i) {
    row r;
    if (i < seller.size())
      r.push_back({left, seller[i], align::left, middle - left - 25, i == 0, i == 0 ? 12 : 0});
    if (i < std::size(right_side))
      r.push_back({right_edge, right_side[i], align::right, 0, i == 0, i == 0 ? 14 : 0});
    print_row(r);
  }
}

void address_rows(const rpg_address &bill, const rpg_address &ship, const char *bill_title) {
  const std::vector<std::string> b = address_lines(bill);
  const std::vector<std::string> s = address_lines(ship.name[0] ? ship : bill);
  print_row({{left, bill_title, align::left, 0, true}, {middle, "Ship to:", align::left, 0, true}});
  for (size_t i = 0; i < std::max(b.size(), s.size()); ++i) {
    row r;
    if (i < b.size()) r.push_back({left + 10, b[i], align::left, middle - left - 35});
    if (i < s.size()) r.push_back({middle + 10, s[i], align::left, right_edge - middle - 10});
    print_row(r);
  }
}

// The page header: the title block, the addresses and the document's terms on every page, and
// the column headings.
void header(rpt_state *rs, int32_t section, void *data) {
  const auto &c = *static_cast<const form_context *>(data);
  const rpg_document &d = *c.doc;
  pg_env *e = rpt_env_of(rs);
  if (section == 1) {
    rule(left, right_edge);
    print_row({{right_edge, "Page " + std::to_string(e->page_no), align::right}});
    return;
  }
  if (section != 0) return;
  // The paper's top margin; the screen shows the page from its first row.
  if (!rs->to_screen)
    for (int i = margin_rows; i < top_rows; ++i) blank_row();
  title_rows(c, e->page_no);
  blank_row();
  if (c.form == rpg_form_paycheck) {
    // The employee paid, and the stub's columns.
    print_row({{left, "Pay to the order of", align::left, 0, true},
               {middle, "Employee " + std::string(d.customer), align::left, right_edge - middle}});
    for (const std::string &l : address_lines(d.bill_to))
      print_row({{left + 10, l, align::left, middle - left - 35}});
    blank_row();
    print_row({{col_item, "Description", align::left, 0, true},
               {col_quantity, "Hours", align::right, 0, true},
               {col_price, "Rate", align::right, 0, true},
               {col_amount, "Amount", align::right, 0, true}});
    rule(left, right_edge);
    return;
  }
  const bool vendor = c.form == rpg_form_purchase || c.form == rpg_form_purchase_order;
  address_rows(d.bill_to, d.ship_to, vendor ? "Vendor:" : "Bill to:");
  blank_row();
  // A purchase order takes 20 characters: the terms stand past the longest.
  const char *who = vendor ? "Vendor " : "Customer ";
  print_row({{left, who + std::string(d.customer), align::left, 170},
             {225, "P.O. " + std::string(d.po), align::left, 200},
             {500, "Terms " + std::string(d.terms), align::left, 145},
             {650, "Ship via " + std::string(d.ship_via), align::left, right_edge - 650}});
  if (d.currency[0])
    print_row({{left, "Currency " + std::string(d.currency) + " (all amounts)", align::left}});
  blank_row();
  if (priced(c)) {
    print_row({{col_item, "Item", align::left, 0, true},
               {col_description, "Description", align::left, 0, true},
               {col_quantity, "Quantity", align::right, 0, true},
               {col_price, "Price", align::right, 0, true},
               {col_amount, "Amount", align::right, 0, true}});
  } else {
    const bool picking = c.form == 11;
    print_row({{col_item, "Item", align::left, 0, true},
               {col_description, "Description", align::left, 0, true},
               {list_quantity, picking ? "Quantity" : "Ordered", align::right, 0, true},
               {right_edge, picking ? "Picked" : "Shipped", align::right, 0, true}});
  }
  rule(left, right_edge);
}

// Where the forms go: the destination of the user's setting "FORMS DESTINATION" (the letters
// and options of the destination set-up: "A" a PDF, "P" the printer, ...); without it they
// stay in the page buffer that the screens and the page sink show.
void apply_destination() {
  char dest[200] = {};
  up_setting(nullptr, -1, "FORMS DESTINATION", dest, sizeof dest - 1);
  if (dest[0]) rpt_setup(dest);
}

// The form's own page: positions in inches, rows placed as they come, its font.
bool page_set_up(uint16_t lines, uint16_t width, int points) {
  set_pagesize(lines, width);
  apply_destination();
  PWS *w = pws_preamble();
  rpt_state *rs = rpt_state_of(w);
  pg_env *e = rpt_env_of(rs);
  if (!e) return false;
  e->env_flags = (e->env_flags & ~env_fixed_pitch) | env_inch_units | env_no_col0_code;
  set_report_font(form_font, uint32_t(points), nullptr);
  page_rows.clear();
  origin_x = margin_rows = 0;
  if (rs->to_printer && !rs->to_screen && !rs->to_file) {
    // Where the print job will start the text: its printer's metrics, asked for now.
    setup_printer(1);
    if (const int32_t dpi = rs->dpi_x) {
      origin_x = std::max(0, int(rs->printer_x0) * 100 / dpi);
      margin_rows = std::max(0, int(rs->printer_y0) * 6 / dpi);
    }
  }
  return true;
}

bool begin_form(form_context *c) {
  last_failed = true;
  rpt_prog_begin(32 * 1024, header, c);
  if (!page_set_up(page_lines, page_columns, body_points)) return false;
  rpt_state *rs = rpt_state_of(pws_preamble());
  pg_env *e = rpt_env_of(rs);
  rs->body_lines = e->env_body_lines = page_lines - footer_rows;
  rpt_prog_sections(1, 2, 0);
  return true;
}

// A line of text (the card payment's "Paid ..." line, a note): no item, nothing sold.
bool text_only(const rpg_line &l) {
  return !l.item[0] && !l.quantity && !l.price && !l.amount;
}

void totals_row(const std::string &label, int64_t amount, bool bold = false) {
  print_row({{col_price, label, align::right, 0, bold},
             {col_amount, money(amount), align::right, 0, bold}});
}

// The statement's amount columns: the right end of data column k of n, hundredths of an inch.
constexpr int amount_width = 125;
int amount_right(size_t k, size_t n) {
  return right_edge - int(n - 1 - k) * amount_width;
}

// The statement's page header: the company, the title and the days centred, then the
// headings of the columns over their amounts.
void statement_header(rpt_state *rs, int32_t section, void *data) {
  const auto &s = *static_cast<const rpg_statement *>(data);
  pg_env *e = rpt_env_of(rs);
  if (section == 1) {
    print_row({{right_edge, "Page " + std::to_string(e->page_no), align::right}});
    return;
  }
  if (section != 0) return;
  if (!rs->to_screen)
    for (int i = margin_rows; i < top_rows; ++i) blank_row();
  print_row({{middle, s.company, align::centre, right_edge - left, true, 14}});
  print_row({{middle, s.title, align::centre, right_edge - left, true, 12}});
  print_row({{middle, s.days, align::centre, right_edge - left}});
  blank_row();
  row headings;
  for (size_t k = 0; k < s.headings.size(); ++k)
    headings.push_back(
        {amount_right(k, s.headings.size()), s.headings[k], align::right, amount_width - 10, true});
  print_row(headings);
  rule(left, right_edge);
}

void amount_rules(size_t n, bool twin) {
  row r;
  for (size_t k = 0; k < n; ++k) {
    piece p{amount_right(k, n) - amount_width + 20, ""};
    p.limit = amount_width - 20;
    p.rule = true;
    p.twin = twin;
    r.push_back(p);
  }
  print_row(r);
}

}  // namespace

void rpg_print_statement(const rpg_statement &s) {
  last_failed = true;
  rpt_prog_begin(32 * 1024, statement_header, const_cast<rpg_statement *>(&s));
  if (!page_set_up(page_lines, page_columns, body_points)) return;
  rpt_state *rs = rpt_state_of(pws_preamble());
  pg_env *e = rpt_env_of(rs);
  rs->body_lines = e->env_body_lines = page_lines - footer_rows;
  rpt_prog_sections(1, 2, 0);
  const size_t n = s.headings.size();
  const int text_room = amount_right(0, n) - amount_width - left;
  for (const rpg_statement_row &r : s.rows) {
    if (r.rule_above) amount_rules(n, false);
    row out;
    const int x = left + r.indent * 20;
    out.push_back({x, r.text, align::left, std::max(text_room - (x - left), 50), r.bold});
    for (size_t k = 0; k < r.amounts.size() && k < n; ++k)
      if (!r.amounts[k].empty())
        out.push_back({amount_right(k, n), r.amounts[k], align::right, 0, r.bold});
    print_row(out);
    if (r.double_rule_below) amount_rules(n, true);
    if (r.blank_after) blank_row();
  }
  end_report();
}

extern "C" {

const char *rpg_last_page_row(int32_t row) {
  return row >= 0 && row < kept_rows ? last_rows[row].c_str() : "";
}

int32_t rpg_last_pages() {
  return last_pages;
}

int32_t rpg_last_to_screen() {
  return last_to_screen ? 1 : 0;
}

int32_t rpg_last_failed() {
  return last_failed ? 1 : 0;
}

void rpg_money(int64_t v, char *out, int32_t room) {
  if (!out || room <= 0) return;
  const bool neg = v < 0;
  uint64_t a = neg ? uint64_t(-(v + 1)) + 1 : uint64_t(v);
  std::string whole = std::to_string(a / 100);
  for (int i = int(whole.size()) - 3; i > 0; i -= 3) whole.insert(size_t(i), ",");
  char cents[4];
  std::snprintf(cents, sizeof cents, "%02u", unsigned(a % 100));
  const std::string t = (neg ? "-" : "") + whole + "." + cents;
  std::snprintf(out, size_t(room), "%s", t.c_str());
}

void rpg_quantity(int64_t v, char *out, int32_t room) {
  if (!out || room <= 0) return;
  const bool neg = v < 0;
  const uint64_t a = neg ? uint64_t(-(v + 1)) + 1 : uint64_t(v);
  std::string t = std::to_string(a / 10000);
  if (uint64_t f = a % 10000) {
    char frac[8];
    std::snprintf(frac, sizeof frac, "%04u", unsigned(f));
    std::string s = frac;
    while (!s.empty() && s.back() == '0') s.pop_back();
    t += "." + s;
  }
  std::snprintf(out, size_t(room), "%s%s", neg ? "-" : "", t.c_str());
}

void rpg_print_document(const rpg_document *doc, int32_t form) {
  if (!doc) return;
  form_context c{doc,
                 form == rpg_form_order            ? "SALES ORDER"
                 : form == rpg_form_purchase       ? "PURCHASE INVOICE"
                 : form == rpg_form_purchase_order ? "PURCHASE ORDER"
                                                   : "INVOICE",
                 form};
  if (!begin_form(&c)) return;
  for (int32_t i = 0; i < std::min(doc->line_count, rpg_lines_max); ++i) {
    const rpg_line &l = doc->lines[i];
    if (text_only(l)) {
      print_row(
          {{col_description, plain(l.description), align::left, right_edge - col_description}});
      continue;
    }
    print_row({{col_item, plain(l.item), align::left, item_width},
               {col_description, plain(l.description), align::left, description_width},
               {col_quantity, quantity(l.quantity), align::right},
               {col_price, price(l.price), align::right},
               {col_amount, money(l.amount), align::right}});
  }
  blank_row();
  totals_row("Subtotal", doc->subtotal);
  if (doc->tax) totals_row("Tax", doc->tax);
  if (doc->freight) totals_row("Freight", doc->freight);
  const std::string cur = doc->currency[0] ? std::string(" ") + doc->currency : std::string();
  totals_row("Total" + cur, doc->total, true);
  if (doc->kind == rpg_invoice && doc->paid) {
    totals_row("Paid", doc->paid);
    totals_row("Balance due" + cur, doc->total - doc->paid, true);
  }
  blank_row();
  if (doc->terms[0]) print_row({{left, "Terms: " + plain(doc->terms)}});
  for (const char *note : doc->note)
    if (note[0]) print_row({{left, plain(note), align::left, right_edge - left}});
  end_report();
}

void rpg_print_paycheck(const rpg_document *doc) {
  if (!doc) return;
  form_context c{doc, "PAYCHECK", rpg_form_paycheck};
  if (!begin_form(&c)) return;
  for (int32_t i = 0; i < std::min(doc->line_count, rpg_lines_max); ++i) {
    const rpg_line &l = doc->lines[i];
    row r{{col_item, plain(l.description), align::left, col_quantity - col_item - 120}};
    if (l.quantity) r.push_back({col_quantity, money(l.quantity / 100), align::right});
    if (l.price) r.push_back({col_price, price(l.price), align::right});
    r.push_back({col_amount, money(l.amount), align::right});
    print_row(r);
  }
  blank_row();
  totals_row("Gross pay", doc->subtotal);
  totals_row("Net pay", doc->total, true);
  blank_row();
  print_row({{left, "Pay " + plain(doc->note[0]), align::left, col_price - left - 120, true},
             {col_amount, "$" + money(doc->total), align::right, 0, true}});
  if (doc->note[1][0]) print_row({{left, plain(doc->note[1]), align::left, 0, true}});
  end_report();
}

void rpg_print_list(const rpg_document *doc, int32_t variant) {
  if (!doc) return;
  form_context c{doc, variant == 2 ? "PACKING SLIP" : "PICKING LIST", 10 + (variant == 2 ? 2 : 1)};
  if (!begin_form(&c)) return;
  for (int32_t i = 0; i < std::min(doc->line_count, rpg_lines_max); ++i) {
    const rpg_line &l = doc->lines[i];
    print_row({{col_item, plain(l.item), align::left, item_width},
               {col_description, plain(l.description), align::left, list_description_width},
               {list_quantity, quantity(l.quantity), align::right},
               {right_edge, "________", align::right}});
  }
  blank_row();
  print_row({{list_quantity, "Lines " + std::to_string(doc->line_count), align::right}});
  end_report();
}

void rpg_print_receipt(const rpg_document *doc) {
  if (!doc) return;
  // The receipt's rows first: its paper is as long as they are.
  std::vector<row> rows;
  auto centred = [&](const std::string &t, bool bold = false) {
    rows.push_back({{receipt_centre, t, align::centre, receipt_right - receipt_left, bold}});
  };
  auto line = [&]() {
    piece p{receipt_left, ""};
    p.limit = receipt_right - receipt_left;
    p.rule = true;
    rows.push_back({p});
  };
  const std::vector<std::string> seller = address_lines(doc->seller);
  for (size_t i = 0; i < seller.size(); ++i) centred(seller[i], i == 0);
  if (!seller.empty()) rows.push_back({});
  centred("RECEIPT", true);
  centred(doc->date);
  rows.push_back({{receipt_left, "Invoice " + std::string(doc->number)}});
  if (doc->bill_to.name[0])
    rows.push_back(
        {{receipt_left, plain(doc->bill_to.name), align::left, receipt_right - receipt_left}});
  line();
  const int width = receipt_right - receipt_left;
  for (int32_t i = 0; i < std::min(doc->line_count, rpg_lines_max); ++i) {
    const rpg_line &l = doc->lines[i];
    rows.push_back({{receipt_left, l.description[0] ? plain(l.description) : plain(l.item),
                     align::left, width}});
    if (text_only(l)) continue;
    rows.push_back({{receipt_left + 15, quantity(l.quantity) + " @ " + price(l.price), align::left,
                     width * 6 / 10},
                    {receipt_right, money(l.amount), align::right}});
  }
  line();
  struct {
    const char *label;
    int64_t amount;
    bool shown;
  } const totals[] = {{"Subtotal", doc->subtotal, true},
                      {"Tax", doc->tax, doc->tax != 0},
                      {"Total", doc->total, true},
                      {"Tendered", doc->paid, doc->paid != 0},
                      {"Change", doc->paid - doc->total, doc->paid > doc->total}};
  const std::string cur = doc->currency[0] ? std::string(" ") + doc->currency : std::string();
  for (const auto &t : totals) {
    if (!t.shown) continue;
    const bool total = std::strcmp(t.label, "Total") == 0;
    rows.push_back({{receipt_left, t.label + (total ? cur : std::string()), align::left, 0, total},
                    {receipt_right, money(t.amount), align::right, 0, total}});
  }
  rows.push_back({});
  centred("Thank you");

  const uint16_t length = uint16_t(std::min<size_t>(rows.size() + 2 * receipt_margin_rows, 99));
  rpt_prog_begin(16 * 1024, nullptr, nullptr);
  // The roll's width, and a length of the receipt's rows at six lines an inch.
  rpt_set_paper(receipt_paper_width, int32_t(length) * 254 / 6);
  if (!page_set_up(length, receipt_columns, receipt_points)) return;
  if (rpt_state *rs = rpt_state_of(pws_preamble()); rs && !rs->to_screen)
    for (int i = margin_rows; i < receipt_margin_rows; ++i) blank_row();
  for (const row &r : rows) print_row(r);
  end_report();
}

}  // extern "C"
