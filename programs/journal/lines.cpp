// The line handlers of the journal screens: the entry number, the name, the accounts, the
// amounts with the balancing line and the totals, the inventory item with its cost and price,
// the dates, the flag letters and the switch of a shown entry into change mode.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "journal.h"
#include "programs/common/doc_stock.h"
#include "programs/common/job_block.h"
#include "programs/common/money.h"

namespace {

// Handlers that react to one prompt of the running journal screen, found by comparing cur_prompt
// with the numbers in the block's pmt table, where 0 marks a label the screen lacks. Values go in
// and out through the jrn_ helpers, so the screen itself holds the entry's state. gj_inventory
// fills a line and ends in gj_amount, which can call gj_inventory again when a quantity changes;
// most paths then rebalance and finish with the totals. A cursor move sets pws1_stay, and later
// steps read that flag as "already placed", so the order of the moves matters.
constexpr uint16_t ev_enter = 1, ev_down = 2, ev_delete_line = 11, ev_insert_line = 12,
                   ev_exit_key = 13, ev_key = 14, ev_dup_line = 21;
// gj_did_it_change tests key_step_first to key_f4 as one range, 312 to 314, so these values must
// stay consecutive.
constexpr uint16_t key_f3 = 313, key_f4 = 314, key_f5 = 315, key_step_first = 312;

// The lookups' '*': the text opens the pick list.
void star_opens_list(PWS *w) {
  // The star arrives as an exit key, not as text. It is turned into an enter and appended to the
  // input, so "SMI" reaches the lookup as "SMI*".
  if (w->pmt_ctl.exit_code != ev_exit_key || w->pmt_ctl.end_key != '*') return;
  w->pmt_ctl.exit_code = ev_enter;
  const size_t n = strnlen(w->input_buf, sizeof w->input_buf);
  // Needs room for the star and the closing zero; a full buffer is left as it is, though the key
  // still counts as enter.
  if (n + 1 < sizeof w->input_buf) {
    w->input_buf[n] = '*';
    w->input_buf[n + 1] = 0;
  }
}

// A label the screen lacks (0) leaves cursor and flag alone. A later call overrides an earlier
// one, which gj_inventory relies on.
void stay_at(PWS *w, uint16_t p, int line) {
  if (!p) return;
  w->cur_prompt = p;
  w->cur_line = static_cast<uint16_t>(std::max(line, 1));
  w->pws_flags1 |= pws1_stay;
}

int64_t value_or_zero(std::optional<int64_t> v) {
  return v ? *v : 0;
}

std::string number_text(int64_t v) {
  return std::to_string(v);
}

bool is_item_line(journal_block *b, int line) {
  return !jrn_text(b->pmt[jl_IN], line).empty();
}

// The quantity of a line as the unit price takes it: "QU", else "QO", else none.
std::string quantity_text(journal_block *b, int line) {
  std::string q = jrn_text(b->pmt[jl_QU], line);
  if (q.empty()) q = jrn_text(b->pmt[jl_QO], line);
  return q;
}

// The lookup just run reported a refusal or a cancel.
bool lookup_failed() {
  // The result is shared, so ask right after the lookup and before another one runs. The relaxed
  // load gives a whole value but orders nothing else.
  return (std::atomic_ref<int64_t>(globals_block()->shared_result).load(std::memory_order_relaxed) &
          get_ui_failed) != 0;
}

// Takes the pointer by reference and empties it, so a second call on the same field does not
// release the record twice.
void free_module(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

}  // namespace

// Prompt values

std::string jrn_text(uint16_t p, int line) {
  if (!p) return "";
  const char *t = fld_text(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line));
  // Byte 0xFF ends one line within a prompt's text. The cast matters: where plain char is signed
  // that byte reads as -1 and would never equal 0xFF.
  size_t n = 0;
  while (t && t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return t ? std::string(t, n) : std::string();
}

void jrn_put(uint16_t p, const std::string &text, int line) {
  if (p) fld_put(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line), text.c_str());
}

