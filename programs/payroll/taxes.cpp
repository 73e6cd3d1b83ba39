// The taxes of a check on the screen: the cascade with the check's figures (`calc_taxes`), the
// employer share of FICA or Medicare from the employee's (`match_fica`), the typed tax amounts
// and the net pay (`deductions`).
#include <algorithm>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "payroll.h"
#include "tax_cascade.h"

namespace {

constexpr uint16_t ev_line_deleted = 11;
constexpr int16_t emp_custom_computation = 34;  // employee field: his own computation

int16_t fnum(uint16_t p) {
  return static_cast<int16_t>(p);
}

// The list is positional and every member is a 64-bit amount, so a swapped pair would still
// compile. It must follow the member order of tax_amounts, and a new tax has to be added both here
// and in store.
tax_amounts amounts_of(const pj_block *b) {
  return {b->fit_amt,         b->eic_amt,   b->fica_amt, b->fica_er_amt, b->medicare_amt,
          b->medicare_er_amt, b->tax16_amt, b->sit_amt,  b->sdi_amt,     b->sdi_er_amt,
          b->su_amt,          b->su_er_amt, b->ot1_amt,  b->ot1_er_amt,  b->ot2_amt,
          b->ot2_er_amt,      b->lit_amt};
}

void store(pj_block *b, const tax_amounts &a) {
  b->fit_amt = a.fit;
  b->eic_amt = a.eic;
  b->fica_amt = a.fica;
  b->fica_er_amt = a.fica_er;
  b->medicare_amt = a.medicare;
  b->medicare_er_amt = a.medicare_er;
  b->tax16_amt = a.tax16;
  b->sit_amt = a.sit;
  b->sdi_amt = a.sdi;
  b->sdi_er_amt = a.sdi_er;
  b->su_amt = a.su;
  b->su_er_amt = a.su_er;
  b->ot1_amt = a.ot1;
  b->ot1_er_amt = a.ot1_er;
  b->ot2_amt = a.ot2;
  b->ot2_er_amt = a.ot2_er;
  b->lit_amt = a.lit;
}

// Callers index six links from this address, so RelGL must keep the account, centers 1 to 4 and
// the job next to each other in that order.
int64_t *links_of(RelGL &g) {
  return &g.gl_account;
}

// Six links into the 64-bit elements first to first + 5 of prompt: the account always, the
// second to fifth while each is nonzero, the sixth when nonzero.
void put_six(uint16_t prompt, int first, const int64_t *l) {
  // Elements that are skipped keep what they held; nothing is cleared. With account 5, no centers
  // and job 9, only elements first and first + 5 are written.
  if (!prompt) return;
  pj_put_link(prompt, static_cast<uint16_t>(first), l[0]);
  for (int i = 1; i < 5 && l[i]; ++i) pj_put_link(prompt, static_cast<uint16_t>(first + i), l[i]);
  if (l[5]) pj_put_link(prompt, static_cast<uint16_t>(first + 5), l[5]);
}

// A prompt's whole value (every line with its separators) into a buffer of the request.
void copy_value(uint16_t prompt, char *dst, int32_t size) {
  // The buffer is emptied first, so a prompt the screen lacks gives an empty text in the request.
  dst[0] = 0;
  if (prompt) str_copy_lines(fld_text(nullptr, fnum(prompt), 0), dst, size - 1);
}

// Links tax_run to the check on the screen for the length of one pj_tax_cascade call: before fills
// in what a request lacks, after takes accounts and done marks into the block, and state_table
// supplies the table. The block is borrowed, not owned; the load counter is static and so shared
// by all work spaces.
class screen_hooks : public tax_hooks {
 public:
  screen_hooks(pj_block *b, int16_t db) : b_(b), db_(db) {}

  void before(const tax_step &s, wh_request &r) override {
    // Only the SDI request gets the wage lines' codes, units, rates and names.
    if (s.code != wh_code_sdi) return;
    copy_value(b_->pmt[pl_CD], r.wage_codes, 100);
    copy_value(b_->pmt[pl_UN], r.units, 200);
    copy_value(b_->pmt[pl_RT], r.rates, 200);
    copy_value(b_->pmt[pl_CM], r.wage_code_names, 200);
  }

