// The invoice's money: a line's unit cost against its amount, the totals with the paid amount
// worked out from the disbursements and invoices that pay it, and the freight spread over the
// received lines by weight as each line's added cost.
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/using.h"
#include "common/texts.h"
#include "programs/common/money.h"
#include "purchinv.h"

namespace {

// Quantities and unit costs carry four decimals, so 2.5000 is held as 25000.
constexpr int64_t one = 10000;     // 1.0000
// Bridges the scales, as amounts are in cents: 10.00 for 2.0000 pieces is 1000 x 1000000 / 20000 =
// 50000, a unit cost of 5.0000.
constexpr int64_t unit = 1000000;  // unit cost = amount x unit / quantity
constexpr uint32_t account_payable = 0x100;
const std::string line_break(1, static_cast<char>(text_sep_line));

// Lets the loops below leave a round early without leaking the record they have just read.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// A number of 0 or less gives null without a read. File 0 means the file is not known and the
// record is read by its number alone.
module_ptr read(int16_t db, int64_t dma, uint16_t file) {
  if (dma <= 0) return nullptr;
  return module_ptr(file ? rcredf(db, low_word(dma), high_word(dma), file)
                         : rcred(db, low_word(dma), high_word(dma)));
}

// Cuts the text at its first 0xFF byte, and a null text becomes "", so the result can go straight
// to the number routines.
std::string element(memory_module *r, int16_t field, int16_t e) {
  const char *t = fld_text(r, field, e);
  return t ? std::string(t, std::strcspn(t, "\xFF")) : std::string();
}

// The range test guards the index into file_no. A file not yet in the cache has number 0 there and
// is looked up by its table name.
uint16_t journal_file(int16_t db) {
  if (db < 1 || db >= gb_databases) return 0;
  if (uint16_t f = globals_block()->std_files[gb_std_journal].file_no[db]) return f;
  return dadfil(db, trn_table_name);
}

// Whether the G/L record at dma is an accounts-payable account; an account that cannot be read
// is none.
bool is_payable(int16_t db, int64_t dma, bool *readable = nullptr) {
  module_ptr gl = read(db, dma, dadfil(db, get_gl_table));
  if (readable) *readable = gl != nullptr;
  return gl && (static_cast<uint32_t>(fld_dint(gl.get(), -20, 4)) & account_payable);
}

// Zero is written as an empty prompt, not as "0".
void put_amount(uint16_t p, int line, int64_t v) {
  pi_put(p, v ? std::to_string(v) : "", line);
}

// The paid amount that the invoice's disbursements (each counted once) and the invoices of its
// field 6 add up to.
int64_t computed_paid(int16_t db, memory_module *invoice, int64_t invoice_dma) {
  // Adds up two sources: the disbursements that name this invoice, then the other invoices linked
  // to it. In both, the amount comes from a line of the journal entry, not from the document
  // itself. A record that cannot be read is left out without a message.
  int64_t paid = 0;
  // With links 500, 700, 500, the second 500 is passed over; otherwise its payments would count
  // twice.
  std::vector<int64_t> seen;
  const uint16_t tj_file = journal_file(db), cd = cd_file(db);
  for (int16_t e = 1; e <= fld_dint_count(invoice, pi_link_disbursements); ++e) {
    const int64_t d = fld_dint(invoice, pi_link_disbursements, e);
    bool met = false;
    for (int64_t s : seen) met = met || s == d;
    if (met || !d) continue;
    seen.push_back(d);
    module_ptr check = read(db, d, cd);
    if (!check) continue;
    module_ptr tj = read(db, fld_dint(check.get(), cd_fld_number, 1), tj_file);
    if (!tj) continue;
    // One check can pay several documents, so its whole list is gone through. Element k of
    // cd_fld_tj_line gives the journal line that belongs to paid document k.
    for (int16_t k = 1; k <= fld_dint_count(check.get(), cd_fld_paid_docs); ++k) {
      if (fld_dint(check.get(), cd_fld_paid_docs, k) != invoice_dma) continue;
      const auto line =
          static_cast<int16_t>(str_to_int(element(check.get(), cd_fld_tj_line, k).c_str()));
      if (line <= 0) continue;
      // A line on an account that is not payable, or cannot be read, is announced and left out of
      // the sum.
      if (!is_payable(db, fld_dint(tj.get(), 3, line))) {
        const std::string text = "Disbursement check #" + element(check.get(), cd_fld_number, 1) +
                                 " which pays" + line_break +
                                 "this invoice is not an A/P check. Its amount" + line_break +
                                 "s not included in the Paid Amount.";
        msg_show(msg_note, text.c_str());
        continue;
      }
      // When the sum would overflow, value_or keeps the amount reached so far.
      paid = money_add(paid, pi_amount(element(tj.get(), 1, line))).value_or(paid);
    }
  }
  // Unlike the loop above, which passes over a zero link, this one ends at the first.
  for (int16_t e = 1; e <= fld_dint_count(invoice, pi_link_invoices); ++e) {
    const int64_t other = fld_dint(invoice, pi_link_invoices, e);
    if (!other) break;
    module_ptr o = read(db, other, pi_file(db));
    if (!o) continue;
    module_ptr tj = read(db, fld_dint(o.get(), pi_link_tj, 1), tj_file);
    if (!tj) continue;
    const auto line =
        static_cast<int16_t>(str_to_int(element(o.get(), pi_fld_payable_line, 0).c_str()));
    if (line > 0) paid = money_add(paid, pi_amount(element(tj.get(), 1, line))).value_or(paid);
  }
  return paid;
}

std::string money_text(int64_t cents) {
  char digits[30] = {}, shown[40] = {};
  str_from_int64(low_word(cents), high_word(cents), digits, sizeof digits - 1);
  using_format(19, "#,###,###,###^##", shown, digits, static_cast<const char *>(nullptr));
  str_trim(shown);
  return shown;
}

}  // namespace