int64_t jrn_link(uint16_t p, int line) {
  return p ? fld_dint(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line)) : 0;
}

void jrn_put_link(uint16_t p, int64_t v, int line) {
  if (p)
    fld_put_dint(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line), low_word(v),
                 high_word(v));
}

int32_t jrn_lines(uint16_t p) {
  return p ? fld_text_count(nullptr, static_cast<int16_t>(p)) : 0;
}

// Works on a copy because trimming changes the buffer; text past 39 characters is cut and a blank
// text gives 0.
int64_t jrn_amount(const std::string &t) {
  char buf[40] = {};
  str_copy(t.c_str(), buf, sizeof buf - 1);
  str_trim(buf);
  if (!buf[0]) return 0;
  return sb_text_to_int64(buf);
}

int64_t jrn_quantity(const std::string &t) {
  // Only 40 characters are copied into 48 bytes, which leaves space for the digits that scaling
  // adds, as when "2.5" becomes "25000".
  char buf[48] = {};
  str_copy(t.c_str(), buf, 40);
  str_trim(buf);
  if (!buf[0]) return 0;
  str_to_scaled(buf, 4, sizeof buf - 1);
  return sb_text_to_int64(buf);
}

// Each column is walked to its own length, since debits and credits may end on different lines.
void jrn_totals(journal_block *b) {
  int64_t debits = 0, credits = 0;
  for (int n = 1, last = jrn_lines(b->pmt[jl_DR]); n <= last; ++n)
    debits = value_or_zero(money_add(debits, jrn_amount(jrn_text(b->pmt[jl_DR], n))));
  for (int n = 1, last = jrn_lines(b->pmt[jl_CR]); n <= last; ++n)
    credits = value_or_zero(money_add(credits, jrn_amount(jrn_text(b->pmt[jl_CR], n))));
  jrn_put(b->pmt[jl_TC], number_text(credits));
  jrn_put(b->pmt[jl_TD], number_text(debits));
}

void jrn_balance(PWS *w, journal_block *b) {
  const uint16_t dr = b->pmt[jl_DR], cr = b->pmt[jl_CR];
  int h = 0;
  for (jrn_label l : {jl_QU, jl_IN, jl_DS, jl_AC, jl_CR, jl_DR})
    h = std::max(h, static_cast<int>(jrn_lines(b->pmt[l])));
  const int line = w->cur_line;
  int l = h;
  if (h > 1 && line < h && jrn_text(dr, h).empty() && jrn_text(cr, h).empty()) l = h - 1;
  if (line >= l) l = l + 1;
  // Debits less credits in hundredths: a debit of 10000 and a credit of 3000 leave 7000, which
  // goes on line l as a credit.
  int64_t balance = 0;
  for (int n = 1; n < l; ++n) {
    balance = value_or_zero(money_add(balance, jrn_amount(jrn_text(dr, n))));
    balance = value_or_zero(money_sub(balance, jrn_amount(jrn_text(cr, n))));
  }
  // Both sides are emptied first, so an earlier balance on the other side goes away and a balance
  // of 0 leaves the line without an amount.
  jrn_put(dr, "", l);
  jrn_put(cr, "", l);
  if (balance > 0) jrn_put(cr, number_text(balance), l);
  if (balance < 0) jrn_put(dr, number_text(-balance), l);
  // At this site the amounts are balanced but the cursor and the exit code are left alone.
  if (acc_site_is("ZQM")) return;
  const uint16_t ev = w->pmt_ctl.exit_code;
  // A cursor the amount already placed stays where it was put.
  if (ev == ev_enter && !(w->pws_flags1 & pws1_stay)) {
    // A described line goes on to the next line's account; else its description is next.
    if (!jrn_text(b->pmt[jl_DS], line).empty())
      stay_at(w, b->pmt[jl_AC], line + 1);
    else
      stay_at(w, b->pmt[jl_DS], line);
  } else if (ev == ev_delete_line && l < line && !is_item_line(b, line)) {
    w->pmt_ctl.exit_code = ev_enter;
  }
}