  void after(const tax_step &s, wh_request &r, tax_amounts &a) override {
    switch (s.code) {
      case wh_code_eic:
        eic_account(a.eic);
        break;
      // Just the account number is taken over; the centers and job in def_acct stay. pj_calc_taxes
      // shows these accounts in the SD prompt after the run.
      case wh_code_sdi:
        // The library may point the request at accounts of its own.
        if (r.sdi_account) b_->def_acct[pj_acct::sdi].gl_account = *r.sdi_account;
        if (r.sdi_er_account) b_->def_acct[pj_acct::sdi_er].gl_account = *r.sdi_er_account;
        b_->sdi_done = 1;
        break;
      case wh_code_fica:
        b_->fica_done = 1;
        break;
      case wh_code_medicare:
        b_->medicare_done = 1;
        break;
      case wh_code_ot1:
      case wh_code_ot2:
        ot_accounts(s.code == wh_code_ot1 ? b_->pmt[pl_OT1] : b_->pmt[pl_OT2]);
        break;
      default:
        break;
    }
  }

  // The state of the check's table: loaded again only when it is another state than the last.
  const memory_module *state_table() override {
    // Two letters decide. A blank state differs from a loaded one, so it comes in here and is
    // replaced by the home state before loading.
    if (std::strncmp(b_->wh_juris, b_->table_state, 2) != 0) {
      free_module(b_->state_table);
      // wh_load_table gets the address of this pointer, so it must not still hold the freed table.
      b_->state_table = nullptr;
      if (!b_->wh_juris[0]) str_copy(b_->home_state, b_->wh_juris, 3);
      wh_load_table(db_, b_->wh_juris, &b_->fed_table, &b_->state_table);
      ++state_loads;
      // Recorded whatever the load gave, so a later run for the same state returns state_table as
      // it stands.
      str_copy(b_->wh_juris, b_->table_state, 2);
    }
    return b_->state_table;
  }

  static inline int64_t state_loads = 0;

 private:
  void free_module(memory_module *m) {
    if (m) sb_free_module(m);
  }

  // A credit takes the FIT account when its line has none.
  void eic_account(int64_t eic) {
    const uint16_t ei = b_->pmt[pl_EI], fi = b_->pmt[pl_FI];
    // An account already on the credit's line is kept, and a zero credit fills in nothing.
    if (!eic || !ei || pj_link(ei, 0)) return;
    const RelGL &fit = b_->def_acct[pj_acct::fit];
    // The default FIT account goes first, then the one shown in the FIT prompt. Element 2 is
    // center 1, filled by the same rule when it is empty.
    pj_put_link(ei, 0, fit.gl_account ? fit.gl_account : pj_link(fi, 0));
    if (!pj_link(ei, 2)) pj_put_link(ei, 2, fit.center1 ? fit.center1 : pj_link(fi, 2));
  }

  void ot_accounts(uint16_t prompt) {
    const wh_state *s = wh_state_here();
    if (!prompt || !s || !s->ot_accounts) return;
    // Three groups of six links go to elements 1 to 6, 7 to 12 and 13 to 18. Posting reads them as
    // the employee's account, the employer's liability and the employer's expense.
    for (int g = 0; g < 3; ++g) put_six(prompt, 1 + g * 6, s->ot_accounts->links + g * 6);
  }

  pj_block *b_;
  int16_t db_;
};

std::string text(int64_t v) {
  return std::to_string(v);
}

}  // namespace

int64_t pj_state_table_loads() {
  return screen_hooks::state_loads;
}

