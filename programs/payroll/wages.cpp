// The wage lines of a check: `wages` computes every line's pay, the totals by kind, the
// distribution of the gross pay and the gross shown; `disbursements` keeps an edited
// distribution balanced; `get_tt` brings the employee's time ticket in; `flag` keeps the void
// letter for the delete handler; `pick_wage_code` fills a line from a wage code.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "payroll.h"
#include "programs/common/employee_payroll.h"
#include "programs/common/ticket_record.h"

namespace {

// Event codes of the current step (pmt_ctl.exit_code).
constexpr uint16_t ev_line_deleted = 11, ev_line_inserted = 12;
constexpr uint16_t lines_max = 500;
// The employee's wage codes: field 55 element g is the "CM" text of wage code g.
constexpr int16_t emp_wage_code_texts = 55;
// 64-bit element g of fields 24 and 25: links 0 and 1 of wage code g's expense account.
constexpr int16_t emp_code_link0 = 24, emp_code_link1 = 25;

int16_t fnum(uint16_t p) {
  return static_cast<int16_t>(p);
}
int64_t number(const std::string &s) {
  return s.empty() ? 0 : sb_text_to_int64(s.c_str());
}
std::string text(int64_t v) {
  return std::to_string(v);
}

uint32_t kind_bits(const std::string &letters) {
  return acc_flags_to_bits(letters.c_str());
}

std::string letters_of(uint32_t bits) {
  char buf[40] = {};
  return acc_bits_to_flags(bits, buf, sizeof buf - 1) ? std::string(buf) : std::string();
}

int32_t count_of(uint16_t prompt) {
  return prompt ? fld_text_count(nullptr, fnum(prompt)) : 0;
}

// The distribution line's text, account elements and "LL" mark, inserted or deleted with a
// wage line or a distribution line.
void insert_dist(const pj_block *b, uint16_t line) {
  const uint16_t gp = b->pmt[pl_GP], ga = b->pmt[pl_GA], ll = b->pmt[pl_LL];
  if (gp) fld_ins_text(nullptr, fnum(gp), fnum(line), "");
  if (ll) fld_ins_text(nullptr, fnum(ll), fnum(line), "");
  if (!ga) return;
  fld_ins_text(nullptr, fnum(ga), fnum(line), "");
  for (uint16_t i = 0; i < 6; ++i) fld_ins_dint(nullptr, fnum(ga + i), fnum(line), 0, 0);
}

void delete_dist(const pj_block *b, uint16_t line) {
  const uint16_t gp = b->pmt[pl_GP], ga = b->pmt[pl_GA], ll = b->pmt[pl_LL];
  if (gp) fld_del_text(nullptr, fnum(gp), fnum(line));
  if (ll) fld_del_text(nullptr, fnum(ll), fnum(line));
  if (!ga) return;
  fld_del_text(nullptr, fnum(ga), fnum(line));
  for (uint16_t i = 0; i < 6; ++i) fld_del_dint(nullptr, fnum(ga + i), fnum(line));
}

// The columns of a wage line: the prompts from "UN" to "UD" (the hidden one among them holds
// link 4 of an Other line's account), and "MW".
template <typename Fn>
void for_wage_columns(const pj_block *b, Fn fn) {
  const uint16_t un = b->pmt[pl_UN], ud = b->pmt[pl_UD], mw = b->pmt[pl_MW];
  for (uint16_t p = un; un && ud && p <= ud; ++p) fn(p);
  if (mw && !(un && ud && mw >= un && mw <= ud)) fn(mw);
}

// A wage line inserted or deleted as one: every column's text and 64-bit element of the line.
// The prompts are no coupled group on the screen, so the screen's own line operation (which
// would work on the current prompt alone) is not run after it.
void insert_wage_line(PWS *w, const pj_block *b, uint16_t line) {
  for_wage_columns(b, [&](uint16_t p) {
    fld_ins_text(nullptr, fnum(p), fnum(line), "");
    fld_ins_dint(nullptr, fnum(p), fnum(line), 0, 0);
  });
  w->pmt_ctl.exit_code = 0;
}

void delete_wage_line(PWS *w, const pj_block *b, uint16_t line) {
  for_wage_columns(b, [&](uint16_t p) {
    fld_del_text(nullptr, fnum(p), fnum(line));
    fld_del_dint(nullptr, fnum(p), fnum(line));
  });
  w->pmt_ctl.exit_code = 0;
}

bool in_range(uint16_t p, uint16_t first, uint16_t last) {
  return p && first && last && p >= first && p <= last;
}

// An account into distribution line `line`: its text and links 0 to 4.
void put_dist_account(const pj_block *b, uint16_t line, const int64_t links[5]) {
  const uint16_t ga = b->pmt[pl_GA];
  if (!ga) return;
  RelGL g{};
  g.gl_account = links[0];
  g.center1 = links[1];
  g.center2 = links[2];
  g.center3 = links[3];
  g.center4 = links[4];
  char t[101] = {};
  pj_put(ga, line, dspaccount(&g, t, 100));
  for (uint16_t i = 0; i < 5; ++i) pj_put_link(static_cast<uint16_t>(ga + i), line, links[i]);
}

// A line without an account takes the account of the line before it.
void account_from_line_before(const pj_block *b, uint16_t line) {
  const uint16_t ga = b->pmt[pl_GA];
  if (!ga || line < 2 || pj_link(ga, line)) return;
  pj_put(ga, line, pj_line(ga, static_cast<uint16_t>(line - 1)));
  for (uint16_t i = 0; i < 6; ++i)
    pj_put_link(static_cast<uint16_t>(ga + i), line,
                pj_link(static_cast<uint16_t>(ga + i), static_cast<uint16_t>(line - 1)));
}

// Account elements of the lines from `from` on are deleted.
void trim_accounts(const pj_block *b, uint16_t from) {
  const uint16_t ga = b->pmt[pl_GA];
  if (!ga) return;
  while (count_of(ga) >= from) fld_del_text(nullptr, fnum(ga), fnum(count_of(ga)));
  for (uint16_t i = 0; i < 6; ++i)
    while (fld_dint_count(nullptr, fnum(ga + i)) >= from)
      fld_del_dint(nullptr, fnum(ga + i), fnum(fld_dint_count(nullptr, fnum(ga + i))));
}

void distribute(pj_block *b, const std::vector<std::pair<uint16_t, pj_wage_line>> &lines) {
  const uint16_t gp = b->pmt[pl_GP];
  if (!gp) return;
  const pj_wage_totals &t = b->tot;
  pj_put(gp, 0, "");
  uint16_t n = 0;
  auto add = [&](int64_t amount) { pj_put(gp, ++n, text(amount)); };
  switch (b->program.disb_detail) {
    case 'S': {
      const int64_t first = t.other_amount + t.overtime_pay + t.regular_pay - t.prepaid_wages;
      if (first) add(first);
      for (const auto &e : t.other_acct)
        if (e.links[0] && e.amount) {
          add(e.amount);
          put_dist_account(b, n, e.links);
        }
      if (t.reimb_wages) {
        add(t.reimb_wages);
        account_from_line_before(b, n);
      }
      trim_accounts(b, static_cast<uint16_t>(n + 1));
      break;
    }
    case 'Y': {
      for (const auto &[ln, l] : lines) {
        const std::string rt = pj_line(b->pmt[pl_RT], ln);
        if (!rt.empty() && static_cast<unsigned char>(rt[0]) > 127) continue;
        const std::string cd = pj_line(b->pmt[pl_CD], ln);
        const char c = cd.empty() ? 0 : cd[0];
        int64_t amount;
        if (c == '0') {
          amount = l.rate;
        } else {
          const bool one = std::strchr("789AB", c) && c && l.units == 0 && l.units_empty;
          amount = pj_pay_truncated(one ? 100 : l.units, l.rate, b->rate_div);
        }
        if (!amount) continue;
        add(amount);
        account_from_line_before(b, n);
      }
      trim_accounts(b, static_cast<uint16_t>(n + 1));
      break;
    }
    default:
      pj_put(gp, 1, text(t.gross_pay));
      break;
  }
}

// The expense accounts of the employee's wage codes: a distribution line per account that a
// line's wage code ("WC": the code or its description) has, holding the pay of every line of a
// code with that account. An account already on a distribution line (links 0 and 1) is that
// line; another is added after the last.
void wage_code_accounts(pj_block *b, int16_t db,
                        const std::vector<std::pair<uint16_t, pj_wage_line>> &lines,
                        const std::vector<int64_t> &pay) {
  const uint16_t wc = b->pmt[pl_WC], gp = b->pmt[pl_GP], ga = b->pmt[pl_GA];
  if (!wc || !gp || !ga || !b->emp_mldma) return;
  bool any = false;
  for (const auto &l : lines) any = any || !pj_line(wc, l.first).empty();
  if (!any) return;
  const uint16_t file = dadfil(db, get_employee_table);
  if (!b->emp_rec && file)
    b->emp_rec = rcredf(db, low_word(b->emp_mldma), high_word(b->emp_mldma), file);
  memory_module *e = b->emp_rec;
  if (!e) return;
  // The account (links 0 and 1) of each wage line's code; 0 when it has none.
  const int32_t codes =
      std::max(fld_text_count(e, emp_field::wage_codes), fld_text_count(e, emp_field::wage_descs));
  std::vector<std::pair<int64_t, int64_t>> acct(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string code = pj_line(wc, lines[i].first);
    if (code.empty()) continue;
    for (int32_t g = 1; g <= codes && g <= lines_max; ++g) {
      const auto ge = static_cast<int16_t>(g);
      if (pj_text_of(fld_text(e, emp_field::wage_codes, ge)) != code &&
          pj_text_of(fld_text(e, emp_field::wage_descs, ge)) != code)
        continue;
      const int64_t link0 = fld_dint(e, emp_code_link0, ge);
      if (!link0) continue;
      acct[i] = {link0, fld_dint(e, emp_code_link1, ge)};
      break;
    }
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!acct[i].first) continue;
    bool first_of_account = true;
    for (size_t j = 0; j < i; ++j) first_of_account = first_of_account && acct[j] != acct[i];
    if (!first_of_account) continue;
    int64_t total = 0;
    for (size_t j = 0; j < lines.size(); ++j)
      if (acct[j] == acct[i]) total += pay[j];
    const auto count = static_cast<uint16_t>(std::min<int32_t>(count_of(ga), lines_max));
    uint16_t at = 0;
    for (uint16_t n = 1; n <= count && !at; ++n)
      if (pj_link(ga, n) == acct[i].first &&
          pj_link(static_cast<uint16_t>(ga + 1), n) == acct[i].second)
        at = n;
    if (!at) {
      at = static_cast<uint16_t>(count + 1);
      RelGL g{};
      g.gl_account = acct[i].first;
      g.center1 = acct[i].second;
      char t[101] = {};
      pj_put(ga, at, dspaccount(&g, t, 100));
      pj_put_link(ga, at, acct[i].first);
      pj_put_link(static_cast<uint16_t>(ga + 1), at, acct[i].second);
    }
    pj_put(gp, at, text(total));
  }
  sb_free_module(b->emp_rec);
  b->emp_rec = nullptr;
}

