// Point-of-sale tenders and totals: the tender handler `by` of the tender prompts ("TEN" and
// "BY"), the totals, change and amount due of the point-of-sale screen, and the two handlers
// that screen records may name and that do nothing. Amounts are whole hundredths throughout.
#include "pos_tenders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "billing.h"
#include "common/bytes.h"
#include "common/record.h"
#include "invoice_prompts.h"
#include "programs/common/money.h"
#include "pws.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "si_prompt.h"

namespace {

constexpr uint16_t ev_delete_line = 11;         // the line is being deleted
constexpr int64_t rate_scale = money_rate_one;  // rates as "XR" holds them: 6 decimals
constexpr int32_t rate_decimals = 6;
constexpr int32_t terms_max = 100;
constexpr char approved_reply[] = "ACCEPT";  // the card processor's approval

// Tender codes of "BY".
constexpr char code_cash[] = "0", code_card[] = "2";

int64_t number_at(const si_block *b, si_label label, int16_t line = 1) {
  return si_number(si_text(b, label, line));
}

void put_number(const si_block *b, si_label label, int64_t v, int16_t line = 1) {
  si_put(b, label, si_number_text(v).c_str(), line);
}

int16_t lines_of(const si_block *b, si_label label) {
  const uint16_t p = si_pmt(b, label);
  if (!p) return 0;
  const int32_t n = fld_text_count(nullptr, static_cast<int16_t>(p));
  return static_cast<int16_t>(n > INT16_MAX ? INT16_MAX : n);
}

bool is_current(const PWS *w, const si_block *b, si_label label) {
  const uint16_t p = si_pmt(b, label);
  return p && w->cur_prompt.load() == p;
}

int16_t current_line(const PWS *w) {
  const uint16_t l = w->cur_line.load();
  return static_cast<int16_t>(l < 1 ? 1 : l > INT16_MAX ? INT16_MAX : l);
}

// One line of the tender list: its columns "TEN", "BY", "AN" and "BN".
struct tender {
  std::string amount, code, reply, reference;
};
constexpr si_label tender_columns[] = {si_TEN, si_BY, si_AN, si_BN};

std::vector<tender> read_tenders(const si_block *b) {
  int16_t n = 0;
  for (si_label l : tender_columns) n = std::max(n, lines_of(b, l));
  std::vector<tender> list;
  for (int16_t i = 1; i <= n; ++i)
    list.push_back(
        {si_text(b, si_TEN, i), si_text(b, si_BY, i), si_text(b, si_AN, i), si_text(b, si_BN, i)});
  return list;
}

// The list as the whole value of each column, without trailing empty elements.
void write_tenders(const si_block *b, const std::vector<tender> &list) {
  std::string texts[4];
  for (int c = 0; c < 4; ++c) {
    size_t last = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      const tender &t = list[i];
      const std::string &v = c == 0 ? t.amount : c == 1 ? t.code : c == 2 ? t.reply : t.reference;
      if (!v.empty()) last = i + 1;
    }
    for (size_t i = 0; i < last; ++i) {
      const tender &t = list[i];
      if (i) texts[c] += '\xFF';
      texts[c] += c == 0 ? t.amount : c == 1 ? t.code : c == 2 ? t.reply : t.reference;
    }
    si_put(b, tender_columns[c], texts[c].c_str(), 0);
  }
}

// A card tender the processor approved: money already charged, which no recomputed total
// may take off the list.
bool approved(const tender &t) {
  return str_compare_nocase(t.reply.c_str(), approved_reply) == 0;
}

// The tender list after a change of the total or of the customer: its approved card tenders,
// then, when `rest` is given, one line of that amount in place of all the others (it keeps
// the tender code of the first of them).
void reset_tenders(const si_block *b, std::optional<int64_t> rest) {
  std::vector<tender> kept;
  std::string first_code;
  bool other = false;
  for (const tender &t : read_tenders(b)) {
    if (approved(t)) {
      kept.push_back(t);
    } else if (!other) {
      other = true;
      first_code = t.code;
    }
  }
  if (rest) kept.push_back({si_number_text(*rest), first_code, "", ""});
  write_tenders(b, kept);
}

int64_t approved_total(const si_block *b) {
  money_wide sum = 0;
  for (const tender &t : read_tenders(b))
    if (approved(t)) sum += si_number(t.amount);
  return money_narrow(sum).value_or(0);
}

// An account into an account prompt that has none yet.
void default_account(const si_block *b, si_label label, const char *text, const RelGL &gl) {
  if (si_link(b, label) == 0) si_put_account(b, label, text, gl);
}

std::string look_up_terms(si_block *b, const std::string &code) {
  char t[terms_max + 20];
  str_copy(code.c_str(), t, terms_max - 1);
  acc_terms(0, t, &b->terms_block, t, terms_max);
  return t;
}