// Works in either direction on the current line. With an amount and a quantity it derives the unit
// cost: 105.00 with 5.00 added cost for 2.0000 gives (10500 - 500) x 1000000 / 20000 = 500000, or
// 50.0000. Otherwise it derives the amount: 500000 x 20000 / 1000000 + 500 = 10500. A caller who
// wants the second direction must blank AM first.
void pi_compute_line(PWS *w) {
  pi_block *b = pi_block_of(w);
  if (!b) return;
  const int n = w->cur_line ? w->cur_line.load() : 1;
  const std::string qr = pi_text(b->pmt[pl_QR], n), qo = pi_text(b->pmt[pl_QO], n);
  // A line with neither quantity counts as one piece. Once QO is filled, the received quantity
  // decides, even when it is blank.
  const int64_t q = !qr.empty() || !qo.empty() ? pi_quantity(qr) : one;
  const int64_t a = pi_amount(pi_text(b->pmt[pl_AD], n));
  const int64_t amount = pi_amount(pi_text(b->pmt[pl_AM], n));
  if (amount && q) {
    const std::optional<int64_t> rest = money_sub(amount, a);
    const std::optional<int64_t> u = rest ? money_mul_div(*rest, unit, q) : std::nullopt;
    if (!u) return;  // a cost that no number holds: the line stays as it was
    // The unit cost comes to zero when the added cost makes up the whole amount. Both prompts are
    // then blanked.
    if (*u) {
      pi_put(b->pmt[pl_UP], std::to_string(*u), n);
    } else {
      pi_put(b->pmt[pl_AM], "", n);
      pi_put(b->pmt[pl_UP], "", n);
    }
    return;
  }
  const std::optional<int64_t> cost = money_mul_div(pi_amount(pi_text(b->pmt[pl_UP], n)), q, unit);
  const std::optional<int64_t> total = cost ? money_add(*cost, a) : std::nullopt;
  if (!total) return;
  put_amount(b->pmt[pl_AM], n, *total);
}

// Sets the total from the lines and the freight, then settles the paid amount. Cash, card and
// non-payable invoices are paid in full; for others the paid amount is compared with the one
// shown, and the user decides on a difference.
void pi_totals(PWS *w, int16_t db) {
  pi_block *b = pi_block_of(w);
  if (!b) return;
  int64_t sum = 0;
  for (int n = 1, last = pi_lines(b->pmt[pl_AM]); n <= last; ++n)
    sum = money_add(sum, pi_amount(pi_text(b->pmt[pl_AM], n))).value_or(sum);
  const int64_t total = money_add(sum, pi_amount(pi_text(b->pmt[pl_FA]))).value_or(sum);
  pi_put(b->pmt[pl_TT], std::to_string(total));

  const uint16_t pd = b->pmt[pl_PD];
  const bool on_paid = pd && w->cur_prompt == pd;
  bool paid_is_total = (b->terms_block.flags & (acc_terms_cash | acc_terms_card)) != 0;
  // Looked at only for an invoice read from file. An account that cannot be read proves nothing,
  // so it does not make the invoice count as paid.
  if (!paid_is_total && b->doc_rec) {
    bool readable = false;
    const bool payable = is_payable(db, pi_link(b->pmt[pl_TN]), &readable);
    paid_is_total = readable && !payable;
  }
  if (paid_is_total) {
    if (on_paid)
      msg_show(msg_note,
               ("Can't change the paid amount on" + line_break + "cash or credit card invoice.")
                   .c_str());
    pi_put(pd, std::to_string(total));
    return;
  }
  int64_t paid = 0;
  if (b->doc_rec) {
    // Done once per invoice until pi_reset_screen clears the mark, so later calls neither read the
    // payments again nor repeat the question. A new invoice skips this and is compared with 0.
    if (b->paid_computed) return;
    b->paid_computed = 1;
    paid = computed_paid(db, b->doc_rec, b->doc_dma);
  }
  const int64_t shown = pi_amount(pi_text(pd));
  if (paid == shown) return;
  // While the cursor is on the paid amount and it holds a value, the user is told the computed
  // figure and the value is kept.
  if (on_paid && shown) {
    msg_show(msg_note, ("Computed Paid Amount is $" + money_text(paid) + ".").c_str());
    return;
  }
  const std::string question =
      "Computed {Paid Amount} is different than" + line_break + "amount displayed. Change it";
  if (msg_choose(msg_note | msg_caution | msg_yes_no, question.c_str(), 10, 20) == 1)
    put_amount(pd, 1, paid);
}