// The balancing line after the lines that have an account; later lines are deleted.
void balance(pj_block *b) {
  const uint16_t gp = b->pmt[pl_GP];
  if (!gp) return;
  const auto accounts =
      static_cast<uint16_t>(std::min<int32_t>(count_of(b->pmt[pl_GA]), lines_max));
  int64_t total = 0;
  for (uint16_t i = 1; i <= accounts; ++i) total += number(pj_line(gp, i));
  const auto last = static_cast<uint16_t>(accounts + 1);
  pj_put(gp, last, total != b->gross_pay ? text(b->gross_pay - total) : "");
  while (count_of(gp) > last) fld_del_text(nullptr, fnum(gp), fnum(count_of(gp)));
}

// The block's own totals from the computation's.
void copy_totals(pj_block *b) {
  const pj_wage_totals &t = b->tot;
  b->gross_pay = t.gross_pay;
  b->ticket_pay = t.ticket_pay;
  b->hours_total = t.hours_total;
  b->salary_pay = t.salary_pay;
  b->regular_pay = t.regular_pay;
  b->overtime_pay = t.overtime_pay;
  b->vac_hours_neg = t.vac_hours_neg;
  b->vac_hours_pos = t.vac_hours_pos;
  b->sick_hours_neg = t.sick_hours_neg;
  b->sick_hours_pos = t.sick_hours_pos;
}

