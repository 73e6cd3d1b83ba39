// The invoice's line handler `quantity`: the line just edited is put in order (a barcode scan,
// a cleared line, kit codes, the 500-line limit, a lowered ordered quantity split off, gift
// certificates, the default line account), then the line is extended and the totals follow.
#include "quantity.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/report_blocks.h"
#include "invoice_prompts.h"
#include "line_range.h"
#include "programs/common/account_mask.h"
#include "pws_flags.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/using.h"
#include "si_prompt.h"

namespace {

// Event codes of the current step (pmt_ctl.exit_code).
constexpr uint16_t ev_none = 0;
constexpr uint16_t ev_next = 1;      // Enter: on to the next prompt
constexpr uint16_t ev_up = 3;        // Up: the line above
constexpr uint16_t ev_back = 5;      // Shift-Tab: the prompt before
constexpr uint16_t ev_cleared = 11;  // the line was cleared
constexpr uint16_t ev_exit = 13;     // an exit key ended the input (end_key names it)

constexpr int16_t lines_max = 500;     // the most lines an invoice holds
constexpr int16_t item_flags_b = -50;  // item: 2 bytes of flags
constexpr uint16_t item_gift_certificate = 0x80;
constexpr int16_t aux_remaining = -6;        // lot: 4 bytes, a certificate's value left (4 dec.)
constexpr uint16_t kit_cost_typed = 1 << 8;  // "KT" flag 8: the unit cost was typed
constexpr int32_t account_text_max = 200;

// Kit codes: the first character of "KT".
constexpr char kit_line = '1';
constexpr char box_line_code = '6';      // the box build's box line
constexpr char kit_unpriced_part = '4';  // a part of a kit without a price: its price in "KP"

const si_quantity_steps own_steps{si_line_detail, si_line_extension, si_totals, si_pos_line_entry};
std::atomic<const si_quantity_steps *> steps_in_use{&own_steps};

// The box build's own steps (null in the sales invoice) and its line rules.
const si_box_steps *box_steps() {
  return si_current_profile().box_steps;
}
bool box_line_rules() {
  return si_current_profile().features & si_feature_box_line_rules;
}

// The global block's input result word: nonzero after an input that changed its prompt.
std::atomic_ref<int64_t> ui_flags() {
  return std::atomic_ref<int64_t>(globals_block()->shared_result);
}

// One run of the handler on the line it was called for.
struct run {
  PWS *w;
  si_block *b;
  uint16_t db;
  const si_quantity_steps &steps;
  int16_t line;      // L: the line the handler was called for
  int16_t mode = 1;  // the totals mode at the end

  std::string text(si_label l, int16_t at) const { return si_text(b, l, at); }
  std::string text(si_label l) const { return text(l, line); }
  void put(si_label l, const std::string &t, int16_t at) const { si_put(b, l, t.c_str(), at); }
  void put(si_label l, const std::string &t) const { put(l, t, line); }
  char kit(int16_t at) const {
    const std::string t = text(si_KT, at);
    return t.empty() ? 0 : t[0];
  }
  uint16_t prompt() const { return w->cur_prompt.load(); }
  bool at(si_label l) const { return si_pmt(b, l) && prompt() == si_pmt(b, l); }
  uint16_t event() const { return w->pmt_ctl.exit_code; }