// Gathers the inputs from the block, runs the steps and stores the amounts back without showing
// them. wh_juris and pay_period are used as they stand, so pj_calc_taxes sets them first. The
// employee record is held only during the run.
void pj_tax_cascade(PWS *w, int16_t db) {
  pj_block *b = pj_block_of(w);
  if (!b) return;
  b->tax_date = str_to_date(pj_line(b->pmt[pl_DT], 1).c_str());
  if (b->emp_rec) sb_free_module(b->emp_rec);
  b->emp_rec = nullptr;
  const uint16_t file = dadfil(db, get_employee_table);
  if (b->emp_mldma && file)
    b->emp_rec = rcredf(db, low_word(b->emp_mldma), high_word(b->emp_mldma), file);

  tax_inputs in;
  in.tax_flags = b->tax_flags;
  in.taxable_wages = b->tot.taxable_wages;
  in.pretax_total = b->tot.pretax_total;
  std::copy(std::begin(b->tot.exempt), std::end(b->tot.exempt), in.exempt);
  in.ytd_wages = b->ytd_wages;
  in.ytd_eic = b->ytd_eic;
  in.ytd_fica = b->ytd_fica;
  in.ytd_medicare = b->ytd_medicare;
  in.ytd_tax16 = b->ytd_tax16;
  in.ytd_sdi = b->ytd_sdi;
  in.ytd_su = b->ytd_su;
  in.ytd_su_er = b->ytd_su_er;
  in.ytd_ot1 = b->ytd_ot1;
  in.ytd_ot1_er = b->ytd_ot1_er;
  in.ytd_ot2 = b->ytd_ot2;
  in.ytd_ot2_er = b->ytd_ot2_er;
  in.ytd_fica_exempt = b->ytd_fica_exempt;
  in.ytd_medicare_exempt = b->ytd_medicare_exempt;
  in.ytd_tax16_exempt = b->ytd_tax16_exempt;
  in.ytd_sdi_exempt = b->ytd_sdi_exempt;
  in.ytd_su_exempt = b->ytd_su_exempt;
  in.fit_override = b->fit_override;
  in.sit_override = b->sit_override;
  in.lit_override = b->lit_override;
  // True when the field's first byte is neither 0 nor 0xFF. The casts matter: where char is
  // signed, 0xFF would read as -1 and bytes from 0x80 up would fail the test above 0.
  in.custom =
      b->emp_rec &&
      static_cast<unsigned char>(fld_text(b->emp_rec, emp_custom_computation, 1)[0]) > 0 &&
      static_cast<unsigned char>(fld_text(b->emp_rec, emp_custom_computation, 1)[0]) != 0xFF;
  in.pay_period = b->pay_period;
  in.std_hours = b->std_hours;
  in.ticket_mldma = b->ticket_mldma;
  in.module_data = b;
  // These are pointers into the block's entries 13, 14 and 15, not copies, so a write through them
  // changes def_acct itself.
  for (int i = 0; i < 3; ++i) in.sdi_accounts[i] = links_of(b->def_acct[pj_acct::sdi + i]);

  // The run starts from the block's present amounts, so an amount no step touches is stored back
  // unchanged.
  tax_amounts a = amounts_of(b);
  screen_hooks hooks(b, db);
  tax_run(db, pj_tax_steps, 17, in, b->fed_table, a, hooks);
  store(b, a);
  if (b->emp_rec) sb_free_module(b->emp_rec);
  b->emp_rec = nullptr;
}

void pj_calc_taxes(PWS *w, int16_t db) {
  pj_block *b = pj_block_of(w);
  if (!b) return;
  // Clearing all four bytes first keeps the two copied letters terminated and drops a longer
  // earlier value.
  std::memset(b->wh_juris, 0, sizeof b->wh_juris);
  str_copy(pj_line(b->pmt[pl_ST], 1).substr(0, 2).c_str(), b->wh_juris, 2);
  str_upper(b->wh_juris);
  b->pay_period[0] = 0;
  b->pay_period[1] = 0;
  const std::string pe = pj_line(b->pmt[pl_PE], 1);
  if (!pe.empty()) b->pay_period[0] = static_cast<char>(str_upper_char(pe[0]));
  pj_tax_cascade(w, db);

  // Element 0 takes the employee's amount, 2 the employer's share and, on FC, 3 the code-16 tax.
  // Posting reads the shares back from these lines, so both places must agree.
  auto put = [&](pj_label l, uint16_t element, int64_t v) { pj_put(b->pmt[l], element, text(v)); };
  put(pl_FI, 0, b->fit_amt);
  put(pl_EI, 0, b->eic_amt);
  put(pl_FC, 0, b->fica_amt);
  put(pl_FC, 2, b->fica_er_amt);
  put(pl_FC, 3, b->tax16_amt);
  put(pl_ME, 0, b->medicare_amt);
  put(pl_ME, 2, b->medicare_er_amt);
  put(pl_SI, 0, b->sit_amt);
  put(pl_SD, 0, b->sdi_amt);
  put(pl_SD, 2, b->sdi_er_amt);
  for (int k = 0; k < 3; ++k) {
    RelGL &g = b->def_acct[pj_acct::sdi + k];
    if (g.gl_account) put_six(b->pmt[pl_SD], 1 + k * 6, links_of(g));
  }
  put(pl_SU, 0, b->su_amt);
  put(pl_OT1, 0, b->ot1_amt);
  put(pl_OT2, 0, b->ot2_amt);
  put(pl_SU, 2, b->su_er_amt);
  put(pl_OT1, 2, b->ot1_er_amt);
  put(pl_OT2, 2, b->ot2_er_amt);
  put(pl_LI, 0, b->lit_amt);
  // Comes last because it may read an amount back from the current prompt, which must already show
  // the new figure.
  pj_deductions(w, db);
}

void pj_calc_taxes_handler() {
  PWS *w = pws_preamble();
  if (!pj_block_of(w)) return;
  pj_calc_taxes(w, static_cast<int16_t>(w->db_number));
}

