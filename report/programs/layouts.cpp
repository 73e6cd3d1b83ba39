// The forms of the report programs: the invoice and sales-order form, the picking list and
// packing slip, and the point-of-sale receipt, each laid out in fixed-pitch columns through the
// report run time from a filled rpg_document.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/rptrun.h"
#include "documents.h"
#include "input/markup.h"
#include "pws.h"
#include "rt/userprefs.h"

namespace {

constexpr uint16_t page_lines = 66, page_columns = 85, footer_rows = 3;
constexpr uint16_t receipt_columns = 40;
constexpr uint16_t receipt_lines = 99;  // a length of 100 would be taken for hundredths
constexpr int kept_rows = 20;

// The last page a layout printed on this thread, for the screen that shows it.
thread_local std::string last_rows[kept_rows];
thread_local int32_t last_pages = 0;
thread_local bool last_to_screen = false;

// Ends the report, keeping the rows of its last page (the buffer holds it until released).
void end_report() {
  rpt_prog_end();
  rpt_state *rs = rpt_state_of(pws_preamble());
  last_pages = rs && rs->page_length ? rs->lines_spooled / rs->page_length : 0;
  last_to_screen = rs && rs->to_screen;
  for (int r = 0; r < kept_rows; ++r) {
    last_rows[r].clear();
    if (!rs || !rs->page_text || r >= rs->page_length) continue;
    std::string row(rs->page_text + 1 + size_t(r) * rs->page_width, rs->page_width);
    while (!row.empty() && (row.back() == ' ' || row.back() == 0)) row.pop_back();
    last_rows[r] = row;
  }
  rpt_prog_release();
}

// A piece of a row at a column; the last piece of a row ends it.
void at(uint16_t col, const std::string &text, bool more = true) {
  rpt_prog_print(text.c_str(), uint16_t(rpt_kind_col | (more ? rpt_mode_stay : 0)), 0, col);
}
// A piece whose last character lands at column right - 1.
void right(uint16_t right_col, const std::string &text, bool more = true) {
  const int c = std::max<int>(0, int(right_col) - int(text.size()));
  at(uint16_t(c), text, more);
}
void end_row() {
  rpt_prog_print("", 0, 0, 0);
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

// A line's description as the form prints it: its markup groups and hidden text left out (the
// form's columns are counted in characters, and a colour cut off mid-group spoiled the rest of
// the row), and a separator's dashes ("----BOX 1---- 12 x 10 in") dropped around its words.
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

struct form_context {
  const rpg_document *doc;
  const char *title;
  int32_t form;  // rpg_form_* or, for the lists, 10 + variant
};

bool priced(const form_context &c) {
  return c.form == rpg_form_invoice || c.form == rpg_form_order;
}

void address_rows(const rpg_address &left, const rpg_address &right_side) {
  at(0, "Bill to:");
  at(44, "Ship to:", false);
  at(2, left.name);
  at(46, right_side.name[0] ? right_side.name : left.name, false);
  for (int i = 0; i < rpg_address_lines; ++i) {
    const rpg_address &r = right_side.name[0] ? right_side : left;
    if (!left.line[i][0] && !r.line[i][0]) continue;
    at(2, left.line[i]);
    at(46, r.line[i], false);
  }
}

// The page header: the title, the document's number, date and page, the addresses on every
// page, and the column headings.
void header(rpt_state *rs, int32_t section, void *data) {
  const auto &c = *static_cast<const form_context *>(data);
  const rpg_document &d = *c.doc;
  pg_env *e = rpt_env_of(rs);
  if (section == 1) {
    at(0, std::string(80, '-'), false);
    right(80, "Page " + std::to_string(e->page_no), false);
    return;
  }
  if (section != 0) return;
  const char *what = d.kind == rpg_order ? "Order" : "Invoice";
  at(0, std::string("{{b}}") + c.title);
  right(80, std::string(what) + " " + d.number, false);
  right(80, "Date " + std::string(d.date), false);
  right(80, "Page " + std::to_string(e->page_no), false);
  address_rows(d.bill_to, d.ship_to);
  end_row();
  at(0, "Customer " + std::string(d.customer));
  // A purchase order takes 20 characters: the terms stand past the longest.
  at(24, "P.O. " + std::string(d.po));
  at(52, "Terms " + std::string(d.terms), false);
  if (d.ship_via[0]) at(0, "Ship via " + std::string(d.ship_via), false);
  end_row();
  at(0, "Item");
  at(16, "Description");
  if (priced(c)) {
    right(58, "Quantity");
    right(69, "Price");
    right(80, "Amount", false);
  } else if (c.form == 11) {
    right(66, "Quantity");
    right(80, "Picked", false);
  } else {
    right(66, "Ordered");
    right(80, "Shipped", false);
  }
  at(0, std::string(80, '-'), false);
}

// Where the forms go: the destination of the user's setting "FORMS DESTINATION" (the letters
// and options of the destination set-up: "A" a PDF, "P" the printer, ...); without it they
// stay in the page buffer that the screens and the page sink show.
void apply_destination() {
  char dest[200] = {};
  up_setting(nullptr, -1, "FORMS DESTINATION", dest, sizeof dest - 1);
  if (dest[0]) rpt_setup(dest);
}

void begin_form(form_context *c) {
  rpt_prog_begin(16 * 1024, header, c);
  set_pagesize(page_lines, page_columns);
  apply_destination();
  PWS *w = pws_preamble();
  rpt_state *rs = rpt_state_of(w);
  pg_env *e = rpt_env_of(rs);
  if (!e) return;
  e->env_flags = env_fixed_pitch | env_no_col0_code;
  e->centre_col = 40;
  rs->body_lines = e->env_body_lines = page_lines - footer_rows;
  rpt_prog_sections(1, 2, 0);
}

// A line of text (the card payment's "Paid ..." line, a note): no item, nothing sold.
bool text_only(const rpg_line &l) {
  return !l.item[0] && !l.quantity && !l.price && !l.amount;
}

void totals_row(const char *label, int64_t amount) {
  right(69, label);
  right(80, money(amount), false);
}

}  // namespace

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
  form_context c{doc, form == rpg_form_order ? "SALES ORDER" : "INVOICE", form};
  begin_form(&c);
  for (int32_t i = 0; i < std::min(doc->line_count, rpg_lines_max); ++i) {
    const rpg_line &l = doc->lines[i];
    if (text_only(l)) {
      at(16, plain(l.description).substr(0, 64), false);
      continue;
    }
    at(0, l.item);
    at(16, plain(l.description).substr(0, 30));
    right(58, quantity(l.quantity));
    right(69, price(l.price));
    right(80, money(l.amount), false);
  }
  end_row();
  totals_row("Subtotal", doc->subtotal);
  if (doc->tax) totals_row("Tax", doc->tax);
  if (doc->freight) totals_row("Freight", doc->freight);
  totals_row("Total", doc->total);
  if (doc->kind == rpg_invoice && doc->paid) {
    totals_row("Paid", doc->paid);
    totals_row("Balance due", doc->total - doc->paid);
  }
  end_row();
  if (doc->terms[0]) at(0, "Terms: " + std::string(doc->terms), false);
  for (const char *note : doc->note)
    if (note[0]) at(0, note, false);
  end_report();
}