// Handlers

int32_t gj_number() {
  PWS *w = pws_preamble();
  journal_block *b = jrn_block(w);
  if (!b || !w->input_buf[0]) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  char typed[32] = {};
  str_copy(jrn_text(b->pmt[jl_NO]).c_str(), typed, jrn_number_width);
  str_trim(typed);
  const int64_t found = jrn_find_number(db, typed, b->screen_kind, 0);
  // An unknown number is simply the entry's new number. The entry's own number must not reload it,
  // or unfiled changes on the screen would be overwritten.
  if (!found || found == b->doc_dma) return 0;
  // The record belongs to the entry being left, so it is released before doc_dma points to the one
  // found.
  free_module(b->doc_rec);
  b->doc_dma = found;
  b->edit_mode = 0;
  w->pws_flags1 &= ~pws1_value_changed;
  return load_entry(w, db);
}

int32_t gj_name() {
  PWS *w = pws_preamble();
  journal_block *b = jrn_block(w);
  if (!b) return 0;
  star_opens_list(w);
  const int64_t name = getnam(8192, get_kind_any);
  // The link is stored even when it is 0, so a name that is not found does not leave the earlier
  // link behind.
  jrn_put_link(b->pmt[jl_NM], name);
  b->name_error = 0;
  // No name is accepted without an error; only a name whose record cannot be read holds the cursor
  // here.
  if (!name) return 1;
  const auto db = static_cast<int16_t>(w->db_number);
  memory_module *r = rcredf(db, low_word(name), high_word(name), dadfil(db, get_name_table));
  if (!r) {
    b->name_error = 1;
    w->pws_flags1 |= pws1_stay;
    return 0;
  }
  auto part = [r](int16_t f, int16_t e) {
    const char *t = fld_text(r, f, e);
    size_t n = 0;
    while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
    return std::string(t, n);
  };
  // The separators are fixed, so an empty field still leaves its comma or space in the address
  // line.
  jrn_put(b->pmt[jl_address],
          part(2, 1) + ", " + part(4, 1) + ", " + part(5, 1) + " " + part(6, 1) + " " + part(7, 1));
  sb_free_module(r);
  return 1;
}