void cursor_rule(PWS *w, const pj_block *b) {
  const uint16_t p = w->cur_prompt, line = w->cur_line;
  const uint16_t bt = b->pmt[pl_BT], ba = b->pmt[pl_BA], pc = b->pmt[pl_PC];
  if (!bt) return;
  uint16_t to = 0;
  if (p == bt && ba && pj_line(ba, line).empty())
    to = ba;
  else if ((p == bt || (ba && p == ba)) && pc && pj_line(pc, line).empty())
    to = pc;
  if (!to) return;
  w->pws_flags1 |= pws1_stay;
  w->cur_prompt = to;
}

// The distribution balanced again after line `line` went from old_value to new_value.
void rebalance_lines(const pj_block *b, uint16_t line, int64_t new_value, int64_t old_value) {
  const uint16_t gp = b->pmt[pl_GP];
  if (!gp || !line) return;
  std::vector<std::optional<int64_t>> amounts;
  std::vector<bool> marked;
  const int32_t count = std::min<int32_t>(count_of(gp), lines_max);
  for (uint16_t n = 1; n <= count; ++n) {
    const std::string a = pj_line(gp, n);
    amounts.push_back(a.empty() ? std::nullopt : std::optional<int64_t>(number(a)));
    marked.push_back(!pj_line(b->pmt[pl_LL], n).empty());
  }
  if (!pj_rebalance(amounts, marked, line, new_value, old_value, b->gross_pay)) return;
  for (size_t i = 0; i < amounts.size(); ++i)
    pj_put(gp, static_cast<uint16_t>(i + 1), amounts[i] ? text(*amounts[i]) : "");
  prompt(8192, gp);
}

}  // namespace

