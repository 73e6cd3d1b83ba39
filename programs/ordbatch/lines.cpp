// Editing the current row's lines in the detail prompts: quantities, prices and amounts kept in
// step, a line priced again from its item, an item typed on a line (a kit brings its components
// as lines of their own), and the row's amount, tax and total with the grand total.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "list.h"
#include "programs/common/money.h"
#include "programs/common/order_record.h"

namespace {

constexpr uint32_t item_lookup = 0x90002000;
constexpr uint32_t account_lookup = 0x2000;
constexpr int16_t lines_max = 500;
constexpr int64_t one_unit = 10000;
constexpr int64_t rate_one = 1000000;
constexpr uint16_t item_kit = 0x800;           // the item's flag word: a kit
constexpr uint16_t item_price_typed = 0x1000;  // the item's flag word: priced on the line
constexpr int16_t item_components = 3;         // kit: 64-bit, one component per element
constexpr int16_t kit_quantities = 13;         // kit: per component, four decimals
constexpr size_t description_max = 199;
constexpr int event_entered = 1, event_removed = 11, event_list_key = 13;

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// Line `line` of the detail prompt with that label (a prompt the screen lacks reads "").
std::string text(const ordbatch_block *b, ob_label l, int32_t line, int after = 0) {
  if (!b->pmt[l]) return {};
  return ob_text(nullptr, static_cast<int16_t>(b->pmt[l] + after), static_cast<int16_t>(line));
}
void put(const ordbatch_block *b, ob_label l, int32_t line, const std::string &t, int after = 0) {
  if (b->pmt[l])
    fld_put(nullptr, static_cast<int16_t>(b->pmt[l] + after), static_cast<int16_t>(line),
            t.c_str());
}
int64_t link(const ordbatch_block *b, ob_label l, int32_t line, int after = 0) {
  return b->pmt[l] ? fld_dint(nullptr, static_cast<int16_t>(b->pmt[l] + after),
                              static_cast<int16_t>(line))
                   : 0;
}
void put_link(const ordbatch_block *b, ob_label l, int32_t line, int64_t v, int after = 0) {
  if (b->pmt[l])
    fld_put_dint(nullptr, static_cast<int16_t>(b->pmt[l] + after), static_cast<int16_t>(line),
                 low_word(v), high_word(v));
}

bool no_value(const std::string &t) {
  return t.empty() || static_cast<unsigned char>(t[0]) == 0xFF;
}

// a x b / divisor, rounded; 0 when it cannot be worked out (no divisor, or too large).
int64_t times_div(int64_t a, int64_t b, int64_t divisor) {
  return money_mul_div(a, b, divisor).value_or(0);
}

// The current line of the detail prompts (1 when none).
int32_t current_line(const PWS *w) {
  return w->cur_line ? w->cur_line.load() : 1;
}

void list_column(const ordbatch_block *b, ob_label l, const std::string &t) {
  const uint16_t d = b->display_line ? b->display_line : 1;
  if (b->pmt[l])
    fld_put(nullptr, static_cast<int16_t>(b->pmt[l]), static_cast<int16_t>(d), t.c_str());
}

// "LA" of the line: its quantity (one unit when empty) times its unit price.
void line_amount(const ordbatch_block *b, int32_t line) {
  put(b, ob_LA, line, ob_number_text(ob_line_amount(text(b, ob_QO, line), text(b, ob_UP, line))));
}

// The row's amount, tax and total from the detail lines; the grand total follows the row's.
void refresh_row_totals(PWS *w, ordbatch_block *b) {
  memory_module *screen = fld_slot_mmd(0, 0);
  const int32_t r = b->current_row;
  if (!screen || r < 1) return;
  int64_t amount = 0, taxable = 0;
  for (int32_t n = 1; n <= lines_max; ++n) {
    const std::string la = text(b, ob_LA, n);
    if (la.empty() && text(b, ob_QO, n).empty() && text(b, ob_UP, n).empty()) break;
    if (no_value(la)) continue;
    const int64_t v = sb_text_to_int64(la.c_str());
    amount += v;
    const std::string tx = text(b, ob_TX, n);
    if (tx.empty() || tx[0] != 'N') taxable += v;
  }
  const auto e = static_cast<int16_t>(r);
  const int64_t rate = sb_text_to_int64(ob_text(screen, ob_row::tax_rate, e).c_str());
  const int64_t tax = times_div(taxable, rate, rate_one);
  fld_put(screen, ob_row::tax, e, ob_number_text(tax).c_str());
  list_column(b, ob_TA, ob_number_text(tax));
  const int64_t before = sb_text_to_int64(ob_text(screen, ob_row::total, e).c_str());
  const int64_t total = amount + tax;
  const std::string shown = total ? ob_number_text(total) : std::string();
  fld_put(screen, ob_row::total, e, shown.c_str());
  list_column(b, ob_IT, shown);
  b->grand_total += total - before;
  ob_put(b->pmt[ob_GT], ob_number_text(b->grand_total).c_str());
  (void)w;
}

// The account of the line as its six links, and its text.
void put_account(const ordbatch_block *b, int32_t line, const RelGL &g) {
  const int64_t *links = &g.gl_account;
  for (int k = 0; k < 6; ++k) put_link(b, ob_AC, line, links[k], k);
  char shown[128] = {};
  if (g.gl_account) dspaccount(&g, shown, 100);
  put(b, ob_AC, line, shown);
}

RelGL line_account(const ordbatch_block *b, int32_t line) {
  RelGL g{};
  int64_t *links = &g.gl_account;
  for (int k = 0; k < 6; ++k) links[k] = link(b, ob_AC, line, k);
  return g;
}

bool same(const RelGL &a, const RelGL &b) {
  return a.gl_account == b.gl_account && a.center1 == b.center1 && a.center2 == b.center2 &&
         a.center3 == b.center3 && a.center4 == b.center4 && a.gl_job == b.gl_job;
}

// Prices the line from its item as selection completes an order line: the row's customer, the
// line's price level and quantity, the price (unless the price lock holds), the account and the
// tax letter.
void reprice_line(PWS *w, ordbatch_block *b, int32_t line) {
  memory_module *screen = fld_slot_mmd(0, 0);
  const int64_t item = link(b, ob_IN, line);
  if (!screen || !item || b->current_row < 1) return;
  const int16_t db = static_cast<int16_t>(w->db_number);
  module_ptr one(rctmp());
  if (!one) return;
  memory_module *o = one.get();
  ord_set_link(o, ord_link_customer, 1,
               fld_dint(screen, ob_row::name, static_cast<int16_t>(b->current_row)));
  ord_set_link(o, ord_link_item, 1, item);
  const std::string level = text(b, ob_CD, line);
  if (!level.empty()) fld_put(o, ord_fld_price_code, 1, level.c_str());
  const std::string quantity = text(b, ob_QO, line);
  if (!quantity.empty()) fld_put(o, ord_fld_open_qty, 1, quantity.c_str());
  ob_complete_order_line(o, w, db, 1);
  put(b, ob_CD, line, ob_text(o, ord_fld_price_code, 1));
  if (!b->price_lock) put(b, ob_UP, line, ob_text(o, ord_fld_unit_price, 1));
  const RelGL found = ord_line_account(o, 1);
  // The default account stands in only for a line that has none of its own.
  if (!same(found, b->sales_account) || !line_account(b, line).gl_account)
    put_account(b, line, found);
  put(b, ob_TX, line, ob_text(o, ord_fld_tax, 1));
}

int64_t item_flags(memory_module *item) {
  return fld_dint(item, -2, 2);
}

// A kit's components as lines of their own under the kit line: each with its share of the
// kit's quantity, priced from its item unless the kit line carries the price. -> the last line.
int32_t explode_kit(PWS *w, ordbatch_block *b, memory_module *kit, int32_t line) {
  const int16_t db = static_cast<int16_t>(w->db_number);
  const uint16_t item_file = dadfil(db, get_item_table);
  const bool kit_priced = sb_text_to_int64(text(b, ob_UP, line).c_str()) != 0;
  const std::string kit_text = text(b, ob_QO, line);
  const int64_t kit_quantity = kit_text.empty() ? one_unit : ob_scaled_quantity(kit_text);
  const int32_t count = std::min(fld_dint_count(kit, item_components), lines_max - line);
  int32_t at = line;
  for (int32_t k = 1; k <= count; ++k) {
    const int64_t dma = fld_dint(kit, item_components, static_cast<int16_t>(k));
    module_ptr component(dma > 0 ? rcredf(db, low_word(dma), high_word(dma), item_file) : nullptr);
    if (!component) continue;
    for (ob_label l : {ob_QO, ob_DS, ob_CD, ob_UP, ob_LA, ob_TX, ob_IN, ob_AC})
      if (b->pmt[l])
        fld_ins_text(nullptr, static_cast<int16_t>(b->pmt[l]), static_cast<int16_t>(at + 1), "");
    for (ob_label l : {ob_IN, ob_AC, ob_HC, ob_HI}) {
      for (int j = 0; j < (l == ob_IN ? 4 : 6); ++j)
        if (b->pmt[l])
          fld_ins_dint(nullptr, static_cast<int16_t>(b->pmt[l] + j), static_cast<int16_t>(at + 1),
                       0, 0);
    }
    ++at;
    const int64_t per_kit =
        sb_text_to_int64(ob_text(kit, kit_quantities, static_cast<int16_t>(k)).c_str());
    put(b, ob_QO, at, ob_quantity_text(times_div(per_kit, kit_quantity, one_unit)));
    put(b, ob_IN, at, ob_text(component.get(), 1, 1));
    put_link(b, ob_IN, at, dma);
    put(b, ob_DS, at, ob_text(component.get(), 2, 1));
    // Priced from its own item: a component left without a price would sell for nothing
    // unless the kit line carries the price.
    reprice_line(w, b, at);
    if (kit_priced) {
      put(b, ob_UP, at, "");
      put(b, ob_TX, at, "");
      put_account(b, at, RelGL{});
    }
    line_amount(b, at);
  }
  if (at == line) msg_show(msg_plain, "Not a kit");
  return at;
}

void to_prompt(PWS *w, const ordbatch_block *b, ob_label l, int32_t line) {
  if (!b->pmt[l]) return;
  w->cur_prompt = b->pmt[l];
  w->cur_line = static_cast<uint16_t>(std::clamp<int32_t>(line, 1, lines_max));
}

// The default sales account into a line that has none. False when there is no default.
bool default_account(const ordbatch_block *b, int32_t line) {
  if (line_account(b, line).gl_account) return true;
  if (!b->sales_account.gl_account) return false;
  put_account(b, line, b->sales_account);
  put(b, ob_AC, line, b->account_text[4]);
  return true;
}

// "IN": the item with its serial, lot and location; typed in, the line's description, price
// level, price, account and tax letter follow it, and a kit brings its components.
void enter_line_item(PWS *w, ordbatch_block *b, int32_t line) {
  int64_t found[4] = {};
  getinv(item_lookup, &found[0], &found[1], &found[2], &found[3], nullptr);
  for (int k = 0; k < 4; ++k) put_link(b, ob_IN, line, found[k], k);
  const bool typed = w->input_buf[0] || (w->pws_flags1 & pws1_value_changed);
  if (!typed || (!found[0] && text(b, ob_IN, line).empty())) {
    default_account(b, line);
    return;
  }
  put(b, ob_UP, line, "");
  const int16_t db = static_cast<int16_t>(w->db_number);
  module_ptr item(
      found[0] > 0 ? rcredf(db, low_word(found[0]), high_word(found[0]), dadfil(db, get_item_table))
                   : nullptr);
  int32_t last = line;
  if (item && !(globals_block()->shared_result & get_ui_failed)) {
    std::string level = text(b, ob_CD, line);
    if (level.empty()) level = b->default_price_level;
    put(b, ob_CD, line, level);
    std::string description = ob_text(item.get(), 2, 1);
    if (found[1]) {
      module_ptr serial(rcred(db, low_word(found[1]), high_word(found[1])));
      if (serial) description += ", " + ob_text(serial.get(), 2, 1);
    }
    if (description.size() > description_max) description.resize(description_max);
    put(b, ob_DS, line, description);
    if (line == 1) list_column(b, ob_DE, ob_text(item.get(), 2, 1));
    reprice_line(w, b, line);
    if (b->special_price[0]) {
      msg_show(msg_note, "Using Special Price for this customer.");
      sb_pause(100);
      showinv();
    }
    if (item_flags(item.get()) & item_kit) last = explode_kit(w, b, item.get(), line);
  }
  line_amount(b, line);
  const bool priced = sb_text_to_int64(text(b, ob_UP, line).c_str()) != 0;
  if (!priced || (item && (item_flags(item.get()) & item_price_typed))) {
    to_prompt(w, b, ob_UP, line);
  } else if (!default_account(b, line)) {
    to_prompt(w, b, ob_AC, line);
  } else {
    to_prompt(w, b, ob_QO, last + 1);
  }
  w->pws_flags1 |= pws1_stay;
}

}  // namespace

