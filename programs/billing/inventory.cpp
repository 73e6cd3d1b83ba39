// The invoice's item handler `inventory`: the item typed or scanned at "IN" with its serial,
// lot and location records, a scan merged into the line that already holds the item, the line
// priced, a kit spread into its component lines, the auxiliary records an item requires, a lot
// or location that does not hold the quantity refused, and the cursor where the line needs
// input next.
#include <cstdio>
#include <cstring>
#include <string>

#include "billing.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/library_ids.h"
#include "common/record.h"
#include "common/report_blocks.h"
#include "common/screen.h"
#include "currency.h"
#include "invoice_prompts.h"
#include "line_range.h"
#include "programs/common/account_mask.h"
#include "programs/common/doc_stock.h"
#include "programs/common/money.h"
#include "pws.h"
#include "pws_flags.h"
#include "quantity.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "si_prompt.h"

namespace {

// Event codes of the current step (pmt_ctl.exit_code).
constexpr uint16_t ev_down = 2, ev_tab = 4, ev_list = 6, ev_cleared = 11, ev_opened = 12,
                   ev_exit = 13, ev_keys = 14;
constexpr uint16_t ev_next = 1;
// Keys passed on that leave the prompt without a lookup.
constexpr uint16_t passed_keys[] = {312, 313, 319, 329, 330, 331, 332};

constexpr int64_t one = 10000;  // 1 at four implied decimals
constexpr int16_t lines_max = 500;
constexpr size_t text_max = 599;  // "IN" and "DS" texts

// The invoice's right to sell items (class 8 of the access word).
constexpr uint32_t items_access = 8;
constexpr uint32_t lookup_flags = 0x90002802;

// Item flags as the handler works with them: item -2 in the low word, item -50 shifted up 15.
constexpr uint32_t item_no_stock_test = 0x10;
constexpr uint32_t item_aux_required = 0x400;
constexpr uint32_t item_kit = 0x800;
constexpr uint32_t item_price_typed = 0x1000;
constexpr uint32_t item_description_typed = 0x40000;  // item -50 0x8
constexpr uint32_t item_no_stock_test_b = 0x200000;   // item -50 0x40
constexpr int16_t aux_on_hand = -6;                   // signed 32 bits, four decimals

constexpr char kit_cost[] =
    "Kit has a cost which will NOT be used.\xFE"
    "Cost of individual items will be used.";

// Kit codes: the first character of "KT".
constexpr char kit_line = '1', kit_priced_part = '2', kit_zero_part = '3', kit_unpriced_part = '4',
               never_priced = '5';

// The box-packing build: box lines, and its own ways with descriptions and the cursor.
bool box_build() {
  return si_current_profile().features & si_feature_box_lines;
}

std::atomic_ref<int64_t> ui_flags() {
  return std::atomic_ref<int64_t>(globals_block()->shared_result);
}

// One run of the handler.
struct run {
  PWS *w;
  si_block *b;
  int16_t db;
  int16_t line() const { return static_cast<int16_t>(w->cur_line.load()); }
  std::string text(si_label l, int16_t at) const { return si_text(b, l, at); }
  std::string text(si_label l) const { return text(l, line()); }
  void put(si_label l, const std::string &t, int16_t at) const { si_put(b, l, t.c_str(), at); }
  void put(si_label l, const std::string &t) const { put(l, t, line()); }
  char kit(int16_t at) const {
    const std::string t = text(si_KT, at);
    return t.empty() ? 0 : t[0];
  }
  // Link n of the line's item: 0 the item, 1 the serial, 2 the lot, 3 the location.
  int64_t link(int n, int16_t at) const {
    const uint16_t in = si_pmt(b, si_IN);
    return in ? si_prompt_link(static_cast<uint16_t>(in + n), at) : 0;
  }
  void put_link(int n, int64_t v, int16_t at) const {
    const uint16_t in = si_pmt(b, si_IN);
    if (in) si_prompt_put_link(static_cast<uint16_t>(in + n), at, v);
  }
  uint16_t item_file() const { return dadfil(db, get_item_table); }
  uint16_t aux_file() const { return dadfil(db, get_aux_table); }
  si_module_ptr item(int64_t dma) const { return si_read(db, dma, item_file()); }
  void stay() const { w->pws_flags1 |= pws1_stay; }
  void cursor(si_label l, int16_t at) const {
    w->cur_prompt = si_pmt(b, l);
    w->cur_line = static_cast<uint16_t>(at);
  }
  void mark_error() const {
    stay();
    b->inv_error = w->cur_prompt.load();
    b->inv_error_line = w->cur_line.load();
  }
};

uint32_t item_flags(memory_module *item) {
  return static_cast<uint32_t>(si_raw_item(item, get_item_type, 4)) << 15 |
         static_cast<uint32_t>(si_raw_item(item, -2, 2));
}

const printer_state *pos_settings(PWS *w) {
  return static_cast<const printer_state *>(w->lib_data[lib_slot::printers]);
}

bool wedge_ended(PWS *w) {
  const printer_state *ps = pos_settings(w);
  return w->pmt_ctl.exit_code == ev_exit && ps && ps->wedge_lead[0] &&
         w->pmt_ctl.end_key == static_cast<unsigned char>(ps->wedge_lead[0]);
}

// What a scanner typed around the code: its lead character, the rest of the barcode prefix
// (the lead is the prefix's first character when the station names no other) and the suffix.
std::string scanned_code(PWS *w, std::string t) {
  const printer_state *ps = pos_settings(w);
  if (!ps) return t;
  auto drop_front = [&](const char *p) {
    const size_t n = std::strlen(p);
    if (n && t.compare(0, n, p) == 0) {
      t.erase(0, n);
      return true;
    }
    return false;
  };
  const char lead[2] = {ps->wedge_lead[0], 0};
  char prefix[sizeof ps->barcode_prefix + 1] = "", suffix[sizeof ps->barcode_suffix + 1] = "";
  str_copy(ps->barcode_prefix, prefix, sizeof ps->barcode_prefix - 1);
  str_copy(ps->barcode_suffix, suffix, sizeof ps->barcode_suffix - 1);
  if (!drop_front(prefix)) {
    drop_front(lead);
    if (prefix[0] && prefix[0] == lead[0]) drop_front(prefix + 1);
  }
  const size_t n = std::strlen(suffix);
  if (n && t.size() >= n && t.compare(t.size() - n, n, suffix) == 0) t.erase(t.size() - n);
  return t;
}

// The serial, lot and location texts the settings put into a description.
std::string aux_texts(const run &r, int16_t at) {
  static const char *const keys[] = {"SERIAL IN DESCRIPTION", "LOT IN DESCRIPTION",
                                     "LOCATION IN DESCRIPTION"};
  std::string d;
  for (int n = 1; n <= 3; ++n) {
    char v[8] = "";
    up_setting(nullptr, -1, keys[n - 1], v, sizeof v - 1);
    if (v[0] == 'N') continue;
    const si_module_ptr a = si_read(r.db, r.link(n, at), r.aux_file());
    if (!a) continue;
    std::string t = si_field_text(a.get(), 5, 1);
    if (t.empty()) t = si_field_text(a.get(), 1, 1);
    d += ", " + t;
  }
  return d;
}

void describe_with_aux(const run &r, const std::string &description) {
  std::string d = description + aux_texts(r, r.line());
  if (d.size() > text_max) d.resize(text_max);
  r.put(si_DS, d);
}

// The default sales account for a line left without an item.
void default_account(const run &r) {
  RelGL gl = r.b->acct_def_d;
  char text[601] = "";
  if (!mask_account(&gl, r.b->ship_text, text, 600)) dspaccount(&gl, text, 600);
  si_put_account(r.b, si_AC, text, gl, r.line());
}

// The lookup, with a scan merged into the line that holds the item already. -> the item.
struct found {
  int64_t item = 0, serial = 0, lot = 0, location = 0;
};
found look_up(run &r) {
  for (;;) {
    const int16_t at = r.line();
    const std::string shipped = r.text(si_QS);
    int64_t qty = shipped.empty() ? one : si_scaled_quantity(shipped);
    const int64_t asked = qty;
    found f;
    getinv(lookup_flags, &f.item, &f.serial, &f.lot, &f.location, &qty);
    if (r.b->scan_pending) {
      r.b->scan_pending = 0;
      int16_t holder = 0;
      const uint16_t in = si_pmt(r.b, si_IN);
      const int32_t n = in ? fld_dint_count(nullptr, static_cast<int16_t>(in)) : 0;
      for (int16_t k = 1; k <= n && k <= lines_max && f.item && !holder; ++k)
        if (k != at && r.link(0, k) == f.item) holder = k;
      if (holder) {
        for (si_label l : {si_QO, si_QS})
          r.put(l, si_quantity_text(si_scaled_quantity(r.text(l, holder)) + one), holder);
        r.put(si_IN, "", at);
        r.w->cur_line = static_cast<uint16_t>(holder);
        continue;
      }
      if (r.text(si_QO).empty()) {
        r.put(si_QO, "1");
        r.put(si_QS, "1");
      }
    }
    if (qty != asked) r.put(si_QS, si_quantity_text(qty));
    return f;
  }
}

// Costs the line that now has its auxiliary record and puts the records into its description.
void cost_with_aux(run &r) {
  const int16_t at = r.line();
  int64_t ordered = si_scaled_quantity(r.text(si_QO));
  if (!ordered) ordered = one;
  doc_stock_line l;
  l.item = r.link(0, at);
  l.serial = r.link(1, at);
  l.lot = r.link(2, at);
  l.location = r.link(3, at);
  l.quantity = ordered;
  l.price = si_number(r.text(si_UP));
  int64_t cost = doc_stock_cost(r.w, r.b->costing_flags, l);
  // The box build's picker names the records in the line's text itself.
  const std::string more = box_build() ? std::string() : aux_texts(r, at);
  if (!more.empty()) {
    std::string d = r.text(si_DS) + more;
    if (d.size() > text_max) d.resize(text_max);
    r.put(si_DS, d);
  }
  if (r.kit(at) == kit_line && cost != 0) {
    msg_status(kit_cost, 0, 0, 0);
    cost = 0;
  }
  r.put(si_UC, std::to_string(si_from_home(r.b, static_cast<int16_t>(r.db), cost)));
  si_totals(static_cast<uint16_t>(r.db), 2);
}

// Where the item entry left the line: the kit lines (or the priced line) first.
enum class from { pricing, kit, plain };

// The box build's cursor: always the quantity ordered, of the next line once the current line
// has one; after a kit, of the first line whose item still asks for a choice.
void place_box_cursor(run &r, from came) {
  const int16_t at = r.line();
  int16_t to = 0;
  if (came == from::kit)
    for (int16_t k = 1; k <= lines_max && !to; ++k) {
      const std::string t = r.text(si_IN, k);
      if (t.empty()) break;
      if (t.find_first_of("*?") != std::string::npos) to = k;
    }
  if (!to) to = r.text(si_QO, at).empty() ? at : static_cast<int16_t>(at + 1);
  r.cursor(si_QO, to);
  r.stay();
}

enum class aux_result { fine, refused };

// An item that requires a serial, lot or location record gets one picked; a lot or location
// must hold the quantity shipped.
aux_result required_records(run &r, uint32_t flags) {
  const int16_t at = r.line();
  if ((flags & item_aux_required) && !r.link(1, at) && !r.link(2, at) && !r.link(3, at)) {
    redisplay();
    si_serial();
    if (!r.link(1, at) && !r.link(2, at) && !r.link(3, at)) {
      msg_show(si_styled(msg_refusal), "Auxiliary record required");
      r.mark_error();
      r.b->keep_price = 0;
      if (box_build()) place_box_cursor(r, from::plain);
      return aux_result::refused;
    }
    cost_with_aux(r);
    return aux_result::fine;
  }
  if (!(r.w->pws_flags1 & pws1_value_changed)) return aux_result::fine;
  const int64_t kept_at = r.link(2, at) ? r.link(2, at) : r.link(3, at);
  const uint16_t file = r.aux_file();
  if (!kept_at || !file) return aux_result::fine;
  memory_module *a = rcredlf(r.db, low_word(kept_at), high_word(kept_at), file);
  if (!a) return aux_result::fine;
  const si_module_ptr held(a);
  if (flags & (item_no_stock_test | item_no_stock_test_b)) return aux_result::fine;
  // An empty quantity shipped is one unit, as the line extends it.
  const std::string shipped = r.text(si_QS);
  const int64_t wanted = shipped.empty() ? one : si_scaled_quantity(shipped);
  if (si_raw_item(a, aux_on_hand, 4) < wanted) {
    msg_show(msg_plain, "Insufficient quantity of Lot/Location");
    unhelp();
    r.stay();
    r.b->keep_price = 0;
    if (box_build()) place_box_cursor(r, from::plain);
    return aux_result::refused;
  }
  return aux_result::fine;
}

// The quantity the user types into: the counter shows only the quantity shipped ("Qty"), the
// quantity ordered is hidden there.
si_label typed_quantity(const run &r) {
  return r.b->pos_mode ? si_QS : si_QO;
}

// The line whose quantity the cursor goes to from line at: the next one once at has its
// quantity, else at itself. (An item picked from the list, or typed before its quantity, is
// left with Enter: the quantity typed next belongs to that item's line.)
int16_t quantity_line(const run &r, int16_t at) {
  return r.text(typed_quantity(r), at).empty() ? at : static_cast<int16_t>(at + 1);
}

// The cursor where the line needs input next.
void place_cursor(run &r, from came, uint32_t flags) {
  r.b->keep_price = 0;
  const uint16_t event = r.w->pmt_ctl.exit_code;
  if (came == from::pricing && (event == ev_tab || event == ev_down)) return;
  if (box_build()) {
    place_box_cursor(r, came);
    return;
  }
  const int16_t at = r.line();
  if (came == from::pricing) {
    if (si_number(r.text(si_UP)) == 0 || (flags & item_price_typed))
      r.cursor(si_UP, at);
    else if (r.text(si_DS).empty() || (flags & item_description_typed))
      r.cursor(si_DS, at);
    else if (!si_prompt_link(si_pmt(r.b, si_AC), at))
      r.cursor(si_AC, at);
    else if (globals_block()->option_word2 & gb_opt2_split_lines)
      r.cursor(si_UP, at);
    else
      r.cursor(typed_quantity(r), quantity_line(r, at));
  } else {
    int16_t wild = 0;
    for (int16_t k = 1; k <= lines_max && !wild; ++k) {
      const std::string t = r.text(si_IN, k);
      if (t.empty()) break;
      if (t.find_first_of("*?") != std::string::npos) wild = k;
    }
    if (wild)
      r.cursor(si_IN, wild);
    else
      r.cursor(typed_quantity(r), quantity_line(r, at));
  }
  r.stay();
}

// Spreads a kit into one line per component after the kit line. -> false for "Not a kit".
bool spread_kit(run &r, memory_module *kit_in) {
  const int16_t kit_at = r.line();
  if (r.text(si_KT).empty()) r.put(si_KT, std::string(1, kit_line));
  const int64_t kit_dma = r.link(0, kit_at);
  si_line_detail(r.w, static_cast<uint16_t>(r.db), kit_in);
  r.w->cur_line = static_cast<uint16_t>(kit_at);
  const si_module_ptr kit = r.item(kit_dma);
  if (!kit) return true;
  const std::string up = r.text(si_UP);
  r.b->keep_price = si_number(up) != 0 ? 1 : !up.empty() ? 0 : 2;
  int64_t per_kit = si_scaled_quantity(r.text(si_QO));
  if (!per_kit) per_kit = one;
  auto empty_at = [&](int16_t i) {
    return !fld_dint(kit.get(), 3, i) && si_field_text(kit.get(), 13, i).empty() &&
           si_field_text(kit.get(), 47, i).empty();
  };
  int16_t i = 1;
  if (empty_at(i)) {
    msg_show(msg_note, "Not a kit");
    return false;
  }
  // The kit entered again: its old components go first.
  for (;;) {
    const char c = r.kit(static_cast<int16_t>(kit_at + 1));
    if (!c || c == kit_line) break;
    si_line_delete(r.w, r.b, static_cast<int16_t>(kit_at + 1));
  }
  char print_kit[4] = "";
  up_setting(nullptr, -1, "PRINT KIT LINES", print_kit, 3);
  const char part_code = r.b->keep_price == 1   ? kit_priced_part
                         : r.b->keep_price == 2 ? kit_unpriced_part
                                                : kit_zero_part;
  bool described = false;
  int16_t last = kit_at;
  for (; i <= lines_max && !empty_at(i); ++i) {
    const int64_t link = fld_dint(kit.get(), 3, i);
    si_module_ptr part;
    if (link) {
      part = r.item(link);
      if (!part) continue;  // an unreadable component is left out
    }
    if (!described && part) {
      r.put(si_DS, si_field_text(kit.get(), 2, 1), kit_at);
      described = true;
    }
    // A full invoice has no room: a component line would push its last line past the limit,
    // where filing would leave it out.
    if (si_line_in_use(r.w, r.b, lines_max)) {
      msg_show(msg_note, "Invoice can't have more than 500 lines");
      break;
    }
    si_line_insert_after(r.w, r.b, last);
    const auto at = static_cast<int16_t>(last + 1);
    last = at;
    r.w->cur_line = static_cast<uint16_t>(at);
    if (print_kit[0]) r.put(si_plus_minus, print_kit);
    // A component quantity past 64 bits is left empty rather than wrapped.
    const auto parts =
        money_mul_div(sb_text_to_int64(si_field_text(kit.get(), 13, i).c_str()), per_kit, one);
    const std::string q = parts ? si_quantity_text(*parts) : "";
    r.put(si_QO, q);
    r.put(si_QS, q);
    r.put(si_IN, part ? si_field_text(part.get(), 1, 1) : "");
    r.put_link(0, link, at);
    r.put(si_KT, std::string(1, part_code));
    const std::string description = si_field_text(kit.get(), 47, i);
    const bool has_record = part != nullptr;
    if (part) si_line_detail(r.w, static_cast<uint16_t>(r.db), part.release());
    r.w->cur_line = static_cast<uint16_t>(at);
    // The box build keeps the item's own description for a component that has a record.
    if (!description.empty() && !(box_build() && has_record)) r.put(si_DS, description);
    if (r.b->keep_price == 1) {
      // The kit's own price covers its components: they carry no price and post no sales.
      for (si_label l : {si_UP, si_AM, si_AC, si_TX}) r.put(l, "");
      if (const uint16_t ac = si_pmt(r.b, si_AC)) {
        si_prompt_put_link(ac, at, 0);
        si_prompt_put_link(static_cast<uint16_t>(ac + 1), at, 0);
      }
    }
  }
  r.w->cur_line = static_cast<uint16_t>(kit_at);
  return true;
}

// The required records and the lot quantities of the kit's components.
aux_result kit_records(run &r) {
  const int16_t kit_at = r.line();
  for (auto j = static_cast<int16_t>(kit_at + 1); j <= lines_max; ++j) {
    const int64_t dma = r.link(0, j);
    if (!dma) break;
    const si_module_ptr part = r.item(dma);
    if (!part || !(si_raw_item(part.get(), -2, 2) & item_aux_required)) continue;
    r.w->cur_line = static_cast<uint16_t>(j);
    if (required_records(r, item_flags(part.get())) == aux_result::refused)
      return aux_result::refused;
  }
  r.w->cur_line = static_cast<uint16_t>(kit_at);
  return aux_result::fine;
}

void special_price_notice(run &r) {
  if (!r.b->line_special_price[0] && r.b->discount_pct == 0) return;
  r.w->pws_flags5 |= pws5_special_card;
  showinv();
  r.w->pws_flags5 &= ~pws5_special_card;
  msg_show(msg_note, "Using Special Price for this customer");
}

// An installation's own item entry replaces the whole handler when its routine is there.
bool site_entry() {
  if (!acc_site_is("TANFEL")) return false;
  if (sb_export_ordinal(lib_sitecode, "inventory_si_tanfel", nullptr) != sb_ok) return false;
  return sb_call_export("sitecode", "inventory_si_tanfel", "") == sb_ok;
}

void item_entry(run &r) {
  PWS *w = r.w;
  si_block *b = r.b;
  int64_t changed = ui_flags().load() & 0xFFFF;

  const uint16_t event = w->pmt_ctl.exit_code;
  if (event == ev_opened) return;
  w->pws_flags1 |= pws1_quiet;
  const bool may = up_has_access(items_access) != 0;
  w->pws_flags1 &= ~pws1_quiet;
  if (!may) return;

  // The box build's price code is the one the customer prompt set.
  if (!box_build() && !b->cost_code[0]) {
    const si_module_ptr n = si_read(r.db, si_link(b, si_NM), dadfil(r.db, get_name_table));
    const si_module_ptr c =
        n ? si_read(r.db, fld_dint(n.get(), 1, 1), dadfil(r.db, get_customer_table)) : nullptr;
    if (c) b->cost_code[0] = si_field_text(c.get(), 2, 1)[0];
  }
  b->inv_error = 0;

  if (event == ev_cleared) {
    r.put(si_AM, "");
    r.put(si_UP, "");
    si_line_extension(w, static_cast<uint16_t>(r.db));
    si_totals(static_cast<uint16_t>(r.db), 0);
    return;
  }
  if (wedge_ended(w)) {
    r.stay();
    b->scan_pending = 1;
    r.cursor(si_IN, r.line());
    return;
  }
  if (event == ev_exit && w->pmt_ctl.end_key == '*') {
    w->pmt_ctl.exit_code = ev_next;
    const size_t n = std::strlen(w->input_buf);
    if (n < sizeof w->input_buf - 1) {
      w->input_buf[n] = '*';
      w->input_buf[n + 1] = 0;
    }
    changed = 1;
  }
  if (event == ev_list) return;
  if (event == ev_keys)
    for (uint16_t k : passed_keys)
      if (w->pmt_ctl.end_key == k) return;

  w->pws_flags2 &= ~pws2_no_add_name;  // a lookup of its own may offer to add the item
  const uint32_t b31 = w->pws_flags1 & pws1_value_changed;
  w->pws_flags1 &= ~pws1_value_changed;

  if (b->scan_pending) {
    char t[sizeof w->input_buf];
    str_copy(w->input_buf, t, sizeof t - 1);
    str_trim(t);
    const std::string code = scanned_code(w, t);
    str_copy(code.c_str(), w->input_buf, sizeof w->input_buf - 1);
    r.put(si_IN, code);
  }
  // What the line held, for the box step to give back to the line below a new box line.
  int64_t kept_links[4] = {};
  char kept_text[20] = "";
  if (box_build()) {
    for (int k = 0; k < 4; ++k) kept_links[k] = r.link(k, r.line());
    str_copy(w->entry_value, kept_text, sizeof kept_text - 1);
  }
  const found f = look_up(r);
  const int16_t at = r.line();
  if ((w->pws_flags1 & pws1_value_changed) || (ui_flags().load() & get_ui_list)) changed = 1;
  w->pws_flags1 |= b31;

  int64_t location = f.location;
  r.put_link(0, f.item, at);
  r.put_link(1, f.serial, at);
  r.put_link(2, f.lot, at);
  if (!location && b->cust_location) {
    location = b->cust_location;
    std::string t = r.text(si_IN) + "." + b->cust_location_code;
    if (t.size() > text_max) t.resize(text_max);
    r.put(si_IN, t);
  }
  r.put_link(3, location, at);

  if ((!w->input_buf[0] && !(w->pws_flags1 & pws1_value_changed) &&
       !(w->pws_flags3 & pws3_input_changed)) ||
      (!f.item && r.text(si_IN).empty())) {
    if (r.text(si_AC).empty()) default_account(r);
    return;
  }
  if ((ui_flags().load() & get_ui_failed) || !f.item) {
    r.mark_error();
    return;
  }

  from came = from::pricing;
  uint32_t flags = 0;
  si_module_ptr item = r.item(f.item);
  if (item && box_build() && b->box_marker != si_box_pricing) {
    const si_box_steps *box = si_current_profile().box_steps;
    if (box && box->box_item && box->box_item(w, item.get(), kept_links, kept_text)) return;
    r.put(si_KT, "");  // any other item ends a box line typed over
  }
  if (item) {
    flags = item_flags(item.get());
    const char *up = si_getup(w, r.text(si_UP).c_str());
    if (!changed && up && up[0]) {
      item.reset();
    } else if (flags & item_kit) {
      if (changed || b31) {
        came = from::kit;
        spread_kit(r, item.release());
      } else {
        item.reset();
      }
    } else {
      for (;;) {
        const char code = r.kit(at);
        if (code == kit_priced_part && !box_build()) {
          if (msg_ask(0, "The kit (above) has a price. Price the components too", 0, 0) == 1) {
            int16_t k = at;
            while (k > 1 && r.kit(k) == kit_priced_part) --k;
            for (auto j = static_cast<int16_t>(k + 1);
                 j <= lines_max && r.kit(j) == kit_priced_part; ++j)
              r.put(si_KT, "", j);
            continue;
          }
        }
        if (code == kit_priced_part || code == never_priced) {
          const std::string d = si_field_text(item.get(), 2, 1);
          if (!d.empty()) describe_with_aux(r, d);
          item.reset();
          place_cursor(r, from::plain, flags);
          return;
        }
        si_line_detail(w, static_cast<uint16_t>(r.db), item.release());
        w->cur_line = static_cast<uint16_t>(at);
        if (!r.text(si_KT).empty()) {
          place_cursor(r, from::plain, flags);
          return;
        }
        break;
      }
    }
  }

  special_price_notice(r);
  ui_flags().store(changed & 0xFFFF);
  if (came == from::kit) {
    if (kit_records(r) == aux_result::refused) return;
  } else if (required_records(r, flags) == aux_result::refused) {
    return;
  }
  place_cursor(r, came, flags);
}

}  // namespace

extern "C" int16_t inventory() {
  PWS *w = pws_preamble();
  si_block *b = si_block_of(w);
  if (!w || !b) return 0;
  if (site_entry()) return 0;
  run r{w, b, static_cast<int16_t>(w->db_number)};
  item_entry(r);
  return 0;
}
