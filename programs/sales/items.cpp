// The item column of order and quotation lines: the typed item looked up into its line with its
// hidden links and priced, a line without an item completed as a text line, a kit exploded into
// its component lines, the 500-line limit, and the column the cursor goes to next.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "programs/common/account_mask.h"
#include "programs/common/money.h"
#include "sales.h"

namespace {

// Event words of the work space.
constexpr uint16_t ev_entered = 1, ev_next = 2, ev_back_line = 3, ev_tab = 4, ev_back_prompt = 5,
                   ev_esc = 6, ev_line_deleted = 11, ev_terminator = 13, ev_handed_on = 14;

constexpr uint16_t max_lines = 500;
constexpr size_t item_text_max = 199;
constexpr int32_t account_width = 40;

// The item lookup of a line: hidden items passed over, no failure for an empty prompt, no
// auxiliary messages or quantity pick (the line takes what was typed), box style.
constexpr uint32_t lookup_flags =
    get_inv_skip_hidden_a | get_inv_no_fail | get_inv_no_aux_checks | 0x2;
// The access that lets a user enter order lines.
constexpr uint32_t access_lines = 0x8;

// Item flag word (raw item -2) and option word (raw item -50).
constexpr uint16_t item_not_taxable = 0x0008, item_kit = 0x0800, item_stop_at_price = 0x1000;
constexpr uint32_t option_stop_at_description = 0x0008;

// Kit price states of an exploded kit.
enum kit_state : int { kit_zero = 0, kit_priced = 1, kit_unpriced = 2, kit_none = -1 };

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

std::string element(memory_module *r, int16_t field, int16_t e) {
  const char *t = fld_text(r, field, e);
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

std::string cell(uint16_t p, uint16_t line) {
  return p ? element(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line)) : "";
}
void put_cell(uint16_t p, uint16_t line, const std::string &text) {
  if (p) fld_put(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line), text.c_str());
}
int64_t link_at(uint16_t p, uint16_t line) {
  return p ? fld_dint(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line)) : 0;
}
void put_link(uint16_t p, uint16_t line, int64_t v) {
  if (p)
    fld_put_dint(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line), low_word(v),
                 high_word(v));
}

// A decimal text read with 4 implied decimals ("1.5" -> 15000).
int64_t scaled4(const std::string &text) {
  char t[64];
  str_copy(text.c_str(), t, sizeof t - 1);
  str_to_scaled(t, 4, sizeof t - 1);
  return sb_text_to_int64(t);
}

// A 4-decimal quantity as the line shows it: no trailing fraction zeros, no bare point.
std::string quantity_text(int64_t q) {
  const bool minus = q < 0;
  const uint64_t u = minus ? 0 - static_cast<uint64_t>(q) : static_cast<uint64_t>(q);
  std::string s = std::to_string(u / 10000);
  std::string frac = std::to_string(u % 10000);
  frac.insert(0, 4 - frac.size(), '0');
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) s += "." + frac;
  return minus && u ? "-" + s : s;
}

bool has_value(const std::string &t) {
  return !t.empty() && static_cast<unsigned char>(t[0]) != 0xFF;
}

