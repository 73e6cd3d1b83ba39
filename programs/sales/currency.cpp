// An order or quotation in a foreign currency (its customer's): the prices typed and shown are
// the document's, each money prompt's companion ("UP$", "XP$", "GT$" ...) the same amount in
// home currency at the rate of the document's date. The record keeps the home prices and costs,
// as the invoices and order processing read them; filing is refused while the date has no rate.
#include <algorithm>
#include <string>
#include <utility>

#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/exchange.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "programs/common/companions.h"
#include "programs/common/money.h"
#include "programs/common/order_record.h"
#include "sales.h"

namespace {

// Passed where a record is expected, this null makes the field calls work on the prompts of the
// running screen, so line_text can read a screen line and a record line alike.
memory_module *const running_screen = nullptr;

// Copies one line up to its NUL or a 0xFF byte. Prompt 0 gives an empty string, so callers may
// pass a prompt the screen lacks. The cast to unsigned char matters: where char is signed, a 0xFF
// byte compares as -1 and the loop would run past it.
std::string line_text(memory_module *r, uint16_t p, int16_t line) {
  std::string s;
  if (!p) return s;
  for (const char *t = fld_text(r, static_cast<int16_t>(p), line);
       *t && static_cast<unsigned char>(*t) != 0xFF; ++t)
    s += *t;
  return s;
}

// The prompt labelled label, quietly: 0 when the screen has none.
uint16_t labelled(PWS *w, const char *label) {
  // Remembers whether the quiet bit was already set, so that it is cleared afterwards only if this
  // function set it.
  const uint32_t quiet = w->pws_flags6 & pws6_quiet_labels;
  w->pws_flags6 |= pws6_quiet_labels;
  const uint16_t p = pmtlbl(label);
  if (!quiet) w->pws_flags6 &= ~pws6_quiet_labels;
  return p;
}

int32_t lines_of(uint16_t p, uint16_t c) {
  return std::max(fld_text_count(running_screen, static_cast<int16_t>(p)),
                  fld_text_count(running_screen, static_cast<int16_t>(c)));
}

// A value converted; false (v as it was) with no rate for the day.
bool convert(int16_t db, uint16_t day, int64_t *v, int32_t direction) {
  return xch_convert(db, day, v, direction) != 0;
}

void put_if_changed(uint16_t c, int16_t line, const std::string &text) {
  if (line_text(running_screen, c, line) != text)
    fld_put(running_screen, static_cast<int16_t>(c), line, text.c_str());
}

}  // namespace

// A null w counts as home currency, so the result of trace_current_pws() can be passed in
// unchecked.
bool sales_foreign(const PWS *w) {
  return w && (w->pws_flags7 & pws7_foreign_currency);
}

// Read from the screen at each call, so a date retyped there changes the rate used by the next
// conversion.
uint16_t sales_rate_day(const sales_profile &P, const sales_block *b) {
  return str_to_date(line_text(running_screen, sales_prompt(b, P, sl_DT), 1).c_str());
}

// A nonzero name opens that customer's currency; 0 returns the program to home currency.
void sales_open_currency(PWS *w, int16_t db, int64_t name) {
  if (!w) return;
  const bool was = sales_foreign(w);
  if (name)
    xch_open_document(w, db, name);
  else
    xch_close_document(w);
  // The companions are shown or hidden only when the foreign state really flipped, and only if w
  // is the program now running.
  if (sales_foreign(w) != was && w == trace_current_pws()) doc_show_companions(w, sales_foreign(w));
}

// Without a foreign document or a rate the amount comes back unconverted, and the result alone
// does not tell the caller which happened.
int64_t sales_from_home(const sales_profile &P, const sales_block *b, int16_t db, int64_t home) {
  int64_t v = home;
  if (sales_foreign(trace_current_pws()) &&
      convert(db, sales_rate_day(P, b), &v, xch_home_to_document))
    return v;
  return home;
}

int64_t sales_to_home(const sales_profile &P, const sales_block *b, int16_t db, int64_t value) {
  int64_t v = value;
  if (sales_foreign(trace_current_pws()) &&
      convert(db, sales_rate_day(P, b), &v, xch_document_to_home))
    return v;
  return value;
}

