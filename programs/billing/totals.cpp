// Line extension and totals of the sales invoice: a line's price, quantity and amount made to
// agree, and the invoice's subtotal, tax, cash and balance, amount paid, cost and the
// credit-limit warning. Everything is integer fixed point: amounts in hundredths, quantities and
// costs with 4 decimals, prices with the "UP" prompt's 2 or 4, rates with 6.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "billing.h"
#include "common/bytes.h"
#include "currency.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "programs/common/money.h"
#include "pws.h"
#include "pws_flags.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/transact.h"
#include "si_prompt.h"

namespace {

constexpr int64_t one_unit = 10000;             // a quantity of 1 with its 4 decimals
constexpr int64_t rate_scale = money_rate_one;  // "XR" and the rates: 6 decimals
constexpr int32_t rate_decimals = 6;
constexpr char credit_warning[] = "Customer exceeds credit limit. Redo as CASH sale";

// A rate as its 6-decimal whole number ("XR"); a rate that is no number counts as none.
int64_t rate_micro(double rate) {
  const double v = rate * rate_scale;
  return std::isfinite(v) && std::fabs(v) < 1e15 ? std::llround(v) : 0;
}

// A plain decimal quantity text ("2", "2.5", "-1") with 4 decimals; nothing when blank.
std::optional<int64_t> quantity_of(const std::string &text) {
  char buf[64];
  str_copy(text.c_str(), buf, sizeof buf - 1);
  str_trim(buf);
  if (!buf[0]) return std::nullopt;
  str_to_scaled(buf, 4, sizeof buf - 1);
  return sb_text_to_int64(buf);
}

// The quantity a line extends by: its text, or 1 when it is empty.
int64_t quantity_or_one(const std::string &text) {
  return quantity_of(text).value_or(one_unit);
}

int64_t number_at(const si_block *b, si_label label, int16_t line = 1) {
  return si_number(si_text(b, label, line));
}

void put_number(const si_block *b, si_label label, int64_t v, int16_t line = 1) {
  si_put(b, label, si_number_text(v).c_str(), line);
}

// The price rules or the amount rules: the scale between a price and an amount of hundredths.
// A two-decimal price is hundredths per unit; a four-decimal one has 100 times that.
int64_t price_per_hundredth(const si_block *b) {
  return b->up_mode == 2 ? 1 : 100;
}

bool begins_with(const std::string &s, char c) {
  return !s.empty() && s[0] == c;
}

void default_taxable(const si_block *b, int16_t line) {
  if (!si_text(b, si_TX, line).empty() || !b->taxable_default) return;
  const char mark[2] = {b->taxable_default, 0};
  si_put(b, si_TX, mark, line);
}

// Lines of a line prompt (elements of its value; 0 when the screen has no such prompt).
int16_t lines_of(const si_block *b, si_label label) {
  const uint16_t p = si_pmt(b, label);
  if (!p) return 0;
  const int32_t n = fld_text_count(nullptr, static_cast<int16_t>(p));
  return static_cast<int16_t>(n > INT16_MAX ? INT16_MAX : n);
}

// A kit line whose price is the sum of its unpriced components: each component's kit-part
// price times its ordered quantity, shared out over the kit's own ordered quantity.
void kit_roll_up(const si_block *b, int16_t kit) {
  money_wide sum = 0;  // price x quantity (4 decimals)
  const int16_t last = lines_of(b, si_KT);
  for (int16_t m = static_cast<int16_t>(kit + 1); m <= last; ++m) {
    if (!begins_with(si_text(b, si_KT, m), '4')) break;
    if (!money_add_product(sum, number_at(b, si_KP, m), quantity_or_one(si_text(b, si_QO, m))))
      return;
  }
  // A kit without a quantity (or with 0) is priced for one kit.
  int64_t kits = quantity_or_one(si_text(b, si_QO, kit));
  if (kits == 0) kits = one_unit;
  // The kit-part prices have four decimals; a two-decimal price prompt shows the sum in cents.
  if (b->up_mode == 2) kits *= 100;
  if (const auto price = money_div_round(sum, kits)) put_number(b, si_UP, *price, kit);
}

bool box_line_rules() {
  return si_current_profile().features & si_feature_box_line_rules;
}

// The box build spreading box prices: a line extends by its box-price column ("FP"), and a
// price worked out from a typed amount goes there, rounded as the price prompt shows it.
bool spreading(const si_block *b) {
  return box_line_rules() && (b->doc_flags & si_doc_spread);
}

// Cash received, balance due and amount paid from the invoice total.
void cash_and_balance(si_block *b, int64_t total) {
  const std::string due = si_text(b, si_TT);
  const bool cash_sale = (si_terms_flags(b) & (acc_terms_cash | acc_terms_card)) ||
                         (b->pos_mode && si_number(due) == 0);
  int64_t received;
  if (cash_sale) {
    si_put(b, si_TT, "");
    put_number(b, si_CA, total);
    received = total;
  } else {
    received = number_at(b, si_CA);
    if (const auto owed = money_sub(total, received)) put_number(b, si_TT, *owed);
  }
  const auto paid = b->paid_typed ? b->paid_amount : money_add(received, b->paid_amount);
  if (!paid) return;
  if (*paid)
    put_number(b, si_PD, *paid);
  else
    si_put(b, si_PD, "");
}

// "CT": the cost of the invoice, unit cost times quantity over the lines, in hundredths like
// the other totals (the prompt shows two decimals).
void cost_total(const si_block *b) {
  money_wide cost = 0;  // 4 decimals x 4 decimals
  const int16_t last = lines_of(b, si_UC);
  for (int16_t l = 1; l <= last; ++l) {
    const std::string unit = si_text(b, si_UC, l);
    if (unit.empty()) continue;
    if (!money_add_product(cost, si_number(unit), quantity_or_one(si_text(b, si_QS, l)))) return;
  }
  if (const auto hundredths = money_div_round(cost, one_unit * 100))
    put_number(b, si_CT, *hundredths);
}

// What the stored invoice's own journal entry already put on the customer's account: the
// receivable line its field 15 names. 0 for a new invoice or an entry that cannot be read.
int64_t posted_receivable(const si_block *b, int16_t db) {
  if (!b->doc_rec) return 0;
  const int64_t entry = fld_dint(b->doc_rec, inv_fld_number, 1);
  const int64_t line = si_number(si_field_text(b->doc_rec, inv_fld_receivable, 1));
  if (!entry || line < 1) return 0;
  trn_entry head{};
  if (trn_read(db, entry, &head, nullptr, 0) != 0 || line > head.line_count) return 0;
  std::vector<trn_line> lines(static_cast<size_t>(head.line_count));
  if (trn_read(db, entry, &head, lines.data(), head.line_count) != 0) return 0;
  return lines[static_cast<size_t>(line - 1)].amount;
}

}  // namespace

