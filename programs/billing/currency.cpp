// An invoice in a foreign currency: the customer's currency marks it, its money prompts hold
// the invoice's currency and each companion ("UP$", "AM$" ...) the same amount in home
// currency; the totals' companions add up from the lines', so the home-currency entry balances.
#include <string>
#include <vector>

#include "billing.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/screen.h"
#include "currency.h"
#include "invoice_prompts.h"
#include "programs/common/companions.h"
#include "rt/exchange.h"
#include "rt/field.h"
#include "rt/string.h"
#include "si_block.h"
#include "si_prompt.h"

namespace {

// The line prompts with companions, and the header ones (their order is the totals' order).
constexpr si_label line_money[] = {si_UP, si_UC, si_AM, si_FP};
constexpr si_label total_money[] = {si_TA, si_GT, si_CA, si_TT, si_PD, si_CT};

// The companion of the label's prompt: the prompt labelled with a '$' after the label. It
// follows its prompt, except where the screen's numbers are fixed otherwise (the box build's
// "UC$" and "FP$").
uint16_t companion_of(const si_block *b, si_label l) {
  const uint16_t p = si_pmt(b, l);
  if (!p) return 0;
  PWS *w = pws_preamble();
  const uint32_t quiet = w->pws_flags6 & pws6_quiet_labels;
  w->pws_flags6 |= pws6_quiet_labels;
  const uint16_t c = pmtlbl((std::string(si_label_text[l]) + "$").c_str());
  if (!quiet) w->pws_flags6 &= ~pws6_quiet_labels;
  return c != p ? c : 0;
}

int32_t elements(uint16_t p, uint16_t c) {
  return std::max(fld_text_count(nullptr, static_cast<int16_t>(p)),
                  fld_text_count(nullptr, static_cast<int16_t>(c)));
}

// The home value of a main prompt's element, "" when it is empty or cannot be converted.
bool home_of(int16_t db, uint16_t day, uint16_t p, int16_t n, int64_t *home) {
  const std::string t = si_prompt_value(p, n);
  if (t.empty()) return false;
  int64_t v = si_number(t);
  if (!xch_convert(db, day, &v, xch_document_to_home)) return false;
  *home = v;
  return true;
}

}  // namespace

bool si_foreign(const PWS *w) {
  return w && (w->pws_flags7 & pws7_foreign_currency);
}

uint16_t si_rate_day(const si_block *b) {
  return str_to_date(si_text(b, si_DT).c_str());
}

void si_open_currency(PWS *w, int16_t db, int64_t name) {
  const bool was = si_foreign(w);
  if (name)
    xch_open_document(w, db, name);
  else
    xch_close_document(w);
  // The home companions show on the screen while the invoice is foreign.
  if (si_foreign(w) != was && w == pws_preamble()) doc_show_companions(w, si_foreign(w));
}

int64_t si_from_home(const si_block *b, int16_t db, int64_t home) {
  int64_t v = home;
  if (si_foreign(pws_preamble()) && xch_convert(db, si_rate_day(b), &v, xch_home_to_document))
    return v;
  return home;
}

void si_companions(const si_block *b, int16_t db) {
  const bool foreign = si_foreign(pws_preamble());
  const uint16_t day = si_rate_day(b);
  int64_t lines_home = 0;
  for (si_label l : line_money) {
    const uint16_t c = companion_of(b, l);
    const uint16_t p = c ? si_pmt(b, l) : 0;
    if (!p) continue;
    for (int16_t n = 1, count = static_cast<int16_t>(elements(p, c)); n <= count; ++n) {
      int64_t home = 0;
      const bool has = foreign && home_of(db, day, p, n, &home);
      if (has && l == si_AM) lines_home += home;
      const std::string text = has ? std::to_string(home) : std::string();
      if (si_prompt_value(c, n) != text) si_prompt_put(c, n, text);
    }
  }
  // The totals: the tax, cash and paid amounts convert; the invoice total is the lines' and the
  // tax's home amounts, and what is charged the total less the cash.
  int64_t tax_home = 0, cash_home = 0, total_home = 0;
  for (si_label l : total_money) {
    const uint16_t c = companion_of(b, l);
    const uint16_t p = c ? si_pmt(b, l) : 0;
    if (!p) continue;
    int64_t home = 0;
    bool has = false;
    if (foreign && !si_prompt_value(p, 1).empty()) {
      switch (l) {
        case si_GT:
          home = total_home = lines_home + tax_home;
          has = true;
          break;
        case si_CA:
          // A cash sale takes the whole total.
          if (si_number(si_text(b, si_CA)) == si_number(si_text(b, si_GT))) {
            home = total_home;
            has = true;
          } else {
            has = home_of(db, day, p, 1, &home);
          }
          cash_home = has ? home : 0;
          break;
        case si_TT:
          home = total_home - cash_home;
          has = true;
          break;
        default:
          has = home_of(db, day, p, 1, &home);
          if (l == si_TA) tax_home = has ? home : 0;
      }
    }
    const std::string text = has ? std::to_string(home) : std::string();
    if (si_prompt_value(c, 1) != text) si_prompt_put(c, 1, text);
  }
}

uint16_t si_posted_prompt(const si_block *b, si_label l) {
  if (!si_foreign(pws_preamble())) return si_pmt(b, l);
  const uint16_t c = companion_of(b, l);
  return c ? c : si_pmt(b, l);
}

int64_t si_home_amount(const si_block *b, si_label l) {
  return si_number(si_prompt_value(si_posted_prompt(b, l), 1));
}

void si_fill_from_home(const si_block *b, int16_t db) {
  if (!si_foreign(pws_preamble())) return;
  const uint16_t day = si_rate_day(b);
  const si_companion_pairs pairs = si_money_prompts(b);
  for (size_t i = 0; i < pairs.prompts.size(); ++i) {
    const uint16_t p = pairs.prompts[i], c = pairs.companions[i];
    for (int16_t n = 1, count = static_cast<int16_t>(elements(p, c)); n <= count; ++n) {
      const std::string home = si_prompt_value(c, n);
      if (home.empty() || !si_prompt_value(p, n).empty()) continue;
      int64_t v = si_number(home);
      if (xch_convert(db, day, &v, xch_home_to_document)) si_prompt_put(p, n, std::to_string(v));
    }
  }
}

si_companion_pairs si_money_prompts(const si_block *b) {
  si_companion_pairs out;
  auto add = [&](si_label l) {
    if (const uint16_t c = companion_of(b, l)) {
      out.prompts.push_back(si_pmt(b, l));
      out.companions.push_back(c);
    }
  };
  for (si_label l : line_money) add(l);
  for (si_label l : total_money) add(l);
  return out;
}

bool si_to_home(const si_block *b, int16_t db) {
  if (!si_foreign(pws_preamble())) return true;
  si_companions(b, db);
  const si_companion_pairs p = si_money_prompts(b);
  return xch_pairs_to_home(db, si_rate_day(b), p.prompts.data(), p.companions.data(),
                           static_cast<int32_t>(p.prompts.size())) != 0;
}

void si_to_document(const si_block *b, int16_t db) {
  if (!si_foreign(pws_preamble())) return;
  const si_companion_pairs p = si_money_prompts(b);
  xch_pairs_to_document(db, si_rate_day(b), p.prompts.data(), p.companions.data(),
                        static_cast<int32_t>(p.prompts.size()));
}