int32_t gj_account() {
  PWS *w = pws_preamble();
  journal_block *b = jrn_block(w);
  if (!b) return 0;
  b->account_error = 0;
  star_opens_list(w);
  global_block *gb = globals_block();
  const uint16_t p = w->cur_prompt;
  const int line = w->cur_line;
  // The test for a non-zero p matters: a missing label is 0 too and would otherwise match a cursor
  // on no prompt.
  if (p == b->pmt[jl_PC] && p) {
    RelGL gl{};
    getgl(8200, &gl);
    if (lookup_failed()) {
      b->account_error = 1;
      return 0;
    }
    // The chosen center also becomes the global default, not just this entry's.
    gb->default_profit_center = gl.center1;
    jrn_put_link(p, gl.center1, 1);
    return 1;
  }
  if (p && (p == b->pmt[jl_JCS] || p == b->pmt[jl_JSA])) {
    RelGL gl{};
    getgl(8200, &gl);
    if (lookup_failed()) {
      b->account_error = 1;
      return 0;
    }
    jrn_put_link(p, gl.gl_account, line);
    return 1;
  }
  if (!p || p != b->pmt[jl_AC]) return 0;
  RelGL gl{};
  // The flag is cleared only while getgl runs. Just this bit is put back afterwards, so other
  // flags the lookup changed survive.
  const uint32_t kept = w->pws_flags2 & pws2_no_add_name;
  w->pws_flags2 &= ~pws2_no_add_name;
  getgl(8192, &gl);
  w->pws_flags2 = (w->pws_flags2 & ~pws2_no_add_name) | kept;
  const bool failed = lookup_failed() != 0;
  const auto db = static_cast<int16_t>(w->db_number);
  // The record is read only to prove that the account exists; nothing is taken from it.
  memory_module *account =
      gl.gl_account
          ? rcredf(db, low_word(gl.gl_account), high_word(gl.gl_account), dadfil(db, get_gl_table))
          : nullptr;
  if (((gl.gl_account || gl.center1) && failed) || !gl.gl_account || !account) {
    if (account) sb_free_module(account);
    // A failed lookup counts as an error only when the line carries an amount; a line without one
    // may stay without an account.
    if (!jrn_text(b->pmt[jl_DR], line).empty() || !jrn_text(b->pmt[jl_CR], line).empty())
      b->account_error = 1;
    return 0;
  }
  sb_free_module(account);
  // The order must match the prompts that follow "AC": account, four centers, job. gj_inventory
  // relies on the same places, center at +1 and job at +5.
  const int64_t links[6] = {gl.gl_account, gl.center1, gl.center2,
                            gl.center3,    gl.center4, gl.gl_job};
  for (int i = 0; i < 6; ++i) jrn_put_link(static_cast<uint16_t>(p + i), links[i], line);
  const uint16_t ev = w->pmt_ctl.exit_code;
  if (ev == ev_delete_line) return 1;
  // Inserting or duplicating lengthens the whole column, so its full length counts; otherwise the
  // cursor's line does.
  const int count = ev == ev_insert_line || ev == ev_dup_line ? jrn_lines(b->pmt[jl_AC]) : line;
  if (count >= jrn_max_lines) {
    msg_show(msg_refusal, "This is the last line allowed");
    stay_at(w, b->pmt[jl_DS], 1);
  }
  return 1;
}