bool si_over_credit_limit(const si_block *b, uint16_t database) {
  if (!b || b->credit_limit == 0) return false;
  const int16_t db = static_cast<int16_t>(database);
  const money_wide owed = static_cast<money_wide>(b->cust_balance) - posted_receivable(b, db) +
                          si_home_amount(b, si_TT);
  return owed > b->credit_limit;
}

void si_line_extension(PWS *pws, uint16_t) {
  si_block *b = si_block_of(pws);
  if (!b || pws->cur_line < 1) return;
  const auto line = static_cast<int16_t>(pws->cur_line);
  const int64_t quantity = quantity_or_one(si_text(b, si_QS, line));

  if (pws->cur_prompt && pws->cur_prompt == si_pmt(b, si_IN) &&
      begins_with(si_text(b, si_KT, line), '1') &&
      begins_with(si_text(b, si_KT, static_cast<int16_t>(line + 1)), '4'))
    kit_roll_up(b, line);

  const bool spread = spreading(b);
  const int64_t amount = number_at(b, si_AM, line);
  if (amount != 0 && quantity != 0) {
    // A typed amount stands; the price follows from it. The box-price column takes it with
    // four decimals, rounded to the price prompt's own.
    const int64_t scale = spread ? 100 : price_per_hundredth(b);
    const money_wide num = static_cast<money_wide>(amount) * one_unit * scale;
    if (const auto price = money_div_round(num, quantity)) {
      default_taxable(b, line);
      if (spread)
        si_put(b, si_FP, si_putup(pws, si_number_text(*price).c_str()), line);
      else
        put_number(b, si_UP, *price, line);
    }
    return;
  }
  // A box line's price is spread over what it holds: it bills no amount of its own.
  if (spread && begins_with(si_text(b, si_KT, line), '6')) {
    si_put(b, si_AM, "", line);
    return;
  }
  const money_wide num =
      static_cast<money_wide>(number_at(b, spread ? si_FP : si_UP, line)) * quantity;
  const auto extended = money_div_round(num, one_unit * price_per_hundredth(b));
  if (!extended) return;
  if (*extended == 0) {
    si_put(b, si_AM, "", line);
    return;
  }
  put_number(b, si_AM, *extended, line);
  default_taxable(b, line);
}

void si_totals(uint16_t database, int16_t mode) {
  PWS *w = pws_preamble();
  si_block *b = si_block_of(w);
  if (!b) return;

  if (mode != 2) {
    money_wide subtotal = 0, taxable = 0;
    const int16_t last = lines_of(b, si_AM);
    for (int16_t l = 1; l <= last; ++l) {
      const int64_t amount = number_at(b, si_AM, l);
      subtotal += amount;
      if (begins_with(si_text(b, si_TX, l), 'Y')) taxable += amount;
    }
    // The box build keeps a rate of 0 as the document has it.
    if (taxable != 0 && b->cur_tax_rate == 0 && !box_line_rules()) {
      b->cur_tax_rate = b->tax_rate_default;
      put_number(b, si_XR, rate_micro(b->cur_tax_rate));
    }
    // The rate holds 6 decimals exactly ("XR" / 1,000,000); the tax rounds halves away from 0.
    std::optional<int64_t> tax;
    if (mode == 0) {
      const auto base = money_narrow(taxable);
      if (base) tax = money_apply_rate(*base, rate_micro(b->cur_tax_rate), rate_decimals);
      if (tax) put_number(b, si_TA, *tax);
    } else {
      tax = number_at(b, si_TA);
    }
    // Totals past 64 bits leave the prompts as they stand.
    if (const auto total = tax ? money_narrow(subtotal + *tax) : std::nullopt) {
      put_number(b, si_GT, *total);
      cash_and_balance(b, *total);
    }
  }

  cost_total(b);
  si_companions(b, static_cast<int16_t>(database));

  if ((b->edit_mode || b->entered) && !b->credit_warned && b->credit_limit != 0 &&
      !(w->pws_flags7 & pws7_unattended) && si_over_credit_limit(b, database)) {
    msg_show(msg_caution, credit_warning);
    b->credit_warned = 1;
  }
}

extern "C" {

void calc_line_si(PWS *pws, uint16_t database) {
  PWS *w = pws_preamble();
  si_line_extension(pws ? pws : w, database);
}

void calc_screen_si(uint16_t database, uint16_t mode) {
  if (!pws_preamble()) return;
  si_totals(database, static_cast<int16_t>(mode));
}

}  // extern "C"