void pj_compute_wages(PWS *w, int16_t db) {
  pj_block *b = pj_block_of(w);
  if (!b) return;
  if (b->wages_done) {
    cursor_rule(w, b);
    return;
  }
  const int64_t ticket = b->ticket_mldma;
  b->tot = pj_wage_totals{};
  b->pretax_done = b->aftertax_done = b->contrib_done = 0;
  for (int64_t *v :
       {&b->fit_amt, &b->eic_amt, &b->fica_amt, &b->fica_er_amt, &b->medicare_amt,
        &b->medicare_er_amt, &b->tax16_amt, &b->sit_amt, &b->sdi_amt, &b->sdi_er_amt, &b->su_amt,
        &b->su_er_amt, &b->ot1_amt, &b->ot1_er_amt, &b->ot2_amt, &b->ot2_er_amt, &b->lit_amt})
    *v = 0;
  b->net_before_ded = 0;
  const uint16_t bt = b->pmt[pl_BT], pc = b->pmt[pl_PC];
  if (bt && w->cur_prompt == bt && pc && pj_line(pc, w->cur_line).empty())
    pj_put(pc, w->cur_line, letters_of(b->exempt_codes | 1));

  pj_wage_totals &t = b->tot;
  if (ticket) {
    get_tt(w, db, 1);
    t.taxable_wages = t.prepaid_wages + t.ticket_pay - t.reimb_wages;
  }
  if (b->rate_div < 1) b->rate_div = 1;

  const uint16_t un = b->pmt[pl_UN], rt = b->pmt[pl_RT], cd = b->pmt[pl_CD], cm = b->pmt[pl_CM];
  std::vector<std::pair<uint16_t, pj_wage_line>> lines;
  std::vector<int64_t> pay;
  for (uint16_t n = 1; n <= lines_max; ++n) {
    const std::string u = pj_line(un, n), r = pj_line(rt, n);
    if (u.empty() && r.empty()) break;
    if (cm && pj_line(cm, n).empty() && b->emp_wage_code[0]) pj_put(cm, n, b->emp_wage_code);
    pj_wage_line l;
    l.units = number(u);
    l.units_empty = u.empty();
    l.rate = number(r);
    l.kind = kind_bits(pj_line(cd, n));
    for (uint16_t i = 0; i < 5 && un; ++i) l.account[i] = pj_link(static_cast<uint16_t>(un + i), n);
    pay.push_back(pj_add_wage_line(t, l, b->rate_div));
    lines.emplace_back(n, l);
  }
  copy_totals(b);
  wage_code_accounts(b, db, lines, pay);

  const uint16_t p = w->cur_prompt;
  const bool on_pretax = p && (p == bt || p == b->pmt[pl_BA] || p == pc);
  if (!on_pretax && !b->chk_rec) {
    b->net_before_ded = b->gross_pay + b->ticket_pay;
    pj_deduction_setup(w, db, 0);
  }
  for (uint16_t n = 1; bt && n <= lines_max; ++n) {
    const std::string a = pj_line(bt, n);
    if (a.empty()) break;
    pj_add_pretax_line(t, number(a), kind_bits(pj_line(pc, n)));
  }

  if (!b->dist_edited) distribute(b, lines);
  balance(b);
  pj_put(b->pmt[pl_GW], 1, text(b->gross_pay + b->ticket_pay));
  if (ticket) pj_put(b->pmt[pl_TT], 1, text(b->ticket_pay));

  pj_calc_taxes(w, db);
  if (!b->chk_rec) {
    b->net_before_ded = b->gross_pay -
                        (b->lit_amt + b->ot2_amt + b->ot1_amt + b->su_amt + b->sdi_amt +
                         b->sit_amt + b->medicare_amt + b->fica_amt + b->fit_amt) +
                        b->eic_amt + b->ticket_pay;
    for (int i = 0; i < 8; ++i) {
      const int64_t before = b->net_before_ded;
      if (i == 0) pj_deduction_setup(w, db, 1);
      pj_deduction_setup(w, db, 2);
      pj_deduction_setup(w, db, 3);
      if (b->net_before_ded == before) break;
    }
  }
  pj_deductions(w, db);
  b->wages_done = 1;
  cursor_rule(w, b);
}