int32_t gj_amount() {
  PWS *w = pws_preamble();
  journal_block *b = jrn_block(w);
  if (!b) return 0;
  const uint16_t ev = w->pmt_ctl.exit_code;
  const int line = w->cur_line;
  const uint16_t dr = b->pmt[jl_DR], cr = b->pmt[jl_CR];
  uint16_t p = w->cur_prompt;
  const std::string typed(w->input_buf, strnlen(w->input_buf, sizeof w->input_buf));
  int64_t value = 0;
  bool column_step = false;

  if (ev == ev_delete_line) {
    // Must come before the clearing: it may reload the entry from file and put back only the
    // cursor's prompt, which would bring the deleted amounts back.
    gj_did_it_change();
    jrn_put(cr, "", line);
    jrn_put(dr, "", line);
    goto balance;
  }
  if (ev == ev_key && w->pmt_ctl.end_key == key_f5) return 0;
  {
    const int count = ev == ev_insert_line || ev == ev_dup_line ? jrn_lines(b->pmt[jl_AC]) : line;
    if (count > jrn_max_lines) {
      msg_show(msg_plain, "Journal entry can't have more than 1,000 lines");
      goto balance;
    }
  }
  if (p && (p == b->pmt[jl_QU] || p == b->pmt[jl_QO])) {
    if (b->screen_kind == jrn_job && jrn_quantity(typed) < 0) {
      msg_show(msg_plain, "Quantity can't be negative");
      jrn_put(p, "", line);
      w->pws_flags1 |= pws1_stay;
      return 0;
    }
    // Cost and price depend on the quantity, so the item is looked up again as if its code had
    // just been typed. That call ends in this method, so balance and totals are done on return and
    // only the prompt is restored.
    const std::string item = jrn_text(b->pmt[jl_IN], line);
    if (!item.empty()) {
      w->cur_prompt = b->pmt[jl_IN];
      str_copy(item.c_str(), w->input_buf, sizeof w->input_buf - 1);
      gj_inventory();
      w->cur_prompt = p;
    }
    return 1;
  }
  if (p && p == b->pmt[jl_DS] && b->screen_kind == jrn_general) {
    if (ev == ev_enter) {
      // Goes straight to the totals: a description changes no amount, so the balancing line is
      // left as it stands.
      stay_at(w, b->pmt[jl_AC], line + 1);
      goto totals;
    }
    goto balance;
  }
  if (p && p == b->pmt[jl_UP]) {
    const std::string q_in = jrn_text(b->pmt[jl_QU], line);
    const std::string q_out = jrn_text(b->pmt[jl_QO], line);
    // Only an outgoing quantity makes the line a credit; if both are filled, "QU" decides.
    const bool credit = q_in.empty() && !q_out.empty();
    const int64_t quantity = jrn_quantity(!q_in.empty() ? q_in : !q_out.empty() ? q_out : "1");
    const int64_t price = jrn_amount(typed);
    // Prices and quantities both have four implied decimals, amounts two, hence the 1000000: 12.5
    // is 125000, times 20000 for 2 pieces gives 2500, or 25.00.
    const auto extended = money_mul_div(price, quantity, 1000000);
    if (!extended) goto balance;
    p = credit || b->screen_kind == jrn_job ? cr : dr;
    jrn_put(p, number_text(*extended), line);
    // Setting the stay flag also skips the unit price calculation below. A price of 0.3333 for one
    // piece gives 33 cents, and working back from that would replace it with 0.33.
    stay_at(w, p, line);
    value = price;
    column_step = true;
  } else if (p && p == b->pmt[jl_JAM]) {
    const int64_t debit = jrn_amount(jrn_text(dr, line));
    const int64_t u = jrn_amount(typed);
    std::optional<int64_t> jam;
    // The key that ended the typing picks the sum on the debit. With a debit of 10000, "1.50"
    // (150) and '*' give 15000, and "0.50" (50) and '/' give 20000.
    switch (w->pmt_ctl.end_key) {
      case '+':
        jam = money_add(debit, u);
        break;
      case '*':
        jam = money_mul_div(debit, u, 100);
        break;
      case '/':
        jam = u ? money_mul_div(debit, 100, u) : std::nullopt;
        break;
      default:
        // Other keys take the value as a margin on the selling price: a debit of 7500 at 25.00
        // percent (2500) gives 10000. At 100 percent the divisor would be 0.
        jam = u != 10000 ? money_mul_div(debit, 10000, 10000 - u) : std::nullopt;
        break;
    }
    // No divisor (or a result past an amount): the value stays as it was before the typing.
    jrn_put(p,
            jam ? number_text(*jam)
                : std::string(w->entry_value, strnlen(w->entry_value, sizeof w->entry_value)),
            line);
    goto totals;
  }
  if (p && (p == dr || p == cr)) {
    if (!column_step) value = jrn_amount(typed);
    const uint16_t other = p == dr ? cr : dr;
    if (value) {
      if (!typed.empty()) jrn_put(other, "", line);
      // Skipped when the cursor is already placed, as it is after a unit price or an item lookup,
      // where the price is the source and not the result.
      if (!(w->pws_flags1 & pws1_stay)) {
        std::string q = quantity_text(b, line);
        if (q.empty() && is_item_line(b, line)) q = "1";
        if (!q.empty()) {
          // A quantity that reads 0 leaves the unit price as it was.
          const int64_t quantity = jrn_quantity(q);
          // The reverse of the unit price step: an amount of 2500 for a quantity of 20000 gives
          // 125000, which is 12.5.
          if (quantity)
            if (auto up = money_mul_div(jrn_amount(jrn_text(p, line)), 1000000, quantity))
              jrn_put(b->pmt[jl_UP], number_text(*up), line);
        }
        // Typed text counts as an account even when it has no link yet.
        const bool account =
            jrn_link(b->pmt[jl_AC], line) || !jrn_text(b->pmt[jl_AC], line).empty();
        if (ev == ev_enter) {
          if (!account)
            stay_at(w, b->pmt[jl_AC], line);
          else if (b->screen_kind == jrn_general)
            stay_at(w, b->pmt[jl_DS], line);
          else
            stay_at(w, b->pmt[jl_QU], line + 1);
        }
      }
    } else {
      // A zero or empty amount clears this side, and enter then offers the other one.
      jrn_put(p, "", line);
      if (ev == ev_enter) stay_at(w, other, line);
    }
  }
balance:
  jrn_balance(w, b);
totals:
  // Runs after the balancing so that the totals include the balancing line.
  jrn_totals(b);
  return 1;
}

