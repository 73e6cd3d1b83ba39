// The seed invoice's checks before filing, in their fixed order: the first that fails ends the
// run with its message and the cursor on the prompt and line it names.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/screen.h"
#include "pws_flags.h"
#include "seed_held.h"
#include "seed_orders.h"
#include "seed_validate.h"
#include "seedinv.h"
#include "seedinv_load.h"
#include "seedinv_start.h"

namespace {

constexpr uint16_t inv_flag_voided = seedinv_flag_void;  // the invoice's flag word (item -14)
constexpr uint32_t flag_void_bit = seedinv_flag_void;    // "0" among the flag letters
constexpr uint32_t flag_no_lots = 0x80;                  // "7": the lots are not checked
constexpr uint32_t acct_inventory = 0x20000000;
// The limit bounds the row walks below and is also written out as 500 in the message that refuses
// longer invoices.
constexpr int16_t lines_max = 500;

// An address of 0 or below means no record and gives null without a read. The record returned
// belongs to the caller, which is why the callers here put it into a held.
memory_module *read_at(int16_t db, int64_t at) {
  return at > 0 ? rcred(db, low_word(at), high_word(at)) : nullptr;
}

// Field text ends at a 0xFF byte, so it is cut there; a null record reads as empty text.
std::string text_of(memory_module *r, int16_t field, int16_t element) {
  if (!r) return {};
  std::string s = fld_text(r, field, element);
  if (const size_t ff = s.find('\xFF'); ff != std::string::npos) s.resize(ff);
  return s;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

int64_t whole(const std::string &t) {
  return sb_text_to_int64(t.c_str());
}

// A quantity text scaled by 10000 ("1.5" -> 15000).
int64_t scaled(const std::string &t) {
  // The conversion cuts off instead of rounding, so a quantity below 0.0001 counts as zero in the
  // checks.
  return static_cast<int64_t>(std::strtod(t.c_str(), nullptr) * 10000.0);
}

// Empty text, a leading blank or control character, and a first byte of 0x80 or above all count as
// nothing entered.
bool printable_start(const std::string &t) {
  return !t.empty() && static_cast<unsigned char>(t[0]) > ' ' &&
         static_cast<unsigned char>(t[0]) < 0x80;
}

uint16_t raw16(memory_module *r, int16_t item) {
  return get_u16le(reinterpret_cast<const uint8_t *>(fld_text(r, item, 2)));
}

std::string classes_of(int16_t db, int64_t item) {
  held r(read_at(db, item));
  return r.m ? text_of(r.m, 36, 0) : std::string();
}

// An account without a record gives 0 and so counts as not being an inventory account.
uint32_t account_flags(int16_t db, int64_t account) {
  held r(read_at(db, account));
  return r.m ? get_u32le(reinterpret_cast<const uint8_t *>(fld_text(r.m, -20, 4))) : 0;
}

// Each refusal goes through here, so the stay flag is set and the result is 1 every time. A null
// text is for cases where the user has already been asked; prompt 0 leaves the cursor where it is.
struct refusal {
  PWS *w;
  int32_t operator()(const char *text, uint16_t prompt = 0, uint16_t line = 1) const {
    if (text) msg_show(msg_plain, text);
    w->pws_flags1 |= pws1_stay;
    if (prompt) {
      w->cur_prompt = prompt;
      w->cur_line = line;
    }
    return 1;
  }
};

// The customer's record of the name in "NA" (null when none).
memory_module *customer_of(const seedinv_block *b, int16_t db) {
  // The way leads over two records: the name linked in "NA", then the address in its field 1. The
  // caller owns the record returned.
  held n(read_at(db, seed_link(b, seedinv_NA)));
  return n.m ? read_at(db, fld_dint(n.m, 1, 1)) : nullptr;
}

// The rows of a line prompt walked while its text is not empty.
int16_t rows_while(const seedinv_block *b, seedinv_label label) {
  // The walk stops at the first empty row, so rows after a gap are not counted. A row holding only
  // blanks is not empty and is.
  int16_t n = 0;
  while (n < lines_max && !seed_text(b, label, static_cast<int16_t>(n + 1)).empty()) ++n;
  return n;
}

// The sale passes while the limit covers balance + amount + open orders - prior. With a limit of
// 1000, a balance of 600, an amount of 500 and 200 filed before, 900 is needed and it passes.
bool credit_passes(PWS *w, seedinv_block *b, int16_t db) {
  // Both figures are cleared first so that those of an earlier customer do not remain when no
  // record is found.
  b->cust_balance = b->credit_limit = 0;
  const int64_t name = seed_link(b, seedinv_NA);
  if (name) {
    held c(customer_of(b, db));
    if (c.m) {
      b->credit_limit = static_cast<double>(whole(text_of(c.m, 3, 1))) / 100.0;
      b->cust_balance =
          static_cast<double>(get_i64le(reinterpret_cast<const uint8_t *>(fld_text(c.m, -16, 8)))) /
          100.0;
    }
  }
  // A limit of 0 means no limit. This comes after the figures are loaded, so balance and limit are
  // in the block even when the check itself is passed over.
  if (b->credit_limit == 0 || b->doc_flags != 0) return true;
  double amount = static_cast<double>(whole(seed_text(b, seedinv_TT))) / 100.0;
  double prior = 0;
  // Field 15 of the invoice holds the row of its amount in field 1 of the journal entry; a row
  // outside 1 to 500 is not used.
  const int64_t n = b->inv_rec ? whole(text_of(b->inv_rec, 15, 1)) : 0;
  if (b->inv_rec && b->tj_rec && n > 0 && n <= lines_max) {
    // The amount filed earlier is taken off again, so that changing an invoice is measured by the
    // difference and not by its full total.
    prior = static_cast<double>(whole(text_of(b->tj_rec, 1, static_cast<int16_t>(n)))) / 100.0;
  } else {
    // With no earlier amount, lines linked to a sales order are taken out of the total before the
    // open order balance is added. A quantity of 20 at a price of 4000 takes off 20 x 4000 / 10000
    // = 8.
    for (int16_t l = 1; l <= line_rows(b, seedinv_SO); ++l)
      if (seed_link(b, seedinv_SO, l))
        amount -= static_cast<double>(whole(seed_text(b, seedinv_QS, l))) *
                  static_cast<double>(whole(seed_text(b, seedinv_UP, l))) / 10000.0;
  }
  double open = 0;
  if (!acc_site_is("DUNMERE") && name)
    GetOpenSalesOrderBalance(low_word(name), high_word(name), &open, low_word(b->inv_dma),
                             high_word(b->inv_dma));
  if (b->credit_limit >= b->cust_balance + amount + open - prior) return true;
  // The question defaults to no, and an answer other than 1 refuses the filing. Where the settings
  // ask for it, a yes must also be confirmed by a supervisor.
  if (msg_ask(msg_ask_no, "Sale will exceed customer's credit limit - file anyway", 0, 0) != 1)
    return false;
  (void)w;
  return !seed_current_settings().over_limit_password || acc_ask_supervisor() != 0;
}

}  // namespace

// Returns 0 when the invoice may be filed and 1 when it may not. Order matters: cheap checks of
// prompt errors come before those that read records or ask the user, and later steps rely on the
// line count already being within bounds.
int32_t seed_validate(PWS *w, int16_t slot, int16_t db) {
  seedinv_block *b = seedinv_of(w);
  if (!w || !b || slot != 0) return 1;
  const refusal refuse{w};
  const auto pmt = [b](seedinv_label l) { return b->pmt_cache[l]; };

  // 1 - 6: the errors the prompts left, the number, a voided invoice.
  if (b->name_error_prompt) return refuse("Name error", b->name_error_prompt);
  if (!seed_link(b, seedinv_NA) && trimmed(seed_text(b, seedinv_OO)).empty()) {
    // Storing the prompt makes the next run stop at the check above while the error stands.
    b->name_error_prompt = pmt(seedinv_NA);
    return refuse("Name error", pmt(seedinv_NA));
  }
  if (b->acct_error_prompt)
    return refuse("Account error", b->acct_error_prompt, b->acct_error_line);
  if (b->inv_error_prompt) return refuse("Inventory error", b->inv_error_prompt, b->inv_error_line);
  if (trimmed(seed_text(b, seedinv_SI)).empty())
    return refuse("Invoice number error", pmt(seedinv_SI));
  const bool voided = b->inv_rec && (raw16(b->inv_rec, -14) & inv_flag_voided);
  if (voided) return refuse("Can't alter voided document");

  // The screen's lines all go into the posting.
  if (line_rows(b, seedinv_IN) > lines_max)
    return refuse("An invoice holds at most 500 lines", pmt(seedinv_IN));

  // 7: the credit limit.
  if (!credit_passes(w, b, db)) return refuse(nullptr);

  // 8: an order of another customer is only told of.
  if (const int64_t so = seed_link(b, seedinv_SO, 0)) {
    // A file number of 0 means that there is no order table here, and the comparison is left out.
    const uint16_t file = dadfil(db, seed_order_table);
    held o(file ? rcredf(db, low_word(so), high_word(so), file) : nullptr);
    if (o.m && fld_dint(o.m, 1, 1) != seed_link(b, seedinv_NA))
      msg_show(msg_plain, "Sales order doesn't belong to customer");
  }

  // 9: voiding is the void key's.
  const uint32_t bits = acc_flags_to_bits(seed_text(b, seedinv_FL).c_str());
  if ((bits & flag_void_bit) && !voided)
    return refuse("You must use F8 to void a document", pmt(seedinv_FL));

  // 10: seed lines need their lot.
  if (!(bits & flag_no_lots) && pmt(seedinv_IN)) {
    // The lot's link is kept in the field after the item prompt, which is why a screen without
    // that prompt is left out.
    const auto lot_prompt = static_cast<int16_t>(pmt(seedinv_IN) + 1);
    for (int16_t n = 1; n <= rows_while(b, seedinv_IN); ++n) {
      if (fld_dint(nullptr, lot_prompt, n)) continue;
      const std::string qs = seed_text(b, seedinv_QS, n);
      // Lines with nothing shipped need no lot, whether the quantity is empty or written as "0.0".
      if (!printable_start(qs) || scaled(qs) == 0) continue;
      const int64_t item = seed_link(b, seedinv_IN, n);
      held r(read_at(db, item));
      if (!r.m) continue;
      const std::string classes = text_of(r.m, 36, 0);
      // Either class frees the item from needing a lot.
      if (str_list_has(classes.c_str(), "OSM") || str_list_has(classes.c_str(), "NSD")) continue;
      return refuse(
          "Lot number required.\r(Non-seed items without lots\rrequire a variety "
          "status of NSD.)",
          pmt(seedinv_IN), static_cast<uint16_t>(n));
    }
  }

  // 11: the purchase order the customer requires.
  if (b->po_required && trimmed(seed_text(b, seedinv_PR)).empty())
    return refuse("Customer requires purchase order", pmt(seedinv_PR));

  // 12: "WA" from the customer when empty.
  if (seed_text(b, seedinv_WA).empty()) {
    held c(customer_of(b, db));
    if (c.m) seed_put(b, seedinv_WA, text_of(c.m, 27, 1).c_str());
  } else if (trimmed(seed_text(b, seedinv_WA)).empty()) {
    // Blanks typed on purpose keep the customer's value out: the field is emptied, not filled.
    seed_put(b, seedinv_WA, "");
  }

  // 13: inventory accounts.
  const int16_t priced = rows_while(b, seedinv_UP);
  for (int16_t n = 1; n <= priced; ++n) {
    const std::string uc = seed_text(b, seedinv_UC, n);
    if (!printable_start(uc) || whole(uc) == 0) continue;
    const int64_t item = seed_link(b, seedinv_IN, n);
    held r(read_at(db, item));
    // A line whose item has no record is treated like an "NDP" item, so an inventory account is
    // refused on it.
    const bool non_depleting = !r.m || str_list_has(text_of(r.m, 36, 0).c_str(), "NDP");
    const bool inventory = account_flags(db, seed_link(b, seedinv_HI, n)) & acct_inventory;
    const auto at = static_cast<uint16_t>(n);
    if (inventory && non_depleting)
      return refuse("Can't use INVENTORY G/L on this line", pmt(seedinv_IN), at);
    if (!inventory && !non_depleting)
      return refuse("Must use INVENTORY G/L on this line", pmt(seedinv_IN), at);
    // The accounts linked in "LG" and "UC" may not be inventory accounts, whatever kind of item
    // the line has.
    if ((account_flags(db, seed_link(b, seedinv_LG, n)) & acct_inventory) ||
        (account_flags(db, seed_link(b, seedinv_UC, n)) & acct_inventory))
      return refuse("Can't use INVENTORY G/L on this line", pmt(seedinv_IN), at);
  }

  // 14: extensions; the lines after a mix line, up to the next line without item, have theirs
  // on the mix line.
  int state = 0;
  // State 1 is the mix line itself, 2 the lines after it, 0 everything else. A mix line followed
  // by two items and a line without item runs 1, 2, 2, 0, so the two items may lack an extended
  // price.
  for (int16_t n = 1; n <= priced; ++n) {
    const int64_t item = seed_link(b, seedinv_IN, n);
    if (item && str_list_has(classes_of(db, item).c_str(), "OSM"))
      state = 1;
    else if (!item)
      state = 0;
    const auto at = static_cast<uint16_t>(n);
    std::string qs = trimmed(seed_text(b, seedinv_QS, n));
    std::string digits = qs;
    // Without its point, "0.5" becomes "05" and counts as 5, so a fraction is not mistaken for
    // zero when read as a whole number.
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int64_t am = whole(seed_text(b, seedinv_AM, n));
    if (state != 2 && whole(seed_text(b, seedinv_UP, n)) != 0 && whole(digits) != 0 && am == 0)
      return refuse("Price extension error", pmt(seedinv_UP), at);
    // The change to 2 comes after the price check, so the mix line itself still has to carry an
    // extension.
    if (state == 1) state = 2;
    // This check ignores the state: an amount without a quantity is refused on lines after a mix
    // line too.
    if (printable_start(qs) && scaled(qs) == 0 && am != 0)
      return refuse("Quantity Shipped is zero but line has an extended price", pmt(seedinv_QS), at);
  }

  // 15: the profit center.
  if (!trimmed(seed_text(b, seedinv_DP)).empty() && !b->pc_relgl.center1 &&
      !globals_block()->default_profit_center)
    return refuse("Default Profit Center invalid", pmt(seedinv_DP));

  // 16: the locations the user is limited to.
  if (b->limit_location[0] && pmt(seedinv_IN)) {
    const std::string limits = upper(trimmed(b->limit_location));
    const auto lot_prompt = static_cast<int16_t>(pmt(seedinv_IN) + 1);
    for (int16_t n = 1; n <= rows_while(b, seedinv_IN); ++n) {
      // Only lines with a lot are held to the locations.
      if (!fld_dint(nullptr, lot_prompt, n)) continue;
      const std::string pk = upper(trimmed(seed_text(b, seedinv_PK, n)));
      bool listed = false;
      size_t start = 0;
      while (start <= limits.size() && !listed) {
        size_t end = limits.find(',', start);
        if (end == std::string::npos) end = limits.size();
        const std::string entry = trimmed(limits.substr(start, end - start));
        // An empty entry, as in "A,,B", has to be skipped, because an empty text is found in every
        // package text and would let each line through.
        listed = !entry.empty() && pk.find(entry) != std::string::npos;
        // After the last entry this goes one past the end of the text, which ends the loop.
        start = end + 1;
      }
      if (!listed)
        return refuse(("You are limited to location(s) " + std::string(b->limit_location)).c_str(),
                      pmt(seedinv_PK), static_cast<uint16_t>(n));
    }
  }

  // 17: a counter sale's pay type.
  const std::string tt = seed_text(b, seedinv_TT);
  if (seed_text(b, seedinv_FL).find('K') != std::string::npos &&
      trimmed(seed_text(b, seedinv_BY)).empty() &&
      (tt.empty() || static_cast<unsigned char>(tt[0]) >= 0x80))
    return refuse("Pay Type requires a value", pmt(seedinv_BY));

  // 18: an entry already handed to another system.
  if (b->inv_rec && b->tj_rec && (raw16(b->tj_rec, -6) & trn_state_exported) &&
      msg_ask(msg_yes_no, "Transaction has been exported - change anyway", 0, 0) != 1)
    return refuse(nullptr);

  // 19: the prompts the screen requires.
  return ck_required() ? 1 : 0;
}