int64_t raw(memory_module *r, int16_t item, int32_t width) {
  uint8_t b[8] = {};
  fld_raw_copy(r, item, b, width);
  int64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

module_ptr read_item(int16_t db, int64_t dma) {
  const uint16_t file = dma > 0 ? dadfil(db, get_item_table) : 0;
  return module_ptr(file ? rcredf(db, low_word(dma), high_word(dma), file) : nullptr);
}

// What the two programs' item handlers differ in, and the block values they use.
struct item_line {
  PWS *w;
  int16_t db;
  bool order;  // the sales-order program; else the quotation
  uint16_t QO, ND, IN, DS, UP, UC, AC, TX, KT, XP, NM;
  uint16_t first_col, last_col;  // the line columns "QO" .. "TX"
  const char *too_many;          // the 501st line
  uint16_t *item_error;          // prompt of a failed lookup, 0 = clear
  char *price_code;              // the customer's price code, filled once
  const char *special_price;     // left by pricing
  const uint16_t *discount;
  int64_t default_location;  // the customer's (order program)
  const char *location_name;
  const RelGL *default_account;  // the current default sales account and its text
  const char *default_account_text;
  const char *account_mask;      // the customer's (order program)
  char tax_letter;               // the customer's default taxable answer
  bool two_decimals;             // unit prices shown with 2 decimals
  const sales_profile *profile;  // the program's: its price routine, quantity and change handlers
};

void move_cursor(PWS *w, uint16_t p, uint16_t line) {
  if (!p) return;
  w->cur_prompt = p;
  w->cur_line = line;
  w->pws_flags1 |= pws1_stay;
}

// The line whose quantity the cursor goes to from a finished line: the next one once the line
// has its quantity, else the line itself (an item picked from the list before its quantity was
// typed: the quantity typed next belongs to it).
uint16_t quantity_line(const item_line &L, uint16_t line) {
  return cell(L.QO, line).empty() ? line : static_cast<uint16_t>(line + 1);
}

// The customer's price code, cached once from the customer record behind "NM".
void cache_price_code(item_line &L) {
  if (L.price_code[0] || !L.NM) return;
  const int64_t name = link_at(L.NM, 1);
  if (name <= 0) return;
  module_ptr n(rcredf(L.db, low_word(name), high_word(name), dadfil(L.db, get_name_table)));
  const int64_t customer = n ? fld_dint(n.get(), 1, 1) : 0;
  if (customer <= 0) return;
  module_ptr c(
      rcredf(L.db, low_word(customer), high_word(customer), dadfil(L.db, get_customer_table)));
  if (!c) return;
  L.price_code[0] = fld_text(c.get(), 2, 1)[0];
  L.price_code[1] = 0;
}

// The last line that holds anything in the item, quantity or description column.
uint16_t last_used_line(const item_line &L) {
  uint16_t last = 0;
  for (uint16_t p : {L.QO, L.IN, L.DS}) {
    if (!p) continue;
    for (int32_t i = fld_text_count(nullptr, static_cast<int16_t>(p)); i > last; --i)
      if (!cell(p, static_cast<uint16_t>(i)).empty()) {
        last = static_cast<uint16_t>(i);
        break;
      }
  }
  return last;
}

// Line `line` emptied in every line column: its texts and 64-bit values.
void empty_line(const item_line &L, uint16_t line) {
  for (uint16_t p = L.first_col; p && p <= L.last_col; ++p) {
    put_cell(p, line, "");
    if (link_at(p, line)) put_link(p, line, 0);
  }
  for (uint16_t p : {L.AC, L.KT, L.XP, L.UC}) {
    if (p < L.first_col || p > L.last_col) put_cell(p, line, "");
  }
  for (uint16_t i = 0; i < 6 && L.AC; ++i) put_link(static_cast<uint16_t>(L.AC + i), line, 0);
}

// An empty line: the default sales account (masked by the customer's mask in the order
// program) and the customer's taxable answer; the cursor to the description.
void text_line(item_line &L, uint16_t line) {
  if (!link_at(L.AC, line) && L.default_account->gl_account) {
    RelGL gl = *L.default_account;
    char text[account_width] = "";
    if (L.order)
      apply_account_mask(&gl, L.account_mask, text, account_width, mask_miss_show_account);
    else
      str_copy(L.default_account_text, text, account_width - 1);
    const int64_t links[6] = {gl.gl_account, gl.center1, gl.center2,
                              gl.center3,    gl.center4, gl.gl_job};
    for (uint16_t i = 0; i < 6; ++i) put_link(static_cast<uint16_t>(L.AC + i), line, links[i]);
    put_cell(L.AC, line, text);
  }
  if (cell(L.TX, line).empty()) put_cell(L.TX, line, L.tax_letter == 'N' ? "N" : "Y");
  move_cursor(L.w, L.DS, line);
}

// The line amount in cents from the unit price and the quantity (0 counts as 1).
void extend(const item_line &L, uint16_t line) {
  if (!L.XP) return;
  int64_t q = scaled4(cell(L.QO, line));
  if (q == 0) q = 10000;
  const int64_t amount = sales_money(money_mul_div(sb_text_to_int64(cell(L.UP, line).c_str()), q,
                                                   L.two_decimals ? money_one : money_rate_one));
  char text[40];
  put_cell(L.XP, line, str_from_int64(low_word(amount), high_word(amount), text, sizeof text - 1));
}

// A kit line or a kit component: the first item text with '*' or '?' from line 1 down (a
// component left to be chosen) takes the cursor, else the quantity of the line after `line`.
void pattern_scan(item_line &L, uint16_t line) {
  for (uint16_t l = 1; l <= max_lines; ++l) {
    const std::string t = cell(L.IN, l);
    if (t.empty()) break;
    if (t.find_first_of("*?") != std::string::npos) {
      move_cursor(L.w, L.IN, l);
      return;
    }
  }
  move_cursor(L.w, L.QO, quantity_line(L, line));
}

// One component of a kit: its record (null for a text-only component), quantity and text.
struct component {
  module_ptr rec;
  int64_t dma = 0;
  int64_t quantity = 0;
  std::string text;
};

// The next component from element n on: an address whose record cannot be read is passed
// over; an element with a quantity or text but no address is a text-only component. false
// when the kit has no more.
bool next_component(const item_line &L, memory_module *kit, int16_t &n, component &c) {
  const int32_t count =
      std::max({fld_dint_count(kit, 3), fld_text_count(kit, 13), fld_text_count(kit, 47)});
  for (; n <= count; ++n) {
    c = component{};
    c.dma = fld_dint(kit, 3, n);
    const std::string q = element(kit, 13, n);
    c.text = element(kit, 47, n);
    c.quantity = sb_text_to_int64(q.c_str());
    if (c.dma) {
      c.rec = read_item(L.db, c.dma);
      if (!c.rec) continue;
    } else if (q.empty() && c.text.empty()) {
      continue;
    }
    ++n;
    return true;
  }
  return false;
}

// The kit on the current line becomes the kit line ("1") followed by one line per component.
// -> the kit's price state, kit_none when the item has no components ("Not a kit").
int explode(item_line &L, memory_module *kit) {
  PWS *w = L.w;
  const uint16_t kit_line = w->cur_line;
  if (cell(L.KT, kit_line).empty()) put_cell(L.KT, kit_line, "1");
  sales_price_line(*L.profile, w, static_cast<uint16_t>(L.db), kit);
  const std::string up = cell(L.UP, kit_line);
  int state = kit_zero;
  if (up.empty() || static_cast<unsigned char>(up[0]) >= 0x80)
    state = kit_unpriced;
  else if (sb_text_to_int64(up.c_str()) != 0)
    state = kit_priced;
  // A kit typed without a quantity is one kit: its components show the quantities of one.
  int64_t kits = scaled4(cell(L.QO, kit_line));
  if (kits == 0) kits = 10000;

  int16_t n = 1;
  component c;
  if (!next_component(L, kit, n, c)) {
    msg_show(msg_note, "Not a kit");
    return kit_none;
  }
  if (c.rec) put_cell(L.DS, kit_line, element(kit, 2, 0));
  const char *kit_code = state == kit_priced ? "2" : state == kit_unpriced ? "4" : "3";
  do {
    // Lines past the last one an order can hold would be lost.
    if (last_used_line(L) >= max_lines || w->cur_line >= max_lines) {
      msg_show(msg_note, L.too_many);
      break;
    }
    const auto line = static_cast<uint16_t>(w->cur_line + 1);
    // Every line column opens the row, so the lines below keep their kit codes and links.
    const uint16_t keep = w->cur_prompt;
    w->cur_prompt = L.IN;
    CreateCoupledLine(w, line);
    w->cur_prompt = keep;
    w->cur_line = line;
    const int64_t q = sales_money(money_mul_div(c.quantity, kits, money_one));
    put_cell(L.QO, line, quantity_text(q));
    if (L.order) put_cell(L.ND, line, quantity_text(q));
    put_cell(L.IN, line, c.rec ? element(c.rec.get(), 1, 0) : "");
    put_link(L.IN, line, c.rec ? c.dma : 0);
    if (!c.rec) put_cell(L.DS, line, c.text);
    put_cell(L.KT, line, kit_code);
    if (c.rec) {
      sales_price_line(*L.profile, w, static_cast<uint16_t>(L.db), c.rec.get());
      if (state != kit_unpriced) extend(L, line);
    }
    if (!c.text.empty()) put_cell(L.DS, line, c.text);
    if (state == kit_priced) {
      put_cell(L.UP, line, "");
      put_cell(L.AC, line, "");
      put_cell(L.TX, line, "");
      put_link(L.AC, line, 0);
      put_link(static_cast<uint16_t>(L.AC + 1), line, 0);
      if (!L.order) put_cell(L.UC, line, "");
    }
  } while (next_component(L, kit, n, c));
  return state;
}

// The special-price notice: the item card and the message (the quotation shows the message
// first).
void special_price_notice(const item_line &L) {
  if (!L.special_price[0] && !*L.discount) return;
  if (L.order) {
    const uint32_t had = L.w->pws_flags5 & pws5_special_card;
    L.w->pws_flags5 |= pws5_special_card;
    showinv();
    if (!had) L.w->pws_flags5 &= ~pws5_special_card;
    msg_show(msg_note, "Using Special Price for this customer.");
  } else {
    msg_show(msg_note, "Using Special Price for this customer.");
    showinv();
  }
}

int16_t item_entry(item_line &L) {
  PWS *w = L.w;
  if (L.order) cache_price_code(L);
  const uint16_t line = w->cur_line;
  if (line > max_lines) {
    msg_show(msg_note, L.too_many);
    empty_line(L, line);
    w->cur_line = static_cast<uint16_t>(line - 1);
    return 0;
  }
  uint16_t ev = w->pmt_ctl.exit_code;
  if (ev == ev_line_deleted) {
    sales_quantity(*L.profile);
    return 0;
  }
  bool forced = false;
  if (ev == ev_terminator && w->pmt_ctl.end_key == '*') {
    // '*' asks for the pick list: the lookup sees it at the end of what was typed.
    ev = w->pmt_ctl.exit_code = ev_entered;
    const std::string typed = cell(L.IN, line) + "*";
    if (typed.size() <= item_text_max) put_cell(L.IN, line, typed);
    str_copy(typed.c_str(), w->input_buf, sizeof w->input_buf - 1);
    forced = true;
  }
  if (ev == ev_handed_on) return 0;
  *L.item_error = 0;
  if (ev == ev_back_line || ev == ev_back_prompt || ev == ev_esc) return 0;
  if (!L.order) cache_price_code(L);

  // The lookup.
  uint16_t decision = forced ? 1 : sales_reprice(w);
  const std::string typed = cell(L.IN, line);
  const int64_t before = link_at(L.IN, line);
  const uint32_t had_changed = w->pws_flags1 & pws1_value_changed;
  const uint32_t had_list = w->pws_flags3 & pws3_input_changed;
  w->pws_flags1 &= ~pws1_value_changed;
  w->pws_flags3 &= ~pws3_input_changed;
  int64_t found = 0, aux[3] = {};
  const int64_t item = getinv(lookup_flags, &found, &aux[0], &aux[1], &aux[2], nullptr);
  const bool rechosen = (w->pws_flags1 & pws1_value_changed) != 0;
  // A kit is exploded when it is new on the line, not when the same kit is entered again.
  const bool new_item = item != before;
  const bool listed = (globals_block()->shared_result & get_ui_list) != 0;
  const bool failed = (globals_block()->shared_result & get_ui_failed) != 0;
  if (rechosen || listed) decision = 1;
  w->pws_flags1 |= had_changed;

  // The hidden columns: the item, and in orders its serial, lot and location.
  put_link(L.IN, line, item);
  if (L.order) {
    put_link(static_cast<uint16_t>(L.IN + 1), line, aux[0]);
    put_link(static_cast<uint16_t>(L.IN + 2), line, aux[1]);
    int64_t location = aux[2];
    if (!location && item && L.default_location) {
      // The customer's own location when none was typed.
      location = L.default_location;
      const std::string with = cell(L.IN, line) + "." + L.location_name;
      if (with.size() <= item_text_max) put_cell(L.IN, line, with);
    }
    put_link(static_cast<uint16_t>(L.IN + 3), line, location);
  }

  // No item: a text line, or a failed lookup.
  const bool list_opened = (w->pws_flags3 & pws3_input_changed) != 0;  // the lookup's list
  w->pws_flags3 |= had_list;
  if ((typed.empty() && !rechosen && !list_opened) || (!item && cell(L.IN, line).empty())) {
    text_line(L, line);
    return 0;
  }
  if (failed || !item) {
    *L.item_error = w->cur_prompt;
    w->pws_flags1 |= pws1_stay;
    return 0;
  }

  module_ptr rec = read_item(L.db, item);
  const auto flags = static_cast<uint16_t>(rec ? raw(rec.get(), -2, 2) : 0);
  const auto options = static_cast<uint32_t>(rec ? raw(rec.get(), get_item_type, 4) : 0);
  int state = kit_none;
  bool kit_path = false;  // the cursor follows the kit rules
  if (rec && (decision || !has_value(cell(L.UP, line)))) {
    sales_did_it_change(*L.profile);
    if (flags & item_not_taxable) put_cell(L.TX, line, "N");
    if (!(flags & item_kit)) {
      std::string kt = cell(L.KT, line);
      bool as_text_only = kt == "5";
      if (kt == "2") {
        if (msg_ask(0, "The kit (above) has a price. Price the components too", 0, 0) == 1) {
          // The whole run of components of that kit is priced on its own from now on.
          uint16_t top = line;
          while (top > 1 && cell(L.KT, static_cast<uint16_t>(top - 1)) == "2") --top;
          for (uint16_t l = top; l <= max_lines && cell(L.KT, l) == "2"; ++l) put_cell(L.KT, l, "");
          kt.clear();
        } else {
          as_text_only = true;
        }
      }
      if (as_text_only) {
        const std::string d = element(rec.get(), 2, 1);
        if (!d.empty()) put_cell(L.DS, line, d);
        rec.reset();
        pattern_scan(L, w->cur_line);
        return 0;
      }
      sales_price_line(*L.profile, w, static_cast<uint16_t>(L.db), rec.get());
      if (!kt.empty()) {
        rec.reset();
        pattern_scan(L, w->cur_line);
        return 0;
      }
    } else if (rechosen || new_item || decision) {
      state = explode(L, rec.get());
      kit_path = state != kit_none;
    }
  }
  rec.reset();

  special_price_notice(L);
  if (L.order && state != kit_unpriced) extend(L, w->cur_line);
  sales_keep_reprice(w, decision);
  if (ev == ev_next || ev == ev_tab) return 0;
  const uint16_t at = w->cur_line;
  if (kit_path || (flags & item_kit)) {
    pattern_scan(L, at);
  } else if (sb_text_to_int64(cell(L.UP, at).c_str()) == 0 || (flags & item_stop_at_price)) {
    move_cursor(w, L.UP, at);
  } else if (cell(L.DS, at).empty() || (options & option_stop_at_description)) {
    move_cursor(w, L.DS, at);
  } else if (L.order && !link_at(L.AC, at)) {
    move_cursor(w, L.AC, at);
  } else {
    move_cursor(w, L.QO, quantity_line(L, at));
  }
  return 0;
}

}  // namespace