void pj_wages() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return;
  const auto db = static_cast<int16_t>(w->db_number);
  const uint16_t event = w->pmt_ctl.exit_code;
  const uint16_t p = w->cur_prompt, line = std::max<uint16_t>(w->cur_line, 1);
  const bool wage_prompt = in_range(p, b->pmt[pl_UN], b->pmt[pl_UD]) || (p && p == b->pmt[pl_MW]);
  const bool line_op = wage_prompt && (event == ev_line_deleted || event == ev_line_inserted);
  if ((w->pws_flags1 & pws1_value_changed) || event == ev_line_deleted) {
    if (b->chk_rec && !b->for_change) b->redo_answer = 0;
    pj_did_it_change();
    if (!b->chk_rec)
      b->redo_answer = 1;
    else if (b->redo_answer == 0)
      b->redo_answer =
          msg_choose(msg_default_no | msg_yes_no, "Recompute paycheck dollar amounts", 0, 0) == 1
              ? 1
              : -1;
    if (b->redo_answer != 1) {
      // The amounts stay as filed; the line goes or comes all the same.
      if (line_op && event == ev_line_deleted) delete_wage_line(w, b, line);
      if (line_op && event == ev_line_inserted) insert_wage_line(w, b, line);
      return;
    }
    b->wages_done = 0;
    if (event == ev_line_deleted && wage_prompt) {
      // The line is gone before its pay is summed: it pays nothing.
      delete_wage_line(w, b, line);
      delete_dist(b, line);
    } else if (event == ev_line_deleted && in_range(p, b->pmt[pl_BT], b->pmt[pl_PC])) {
      pj_put(b->pmt[pl_BT], line, "0");
    }
  }

  // The code letters: the description from the kinds, the accrual number kept only for an
  // accrual line; a changed line takes the employee's exemptions.
  const uint16_t cd = b->pmt[pl_CD];
  if (cd && p == cd && !line_op) {
    const std::string letters = w->input_buf[0] ? std::string(w->input_buf) : pj_line(cd, line);
    const uint32_t k = kind_bits(letters);
    if (!(k & pj_kind::accrual)) pj_put(b->pmt[pl_MW], line, "");
    const uint16_t ud = b->pmt[pl_UD];
    if ((pj_line(ud, line).empty() || !(k & pj_kind::other)) &&
        !pj_line(b->pmt[pl_RT], line).empty())
      pj_put(ud, line, pj_kind_description(k));
  } else if ((w->pws_flags1 & pws1_value_changed) && cd && !line_op &&
             (p == b->pmt[pl_UN] || p == b->pmt[pl_RT])) {
    pj_put(cd, line, letters_of(kind_bits(pj_line(cd, line)) | b->exempt_bits_a));
  }
  pj_compute_wages(w, db);
  // An empty line inserted after the pay was summed, so that the lines after it still count.
  if (event == ev_line_inserted && wage_prompt) {
    insert_wage_line(w, b, line);
    insert_dist(b, line);
  }
}

