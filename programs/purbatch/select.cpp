// Selecting the open purchase orders that a run invoices: one row per order, its open lines.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/basic.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/screen.h"
#include "purbatch.h"
#include "purchase_records.h"
#include "rules.h"

namespace {

// Fills the empty purchase list on the screen by walking the index of open orders. An order that
// passes the vendor, cycle, code and date tests taken from the prompts becomes the next row, its
// open lines packed into that row's elements and its item and account links put into numbered line
// fields. The row count and grand total live in the screen's block, so they outlast the call, and
// a count above zero blocks another selection. The prompts are therefore read first, and the
// window is filled after the last row is in.
constexpr char line_break = '\xFE';
constexpr uint32_t op_paint_value = 0x2000;

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// Splits a field's text at \xFF, so "5\xFF0\xFF2" gives "5", "0" and "2". Empty elements are kept,
// which keeps quantities, descriptions and costs aligned by line. A null or empty field gives no
// elements, not one empty one.
std::vector<std::string> lines_of(memory_module *r, int16_t field) {
  std::string t = fld_text(r, field, 0) ? fld_text(r, field, 0) : "";
  std::vector<std::string> out;
  size_t at = 0;
  while (!t.empty()) {
    const size_t end = t.find('\xFF', at);
    out.push_back(t.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// Packs a row's lines into one element: "5" and "2" become "5\xFE2". \xFF already separates the
// elements of a field, so lines inside an element need a different mark.
std::string join(const std::vector<std::string> &v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) out += line_break;
    out += v[i];
  }
  return out;
}

uint16_t day_of(const std::string &t) {
  return t.empty() ? 0 : str_to_date(t.c_str());
}

}  // namespace

void pb_select() {
  PWS *w = pws_preamble();
  purbatch_block *b = pb_block(w);
  memory_module *screen = fld_slot_mmd(0, 0);
  // Rows are appended from row 1, so a list that already holds rows is left as it is.
  if (!b || !screen || b->row_count) return;
  const auto db = static_cast<int16_t>(w->db_number);
  const int32_t cycle_field = bas_lookup_name(db, "field cycle code of po");
  pb_put(b->pmt[pb_mode], "Selecting...");
  if (b->pmt[pb_mode]) prompt(op_paint_value, b->pmt[pb_mode]);
  const uint16_t end_day = day_of(pb_text(b->pmt[pb_ED]));
  const uint16_t invoice_day = day_of(pb_text(b->pmt[pb_DA]));
  const std::string invoice_date = pb_text(b->pmt[pb_DA]);
  const std::string code = pb_text(b->pmt[pb_IV]).substr(0, 5);
  std::string number = pb_text(b->pmt[pb_SI]).substr(0, 19);
  const std::string cycle = pb_text(b->pmt[pb_CC]).substr(0, 19);
  str_copy(cycle.c_str(), b->cycle_text, sizeof b->cycle_text - 1);

  module_ptr index(po_open_index(db, po_ix_open));
  const uint16_t order_file = po_file(db);
  // A zero key starts the walk at the front of the index; ixstep gets the same buffer on each turn
  // and keeps its place there.
  std::memset(b->index_key, 0, sizeof b->index_key);
  // Row r's lines end at field 10r + 62.
  constexpr int32_t most_rows = (INT16_MAX - 62) / 10;
  // Field numbers are int16_t: row 3270 ends at field 32762, but row 3271 would end at 32772, past
  // 32767.
  while (index && b->row_count < most_rows) {
    const int64_t dma = ixstep(db, index.get(), b->index_key, 1);
    if (!dma || b->index_key[0] != 0) break;
    module_ptr order(rcredf(db, low_word(dma), high_word(dma), order_file));
    if (!order) continue;
    memory_module *o = order.get();
    const int64_t vendor = fld_dint(o, po_fld_number, 1);
    // A vendor_filter of zero lets every vendor through; an order with no vendor link is passed
    // over either way.
    if (!vendor || (b->vendor_filter && vendor != b->vendor_filter)) continue;
    const std::string order_code =
        cycle_field > 0 ? pb_element(o, static_cast<int16_t>(cycle_field), 0).substr(0, 19) : "";
    // Whether an order recurs is read from po_fld_cycle_code even when the database names its own
    // field for the code that is compared.
    const bool recurring = !pb_element(o, po_fld_cycle_code, 0).empty();
    if (!pb_cycle_due(cycle, cycle_field > 0 ? order_code : pb_element(o, po_fld_cycle_code, 0),
                      recurring, static_cast<uint32_t>(fld_dint(o, po_item_last_invoiced, 2)),
                      invoice_day))
      continue;
    if (!code.empty() && code != pb_element(o, po_fld_fr, 0)) continue;
    // The end day itself is included.
    if (static_cast<uint16_t>(fld_dint(o, po_item_date, 2)) > end_day) continue;

    const int32_t r = b->row_count + 1;
    const auto e = static_cast<int16_t>(r);
    const std::vector<pb_line> lines = pb_open_lines(
        lines_of(o, po_fld_due), lines_of(o, po_fld_description), lines_of(o, po_fld_unit_cost));
    fld_put(screen, pb_row::number, e, pb_element(o, po_fld_number, 0).c_str());
    pb_put_dint(screen, pb_row::order, e, dma);
    // The row takes the number before it is advanced, so 1001 goes to the first row and 1002 to
    // the second. Orders skipped above use up no number, and with an empty prompt the rows get
    // none.
    if (!number.empty()) {
      fld_put(screen, pb_row::invoice_number, e, number.c_str());
      char next[40] = {};
      str_copy(number.c_str(), next, 29);
      acc_next_number(next, 29);
      number = next;
    }
    fld_put(screen, pb_row::invoice_date, e, invoice_date.c_str());
    // The link is stored only if the vendor's record can be read; the row is made in either case.
    if (memory_module *n =
            rcredf(db, low_word(vendor), high_word(vendor), dadfil(db, get_name_table))) {
      pb_put_dint(screen, pb_row::vendor, e, vendor);
      sb_free_module(n);
    }
    fld_put(screen, pb_row::ob, e, pb_element(o, po_fld_ob, 0).c_str());
    std::string terms = pb_element(o, po_fld_terms, 0);
    // Terms written on the order win; its terms number is turned into a code only when that text
    // is empty.
    if (terms.empty())
      if (const auto t = static_cast<int32_t>(fld_dint(o, po_item_terms_number, 4))) {
        char c[24] = {};
        acc_terms_code(t, c, 20);
        terms = c;
      }
    fld_put(screen, pb_row::terms, e, terms.c_str());
    std::vector<std::string> q, d, u, a, origins;
    int64_t total = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const pb_line &l = lines[i];
      const auto n = static_cast<int16_t>(i + 1);
      q.push_back(l.quantity);
      d.push_back(l.description);
      u.push_back(l.unit_cost);
      a.push_back(std::to_string(l.amount));
      origins.push_back(std::to_string(l.origin));
      total += l.amount;
      const po_line_links links = po_line(o, l.origin);
      // The writes below are conditional, so zeroing first keeps an earlier list's links out of
      // this line.
      for (int k = 0; k < pb_row::line_fields; ++k) pb_put_dint(screen, pb_row::line(r, k), n, 0);
      if (links.item) {
        if (memory_module *it = rcredf(db, low_word(links.item), high_word(links.item),
                                       dadfil(db, get_item_table))) {
          pb_put_dint(screen, pb_row::line(r, 0), n, links.item);
          pb_put_dint(screen, pb_row::line(r, 1), n, fld_dint(it, 1, 1));
          pb_put_dint(screen, pb_row::line(r, 2), n, fld_dint(it, 1, 2));
          for (int x = 0; x < 3; ++x) pb_put_dint(screen, pb_row::line(r, 7 + x), n, links.aux[x]);
          sb_free_module(it);
        }
      }
      // Runs after the item so that the order line's own account replaces the item's values in
      // fields 1 and 2; fields 3 to 5 are filled only from here.
      if (links.account.gl_account) {
        const int64_t acct[5] = {links.account.gl_account, links.account.center1,
                                 links.account.center2, links.account.center3,
                                 links.account.center4};
        for (int k = 0; k < 5; ++k) pb_put_dint(screen, pb_row::line(r, 1 + k), n, acct[k]);
      }
      pb_put_dint(screen, pb_row::line(r, 6), n, links.account.gl_job);
    }
    fld_put(screen, pb_row::quantities, e, join(q).c_str());
    fld_put(screen, pb_row::descriptions, e, join(d).c_str());
    fld_put(screen, pb_row::unit_costs, e, join(u).c_str());
    fld_put(screen, pb_row::amounts, e, join(a).c_str());
    fld_put(screen, pb_row::origins, e, join(origins).c_str());
    fld_put(screen, pb_row::total, e, total ? std::to_string(total).c_str() : "");
    b->grand_total += total;
    // Counted last, once the row's fields are written.
    b->row_count = static_cast<uint16_t>(r);
  }
  // The prompt goes back to the stored next number, since the one typed there has been dealt out
  // to the rows. Reading it does not advance it, and if none is stored the prompt keeps its text.
  const std::string stored = [&] {
    char next[40] = {};
    smod_next_number(db, "pi", "pi", 0, globals_block()->station_id, next, sizeof next - 1);
    return std::string(next);
  }();
  if (!stored.empty()) pb_put(b->pmt[pb_SI], stored);
  pb_put(b->pmt[pb_GT], std::to_string(b->grand_total));
  b->current_row = 0;
  b->display_line = 0;
  pb_fill_list_window(w, b, 0);
  pb_toggle();
  pb_move_for(w, b, 1);
}