// Spreads FA in proportion to weight, then works out each line's amount again. Returns 0 when
// there is no freight or no share can be found, 1 when FA was dealt with.
int32_t pi_allocate_freight() {
  PWS *w = pws_preamble();
  pi_block *b = pi_block_of(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const uint16_t fa = b->pmt[pl_FA], qr = b->pmt[pl_QR], ad = b->pmt[pl_AD], am = b->pmt[pl_AM];
  if (pi_text(fa).empty()) return 0;
  // pi_compute_line takes its line from cur_line, which the loop below moves; the user's line is
  // put back at the end.
  const uint16_t kept_line = w->cur_line;
  const uint16_t items = dadfil(db, get_item_table);

  // Each received line's weight: per unit from its item (fields 22 to 24), 2.0000 without one.
  std::vector<int64_t> weights;
  int64_t total_weight = 0;
  bool fits = true;
  // Stops at the first line without a received quantity, so weights[i] belongs to line i + 1.
  for (int n = 1; n <= pi_max_lines && !pi_text(qr, n).empty(); ++n) {
    int64_t u = one, p = one, c = one;
    if (module_ptr item = read(db, pi_link(b->pmt[pl_IN], n), items)) {
      u = pi_quantity(element(item.get(), 22, 1));
      p = pi_quantity(element(item.get(), 24, 1));
      c = pi_quantity(element(item.get(), 23, 1));
      // Fields 22 and 24 fall back to 1.0000 when empty; for 24 this also prevents a division by
      // zero. Field 23 may stay 0 and then adds nothing.
      if (!u) u = one;
      if (!p) p = one;
    }
    // A unit weighs field 22 plus field 23 / field 24. With 3, 10 and 5 that is 3 + 2 = 5.0000,
    // and 4 pieces make 20.0000.
    const std::optional<int64_t> per = money_mul_div(c, one, p);
    const std::optional<int64_t> w_unit = per ? money_add(u, *per) : std::nullopt;
    int64_t q = pi_quantity(pi_text(qr, n));
    if (!q) q = one;
    const std::optional<int64_t> line_weight =
        w_unit ? money_mul_div(*w_unit, q, one) : std::nullopt;
    const std::optional<int64_t> sum =
        line_weight ? money_add(total_weight, *line_weight) : std::nullopt;
    if (!sum) {
      fits = false;
      break;
    }
    weights.push_back(*line_weight);
    total_weight = *sum;
  }
  const int64_t freight = pi_amount(pi_text(fa));
  if (weights.empty()) {
    // Freight on an invoice without lines has nothing to go to.
    pi_put(fa, "");
    pi_totals(w, db);
    return 1;
  }
  if (!fits || total_weight == 0) {
    // The lines weigh nothing in all (or more than a number holds): no share can be worked out,
    // so the freight stays where it was typed.
    msg_show(msg_note, ("The freight can't be allocated:" + line_break +
                        "the received lines weigh nothing in all.")
                           .c_str());
    return 0;
  }
  int64_t remaining = freight;
  int last = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    const int n = static_cast<int>(i + 1);
    // Each share goes through a ratio of four decimals. Freight of 100.00 over three equal lines
    // gives a ratio of 3333 and 33.33 each, which leaves 0.01 for the step after the loop.
    const int64_t ratio = money_mul_div(weights[i], one, total_weight).value_or(0);
    const int64_t share = money_mul_div(freight, ratio, one).value_or(0);
    put_amount(ad, n, share);
    remaining -= share;
    w->cur_line = static_cast<uint16_t>(n);
    // With AM blank, pi_compute_line keeps the unit cost and builds the amount from it plus the
    // new share. With the old amount left in place it would change the unit cost instead.
    pi_put(am, "", n);
    pi_compute_line(w);
    last = n;
  }
  if (last && remaining) {
    // What rounding left over, of either sign, goes to the last line, so the shares add up to the
    // freight exactly.
    const int64_t share = pi_amount(pi_text(ad, last)) + remaining;
    put_amount(ad, last, share);
    pi_put(am, "", last);
    w->cur_line = static_cast<uint16_t>(last);
    pi_compute_line(w);
  }
  w->cur_line = kept_line;
  // The freight is now part of the line amounts. Left in FA, it would be counted a second time by
  // pi_totals.
  pi_put(fa, "");
  pi_totals(w, db);
  return 1;
}