void rpg_print_list(const rpg_document *doc, int32_t variant) {
  if (!doc) return;
  form_context c{doc, variant == 2 ? "PACKING SLIP" : "PICKING LIST", 10 + (variant == 2 ? 2 : 1)};
  begin_form(&c);
  for (int32_t i = 0; i < std::min(doc->line_count, rpg_lines_max); ++i) {
    const rpg_line &l = doc->lines[i];
    at(0, l.item);
    at(16, plain(l.description).substr(0, 40));
    right(66, quantity(l.quantity));
    right(80, "________", false);
  }
  end_row();
  right(66, "Lines " + std::to_string(doc->line_count), false);
  end_report();
}

void rpg_print_receipt(const rpg_document *doc) {
  if (!doc) return;
  rpt_prog_begin(8 * 1024, nullptr, nullptr);
  set_pagesize(receipt_lines, receipt_columns);
  apply_destination();
  PWS *w = pws_preamble();
  rpt_state *rs = rpt_state_of(w);
  pg_env *e = rpt_env_of(rs);
  if (!e) return;
  e->env_flags = env_fixed_pitch | env_no_col0_code;
  e->centre_col = receipt_columns / 2;
  rpt_prog_print("RECEIPT", rpt_kind_centre, 0, 0);
  rpt_prog_print(doc->date, rpt_kind_centre, 0, 0);
  at(0, "Invoice " + std::string(doc->number), false);
  if (doc->bill_to.name[0]) at(0, doc->bill_to.name, false);
  at(0, std::string(receipt_columns, '-'), false);
  for (int32_t i = 0; i < std::min(doc->line_count, rpg_lines_max); ++i) {
    const rpg_line &l = doc->lines[i];
    at(0,
       (l.description[0] ? plain(l.description) : std::string(l.item)).substr(0, receipt_columns),
       false);
    if (text_only(l)) continue;
    at(2, quantity(l.quantity) + " @ " + price(l.price));
    right(receipt_columns, money(l.amount), false);
  }
  at(0, std::string(receipt_columns, '-'), false);
  struct {
    const char *label;
    int64_t amount;
    bool shown;
  } const totals[] = {{"Subtotal", doc->subtotal, true},
                      {"Tax", doc->tax, doc->tax != 0},
                      {"Total", doc->total, true},
                      {"Tendered", doc->paid, doc->paid != 0},
                      {"Change", doc->paid - doc->total, doc->paid > doc->total}};
  for (const auto &t : totals) {
    if (!t.shown) continue;
    at(0, t.label);
    right(receipt_columns, money(t.amount), false);
  }
  end_row();
  rpt_prog_print("Thank you", rpt_kind_centre, 0, 0);
  end_report();
}

}  // extern "C"