// Looks the item up, fills code, description, account, amount and unit price of the line, then
// sets the cursor prompt and the input so that gj_amount finishes the line. Without a record it
// still goes on to gj_amount.
int32_t gj_inventory() {
  PWS *w = pws_preamble();
  journal_block *b = jrn_block(w);
  if (!b) return 0;
  star_opens_list(w);
  const auto db = static_cast<int16_t>(w->db_number);
  const int line = w->cur_line;
  const uint16_t in = b->pmt[jl_IN];
  int64_t item = 0, aux[3] = {0, 0, 0};
  const uint32_t kept = w->pws_flags2 & pws2_no_add_name;
  w->pws_flags2 &= ~pws2_no_add_name;
  const int64_t found = getinv(8192, &item, &aux[0], &aux[1], &aux[2], nullptr);
  w->pws_flags2 = (w->pws_flags2 & ~pws2_no_add_name) | kept;
  // Written even when nothing was found, so links of the item that stood here before do not
  // remain.
  jrn_put_link(in, found, line);
  for (int i = 0; i < 3; ++i) jrn_put_link(static_cast<uint16_t>(in + 1 + i), aux[i], line);
  b->inventory_error = lookup_failed() ? 1 : 0;
  memory_module *r =
      found ? rcredf(db, low_word(found), high_word(found), dadfil(db, get_item_table)) : nullptr;
  if (r) {
    const char *number = fld_text(r, 1, 1);
    std::string code(number, std::strcspn(number, "\xFF"));
    // Up to three parts follow the item number after dots, as in "A100.S1.L2". A part that is
    // unset or whose record cannot be read is left out.
    for (int i = 0; i < 3; ++i) {
      if (!aux[i]) continue;
      if (memory_module *a =
              rcredf(db, low_word(aux[i]), high_word(aux[i]), dadfil(db, get_aux_table))) {
        const char *t = fld_text(a, 1, 1);
        code += "." + std::string(t, std::strcspn(t, "\xFF"));
        sb_free_module(a);
      }
    }
    jrn_put(in, code, line);
    {
      const char *d = fld_text(r, 2, 1);
      if (d[0] && static_cast<unsigned char>(d[0]) != 0xFF)
        jrn_put(b->pmt[jl_DS], std::string(d, std::strcspn(d, "\xFF")), line);
    }
    RelGL gl{};
    gl.gl_account = fld_dint(r, 1, 1);
    gl.center1 = fld_dint(r, 1, 2);
    // The defaults fill account and center separately, so an item with only one of them keeps it.
    // The record may be missing, hence the test.
    if ((!gl.gl_account || !gl.center1) && b->kept.defaults) {
      if (!gl.gl_account) gl.gl_account = fld_dint(b->kept.defaults, 1, 9);
      if (!gl.center1) gl.center1 = fld_dint(b->kept.defaults, 1, 10);
    }
    const uint16_t ac = b->pmt[jl_AC];
    jrn_put_link(ac, gl.gl_account, line);
    // When the screen has no "AC" the offset is 0 too, so the write goes to prompt 0 and does
    // nothing instead of hitting prompt 1.
    jrn_put_link(static_cast<uint16_t>(ac + (ac ? 1 : 0)), gl.center1, line);
    if (acc_screen_is(0xFFFF, "JOB", 0)) {
      gl.gl_job = job_current_of_chain(w->parent_pws ? w->parent_pws : w);
      jrn_put_link(static_cast<uint16_t>(ac + (ac ? 5 : 0)), gl.gl_job, line);
    }
    char text[80] = {};
    dspaccount(&gl, text, 60);
    jrn_put(ac, text, line);

    std::string q_text = jrn_text(b->pmt[jl_QU], line);
    int64_t q = 0;
    if (!q_text.empty())
      q = jrn_quantity(q_text);
    else if (!(q_text = jrn_text(b->pmt[jl_QO], line)).empty())
      q = -jrn_quantity(q_text);
    else
      q = money_one;
    doc_stock_line l{};
    l.item = found;
    l.serial = aux[0];
    l.lot = aux[1];
    l.location = aux[2];
    // The cost is asked for with the quantity unsigned; the direction lives only in the sign of q,
    // where outgoing is negative.
    l.quantity = q < 0 ? -q : q;
    const int64_t cost = doc_stock_cost(w, 0, l);
    // From four implied decimals to two, for the break comparison and the products below: 2 pieces
    // go from 20000 to 200, and a cost of 125000 times 200 over 10000 is 2500.
    q /= 100;
    // The price of the largest break the quantity reaches.
    int64_t price = 0;
    {
      const int32_t breaks = fld_text_count(r, 10);
      const int64_t units = q < 0 ? -q : q;
      int32_t last = 0;
      for (int16_t k = 1; k <= breaks; ++k) {
        const char *t = fld_text(r, 10, k);
        if (!t[0] || static_cast<unsigned char>(t[0]) == 0xFF) break;
        last = k;
        const int64_t p = jrn_amount(fld_text(r, 9, k));
        // Keeps the lowest non-zero price among the breaks reached. With breaks at 10 and 50
        // priced 90000 and 80000, 60 pieces take 80000.
        if (jrn_amount(t) <= units && p && (!price || p < price)) price = p;
      }
      if (!price) price = jrn_amount(fld_text(r, 9, static_cast<int16_t>(last + 1)));
    }
    int64_t extended = value_or_zero(money_mul_div(cost, q, 10000));
    if (!acc_site_is("ZQM")) {
      // The job screen turns the direction round, so a quantity in "QU" ends as a credit here.
      if (b->screen_kind == jrn_job) {
        extended = -extended;
        q = -q;
        jrn_put(b->pmt[jl_JAM], number_text(value_or_zero(money_mul_div(price, q, 10000))), line);
        if (const int64_t jcs = fld_dint(r, 1, 3)) jrn_put_link(b->pmt[jl_JCS], jcs, line);
        if (const int64_t jsa = fld_dint(r, 1, 5)) jrn_put_link(b->pmt[jl_JSA], jsa, line);
      }
      uint16_t column;
      // Outgoing 2 pieces at a cost of 125000 give q = -200 and extended = -2500; both signs are
      // turned and 2500 goes to the credit side.
      if (q <= 0) {
        extended = -extended;
        q = -q;
        column = b->pmt[jl_CR];
        jrn_put(b->pmt[jl_DR], "", line);
      } else {
        column = b->pmt[jl_DR];
        jrn_put(b->pmt[jl_CR], "", line);
      }
      jrn_put(column, number_text(extended), line);
      // Makes the amount column the cursor prompt, so the closing gj_amount call handles it as an
      // amount, with the stay flag protecting the unit price.
      stay_at(w, column, line);
      if (q) {
        const std::string up = number_text(value_or_zero(money_mul_div(extended, 10000, q)));
        jrn_put(b->pmt[jl_UP], up, line);
        // gj_amount reads this buffer. If it still held the item code, that could read as 0 and
        // the amount just placed would be emptied.
        str_copy(up.c_str(), w->input_buf, sizeof w->input_buf - 1);
      }
      if (w->pmt_ctl.exit_code == ev_down || b->inventory_error) stay_at(w, in, line);
    }
    sb_free_module(r);
  }
  // This last move wins over those above, so on the job screen gj_amount takes its unit price
  // branch.
  if (b->screen_kind == jrn_job) stay_at(w, b->pmt[jl_UP], line);
  return gj_amount();
}