int16_t sales_inventory(const sales_profile &P) {
  PWS *w = pws_preamble();
  sales_block *b = sales_block_of(w, P);
  if (!b) return 0;
  const bool order = !sales_is_quote(P);
  if (order) {
    const uint32_t quiet = w->pws_flags1 & pws1_quiet;
    w->pws_flags1 |= pws1_quiet;
    const bool may = up_has_access(access_lines) != 0;
    if (!quiet) w->pws_flags1 &= ~pws1_quiet;
    if (!may) return 0;
  } else if (acc_site_is("TANFEL")) {
    // A site's own item entry replaces this one where the site has one.
    sb_call_export("sitecode", "inventory_quote_tanfel", "");
    return 0;
  }
  auto pm = [&](sales_label l) { return sales_prompt(b, P, l); };
  item_line L{w,
              static_cast<int16_t>(w->db_number),
              order,
              pm(sl_QO),
              pm(sl_ND),
              pm(sl_IN),
              pm(sl_DS),
              pm(sl_UP),
              pm(sl_UC),
              pm(sl_AC),
              pm(sl_TX),
              pm(sl_KT),
              pm(sl_XP),
              pm(sl_NM),
              pm(sl_QO),
              pm(sl_TX),
              P.too_many_lines,
              &b->line_state,
              b->price_code,
              b->special_price,
              &b->cust_discount,
              order ? b->cust_location : 0,
              order ? b->location_name : "",
              &b->acct_default_line,
              b->acct_default_line_text,
              order ? b->account_mask : "",
              b->tax_letter[0],
              order && b->up_decimals == 2,
              &P};
  const int16_t r = item_entry(L);
  // The line's home amounts follow what the item entry priced and extended.
  sales_companions(P, b, static_cast<int16_t>(w->db_number));
  return r;
}