int32_t get_tt(PWS *w, int16_t db, int mode) {
  pj_block *b = pj_block_of(w);
  if (!b) return 0;
  b->tot.ticket_pay = 0;
  b->ticket_pay = 0;
  if (mode == 0) {
    b->ticket_mldma = 0;
    const int64_t found = tt_first_ticket_of(db, b->name_mldma);
    if (!found) return 0;
    b->ticket_mldma = found;
  }
  if (!b->ticket_mldma) return 0;
  const uint16_t file = tt_ticket_file(db);
  memory_module *t =
      file ? rcredf(db, low_word(b->ticket_mldma), high_word(b->ticket_mldma), file) : nullptr;
  if (!t) {
    b->ticket_mldma = 0;
    return 0;
  }
  uint8_t raw[2] = {};
  fld_raw_copy(t, tt_field::flag_word, raw, 2);
  const uint32_t flags = get_u16le(raw);
  // A ticket a paycheck already used is not paid again.
  if (mode == 0 && (flags & tt_flag_paid)) {
    sb_free_module(t);
    b->ticket_mldma = 0;
    return 0;
  }
  if (flags & tt_flag_final) pj_put(b->pmt[pl_TE], 1, "Y");
  std::vector<pj_ticket_line> lines;
  for (int16_t n = 1; n <= static_cast<int16_t>(lines_max); ++n) {
    const std::string rate = pj_text_of(fld_text(t, tt_field::rates, n));
    if (rate.empty()) break;
    const std::string hours = pj_text_of(fld_text(t, tt_field::hours, n));
    std::string code = pj_text_of(fld_text(t, tt_field::pay_codes, n));
    if (code.size() > 19) code.resize(19);
    lines.push_back({number(hours), hours.empty(), number(rate), kind_bits(code)});
  }
  std::vector<std::pair<int64_t, int64_t>> charges;
  for (int16_t n = 1; n <= static_cast<int16_t>(lines_max); ++n) {
    const std::string hours = pj_text_of(fld_text(t, tt_field::hours, n));
    if (hours.empty()) break;
    charges.emplace_back(number(pj_text_of(fld_text(t, tt_field::link3, n))), number(hours));
  }
  sb_free_module(t);
  pj_add_ticket(b->tot, lines, charges, flags);
  b->ticket_pay = b->tot.ticket_pay;
  return 1;
}

void pj_disbursements() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return;
  const uint16_t line = w->cur_line;
  const uint16_t gp = b->pmt[pl_GP];
  if (w->func_arg[0] == '1') {
    pj_did_it_change();
    pj_put(b->pmt[pl_LL], line, "1");
    b->dist_edited = 1;
  }
  // The distribution's prompts are no coupled group either: its line goes or comes whole
  // here, and the screen's own line operation is not run after it.
  const uint16_t event = w->pmt_ctl.exit_code;
  if (event == ev_line_deleted || event == ev_line_inserted) {
    if (event == ev_line_deleted)
      delete_dist(b, std::max<uint16_t>(line, 1));
    else
      insert_dist(b, std::max<uint16_t>(line, 1));
    w->pmt_ctl.exit_code = 0;
    return;
  }
  if (!gp || !line) return;
  rebalance_lines(b, line, number(pj_line(gp, line)), number(pj_text_of(w->entry_value)));
}

void pj_flag() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return;
  const uint16_t fl = b->pmt[pl_FL];
  const std::string typed = w->input_buf[0] ? std::string(w->input_buf) : pj_line(fl, 1);
  const uint32_t bits = kind_bits(typed);
  if (!(bits & 0x1)) return;
  const bool held_void = b->chk_rec && (fld_dint(b->chk_rec, -4, 2) & 0x1);
  if (held_void) return;
  msg_show(msg_note, "You must use F8 to void a document");
  std::string kept;
  for (char c : typed)
    if (c != '0') kept += c;
  pj_put(fl, 1, kept);
  str_copy(kept.c_str(), w->input_buf, sizeof w->input_buf - 1);
  if (fl) prompt(8192, fl);
}