int32_t gj_date() {
  PWS *w = pws_preamble();
  journal_block *b = jrn_block(w);
  if (!b) return 0;
  const uint16_t p = w->cur_prompt;
  const std::string typed(w->input_buf, strnlen(w->input_buf, sizeof w->input_buf));
  if (p && p == b->pmt[jl_RE] && !typed.empty()) {
    const uint16_t date = str_to_date(jrn_text(b->pmt[jl_DT]).c_str());
    const uint16_t reversing = str_to_date(typed.c_str());
    // Only a warning; the date stays and the handler still returns 1. A reversing date that reads
    // as 0 draws the message too.
    if (date >= reversing) msg_show(msg_plain, "Reversing date must be after date");
  } else if (p && p == b->pmt[jl_DT]) {
    if (acc_check_date(typed.c_str())) {
      // Only a date that passes the check becomes the default text.
      str_copy(typed.c_str(), b->default_date_text, 9);
      acc_entry_note(b->default_date_text);
    }
  }
  return 1;
}

int32_t gj_flag() {
  PWS *w = pws_preamble();
  journal_block *b = jrn_block(w);
  if (!b || !b->pmt[jl_FL]) return 0;
  const std::string letters = jrn_text(b->pmt[jl_FL]);
  const uint32_t bits = acc_flags_to_bits(letters.c_str());
  if ((bits & jrn_flag_void) && !b->void_shown) {
    msg_show(msg_plain, "You must use F8 to void a document");
    char kept[40] = {};
    // The letters without the void letter: the other bits, then the letters without a bit.
    std::string others;
    // Letters that stand for no bit would be lost when the text is rebuilt from the bits, so they
    // are collected apart.
    for (char c : letters)
      if (!acc_flags_to_bits(std::string(1, c).c_str())) others += c;
    // Must come before acc_bits_to_flags; the other way round, this copy would overwrite the
    // letters made from the bits.
    str_copy(others.c_str(), kept, sizeof kept - 1);
    acc_bits_to_flags(bits & ~uint32_t(jrn_flag_void), kept, sizeof kept - 1);
    jrn_put(b->pmt[jl_FL], kept);
  }
  return 1;
}

