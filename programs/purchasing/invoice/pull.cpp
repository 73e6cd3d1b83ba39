// The purchase order prompt "PO": one of the vendor's open orders, chosen from a list ('*') or
// typed by number, checked against the invoice's vendor (or giving the invoice its vendor) and
// pulled into the invoice: its header always, its lines still due only into an invoice that has
// none yet, with their items, serial, lot and location records and accounts.
#include <cstring>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "programs/common/browse.h"
#include "purchinv.h"

namespace {

// The exit codes of a prompt that pi_order tells apart: the first two leave it unchecked, the
// third goes with an exit key such as '*'.
constexpr uint16_t ev_up = 3, ev_back = 5, ev_exit = 13;
constexpr uint32_t item_serialized = 0x400;
constexpr int64_t one = 10000;

// Records read here are freed when they go out of scope, which the many early returns of pi_order
// depend on.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// Accepts a null record as well as a null text, giving "" for both, and cuts the text at its first
// 0xFF byte.
std::string element(memory_module *r, int16_t field, int16_t e) {
  const char *t = r ? fld_text(r, field, e) : nullptr;
  return t ? std::string(t, std::strcspn(t, "\xFF")) : std::string();
}

// Strips spaces only. An entry of nothing but spaces becomes "", which pi_order treats as no
// order.
std::string trimmed(const std::string &s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

module_ptr read(int16_t db, int64_t dma, uint16_t file) {
  if (dma <= 0) return nullptr;
  return module_ptr(file ? rcredf(db, low_word(dma), high_word(dma), file)
                         : rcred(db, low_word(dma), high_word(dma)));
}

// The lines the invoice holds: up to the last with any of its texts.
int invoice_lines(pi_block *b) {
  int last = 0;
  for (pi_label l : {pl_QO, pl_QR, pl_DS, pl_UP, pl_AM, pl_IN})
    for (int n = pi_lines(b->pmt[l]); n > last; --n)
      if (!pi_text(b->pmt[l], n).empty()) {
        last = n;
        break;
      }
  return last;
}

// The vendor's open orders listed; the one chosen (0 = none, or the list was left).
int64_t choose_order(PWS *w, pi_block *b, int16_t db, bool *none) {
  *none = false;
  // A link of 0 means the invoice has no vendor yet. No end test is then set, and open orders of
  // different vendors can be listed.
  const int64_t vendor = pi_link(b->pmt[pl_NM]);
  module_ptr index(po_open_index(db, po_ix_vendor));
  if (!index) {
    *none = true;
    return 0;
  }
  const int32_t n = index_sig(index.get());
  uint8_t key[pi_key_room] = {};
  // The lowest bit of the vendor link is cleared in the key, and want is masked the same way, so
  // the end test compares like with like.
  put_i64le(key, vendor & ~int64_t(1));
  const uint64_t want = static_cast<uint64_t>(vendor & ~int64_t(1));
  static const browse_column columns[3] = {
      {"Invoice", 120, 18}, {"Date", 75, 0x1022}, {"Description", 250, 18}};
  browse_list_start(&w->pick_list, columns, 3);
  // Declared outside add_row because pick_list holds bare pointers into these strings, which must
  // stay valid after the callback returns.
  std::string texts[3];
  // Separates the two ways to get 0: no row was listed, or the user left a list that had some.
  bool rows = false;
  browse_walk wk;
  wk.db = db;
  wk.index = index.get();
  wk.key = key;
  wk.key_length = n;
  wk.letter = browse_group;
  wk.pick = &w->pick_list;
  if (vendor)
    wk.past_end = [&](const uint8_t *k) { return static_cast<uint64_t>(get_i64le(k)) != want; };
  // Orders that cannot be read or carry the closed flag get no row.
  wk.accept = [&](int64_t dma) {
    module_ptr o = read(db, dma, po_file(db));
    return o && !(static_cast<uint16_t>(fld_dint(o.get(), po_item_flags, 2)) & po_flag_closed);
  };
  wk.add_row = [&](int64_t dma) {
    module_ptr o = read(db, dma, po_file(db));
    char date[16] = {};
    str_from_date8(static_cast<uint16_t>(fld_dint(o.get(), po_item_date, 2)), date,
                   sizeof date - 1);
    texts[0] = element(o.get(), po_fld_number, 1);
    if (texts[0].empty()) texts[0] = element(o.get(), po_fld_number, 0);
    texts[1] = date;
    texts[2] = element(o.get(), po_fld_description, 1);
    for (int i = 0; i < 3; ++i) w->pick_list.texts[i] = texts[i].c_str();
    rows = true;
  };
  const browse_result res = browse_run(wk);
  *none = !rows;
  return res.dma;
}

// The account of order line k into invoice line i.
void put_line_account(pi_block *b, const po_line_links &l, int i) {
  // A zero account is put too, with an empty text, so the line's old account does not stay behind.
  char text[101] = {};
  if (l.account.gl_account) dspaccount(&l.account, text, 100);
  pi_put_account(b->pmt[pl_AC], l.account, text, i);
}

// The order's lines still due as the invoice's lines (the invoice has none).
void pull_lines(PWS *w, pi_block *b, int16_t db, memory_module *o) {
  // k counts order lines and i invoice lines. They drift apart when an order line is skipped or
  // the serial entry adds lines, so each put uses i and each read of the order uses k.
  const uint16_t in = b->pmt[pl_IN];
  const uint16_t item_file = dadfil(db, get_item_table), aux_file = dadfil(db, get_aux_table);
  int i = 0;
  for (int16_t k = 1; k <= po_max_lines; ++k) {
    const std::string due = element(o, po_fld_due, k), cost = element(o, po_fld_unit_cost, k),
                      description = element(o, po_fld_description, k);
    // The first order line with due, cost and description all blank ends the order.
    if (due.empty() && cost.empty() && description.empty()) break;
    const int64_t v = pi_quantity(due);
    // A due quantity of "0" drops the line unless zero_lines is on and it has a description. A
    // blank one stays, as a line with text or a cost only.
    if (v == 0 && !due.empty() && !(b->kept.zero_lines && !description.empty())) continue;
    ++i;
    pi_put(b->pmt[pl_QO], due, i);
    pi_put(b->pmt[pl_QR], due, i);
    pi_put(b->pmt[pl_DS], description, i);
    pi_put(b->pmt[pl_UP], cost, i);
    // A blank quantity is priced as one piece. A cost of 12.5000 for 3.0000 gives 125000 x 30000 /
    // 1000000 = 3750, or 37.50.
    const int64_t q = due.empty() ? one : v;
    pi_put(b->pmt[pl_AM], std::to_string(pi_amount(cost) * q / 1000000), i);
    const po_line_links l = po_line(o, k);
    put_line_account(b, l, i);
    module_ptr item = l.item ? read(db, l.item, item_file) : nullptr;
    if (!item) continue;
    // Joins the item's name and those of its further records with dots, as in "A.B.C". Their links
    // go into the prompts numbered right after IN, so those must stay next to each other on the
    // screen.
    std::string text = element(item.get(), 1, 1);
    pi_put_link(in, l.item, i);
    for (int a = 0; a < 3; ++a) {
      if (!l.aux[a]) continue;
      module_ptr x = read(db, l.aux[a], aux_file);
      if (!x) break;
      text += "." + element(x.get(), 1, 1);
      pi_put_link(static_cast<uint16_t>(in + 1 + a), l.aux[a], i);
    }
    pi_put(in, text, i);
    // Applies when the item is serialized and the order names no first further record.
    if ((static_cast<uint32_t>(fld_dint(item.get(), -2, 2)) & item_serialized) && !l.aux[0]) {
      // The serial entry for this line: every line it makes carries the order line's account.
      scrndspl(7);
      w->cur_line = static_cast<uint16_t>(i);
      // pi_serial does not report how many lines it made, so they are counted by difference: 2
      // before and 4 after means 2 new ones. i moves on by as many, so the next order line does
      // not overwrite them.
      const int before = invoice_lines(b);
      pi_serial();
      const int made = invoice_lines(b) - before;
      for (int extra = 1; extra <= made; ++extra) put_line_account(b, l, i + extra);
      i += made > 0 ? made : 0;
    }
  }
  int64_t total = 0;
  for (int n = 1; n <= i; ++n) total += pi_amount(pi_text(b->pmt[pl_AM], n));
  pi_put(b->pmt[pl_TT], std::to_string(total));
  char terms[101] = {};
  str_copy(element(o, po_fld_terms, 0).c_str(), terms, 100);
  // The terms text comes first, and the terms number serves when it is empty.
  if (!terms[0])
    if (const auto number = static_cast<int32_t>(fld_dint(o, po_item_terms_number, 4)))
      acc_terms_code(number, terms, 100);
  if (!terms[0]) return;  // the order names no terms: the invoice keeps its own
  // terms_block is refreshed with the prompt, since pi_totals reads its flags to spot cash and
  // card terms. Where acc_terms gives no text, the order's own wording is shown.
  char shown[101] = {};
  acc_terms(0, terms, &b->terms_block, shown, 100);
  if (!shown[0]) str_copy(terms, shown, 100);
  str_upper(shown);
  pi_put(b->pmt[pl_TR], shown);
}

}  // namespace

// Finds the order, checks it against the vendor, then copies header, lines and account. The vendor
// check comes before any of the order's data is put, so a refused order leaves the rest of the
// invoice as it was. The answer is 0 on each path; pws1_stay is what holds the user at the prompt.
int32_t pi_order() {
  PWS *w = pws_preamble();
  pi_block *b = pi_block_of(w);
  if (!w || !b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const uint16_t po = b->pmt[pl_PO];
  const uint16_t ev = w->pmt_ctl.exit_code;
  // Going back to an earlier prompt does not look up or check the order.
  if (ev == ev_up || ev == ev_back) return 0;
  // '*' can arrive as the key that ended the input, without being part of the text, or as the text
  // itself. Both open the list.
  const bool list = ev == ev_exit && w->pmt_ctl.end_key == '*';
  const std::string typed = list ? "*" : trimmed(pi_text(po));
  // With the number blanked, the link goes as well, so the invoice does not stay tied to an order
  // it no longer shows.
  if (typed.empty()) {
    pi_put_link(po, 0);
    return 0;
  }
  int64_t dma = 0;
  if (typed == "*") {
    bool none = false;
    dma = choose_order(w, b, db, &none);
    if (none) {
      msg_show(msg_note, "Vendor has no open orders");
      pi_put(po, "");
      pi_put_link(po, 0);
      w->pws_flags1 |= pws1_stay;
      return 0;
    }
    if (!dma) {
      pi_put(po, "");
      return 0;
    }
  } else {
    dma = po_find_number(db, typed.c_str(), 0);
    if (!dma) {
      msg_show(msg_plain, "Order not found");
      w->pws_flags1 |= pws1_stay;
      return 0;
    }
  }
  module_ptr o = read(db, dma, po_file(db));
  if (!o) {
    msg_show(msg_plain, "Order not found");
    return 0;
  }
  const int64_t vendor = pi_link(b->pmt[pl_NM]);
  const int64_t order_vendor = fld_dint(o.get(), po_fld_number, 0);
  // Once the invoice has a vendor, the order must have the same one. An order without a vendor
  // fits only an invoice without one; the remaining case gives the invoice the order's vendor.
  if (vendor || !order_vendor) {
    if (order_vendor != vendor) {
      msg_show(msg_plain, "Order does not belong to vendor");
      pi_put_link(po, 0);
      w->pws_flags1 |= pws1_stay;
      return 0;
    }
  } else if (module_ptr name = read(db, order_vendor, dadfil(db, get_name_table))) {
    pi_put(b->pmt[pl_NM], element(name.get(), 1, 1));
    pi_put_link(b->pmt[pl_NM], order_vendor);
    std::string address = element(name.get(), 2, 1) + ", " + element(name.get(), 4, 1) + ", " +
                          element(name.get(), 5, 0) + " " + element(name.get(), 6, 0) + " " +
                          element(name.get(), 7, 0);
    if (address.size() > 99) address.resize(99);
    pi_put(b->pmt[pl_address], address);
    b->name_error = 0;
  }
  pi_put(b->pmt[pl_OO], element(o.get(), po_fld_oo, 0));
  // The order's own ship-to link comes first. Without it the way leads through the order's name
  // record to the vendor record and its field 4.
  int64_t ship_to = fld_dint(o.get(), po_fld_terms, 0);
  if (!ship_to) {
    module_ptr name = read(db, fld_dint(o.get(), po_fld_number, 0), dadfil(db, get_name_table));
    module_ptr v =
        name ? read(db, fld_dint(name.get(), 2, 1), dadfil(db, get_vendor_table)) : nullptr;
    if (v) ship_to = fld_dint(v.get(), 4, 1);
  }
  if (ship_to)
    if (module_ptr s = read(db, ship_to, 0)) {
      pi_put(b->pmt[pl_ST], element(s.get(), 1, 1));
      pi_put_link(b->pmt[pl_ST], ship_to);
    }
  if (pi_text(b->pmt[pl_QO]).empty() && invoice_lines(b) == 0) pull_lines(w, b, db, o.get());
  pi_date(w);

  // The order's header account becomes the payable.
  RelGL gl{};
  // The account's links sit in elements 0 and 2 to 6 of this field; element 1 is not part of the
  // account.
  gl.gl_account = fld_dint(o.get(), po_fld_unit_cost, 0);
  gl.center1 = fld_dint(o.get(), po_fld_unit_cost, 2);
  gl.center2 = fld_dint(o.get(), po_fld_unit_cost, 3);
  gl.center3 = fld_dint(o.get(), po_fld_unit_cost, 4);
  gl.center4 = fld_dint(o.get(), po_fld_unit_cost, 5);
  gl.gl_job = fld_dint(o.get(), po_fld_unit_cost, 6);
  // An order without a header account leaves the payable already shown.
  if (gl.gl_account) {
    char text[101] = {};
    dspaccount(&gl, text, 100);
    pi_put_account(b->pmt[pl_TN], gl, text);
  }
  // The number is written from the record, so a choice from the list and a typed number end up the
  // same.
  std::string number = element(o.get(), po_fld_number, 1);
  if (number.empty()) number = element(o.get(), po_fld_number, 0);
  pi_put(po, number);
  pi_put_link(po, dma);
  pi_put(b->pmt[pl_SV], element(o.get(), po_fld_ship_via, 0));
  pi_put(b->pmt[pl_OB], element(o.get(), po_fld_ob, 0));
  // Makes quit ask before the pulled data is given up.
  b->changed = 1;
  // Comes last because it depends on the line amounts, the terms and the payable account set
  // above, and it adds the freight that pull_lines leaves out of its total.
  pi_totals(w, db);
  return 0;
}