void pj_account() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return;
  const uint16_t p = w->cur_prompt, line = w->cur_line;
  b->acct_err = 0;
  auto refused = [] {
    return (std::atomic_ref<int64_t>(globals_block()->shared_result)
                .load(std::memory_order_relaxed) &
            get_ui_failed) != 0;
  };
  RelGL g{};
  if (p && p == b->pmt[pl_GB]) {
    getgl(0x2008, &g);
    if (refused()) {
      b->acct_err = 1;
      b->acct_err_prompt = p;
      return;
    }
    const int64_t links[5] = {g.center1, g.center2, g.center3, g.center4, g.gl_job};
    for (int i = 0; i < 5; ++i) {
      b->def_centers[i] = links[i];
      pj_put_link(static_cast<uint16_t>(p + i), 1, links[i]);
    }
    return;
  }
  getgl(0x2000, &g);
  if (g.gl_account && refused()) {
    b->acct_err = 1;
    b->acct_err_prompt = p;
    return;
  }
  const int64_t links[6] = {g.gl_account, g.center1, g.center2, g.center3, g.center4, g.gl_job};
  for (uint16_t i = 0; i < 6 && p; ++i) pj_put_link(static_cast<uint16_t>(p + i), line, links[i]);
  // A distribution line without an amount gets its wage line's units at its rate.
  const uint16_t gp = b->pmt[pl_GP];
  if (!p || p != b->pmt[pl_GA] || !g.gl_account || !gp || number(pj_line(gp, line)) != 0) return;
  const std::string u = pj_line(b->pmt[pl_UN], line);
  const int64_t units = u.empty() ? 100 : number(u);
  const int64_t old = number(pj_line(gp, line));
  const int64_t amount =
      pj_pay(units, number(pj_line(b->pmt[pl_RT], line)), b->rate_div < 1 ? 1 : b->rate_div);
  std::string t = text(amount);
  if (t.size() > 19) t.resize(19);
  pj_put(gp, line, t);
  rebalance_lines(b, line, amount, old);
}

void pj_pick_wage_code() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return;
  const auto db = static_cast<int16_t>(w->db_number);
  const uint16_t line = std::max<uint16_t>(w->cur_line, 1);
  // A row of the list is the code, "; - " and its description: the code chooses.
  std::string typed = w->input_buf[0] ? std::string(w->input_buf) : pj_line(b->pmt[pl_WC], line);
  if (const size_t gap = typed.find("; - "); gap != std::string::npos) typed.resize(gap);
  if (typed.empty()) return;
  auto fill = [&](pj_label label, const std::string &v) {
    if (!v.empty()) pj_put(b->pmt[label], line, v);
  };
  const uint16_t emp_file = dadfil(db, get_employee_table);
  memory_module *e = b->emp_mldma && emp_file
                         ? rcredf(db, low_word(b->emp_mldma), high_word(b->emp_mldma), emp_file)
                         : nullptr;
  if (e) {
    auto element = [&](int16_t f, int32_t i) {
      return pj_text_of(fld_text(e, f, static_cast<int16_t>(i)));
    };
    int32_t f = 0;
    const int32_t codes = fld_text_count(e, emp_field::wage_codes);
    for (int32_t i = 1; i <= codes && !f; ++i)
      if (element(emp_field::wage_codes, i) == typed) f = i;
    const int32_t descs = fld_text_count(e, emp_field::wage_descs);
    for (int32_t i = 1; i <= descs && !f; ++i)
      if (str_compare_nocase(element(emp_field::wage_descs, i).c_str(), typed.c_str()) == 0) f = i;
    if (f) {
      const std::string rate = element(emp_field::wage_rates, f);
      if (!rate.empty()) pj_put(b->pmt[pl_RT], line, text(number(rate) / 100));
      fill(pl_CM, element(emp_wage_code_texts, f));
      fill(pl_UD, element(emp_field::wage_descs, f));
      fill(pl_CD, element(emp_field::wage_pay_codes, f));
    }
    sb_free_module(e);
    if (f) return;
  }
  // The company's wage codes.
  memory_module *t = pj_wage_table(db);
  if (!t) return;
  const int32_t n = fld_text_count(t, 6);
  for (int32_t m = 1; m <= n; ++m) {
    if (pj_text_of(fld_text(t, 6, static_cast<int16_t>(m))) != typed) continue;
    fill(pl_RT, pj_text_of(fld_text(t, 9, static_cast<int16_t>(m))));
    fill(pl_CM, pj_text_of(fld_text(t, 8, static_cast<int16_t>(m))));
    fill(pl_UD, pj_text_of(fld_text(t, 7, static_cast<int16_t>(m))));
    break;
  }
  sb_free_module(t);
}