int32_t gj_did_it_change() {
  PWS *w = pws_preamble();
  journal_block *b = jrn_block(w);
  if (!b) return 0;
  const uint16_t key = w->pmt_ctl.end_key;
  if (key >= key_step_first && key <= key_f4) return 0;
  b->changed = 1;
  // A new entry, or one already in change mode, needs no reload; it is only marked as changed.
  if (!b->doc_dma || b->edit_mode) return 1;
  const auto db = static_cast<int16_t>(w->db_number);
  const uint16_t p = w->cur_prompt;
  const int line = w->cur_line;
  std::string whole;
  if (p) {
    const char *t = fld_text(nullptr, static_cast<int16_t>(p), 0);
    whole.assign(t, strnlen(t, 9999));
  }
  int links_count = p && p == b->pmt[jl_AC] ? 5 : p && p == b->pmt[jl_IN] ? 4 : 1;
  // Has to hold the largest links_count chosen above, which is 5.
  int64_t links[5] = {};
  for (int i = 0; i < links_count; ++i) links[i] = jrn_link(static_cast<uint16_t>(p + i), line);
  // Set before loading because load_entry may clear it again, which is how it declines change
  // mode.
  b->edit_mode = 1;
  free_module(b->doc_rec);
  load_entry(w, db);
  if (!b->edit_mode) {
    // Change mode was declined: the entry is shown again for viewing and what was typed is
    // dropped.
    load_entry(w, db);
    return 0;
  }
  if (p) {
    // Puts the user's typing back over the freshly loaded entry, all lines of the prompt at once.
    fld_put(nullptr, static_cast<int16_t>(p), 0, whole.c_str());
    for (int i = 0; i < links_count; ++i)
      jrn_put_link(static_cast<uint16_t>(p + i), links[i], line);
  }
  return 1;
}