void show_terms(const si_block *b, const std::string &text) {
  si_put(b, si_DN, ("Terms: " + text).c_str(), 6);
}

// The customer's own terms code: the customer record of the name record in "NM" (field 1),
// its field 8. Empty without either record or without a code.
std::string customer_terms(const si_block *b, int16_t db) {
  const int64_t name = si_link(b, si_NM);
  if (name <= 0) return "";
  const si_module_ptr n(rcred(db, low_word(name), high_word(name)));
  const int64_t customer = n ? fld_dint(n.get(), 1, 1) : 0;
  if (customer <= 0) return "";
  const si_module_ptr c(rcred(db, low_word(customer), high_word(customer)));
  return c ? si_field_text(c.get(), 8, 1) : "";
}

// The last tender line with an amount (0 when none).
int16_t last_tender_line(const si_block *b) {
  int16_t last = 0;
  const int16_t n = lines_of(b, si_TEN);
  for (int16_t i = 1; i <= n; ++i)
    if (!si_text(b, si_TEN, i).empty()) last = i;
  return last;
}

// The tenders against the total at a tender prompt: the change when they cover it, else the
// amount due, as a tender of the terms' kind or left on the customer's account.
void settle_tenders(PWS *w, si_block *b, int64_t total) {
  money_wide sum = 0;
  for (const tender &t : read_tenders(b)) sum += si_number(t.amount);
  const std::optional<int64_t> tendered = money_narrow(sum);
  if (!tendered) return;

  if (*tendered == 0) {
    const std::string code = customer_terms(b, static_cast<int16_t>(w->db_number));
    std::string text;
    if (!code.empty()) {
      text = look_up_terms(b, code);
      show_terms(b, text);
    }
    if (si_terms_flags(b) & acc_terms_cash) {
      msg_show(msg_plain, "This is a CASH customer");
    } else {
      if (!code.empty()) si_put(b, si_TR, text.c_str());
      reset_tenders(b, std::nullopt);
    }
  }

  const std::optional<int64_t> due = money_sub(total, *tendered);
  const std::optional<int64_t> change = due ? money_sub(0, *due) : std::nullopt;
  if (!due || !change) return;
  if (*due <= 0) {
    put_number(b, si_CD, *change);
    si_put(b, si_TT, "");
    return;
  }
  // The kind of the terms; debit and gift cards carry the cash and card bits as well.
  const uint32_t flags = si_terms_flags(b);
  const char *code = nullptr;
  const RelGL *account = nullptr;
  const char *account_text = nullptr;
  if (flags & acc_terms_debit_card) {
    code = "3", account = &b->acct_def_h, account_text = b->acct_def_h_text;
  } else if (flags & acc_terms_gift_card) {
    code = "4", account = &b->acct_def_g, account_text = b->acct_def_g_text;
  } else if (flags & acc_terms_cash) {
    code = code_cash, account = &b->acct_def_h, account_text = b->acct_def_h_text;
  } else if (flags & acc_terms_card) {
    code = code_card, account = &b->acct_def_g, account_text = b->acct_def_g_text;
  }
  if (code) {
    // The rest is tendered on a line of its own after the tenders given: they stay as typed.
    int16_t line = static_cast<int16_t>(last_tender_line(b) + 1);
    if (w->pmt_ctl.exit_code == ev_delete_line && line <= current_line(w))
      line = static_cast<int16_t>(current_line(w) + 1);  // not on the line going away
    put_number(b, si_TEN, *due, line);
    si_put(b, si_BY, code, line);
    si_put(b, si_AN, "", line);
    si_put(b, si_BN, "", line);
    default_account(b, si_CC, account_text, *account);
  } else {
    put_number(b, si_TT, *due);
    const bool own = b->acct_name_a.gl_account != 0;
    default_account(b, si_TN, own ? b->acct_name_a_text : b->acct_def_a_text,
                    own ? b->acct_name_a : b->acct_def_a);
  }
  si_put(b, si_CD, "000");
}

// Lines that only received the screen's default quantity lose it.
void drop_default_quantities(const si_block *b) {
  const int16_t n = lines_of(b, si_QS);
  for (int16_t i = 1; i <= n; ++i)
    if (si_text(b, si_QS, i) == "1" && si_text(b, si_UP, i).empty()) si_put(b, si_QS, "", i);
}

// The terms of a tender code, and the payment account an empty "CC" takes for it.
std::string tender_terms(si_block *b, const std::string &code) {
  static const char *const terms[] = {"CASH", "CHECK", "CC", "DC", "GC"};
  if (code.size() != 1 || code[0] < '0' || code[0] > '4') return code;
  const int kind = code[0] - '0';
  if (kind <= 1)
    default_account(b, si_CC, b->acct_def_h_text, b->acct_def_h);
  else
    default_account(b, si_CC, b->acct_def_g_text, b->acct_def_g);
  return terms[kind];
}

