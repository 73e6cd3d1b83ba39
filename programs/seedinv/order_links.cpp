// Sales-order lines drawn by a seed invoice and given back by its reversal, and the lists of
// open orders that lots and items keep.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/biz/seedget.h"
#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "seed_held.h"
#include "seed_orders.h"
#include "seedinv.h"

namespace {

// Field 5 holds two things: fld_dint gives the line's item link, while its text up to a colon is
// the line's package.
constexpr int16_t so_item = 5, so_lot = 6, so_left = 9, so_desc = 10, so_invoices = 13,
                  so_flag_qty = 17, so_unit = 22, so_ordered = 29, so_pls = 35, so_codes = 62,
                  so_status = 83;

// The text is cut at a 0xFF byte, and a null becomes empty.
std::string text_of(memory_module *r, int16_t field, int16_t element) {
  const char *t = fld_text(r, field, element);
  std::string s = t ? t : "";
  if (const size_t ff = s.find('\xFF'); ff != std::string::npos) s.resize(ff);
  return s;
}

// The casts keep bytes from 0x80 up from looking negative, so the range runs from just above blank
// to 0x7F.
bool printable_start(const std::string &t) {
  return !t.empty() && static_cast<unsigned char>(t[0]) > ' ' &&
         static_cast<unsigned char>(t[0]) < 0x80;
}

std::string trimmed_upper(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  s.erase(0, b);
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Four decimals are printed, then trailing zeros and a bare point are removed: 2.5 gives "2.5" and
// 100 gives "100", as the point stops the stripping. A tiny negative prints as "-0.0000" and ends
// as "0".
std::string number_text(double v) {
  char out[40];
  std::snprintf(out, sizeof out, "%.4f", v);
  std::string s = out;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" || s.empty() ? "0" : s;
}

// Reads the record just for one link and lets held free it. An address of 0 or below, or a record
// that can't be read, gives 0, which callers take as no link.
int64_t field_link(int16_t db, int64_t at, int16_t field) {
  if (at <= 0) return 0;
  held r(rcred(db, low_word(at), high_word(at)));
  return r.m ? fld_dint(r.m, field, 1) : 0;
}
std::string field_text(int16_t db, int64_t at, int16_t field) {
  if (at <= 0) return {};
  held r(rcred(db, low_word(at), high_word(at)));
  return r.m ? text_of(r.m, field, 1) : std::string();
}

// An item's name (field 2, else its parent item's of field 22), trimmed, upper case.
std::string item_name(int16_t db, int64_t item) {
  std::string n = trimmed_upper(field_text(db, item, 2));
  // Only the direct parent is asked, so the name stays empty if that one has none either.
  if (n.empty()) n = trimmed_upper(field_text(db, field_link(db, item, 22), 2));
  return n;
}

// A missing lot agrees with any other. Two different lots agree only when one is the direct parent
// of the other, by field 14.
bool lots_agree(int16_t db, int64_t a, int64_t b) {
  if (!a || !b || a == b) return true;
  return field_link(db, a, 14) == b || field_link(db, b, 14) == a;
}

// A line without a remaining quantity counts as 1 when its field 17 starts with a printable
// character, and otherwise as 0.
double left_on(memory_module *order, int16_t k) {
  const std::string t = text_of(order, so_left, k);
  if (t.empty()) return printable_start(text_of(order, so_flag_qty, k)) ? 1.0 : 0.0;
  return std::strtod(t.c_str(), nullptr);
}

// The lines of an order end at the first one with neither an item link nor a description; loops
// over an order depend on this rather than on a count.
bool line_end(memory_module *order, int16_t k) {
  return fld_dint(order, so_item, k) == 0 && text_of(order, so_desc, k).empty();
}

}  // namespace

// The code must be given in upper case without blanks, as the entries of the list are brought to
// that form. "1, 3" contains "3".
bool seed_order_status_has(memory_module *order, const char *code) {
  const std::string s = text_of(order, so_status, 1);
  size_t at = 0;
  while (at <= s.size()) {
    const size_t comma = std::min(s.find(',', at), s.size());
    if (trimmed_upper(s.substr(at, comma - at)) == code) return true;
    at = comma + 1;
  }
  return false;
}

// Spreads one invoice line over the order's lines, drawing from what is left or giving it back,
// and returns the part that found no place, in the invoice's unit. The order is changed only in
// memory; the caller writes it.
double seed_order_match(int16_t db, memory_module *order, const seed_order_draw_line &l,
                        bool give_back) {
  double q = l.quantity;
  if (!order || q == 0) return q;
  const std::string name = l.item ? item_name(db, l.item) : std::string();
  const auto matches = [&](int pass, int16_t k) {
    // A line whose codes contain a C takes no part in either direction.
    if (text_of(order, so_codes, k).find('C') != std::string::npos) return false;
    const int64_t oi = fld_dint(order, so_item, k), ol = fld_dint(order, so_lot, k);
    // A line with neither item nor lot can be recognised only by its description, which has to
    // match exactly.
    if (!l.item && !l.lot) return text_of(order, so_desc, k) == l.description;
    bool same = oi == l.item;
    if (!same && pass == 4 && oi && left_on(order, k) > 0 && !name.empty())
      same = item_name(db, oi) == name;
    if (!same) return false;
    if ((pass < 3 || !l.lot) && !lots_agree(db, l.lot, ol)) return false;
    if (pass == 1) {
      // The package is the part of field 5 before the colon: "50LB:2" gives "50LB". Without a
      // colon the whole text is compared.
      std::string pk = text_of(order, so_item, k);
      pk = pk.substr(0, pk.find(':'));
      if (pk != l.package) return false;
    }
    return true;
  };
  // Moves as much of q as line k can take and leaves the rest in q for the next line.
  const auto place = [&](int16_t k) {
    double r = left_on(order, k);
    const double cap = std::strtod(text_of(order, so_ordered, k).c_str(), nullptr);
    // An empty line can't be drawn from, and a line already at its ordered quantity can't take
    // anything back. An ordered quantity of 0 sets no ceiling.
    if (!give_back && r <= 0) return;
    if (give_back && cap > 0 && r >= cap) return;
    double x = q;
    if (text_of(order, so_pls, k).find('.') != std::string::npos)
      sg_lot_price(low_word(l.lot), high_word(l.lot), nullptr, &x, nullptr, l.pls);
    const std::string unit = text_of(order, so_unit, k);
    std::string opk = text_of(order, so_item, k);
    opk = opk.substr(0, opk.find(':'));
    // An order line without a unit is taken to be in the invoice's unit.
    const bool convert = !unit.empty() && unit != l.unit;
    if (convert)
      to_uomf(&x, l.unit, unit.c_str(), nullptr, low_word(l.item), high_word(l.item), nullptr,
              nullptr, l.package, opk.c_str(), nullptr);
    // With 100 ordered and 90 left, giving back 25 makes 115, so the line stays at 100 and 15
    // remain. Drawing 50 from a line with 30 left leaves 0 there and 20 to place.
    if (give_back) {
      r += x;
      x = 0;
      if (cap > 0 && r > cap) {
        x = r - cap;
        r = cap;
      }
    } else {
      r -= x;
      x = 0;
      if (r < 0) {
        x = -r;
        r = 0;
      }
    }
    fld_put(order, so_left, k, number_text(r).c_str());
    // What remains goes back into the invoice's unit, since the next order line may use another
    // one and converts from there.
    if (convert && x != 0)
      to_uomf(&x, unit.c_str(), l.unit, nullptr, low_word(l.item), high_word(l.item), nullptr,
              nullptr, opk.c_str(), l.package, nullptr);
    q = x;
  };
  // Each pass is looser than the one before: 1 wants item, agreeing lots and package; 2 drops the
  // package; 3 drops the lot; 4 also accepts another item of the same name. Without a lot, pass 3
  // would only repeat pass 2 and is skipped.
  for (int pass = 1; pass <= 4 && q != 0; ++pass) {
    if (pass == 3 && !l.lot) continue;
    int16_t from = 1;
    // The hint is a line number on the order. Pass 1 trusts it only if that line still carries the
    // same item.
    if ((pass == 1 || pass == 4) && l.hint > 0) {
      from = l.hint;
      if (pass == 1 && fld_dint(order, so_item, l.hint) != l.item) from = 1;
    }
    for (int16_t k = from; q != 0 && !line_end(order, k); ++k)
      if (matches(pass, k)) place(k);
    // Wraps round to the lines before the hint: with hint 3 on five lines, the order is 3, 4, 5,
    // 1, 2.
    if (from > 1)
      for (int16_t k = 1; q != 0 && k < from && !line_end(order, k); ++k)
        if (matches(pass, k)) place(k);
  }
  // The small limit keeps rounding residue of the double arithmetic from raising the message;
  // giving back never raises it.
  if (q > 1e-9 && !give_back) {
    const std::string text = "Quantity of " + field_text(db, l.item, 1) + "." +
                             field_text(db, l.lot, 1) + " on invoice greater than order";
    msg_show(msg_plain, text.c_str());
  }
  return q;
}

// Direction 1 reverses the invoice: its quantities return to each order and its address leaves the
// order's list. With other directions the order stays as it is, and only the open-order lists of
// lots and items are brought up to date.
void seed_open_order_links(int16_t db, int direction, memory_module *invoice, int64_t invoice_dma,
                           char operation) {
  if (!invoice) return;
  const uint16_t file = dadfil(db, seed_order_table);
  if (!file) return;
  std::set<int64_t> done;
  const int32_t lines = fld_dint_count(invoice, 3);
  for (int16_t n = 1; n <= lines; ++n) {
    const int64_t at = fld_dint(invoice, 3, n);
    // Several invoice lines may name one order. The set lets it through once, and the inner loop
    // then gathers all its lines.
    if (at <= 0 || !done.insert(at).second) continue;
    held order(rcredlf(db, low_word(at), high_word(at), file));
    if (!order.m) continue;
    // Decides which invoice quantity is given back: field 6 for an order with status 3, field 5
    // otherwise. seed_draw_orders makes the same choice when drawing.
    const bool shipped = seed_order_status_has(order.m, "3");
    if (direction == 1) {
      for (int16_t i = 1; i <= lines; ++i) {
        if (fld_dint(invoice, 3, i) != at) continue;
        const std::string qty = text_of(invoice, shipped ? 6 : 5, i),
                          unit = text_of(invoice, 32, i), pk = text_of(invoice, 34, i),
                          de = text_of(invoice, 7, i);
        seed_order_draw_line l;
        l.item = fld_dint(invoice, 2, i);
        l.lot = fld_dint(invoice, 8, i);
        l.quantity = std::strtod(qty.c_str(), nullptr);
        l.unit = unit.c_str();
        l.package = pk.c_str();
        l.description = de.c_str();
        l.hint = static_cast<int16_t>(std::atoi(text_of(invoice, 85, i).c_str()));
        l.pls = std::strtod(text_of(invoice, 49, i).c_str(), nullptr) / 10000.0;
        seed_order_match(db, order.m, l, true);
      }
      // Counts down because a deletion moves the later entries forward; going up would skip the
      // one after it. Empty entries are removed along the way.
      for (int32_t k = fld_dint_count(order.m, so_invoices); k >= 1; --k) {
        const int64_t v = fld_dint(order.m, so_invoices, static_cast<int16_t>(k));
        if (v == 0 || v == invoice_dma) fld_del_dint(order.m, so_invoices, static_cast<int16_t>(k));
      }
    }
    for (int16_t k = 1; !line_end(order.m, k); ++k) {
      const int64_t lot = fld_dint(order.m, so_lot, k);
      int64_t holder = lot;
      int16_t list = 4;
      // A line with a lot is listed in the lot's field 4. One without is listed in field 2 of the
      // item, or of its parent item where field 22 names one.
      if (!lot) {
        holder = fld_dint(order.m, so_item, k);
        if (const int64_t parent = field_link(db, holder, 22)) holder = parent;
        list = 2;
      }
      if (holder <= 0) continue;
      held h(rcredl(db, low_word(holder), high_word(holder)));
      if (!h.m) continue;
      // After a reversal each line counts as open. Otherwise the order must have status 3, and
      // some line with the same lot or item must still have a quantity left, so one finished line
      // doesn't remove an order that another still needs.
      bool open = direction == 1;
      if (!open)
        for (int16_t j = 1; !line_end(order.m, j) && !open; ++j)
          open = fld_dint(order.m, lot ? so_lot : so_item, j) ==
                     fld_dint(order.m, lot ? so_lot : so_item, k) &&
                 shipped && std::strtod(text_of(order.m, so_left, j).c_str(), nullptr) != 0;
      const int32_t count = fld_dint_count(h.m, list);
      int16_t found = 0;
      for (int16_t j = 1; j <= count && !found; ++j)
        if (fld_dint(h.m, list, j) == at) found = j;
      // The holder is written only if its list really changes. release() hands the module to
      // rcwrtd, so held no longer frees it.
      if (!open && found) {
        fld_del_dint(h.m, list, found);
        rcwrtd(db, h.release());
      } else if (open && !found) {
        fld_ins_dint(h.m, list, 1, low_word(at), high_word(at));
        rcwrtd(db, h.release());
      }
    }
    if (direction == 1 && (operation == 'V' || operation == 'D')) {
      // Rebuilds the status without code 1 and leaves the other codes as they were written: "1,3"
      // becomes "3".
      std::string status = text_of(order.m, so_status, 1), out;
      size_t p = 0;
      while (p <= status.size()) {
        const size_t comma = std::min(status.find(',', p), status.size());
        const std::string code = status.substr(p, comma - p);
        if (trimmed_upper(code) != "1") out += (out.empty() ? "" : ",") + code;
        p = comma + 1;
      }
      fld_put(order.m, so_status, 1, out.c_str());
    }
    // The order is written last, as the loops above still read its lines; in other directions
    // nothing on it has changed.
    if (direction == 1) rcwrtd(db, order.release());
  }
}

#include <chrono>
#include <thread>

#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/rt/access.h"
#include "common/rt/index.h"
#include "common/screen.h"
#include "common/seedinv.h"
#include "seedinv_start.h"

namespace {

std::string image_text(const seedinv_block *b, memory_module *image, seedinv_label l,
                       int16_t line) {
  const uint16_t p = b->pmt_cache[l];
  return p ? text_of(image, static_cast<int16_t>(p), line) : std::string();
}
// Takes a prompt number instead of a label because the lot link sits at the number after IN, which
// has no label here.
int64_t image_link(const seedinv_block *b, memory_module *image, uint16_t p, int16_t line) {
  return p ? fld_dint(image, static_cast<int16_t>(p), line) : 0;
}

// Adds or removes one code and drops empty entries. Adding "1" to "3" gives "3,1", adding it to
// "1,3" changes nothing, and removing it there gives "3".
std::string with_code(const std::string &status, const char *code, bool add) {
  std::string out;
  bool there = false;
  size_t p = 0;
  while (p <= status.size()) {
    const size_t comma = std::min(status.find(',', p), status.size());
    const std::string c = status.substr(p, comma - p);
    p = comma + 1;
    if (c.empty()) continue;
    if (trimmed_upper(c) == code) {
      there = true;
      if (!add) continue;
    }
    out += (out.empty() ? "" : ",") + c;
  }
  if (add && !there) out += (out.empty() ? "" : ",") + std::string(code);
  return out;
}

}  // namespace

// Stores each line's order link in the invoice, then draws the quantities from those orders.
// Returns the order date, which is the typed one or else that of the first order read that has
// one, or 0 when the flags rule out drawing.
uint16_t seed_draw_orders(PWS *w, int16_t db, memory_module *invoice, memory_module *image,
                          int64_t invoice_dma, bool *asked, int32_t *reopen) {
  const seedinv_block *b = seedinv_of(w);
  if (!b || !invoice) return 0;
  const uint16_t so = b->pmt_cache[seedinv_SO], in = b->pmt_cache[seedinv_IN];
  int16_t lines = 0;
  for (int16_t n = 1; n <= 4000; ++n) {
    // A line without order, quantity and description ends the invoice. A line with just no order
    // still gets a 0 in field 3, so that its line numbers match those of the image.
    const int64_t o = image_link(b, image, so, n);
    if (!o && image_text(b, image, seedinv_QO, n).empty() &&
        image_text(b, image, seedinv_DE, n).empty())
      break;
    fld_put_dint(invoice, 3, n, low_word(o), high_word(o));
    lines = n;
  }
  const std::string flags = image_text(b, image, seedinv_FL, 1);
  // Flags 7 and A stop the drawing, but only after the links have been stored.
  if (flags.find('7') != std::string::npos || flags.find('A') != std::string::npos) return 0;
  uint16_t order_date = acc_check_date(image_text(b, image, seedinv_OD, 1).c_str());
  const uint16_t file = dadfil(db, seed_order_table);
  std::set<int64_t> done;
  for (int16_t n = 1; n <= lines && file; ++n) {
    const int64_t at = fld_dint(invoice, 3, n);
    if (at <= 0 || !done.insert(at).second) continue;
    held order(rcredlf(db, low_word(at), high_word(at), file));
    if (!order.m) continue;
    if (!order_date) order_date = static_cast<uint16_t>(fld_dint(order.m, -2, 2));
    // The invoice's address is put on the order here; a reversal finds and removes it by the same
    // address.
    fld_ins_dint(order.m, so_invoices, 1, low_word(invoice_dma), high_word(invoice_dma));
    const bool shipped = seed_order_status_has(order.m, "3");
    // Starting at n is enough: had an earlier line named this order, it would have been handled
    // there.
    for (int16_t i = n; i <= lines; ++i) {
      if (fld_dint(invoice, 3, i) != at) continue;
      std::string qty = image_text(b, image, shipped ? seedinv_QS : seedinv_QO, i);
      // An empty quantity counts as 1 if UP holds a text.
      if (qty.empty() && !image_text(b, image, seedinv_UP, i).empty()) qty = "1";
      const std::string unit = image_text(b, image, seedinv_UM, i),
                        pk = image_text(b, image, seedinv_PK, i),
                        de = image_text(b, image, seedinv_DE, i);
      seed_order_draw_line l;
      l.item = image_link(b, image, in, i);
      l.lot = in ? image_link(b, image, static_cast<uint16_t>(in + 1), i) : 0;
      l.quantity = std::strtod(qty.c_str(), nullptr);
      l.unit = unit.c_str();
      l.package = pk.c_str();
      l.description = de.c_str();
      // The hint comes from the SL text; text that isn't a number gives 0, which means no hint.
      l.hint = static_cast<int16_t>(std::atoi(image_text(b, image, seedinv_SL, i).c_str()));
      l.pls = std::strtod(image_text(b, image, seedinv_PS, i).c_str(), nullptr) / 10000.0;
      seed_order_match(db, order.m, l, false);
    }
    // One item line with a quantity left, or with no quantity noted, keeps this false. Lines with
    // only a description don't count.
    bool all_shipped = true;
    for (int16_t k = 1; !line_end(order.m, k); ++k)
      if (fld_dint(order.m, so_item, k) &&
          (text_of(order.m, so_left, k).empty() ||
           std::strtod(text_of(order.m, so_left, k).c_str(), nullptr) > 0))
        all_shipped = false;
    std::string status = text_of(order.m, so_status, 1);
    const bool keep_open =
        seed_order_status_has(order.m, "7") || seed_order_status_has(order.m, "A");
    // Code 1 marks the order closed. It is set when nothing remains or the order lacks status 3,
    // except where code 7 or A keeps it as it is.
    if (!shipped || all_shipped) {
      if (!keep_open) status = with_code(status, "1", true);
    } else if (seed_order_status_has(order.m, "1")) {
      // asked and reopen belong to the caller, so one answer serves all the orders that come
      // after.
      if (asked && !*asked) {
        *asked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        *reopen = msg_ask(msg_ask_no,
                          "Closed sales order(s) on this invoice contain unshipped lines. Re-open "
                          "order(s)",
                          0, 0);
      }
      if (reopen && *reopen == 1) status = with_code(status, "1", false);
    }
    fld_put(order.m, so_status, 1, status.c_str());
    // The date is filled in only once, by the first invoice that draws on the order: SD if valid,
    // else DT.
    if (!fld_dint(order.m, -4, 2)) {
      uint16_t first = acc_check_date(image_text(b, image, seedinv_SD, 1).c_str());
      if (!first) first = acc_check_date(image_text(b, image, seedinv_DT, 1).c_str());
      fld_put_dint(order.m, -4, 2, first, 0);
    }
    rcwrtd(db, order.release());
  }
  return order_date;
}

namespace seedinv {

// Checks the order typed on the current line and stores its link. It returns 0 in each case; an
// unknown order is signalled by a message and pws1_stay.
int16_t line_order() {
  PWS *w = pws_preamble();
  const seedinv_block *b = seedinv_of(w);
  if (!w || !b || w->cur_line < 1 || !b->pmt_cache[seedinv_SO]) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const auto line = static_cast<int16_t>(w->cur_line.load());
  const std::string typed = trimmed_upper(seed_text(b, seedinv_SO, line));
  if (typed.empty()) {
    seed_put(b, seedinv_SO, "", line);
    // Clearing the text must clear the link too, or the line would go on drawing from the old
    // order.
    seed_put_link(b, seedinv_SO, 0, line);
    return 0;
  }
  const uint16_t file = dadfil(db, seed_order_table);
  held index(file ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr);
  int64_t at = 0;
  if (index.m) {
    uint8_t element[300] = {};
    // The key is cut to 20 characters, and the zeroed buffer ends it.
    const std::string key = typed.substr(0, 20);
    std::memcpy(element, key.data(), key.size());
    at = ixbest(db, index.m, element);
  }
  held order(at > 0 ? rcredf(db, low_word(at), high_word(at), file) : nullptr);
  // ixbest may return a neighbour, so the order's own number is compared with the first 20
  // characters typed.
  if (!order.m || trimmed_upper(text_of(order.m, 1, 1)) != typed.substr(0, 20)) {
    msg_show(msg_note, ("Sales order not found: " + typed).c_str());
    seed_put_link(b, seedinv_SO, 0, line);
    w->pws_flags1 |= pws1_stay;
    return 0;
  }
  // The number as stored on the order replaces what was typed.
  seed_put(b, seedinv_SO, text_of(order.m, 1, 1).c_str(), line);
  seed_put_link(b, seedinv_SO, at, line);
  const int64_t customer = seed_link(b, seedinv_NA);
  // Another customer's order only brings a message; the link stays in place. Without a customer on
  // the invoice there is nothing to compare.
  if (customer && fld_dint(order.m, 1, 1) != customer)
    msg_show(msg_plain, "Sales order doesn't belong to customer");
  return 0;
}

}  // namespace seedinv