// Recomputes the companion prompts from what the screen shows. It runs in home currency too: every
// text is then empty, which wipes amounts left by an earlier foreign document.
void sales_companions(const sales_profile &P, const sales_block *b, int16_t db) {
  PWS *w = trace_current_pws();
  if (!w) return;
  const bool foreign = sales_foreign(w);
  const uint16_t day = sales_rate_day(P, b);
  const bool quote = sales_is_quote(P);
  // The home amount of one value; "" when it is empty or cannot be converted.
  auto home_text = [&](uint16_t p, int16_t n, int64_t *home) {
    const std::string t = line_text(running_screen, p, n);
    if (!foreign || t.empty()) return std::string();
    int64_t v = sb_text_to_int64(t.c_str());
    if (!convert(db, day, &v, xch_document_to_home)) return std::string();
    // Only a converted value joins the sum; a line without a rate adds nothing and shows blank.
    if (home) *home += v;
    return std::to_string(v);
  };
  const uint16_t amount = sales_prompt(b, P, quote ? sl_LP : sl_XP);
  // Sums the converted lines instead of converting the document's subtotal, so the totals agree
  // with the companions above them. Lines of 333 and 334 with a tax of 40 give 667 in "SU$" and
  // 707 in "GT$".
  int64_t lines_home = 0;
  for (const auto &[main, label] :
       {std::pair{sales_prompt(b, P, sl_UP), "UP$"}, std::pair{amount, quote ? "LP$" : "XP$"}}) {
    const uint16_t c = main ? labelled(w, label) : 0;
    if (!c) continue;
    // The count is taken once, before any line is written. Only the amount prompt feeds
    // lines_home; unit prices pass null and are not summed.
    for (int16_t n = 1, count = static_cast<int16_t>(lines_of(main, c)); n <= count; ++n)
      put_if_changed(c, n, home_text(main, n, main == amount ? &lines_home : nullptr));
  }
  // The totals: the subtotal is the lines' home amounts, the total that and the tax's.
  const uint16_t tax = sales_prompt(b, P, quote ? sl_TT : sl_SX);
  int64_t tax_home = 0;
  const std::string tax_text = tax ? home_text(tax, 1, &tax_home) : std::string();
  // While the document shows no grand total, its home totals stay blank rather than "0".
  const bool any = foreign && !line_text(running_screen, sales_prompt(b, P, sl_GT), 1).empty();
  if (const uint16_t c = tax ? labelled(w, quote ? "TT$" : "SX$") : 0)
    put_if_changed(c, 1, tax_text);
  if (const uint16_t c = quote ? 0 : labelled(w, "SU$"))
    put_if_changed(c, 1, any ? std::to_string(lines_home) : std::string());
  if (const uint16_t c = labelled(w, "GT$"))
    put_if_changed(c, 1, any ? std::to_string(lines_home + tax_home) : std::string());
}

// Reads the home prices from the record and writes only to the screen, so repeating it starts from
// the same figures and never converts twice.
void sales_shown_from_home(const sales_profile &P, const sales_block *b, int16_t db,
                           memory_module *r) {
  if (!sales_foreign(trace_current_pws()) || !r) return;
  const uint16_t day = sales_rate_day(P, b);
  const bool two = !sales_is_quote(P) && b->up_decimals == 2;
  const int32_t lines = ord_line_count(r);
  for (int32_t i = 1; i <= lines; ++i) {
    const int16_t n = static_cast<int16_t>(i);
    for (const auto &[field, label] :
         {std::pair{ord_fld_unit_price, sl_UP}, std::pair{ord_fld_kit_price, sl_KP},
          std::pair{ord_fld_unit_cost, sl_UC}}) {
      const uint16_t p = sales_prompt(b, P, label);
      const std::string t = line_text(r, static_cast<uint16_t>(field), n);
      // Skips a prompt the screen lacks, an empty line, and text whose first byte is 0x80 or
      // above, which is not read as a number.
      if (!p || t.empty() || static_cast<unsigned char>(t[0]) >= 0x80) continue;
      int64_t v = sb_text_to_int64(t.c_str());
      if (!convert(db, day, &v, xch_home_to_document)) continue;
      std::string shown = std::to_string(v);
      if (field == ord_fld_unit_price) {
        // The line's extension follows the price it shows.
        if (const uint16_t xp = sales_prompt(b, P, sl_XP)) {
          // Uses the full converted price v, before the two-decimal form below is made, so the
          // display setting does not change the extension.
          const int64_t amount =
              sales_money(money_mul_div(ord_amount_quantity(r, i), v, money_rate_one));
          fld_put(running_screen, static_cast<int16_t>(xp), n, std::to_string(amount).c_str());
        }
        if (two) {
          char text[32];
          shown = sales_price_2dec(shown.c_str(), text, sizeof text - 1);
        }
      }
      fld_put(running_screen, static_cast<int16_t>(p), n, shown.c_str());
    }
  }
}

// Converts in place, so it must run once on prices still in the document's currency. If 100000
// becomes 125000 at the day's rate, a second run would make it 156250.
void sales_record_home(const sales_profile &P, const sales_block *b, int16_t db, memory_module *r,
                       int32_t lines) {
  if (!sales_foreign(trace_current_pws()) || !r) return;
  const uint16_t day = sales_rate_day(P, b);
  for (int16_t field : {ord_fld_unit_price, ord_fld_kit_price, ord_fld_unit_cost})
    for (int32_t i = 1; i <= lines; ++i) {
      const int16_t n = static_cast<int16_t>(i);
      const std::string t = line_text(r, static_cast<uint16_t>(field), n);
      if (t.empty() || static_cast<unsigned char>(t[0]) >= 0x80) continue;
      int64_t v = sb_text_to_int64(t.c_str());
      // With no rate the field keeps the document's figure, so a record is fit to file only when
      // sales_currency_check has passed for the same date.
      if (convert(db, day, &v, xch_document_to_home))
        fld_put(r, field, n, std::to_string(v).c_str());
    }
}

// A home-currency document passes without its rate being looked up. A refusal also sets pws1_stay
// on the running program.
bool sales_currency_check(const sales_profile &P, const sales_block *b, int16_t db) {
  PWS *w = trace_current_pws();
  if (!sales_foreign(w) || xch_file_check(db, sales_rate_day(P, b))) return true;
  w->pws_flags1 |= pws1_stay;
  return false;
}