// At "TEN" on cash terms: what the tenders leave of the amount due goes onto the last tender
// line, or onto the line after it when that is the line just typed.
void fill_up_to_due(const si_block *b, int16_t line) {
  money_wide sum = 0;
  int16_t last = 0;
  const int16_t n = lines_of(b, si_TEN);
  for (int16_t i = 1; i <= n; ++i) {
    const std::string t = si_text(b, si_TEN, i);
    if (t.empty() || static_cast<unsigned char>(t[0]) >= 0x80) continue;
    sum += si_number(t);
    last = i;
  }
  const int64_t due = number_at(b, si_TT);
  if (sum >= due) return;
  const int16_t target = last == 0 ? line : last == line ? static_cast<int16_t>(last + 1) : last;
  if (const auto v =
          money_narrow(static_cast<money_wide>(number_at(b, si_TEN, target)) + due - sum))
    put_number(b, si_TEN, *v, target);
}

void add_change_amount(const si_block *b, int16_t line) {
  if (const auto v = money_add(number_at(b, si_TEN, line), number_at(b, si_CH)))
    put_number(b, si_TEN, *v, line);
}

}  // namespace

void pos_totals(PWS *w) {
  si_block *b = si_block_of(w);
  if (!b) return;
  money_wide subtotal = 0, taxable = 0;
  const int16_t n = std::max(lines_of(b, si_AM), lines_of(b, si_UP));
  for (int16_t i = 1; i <= n; ++i) {
    const std::string amount = si_text(b, si_AM, i);
    if (amount.empty()) continue;
    subtotal += si_number(amount);
    const std::string mark = si_text(b, si_TX, i);
    if (!mark.empty() && mark[0] == 'Y') taxable += si_number(amount);
  }
  did_it_change();

  // The rate holds 6 decimals exactly; the tax rounds halves away from zero, as the invoice's.
  const double micro_rate = b->cur_tax_rate * rate_scale;
  const int64_t rate = micro_rate > -1e15 && micro_rate < 1e15 ? std::llround(micro_rate) : 0;
  const auto base = money_narrow(taxable);
  const auto sub = money_narrow(subtotal);
  const auto t = base ? money_apply_rate(*base, rate, rate_decimals) : std::nullopt;
  const auto total = sub && t ? money_add(*sub, *t) : std::nullopt;
  if (!sub || !t || !total) return;  // past 64 bits: the prompts stay as they stand
  const int64_t old_total = number_at(b, si_GT);
  put_number(b, si_SU, *sub);
  put_number(b, si_TA, *t);
  put_number(b, si_GT, *total);

  if (!is_current(w, b, si_TEN)) {
    si_put(b, si_TT, "");
    if (*total != old_total) {
      const int64_t charged = approved_total(b);
      const auto rest = money_sub(*total, charged);
      // Without card tenders the list is one line of the whole total, whatever it is.
      if (rest) reset_tenders(b, *rest != 0 || charged == 0 ? rest : std::nullopt);
      si_put(b, si_CD, "000");
    }
    return;
  }
  settle_tenders(w, b, *total);
}

extern "C" {

int16_t by() {
  PWS *w = pws_preamble();
  si_block *b = si_block_of(w);
  if (!w || !b) return 0;
  const int16_t line = current_line(w);
  if (b->edit_mode || !b->doc_rec) drop_default_quantities(b);

  if (w->pmt_ctl.exit_code == ev_delete_line) {
    si_put(b, si_TEN, "", line);
    pos_totals(w);
  } else {
    // A line without a code is cash.
    if (si_text(b, si_BY, line).empty()) si_put(b, si_BY, code_cash, line);
    const std::string code = si_text(b, si_BY, line);
    const std::string text = look_up_terms(b, tender_terms(b, code));
    show_terms(b, text);
    si_put(b, si_TR, text.c_str());

    if (is_current(w, b, si_TEN)) {
      if (si_terms_flags(b) & acc_terms_cash)
        fill_up_to_due(b, line);
      else if (w->pmt_ctl.end_key == '+' || w->pmt_ctl.end_key == '-')
        add_change_amount(b, line);
      pos_totals(w);
    } else if (is_current(w, b, si_BY) && code != code_card && si_text(b, si_TEN, line).empty()) {
      // The amount due becomes the line's; the change and the due follow from it at once.
      si_put(b, si_TEN, si_text(b, si_TT).c_str(), line);
      if (number_at(b, si_TT) != 0) settle_tenders(w, b, number_at(b, si_GT));
    }
  }
  // The customer's display shows the tax and the amount due as they now stand.
  si_pole_message(2);
  return 0;
}

// Names that screen records may select; nothing is done by them.
int16_t operation() {
  return 0;
}

int16_t clippership() {
  return operation();
}

}  // extern "C"