void ob_amount() {
  PWS *w = pws_preamble();
  ordbatch_block *b = ob_block(w);
  if (!b) return;
  const int event = w->pmt_ctl.exit_code;
  const bool removing = event == event_removed;
  if ((w->pws_flags1 & pws1_value_changed) || removing) b->detail_changed = 1;
  if (!b->current_row) {
    b->current_row = 1;
    b->display_line = 1;
  }
  if (b->current_row > b->row_count) b->row_count = b->current_row;
  const int32_t line = current_line(w);
  const uint16_t p = w->cur_prompt;
  auto at = [&](ob_label l) { return b->pmt[l] && p == b->pmt[l]; };

  if (removing) {
    put(b, ob_UP, line, "");
    put(b, ob_LA, line, "");
    refresh_row_totals(w, b);
  } else if (at(ob_DA)) {
    list_column(b, ob_LD, text(b, ob_DA, 1));
  } else if (at(ob_QO)) {
    if (line > lines_max) {
      msg_show(msg_note, "Invoice can't have more than 500 lines");
      put(b, ob_QO, line, "");
      to_prompt(w, b, ob_QO, line - 1);
      w->pws_flags1 |= pws1_stay;
      return;
    }
    if (!no_value(text(b, ob_UP, line))) {
      line_amount(b, line);
      refresh_row_totals(w, b);
    }
  } else if (at(ob_IN)) {
    enter_line_item(w, b, line);
    refresh_row_totals(w, b);
  } else if (at(ob_CD)) {
    reprice_line(w, b, line);
    line_amount(b, line);
    refresh_row_totals(w, b);
  } else if (at(ob_UP) || at(ob_TX)) {
    line_amount(b, line);
    if (!text(b, ob_AC, line).empty() && event == event_entered) {
      to_prompt(w, b, ob_QO, line + 1);
      w->pws_flags1 |= pws1_stay;
    }
    refresh_row_totals(w, b);
  } else if (at(ob_LA)) {
    const std::string q = text(b, ob_QO, line);
    const int64_t quantity = q.empty() ? one_unit : ob_scaled_quantity(q);
    const int64_t amount = sb_text_to_int64(text(b, ob_LA, line).c_str());
    // A line of no quantity keeps its price: no unit price divides into it.
    if (quantity) put(b, ob_UP, line, ob_number_text(times_div(amount, rate_one, quantity)));
    refresh_row_totals(w, b);
  } else if (at(ob_DS)) {
    if (line == 1) list_column(b, ob_DE, text(b, ob_DS, 1));
  } else if (at(ob_AC)) {
    if (event == event_list_key && w->pmt_ctl.end_key == '*') {
      w->pmt_ctl.exit_code = event_entered;
      const size_t n = std::strlen(w->input_buf);
      if (n + 1 < sizeof w->input_buf) {
        w->input_buf[n] = '*';
        w->input_buf[n + 1] = 0;
      }
    }
    RelGL g{};
    getgl(account_lookup, &g);
    const int64_t *links = &g.gl_account;
    for (int k = 0; k < 6; ++k) put_link(b, ob_AC, line, links[k], k);
  }
  ob_highlight_list_line(w, b);
}