  void line_detail() const { steps.line_detail(w, db, nullptr); }
  void extend() const { steps.line_extension(w, db); }
  void totals(int16_t m) const { steps.totals(db, m); }
  void cursor(si_label l, int16_t at) const {
    w->cur_prompt = si_pmt(b, l);
    w->cur_line = static_cast<uint16_t>(at);
    w->pws_flags1 |= pws1_stay;
  }
};

// The key that ends a barcode scanner's input.
bool wedge_ended(const run &r) {
  const auto *ps = static_cast<const printer_state *>(r.w->lib_data[lib_slot::printers]);
  return r.event() == ev_exit && ps && ps->wedge_lead[0] &&
         r.w->pmt_ctl.end_key == static_cast<unsigned char>(ps->wedge_lead[0]);
}

// The cursor on "IN" of the line after the last item.
void cursor_to_next_item(const run &r) {
  const uint16_t in = si_pmt(r.b, si_IN);
  if (!in) return;
  int16_t last = 0;
  const int32_t n = fld_text_count(nullptr, static_cast<int16_t>(in));
  for (int16_t i = 1; i <= n && i <= lines_max; ++i)
    if (!r.text(si_IN, i).empty()) last = i;
  r.cursor(si_IN, static_cast<int16_t>(last + 1));
}

// The line's account prompts ("AC" and the five after it) hold an account.
bool has_account(const run &r) {
  return si_link(r.b, si_AC, r.line) != 0;
}

// The default account of a line: the customer's own, else the invoice default, laid under the
// ship-to's account mask.
void default_account(const run &r) {
  const uint16_t ac = si_pmt(r.b, si_AC);
  if (!ac) return;
  RelGL gl = r.b->acct_name_c.gl_account ? r.b->acct_name_c : r.b->acct_def_d;
  char mask[sizeof r.b->ship_text + 1];
  str_copy(r.b->ship_text, mask, sizeof r.b->ship_text);
  char text[account_text_max + 1] = "";
  // A mask that names no account leaves the default as it was, shown by its own text so
  // that the line's text and links agree.
  if (!mask_account(&gl, mask, text, sizeof text)) dspaccount(&gl, text, sizeof text);
  si_prompt_put(ac, r.line, text);
  const int64_t links[] = {gl.gl_account, gl.center1, gl.center2,
                           gl.center3,    gl.center4, gl.gl_job};
  for (int k = 0; k < 6; ++k) si_prompt_put_link(static_cast<uint16_t>(ac + k), r.line, links[k]);
}

// A kit's part code; in the box build a box line's code ('6') is none.
bool kit_part(char code) {
  return code > kit_line && !(box_line_rules() && code == box_line_code);
}

// A line inside a kit takes the kit's code; a part without a kit above becomes a kit line.
void kit_placement(const run &r, bool keep_description) {
  const char code = r.kit(r.line);
  if ((code == 0 || code == '0' || code == kit_line) && r.line > 1 &&
      kit_part(r.kit(static_cast<int16_t>(r.line + 1))))
    r.put(si_KT, r.text(si_KT, static_cast<int16_t>(r.line + 1)));
  if (!kit_part(r.kit(r.line))) return;
  for (int16_t m = static_cast<int16_t>(r.line - 1); m >= 1; --m) {
    if (r.kit(m) != kit_line) continue;
    // The box build's line detail always describes the line anew.
    const bool keep = keep_description && !box_line_rules();
    if (keep) r.w->pws_flags14 |= pws14_keep_description;
    r.line_detail();
    if (keep) r.w->pws_flags14 &= ~pws14_keep_description;
    return;
  }
  r.put(si_KT, std::string(1, kit_line));
}

// An ordered quantity lowered: what is no longer on the line goes to a copy of it below.
void line_split(const run &r) {
  if (!(globals_block()->option_word2 & gb_opt2_split_lines)) return;
  const int64_t typed = si_scaled_quantity(r.w->input_buf);
  const int64_t before = si_scaled_quantity(r.w->entry_value);
  if (typed >= before) return;
  if (!si_line_range(r.w, r.b).first) return;
  // A full invoice has no line to spare: the copy would push its last line past the limit,
  // where filing would leave it out.
  if (si_line_in_use(r.w, r.b, lines_max)) {
    msg_show(msg_note, "Invoice can't have more than 500 lines");
    return;
  }
  si_line_copy_after(r.w, r.b, r.line);
  const auto below = static_cast<int16_t>(r.line + 1);
  const std::string rest = si_quantity_text(before - typed);
  r.put(si_QO, rest, below);
  r.put(si_QS, rest, below);
  r.put(si_AM, "", below);
  r.w->cur_line = static_cast<uint16_t>(below);
  r.extend();
  r.w->cur_line = static_cast<uint16_t>(r.line);
}

// A gift certificate sells one at a time, and redeems no more than is left on it. price is
// the prompt typed ("UP" or "AM").
void gift_certificate_limit(const run &r, si_label price) {
  const si_module_ptr item = si_read(static_cast<int16_t>(r.db), si_link(r.b, si_IN, r.line),
                                     dadfil(static_cast<int16_t>(r.db), get_item_table));
  if (!item) return;
  uint8_t flags[2] = {};
  fld_raw_copy(item.get(), item_flags_b, flags, 2);
  if (!((flags[0] | flags[1] << 8) & item_gift_certificate)) return;
  r.put(si_QO, "1");
  r.put(si_QS, "1");
  const int32_t p = str_to_long(r.text(price).c_str());
  if (p >= 0) return;
  const uint16_t in = si_pmt(r.b, si_IN);
  const si_module_ptr lot =
      si_read(static_cast<int16_t>(r.db), si_prompt_link(static_cast<uint16_t>(in + 2), r.line),
              dadfil(static_cast<int16_t>(r.db), get_aux_table));
  if (!lot) return;
  uint8_t raw[4] = {};
  fld_raw_copy(lot.get(), aux_remaining, raw, 4);
  int64_t left = static_cast<int32_t>(raw[0] | raw[1] << 8 | raw[2] << 16 |
                                      static_cast<uint32_t>(raw[3]) << 24);
  if (left < 0) left = 0;
  // The value left has 4 decimals; an amount and a two-decimal price have 2, and the value
  // is compared and cut in the prompt's own scale (a cent not left is not given).
  const bool four = price == si_UP && r.b->up_mode != 2;
  const int64_t limit = four ? left : left / 100;
  if (limit >= -static_cast<int64_t>(p)) return;
  r.put(price, std::to_string(-limit));
  char shown[40];
  using_format(sizeof shown - 1, "###,###,###^####", shown, std::to_string(left).c_str(),
               static_cast<const char *>(nullptr));
  str_trim_zeros(shown);
  str_trim(shown);
  char message[200];
  std::snprintf(message, sizeof message, "Gift Certificate has only $%s remaining", shown);
  msg_show(si_styled(msg_refusal), message);
}

int16_t run_quantity();

// Runs the handler once more for each part of a kit, from the line after the kit line while
// the part's code passes `part`: each part loses its code and is priced as a line of its own.
// The runs would return at once while this one holds the line, so it lets go around them.
template <typename Part>
void dissolve_parts(const run &r, Part part) {
  r.b->line_fill_busy = 0;
  for (auto m = static_cast<int16_t>(r.line + 1); m <= lines_max && part(r.kit(m)); ++m) {
    r.put(si_KT, "", m);
    r.w->cur_line = static_cast<uint16_t>(m);
    r.line_detail();
    run_quantity();
  }
  r.b->line_fill_busy = 1;
}

// The line was cleared: its price and amount go, and a kit's parts become lines of their own
// (the box build leaves them as they are).
void line_cleared(run &r) {
  did_it_change();
  r.put(si_AM, "");
  r.put(si_UP, "");
  const uint16_t was = r.prompt();
  r.w->pmt_ctl.exit_code = ev_none;
  r.w->cur_prompt = si_pmt(r.b, si_UP);
  if (r.kit(r.line) == kit_line && !box_line_rules())
    dissolve_parts(r, [](char c) { return c > kit_line; });
  r.w->cur_line = static_cast<uint16_t>(r.line);
  r.w->cur_prompt = was;
  r.w->pmt_ctl.exit_code = ev_cleared;
  r.extend();
  if (const si_box_steps *box = box_steps(); box && box->line_cleared) {
    box->line_cleared(r.w, r.line);
    r.w->cur_line = static_cast<uint16_t>(r.line);
    r.w->cur_prompt = was;
  }
  r.totals(0);
}

// A kit line whose price was cleared: its unpriced parts are priced on their own lines.
void kit_dissolution(run &r) {
  const uint16_t event = r.event();
  r.w->pmt_ctl.exit_code = ev_none;
  dissolve_parts(r, [](char c) { return c == kit_unpriced_part; });
  r.w->cur_line = static_cast<uint16_t>(r.line);
  r.w->pmt_ctl.exit_code = event;
  r.put(si_UP, "");
  r.put(si_KT, "");
  r.totals(0);
}

// Flag 8 of "KT" follows whether a unit cost stands in "UC".
void mark_cost_typed(const run &r) {
  const std::string kt = r.text(si_KT);
  const char code = kt.empty() ? '0' : kt[0];
  char letters[100];
  str_copy(kt.empty() ? "" : kt.c_str() + 1, letters, sizeof letters - 1);
  uint16_t bits = acc_flags_to_bits(letters);
  if (r.text(si_UC).empty())
    bits &= static_cast<uint16_t>(~kit_cost_typed);
  else
    bits |= kit_cost_typed;
  if (!acc_bits_to_flags(bits, letters, sizeof letters - 1)) return;
  r.put(si_KT, kt.empty() && !letters[0] ? std::string() : std::string(1, code) + letters);
}

// What follows the prompt's own step.
enum class next_step {
  reset_amount,  // the amount follows from the price again when the value changed, then on
  extend,        // the line extension, then the totals
  totals,        // the totals only
  finish,        // nothing is worked out again
};

// A new shipped quantity: the amount follows from the price again. place: the line's place
// in a kit is looked at (it was not just now).
next_step at_quantity_shipped(run &r, bool place) {
  r.mode = 0;
  r.put(si_AM, "");
  if (place) kit_placement(r, false);
  return r.text(si_UP).empty() ? next_step::finish : next_step::reset_amount;
}

// A quantity typed is held to the stock as the item's own line detail holds the quantity
// ordered: the quantity shipped never takes more than there is when negative stock is stopped.
void stock_cut(const run &r, si_label typed) {
  // An item line of its own or a kit line: a kit's parts and the box build's box lines are
  // held to their stock by the steps that place them.
  const char code = r.kit(r.line);
  if (r.text(si_IN).empty() || !(code == 0 || code == '0' || code == kit_line)) return;
  const int64_t q = si_scaled_quantity(r.text(typed));
  if (q > 0) si_stock_cut(r.w, r.db, r.line, q);
}

// The steps of the prompt the handler was called at. false: the run ends at once.
bool prompt_step(run &r, next_step *next) {
  if (r.at(si_QO)) {
    r.mode = 0;
    if (r.line > lines_max) {
      msg_show(msg_note, "Invoice can't have more than 500 lines");
      r.put(si_QO, "");
      r.w->cur_line = static_cast<uint16_t>(r.line - 1);
      r.put(si_TX, "");
      return false;
    }
    if (const si_box_steps *box = box_steps()) box->hold_to_stock(r.w, r.line);
    kit_placement(r, true);
    line_split(r);
    if (r.text(si_QS) == r.text(si_QO)) {
      *next = next_step::extend;
      return true;
    }
    r.put(si_QS, r.text(si_QO));
    ui_flags().store(1);
    stock_cut(r, si_QO);
    // On as for the shipped quantity; the line's kit place was settled just now.
    *next = at_quantity_shipped(r, false);
  } else if (r.at(si_QS)) {
    stock_cut(r, si_QS);
    *next = at_quantity_shipped(r, true);
  } else if (r.at(si_IN)) {
    r.mode = 0;
    *next = next_step::reset_amount;
  } else if (r.at(si_PC)) {
    r.mode = 0;
    r.line_detail();
    *next = next_step::reset_amount;
  } else if (r.at(si_UP)) {
    r.mode = 0;
    const std::string up = r.text(si_UP);
    if (r.kit(r.line) == kit_unpriced_part) {
      r.put(si_KP, up);
      r.put(si_UP, "");
    } else if (si_number(up) != 0 && !has_account(r)) {
      default_account(r);
    } else if (si_number(up) == 0 && r.event() != ev_back && r.event() != ev_up) {
      r.cursor(si_AM, r.line);
    }
    gift_certificate_limit(r, si_UP);
    const si_box_steps *box = box_steps();
    if (box && box->share_category(r.w, r.line)) {
      *next = next_step::totals;
      return true;
    }
    if (r.kit(r.line) == kit_line && r.text(si_UP).empty()) kit_dissolution(r);
    *next = next_step::reset_amount;
  } else if (r.at(si_DP)) {
    // A new discount changes the amount, so the tax is worked out again with it.
    r.mode = 0;
    r.line_detail();
    *next = next_step::reset_amount;
  } else if (r.at(si_UC)) {
    mark_cost_typed(r);
    *next = next_step::totals;
  } else if (r.at(si_AM) || r.at(si_DS)) {
    const bool amount = r.at(si_AM);
    if (amount) r.mode = 0;
    if (amount && !r.text(si_KT).empty()) r.line_detail();
    const si_label typed = amount ? si_AM : si_DS;
    if (!r.text(typed).empty() && !r.text(si_QO).empty() && !has_account(r)) default_account(r);
    if (amount) gift_certificate_limit(r, si_AM);
    if (!amount && !r.text(si_DS).empty() && !r.text(si_QO).empty() && r.text(si_UP).empty())
      r.cursor(si_UP, r.line);
    *next = next_step::extend;
  } else if (r.at(si_CA)) {
    *next = next_step::totals;
  } else if (r.at(si_TX)) {
    r.mode = 0;
    *next = next_step::extend;
  } else if (r.at(si_TA)) {
    r.totals(1);
    if (si_number(r.text(si_TA, 1)) != 0 && r.event() == ev_next) r.cursor(si_TC, 1);
    *next = next_step::finish;
  } else if (r.at(si_PD)) {
    r.b->paid_typed = 1;
    r.b->paid_amount = sb_text_to_int64(r.text(si_PD, 1).c_str());
    *next = next_step::finish;
  } else if (r.at(si_XR)) {
    r.mode = 0;
    r.b->cur_tax_rate = static_cast<double>(si_number(r.text(si_XR, 1))) / 1000000.0;
    *next = next_step::totals;
  } else {
    ui_flags().store(1);
    *next = next_step::totals;
  }
  return true;
}

// The handler's steps while it holds the line.
void quantity_steps(run &r) {
  if (wedge_ended(r)) {
    r.b->scan_pending = 1;
    cursor_to_next_item(r);
    return;
  }
  if (r.event() == ev_cleared && !r.at(si_TR) && !r.at(si_CA) && !r.at(si_TA) && !r.at(si_PD)) {
    line_cleared(r);
    return;
  }
  next_step next = next_step::finish;
  if (!prompt_step(r, &next)) return;
  switch (next) {
    case next_step::reset_amount:
      if (ui_flags().load() != 0) r.put(si_AM, "");
      [[fallthrough]];
    case next_step::extend:
      r.extend();
      [[fallthrough]];
    case next_step::totals:
      r.totals(r.mode);
      break;
    case next_step::finish:
      break;
  }
  if (wedge_ended(r)) r.cursor(si_IN, static_cast<int16_t>(r.w->cur_line.load()));
}

int16_t run_quantity() {
  PWS *w = pws_preamble();
  si_block *b = si_block_of(w);
  if (!b) return 0;
  const si_quantity_steps &steps = *steps_in_use.load();
  if (b->pos_mode) {
    steps.pos_line_entry(w);
    return 0;
  }
  // One run at a time: a step that runs the handler again (the line detail does) finds the
  // line held and leaves it to this run.
  if (b->line_fill_busy) return 0;
  b->line_fill_busy = 1;
  run r{w, b, w->db_number, steps, static_cast<int16_t>(w->cur_line.load())};
  quantity_steps(r);
  b->line_fill_busy = 0;
  return 0;
}

}  // namespace

void si_set_quantity_steps(const si_quantity_steps *steps) {
  steps_in_use.store(steps ? steps : &own_steps);
}

extern "C" int16_t quantity() {
  return run_quantity();
}