void pj_match_fica() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return;
  const wh_state *s = wh_state_here();
  if (s && s->fica_rate == 0) {
    // The library has computed nothing yet: one run on a cent gives it its rates.
    const int64_t kept = b->tot.taxable_wages;
    b->tot.taxable_wages = 1;
    pj_tax_cascade(w, static_cast<int16_t>(w->db_number));
    b->tot.taxable_wages = kept;
  }
  const uint16_t p = w->cur_prompt;
  if (!p) return;
  const int64_t a = sb_text_to_int64(fld_text(nullptr, fnum(p), 1));
  int64_t share = a;
  // The product is formed in 128 bits so it cannot overflow, and the quotient is cut, not rounded:
  // 1001 at rates 145 over 290 gives 500.
  auto ratio = [&](int64_t er, int64_t ee) {
    // With no employee rate even after the run there is nothing to scale by.
    return ee ? static_cast<int64_t>(static_cast<__int128>(a) * er / ee) : 0;
  };
  if (p == b->pmt[pl_FC])
    share = s ? ratio(s->fica_er_rate, s->fica_rate) : 0;
  else if (p == b->pmt[pl_ME])
    share = s ? ratio(s->medicare_er_rate, s->medicare_rate) : 0;
  std::string t = text(share);
  if (t.size() > 20) t.resize(20);
  // Posting takes the employer's share from this line, not from the block.
  fld_put_copy(nullptr, fnum(p), 2, t.c_str());
}

// First applies what happened in the current prompt, then figures the net pay afresh from the
// block's amounts and the deduction lines, so repeated calls do not add up.
void pj_deductions(PWS *w, int16_t db) {
  (void)db;
  pj_block *b = pj_block_of(w);
  if (!b) return;
  const uint16_t p = w->cur_prompt;
  const uint16_t od = b->pmt[pl_OD], oa = b->pmt[pl_OA];
  struct slot {
    pj_label label;
    int64_t pj_block::*amount;
  };
  static constexpr slot slots[] = {{pl_FI, &pj_block::fit_amt},  {pl_EI, &pj_block::eic_amt},
                                   {pl_FC, &pj_block::fica_amt}, {pl_ME, &pj_block::medicare_amt},
                                   {pl_SI, &pj_block::sit_amt},  {pl_SD, &pj_block::sdi_amt},
                                   {pl_SU, &pj_block::su_amt},   {pl_LI, &pj_block::lit_amt}};
  const slot *on = nullptr;
  // Labels the screen lacks have prompt number 0, so without the test of p a current prompt of 0
  // would match them.
  for (const slot &s : slots)
    if (p && p == b->pmt[s.label]) on = &s;
  const uint16_t event = w->pmt_ctl.exit_code;
  if (p && (p == od || p == oa)) {
    if (event == ev_line_deleted) pj_put(od, std::max<uint16_t>(w->cur_line, 1), "0");
  } else if (p && on) {
    if (event == ev_line_deleted) {
      w->input_buf[0] = 0;
      pj_put(p, 1, "");
      w->pmt_ctl.exit_code = 0;
    }
    // The screen has stored the typed amount in the prompt by now.
    b->*(on->amount) = sb_text_to_int64(pj_line(p, 1).c_str());
  } else if (p && event == ev_line_deleted) {
    w->input_buf[0] = 0;
    pj_put(p, std::max<uint16_t>(w->cur_line, 1), "");
  }

  // Employer shares and the code-16 tax stay out, since they do not reduce the employee's pay. In
  // cents: gross 100000, taxes 20000, credit 500 and deductions 3000 leave 77500.
  int64_t net = b->gross_pay + b->ticket_pay -
                (b->fit_amt + b->fica_amt + b->medicare_amt + b->sit_amt + b->sdi_amt + b->su_amt +
                 b->ot1_amt + b->ot2_amt + b->lit_amt) +
                b->eic_amt;
  for (pj_label l : {pl_BT, pl_OD}) {
    const uint16_t q = b->pmt[l];
    const int32_t n = q ? fld_text_count(nullptr, fnum(q)) : 0;
    for (int32_t i = 1; i <= n; ++i)
      net -= sb_text_to_int64(pj_line(q, static_cast<uint16_t>(i)).c_str());
  }
  b->net_pay = net;
  pj_put(b->pmt[pl_NP], 1, text(net));
  char amount[110] = {};
  str_copy(text(net).c_str(), amount, 99);
  str_insert_point(amount, 2, 99);
  char words[200] = {};
  const char *ct = str_check_amount_text(amount, words, sizeof words - 1);
  // When no words come back the prompt is emptied, so the words of an earlier amount do not stay
  // beside the new net.
  pj_put(b->pmt[pl_CT], 1, ct ? words : "");
}

void pj_deductions_handler() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return;
  // Done only when the screen calls the handler; pj_calc_taxes goes straight to pj_deductions and
  // skips this check.
  if (w->pws_flags1 & pws1_value_changed) pj_did_it_change();
  pj_deductions(w, static_cast<int16_t>(w->db_number));
}
