// The taxes of a batch paycheck: the withholding engine run with the batch's own steps on the
// data block, and the callbacks through which the withholding library reads the paycheck's
// quantities and hands back a computed tax while it computes.
#include <cstring>

#include "common/biz/withhold.h"
#include "common/pws.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "paybatch.h"

namespace {

using A = tax_amounts;
using R = wh_request;

// Exemption bases by tax, as pb_block::exemption_sums keeps them.
enum : int { base_2, base_4, base_8, base_16, base_32, base_64, base_256, base_128 };

// The base is an index into exemption_sums, not the number in its name: base_256 comes before
// base_128, so they are 6 and 7. Passing -1, as ot1 and ot2 do, selects none of these bases. A
// null employer pointer marks a tax with no employer share. The member pointers let one constant
// table serve whichever tax_amounts and wh_request a run uses.
tax_step compute(uint16_t code, uint32_t flag, int base, int64_t A::*employee, int64_t A::*employer,
                 int64_t R::*result, int64_t R::*result_er, tax_ytd ytd) {
  return tax_compute_step(code, flag, base, employee, employer, result, result_er, ytd,
                          tax_net::none);
}

// The flag stays 0 here and the condition goes into needs_flags, which compute() has no parameter
// for.
tax_step eic_step() {
  tax_step s =
      compute(wh_code_eic, 0, base_2, &A::eic, nullptr, &R::eic_amt, nullptr, tax_ytd::wages);
  s.needs_flags = 0x1000 | 0x2000;
  return s;
}

// A custom step is given the same exemption base as fit, index 0 of exemption_sums.
tax_step custom_step(tax_op o) {
  tax_step s = tax_op_step(o);
  s.exempt = base_2;
  return s;
}

// One count for the whole process, never reset, so a caller has to compare two readings.
int64_t state_loads = 0;

class batch_hooks : public tax_hooks {
 public:
  batch_hooks(pb_block *b, int16_t db) : b_(b), db_(db) {}

  // The accounts live in the image, so whatever the request ends with has to be copied back there;
  // a null pointer leaves that account as it was.
  void after(const tax_step &s, wh_request &r, tax_amounts &) override {
    if (s.code != wh_code_sdi) return;
    // The library may have pointed the request at accounts of its own.
    RelGL *acc = b_->image.tax_64_accounts;
    if (r.sdi_account) acc[0].gl_account = *r.sdi_account;
    if (r.sdi_er_account) acc[1].gl_account = *r.sdi_er_account;
  }

  // The paycheck's state's table, loaded again only when it is another state than the last.
  const memory_module *state_table() override {
    char state[3] = {};
    // The paycheck's own state wins; the company's is used only when that is empty.
    str_copy(b_->paycheck_state[0] ? b_->paycheck_state : b_->company_state, state, 2);
    // The null test forces another attempt when the last load left no table, even for the same
    // state. With tables that load, MN, MN, WI loads twice.
    if (std::strncmp(state, b_->loaded_state, 2) != 0 || !b_->state_table) {
      if (b_->state_table) sb_free_module(b_->state_table);
      // Cleared before loading, so that an empty state or a load that sets nothing cannot leave a
      // pointer to the freed module.
      b_->state_table = nullptr;
      if (state[0]) wh_load_table(db_, state, &b_->federal_table, &b_->state_table);
      ++state_loads;
      str_copy(state, b_->loaded_state, 2);
    }
    return b_->state_table;
  }

 private:
  pb_block *b_;
  int16_t db_;
};

// The size bounds the read, so a field filled to its end needs no terminator. Only spaces are
// trimmed: "  12.5 " has a = 2 and its last character at 5, giving 4 characters, "12.5".
std::string trimmed(const char *text, size_t size) {
  std::string s(text, strnlen(text, size));
  const size_t a = s.find_first_not_of(' ');
  // Text of spaces alone, or none, gives an empty string; substr would throw on npos.
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

// The state table step stands before sit, the first state tax, and each override stands after the
// compute step of its tax. The length 17 is repeated in the tax_run call and must change with the
// table.
const tax_step pb_tax_steps[17] = {
    custom_step(tax_op::custom_first),
    compute(wh_code_fit, 0x20, base_2, &A::fit, nullptr, &R::fit_amt, nullptr, tax_ytd::wages),
    eic_step(),
    compute(wh_code_fica, 0x100, base_4, &A::fica, &A::fica_er, &R::fica_amt, &R::fica_er_amt,
            tax_ytd::fica),
    compute(wh_code_medicare, 0x20000, base_8, &A::medicare, &A::medicare_er, &R::medicare_amt,
            &R::medicare_er_amt, tax_ytd::medicare),
    compute(wh_code_tax16, 0x200, base_16, &A::tax16, nullptr, &R::tax16_amt, nullptr,
            tax_ytd::tax16),
    tax_op_step(tax_op::fit_override, &A::fit),
    tax_op_step(tax_op::state_table),
    compute(wh_code_sit, 0x40, base_32, &A::sit, nullptr, &R::sit_amt, nullptr, tax_ytd::wages),
    compute(wh_code_sdi, 0x800, base_64, &A::sdi, &A::sdi_er, &R::sdi_amt, &R::sdi_er_amt,
            tax_ytd::sdi),
    compute(wh_code_su, 0x400, base_256, &A::su, &A::su_er, &R::su_amt, &R::su_er_amt, tax_ytd::su),
    compute(wh_code_ot1, 0x400, -1, &A::ot1, &A::ot1_er, &R::ot1_amt, &R::ot1_er_amt,
            tax_ytd::wages),
    compute(wh_code_ot2, 0x400, -1, &A::ot2, &A::ot2_er, &R::ot2_amt, &R::ot2_er_amt,
            tax_ytd::wages),
    tax_op_step(tax_op::sit_override, &A::sit),
    compute(wh_code_lit, 0x80, base_128, &A::lit, nullptr, &R::lit_amt, nullptr, tax_ytd::wages),
    custom_step(tax_op::custom_second),
    tax_op_step(tax_op::lit_override, &A::lit),
};

int64_t pb_state_table_loads() {
  return state_loads;
}

// Takes everything from the paycheck in the block and leaves the amounts in b->taxes. The
// exemption sums, year-to-date figures and hours must therefore be final before the call. Without
// a block it does nothing.
void pb_tax_cascade(PWS *w, int16_t db) {
  pb_block *b = pb_block_of(w);
  if (!b) return;
  if (wh_state *s = wh_state_here()) std::memset(s->paycheck_words, 0, sizeof s->paycheck_words);
  // Cleared first, so a tax that no step sets stays 0 instead of keeping the previous paycheck's
  // amount.
  b->taxes = {};
  b->custom_result = 0;

  const int64_t *y = b->ytd;
  tax_inputs in;
  in.tax_flags = b->status_flags;
  in.taxable_wages = b->taxable_gross;
  // The size is the destination's, so exemption_sums must have the same element type, order and at
  // least that length.
  std::memcpy(in.exempt, b->exemption_sums, sizeof in.exempt);
  in.ytd_wages = b->ytd_base;
  in.ytd_eic = y[pb_ytd::i108];
  in.ytd_fica = y[pb_ytd::i40];
  in.ytd_medicare = y[pb_ytd::i68];
  in.ytd_tax16 = y[pb_ytd::i120];
  in.ytd_su = y[pb_ytd::i104];
  in.ytd_ot1 = y[pb_ytd::i156];
  in.ytd_ot2 = y[pb_ytd::i164];
  in.ytd_su_er = y[pb_ytd::i124];
  in.ytd_ot1_er = y[pb_ytd::i160];
  in.ytd_ot2_er = y[pb_ytd::i168];
  in.ytd_sdi = y[pb_ytd::i44];
  in.ytd_fica_exempt = y[pb_ytd::i76];
  in.ytd_medicare_exempt = y[pb_ytd::i80];
  in.ytd_tax16_exempt = y[pb_ytd::i84];
  in.ytd_sdi_exempt = y[pb_ytd::i92];
  in.ytd_su_exempt = y[pb_ytd::i96];
  in.fit_override = trimmed(b->override_2, sizeof b->override_2);
  in.sit_override = trimmed(b->override_32, sizeof b->override_32);
  in.lit_override = trimmed(b->override_128, sizeof b->override_128);
  in.custom = b->custom_tax != 0;
  // Makes a terminated string of the single character; a frequency of 0 becomes an empty string.
  char frequency[2] = {b->pay_frequency, 0};
  in.pay_period = frequency;
  // Hours are in hundredths, 4000 being 40 hours; 16 bits hold up to 655.35 hours.
  in.std_hours = static_cast<uint16_t>(b->hours_total);
  in.ticket_mldma = b->ticket_dma;
  in.module_data = b;
  RelGL *acc = b->image.tax_64_accounts;
  // Addresses, not copies: the block's image must stay in place until tax_run returns.
  in.sdi_accounts[0] = &acc[0].gl_account;
  in.sdi_accounts[1] = &acc[1].gl_account;
  in.sdi_accounts[2] = &acc[2].gl_account;

  batch_hooks hooks(b, db);
  tax_run(db, pb_tax_steps, 17, in, b->federal_table, b->taxes, hooks);
}

// run_result carries the address of the caller's float array, which must reach index 91; slots not
// assigned here keep their contents. The block is set up on demand if the screen has none yet.
void *get_ttf_values_hs() {
  PWS *w = pws_preamble();
  if (!w) return nullptr;
  if (!pb_block_of(w)) paybatch_ini();
  pb_block *b = pb_block_of(w);
  if (!b) return nullptr;
  float *v = reinterpret_cast<float *>(static_cast<intptr_t>(w->run_result));
  // With no array the caller still gets the block.
  if (!v) return b;
  auto money = [](int64_t cents) { return static_cast<float>(static_cast<double>(cents) / 100.0); };
  // A quantity of 32 bits, kept with a zero high half.
  auto money32 = [](int64_t cents) {
    // The cast keeps the low 32 bits, so -100 cents would read as 4294967196 cents.
    return static_cast<float>(static_cast<double>(static_cast<uint32_t>(cents)) / 100.0);
  };
  const int64_t *e = b->exemption_sums, *y = b->ytd;
  v[0] = 0;
  v[1] = money32(static_cast<uint32_t>(b->image.after_tax_total));
  v[18] = money(b->net_base);
  v[19] = money(e[base_2]);
  v[20] = money(e[base_4]);
  v[21] = money(e[base_2]);
  v[22] = money(e[base_16]);
  v[23] = money(e[base_128]);
  v[24] = money(e[base_8]);
  v[25] = money(e[base_32]);
  v[26] = money(e[base_64]);
  // Hours are hundredths too, so the same division turns 4000 into 40.0.
  v[27] = money(b->overtime_hours);
  v[28] = money(b->other_hours);
  v[29] = money32(b->regular_rate);
  v[30] = money(b->hours_total - b->overtime_hours);
  v[31] = money(b->salary_amount);
  v[47] = money(b->prepaid_wages);
  v[48] = 0;
  v[49] = money32(y[pb_ytd::i48]);
  v[52] = money32(y[pb_ytd::i28]);
  v[53] = money(b->ytd_base);
  v[54] = money32(y[pb_ytd::i36]);
  v[55] = money32(y[pb_ytd::i52]);
  v[56] = money32(y[pb_ytd::i76]);
  v[57] = money32(y[pb_ytd::i60]);
  v[58] = money32(y[pb_ytd::i84]);
  v[59] = money32(y[pb_ytd::i100]);
  v[60] = money32(y[pb_ytd::i80]);
  v[61] = money32(y[pb_ytd::i92]);
  v[62] = money32(y[pb_ytd::i88]);
  v[63] = money32(y[pb_ytd::i96]);
  v[64] = money32(y[pb_ytd::i32]);
  v[66] = 0;
  v[68] = money32(y[pb_ytd::i104]);
  v[69] = money32(b->ytd_prepaid);
  v[89] = money(b->regular_amount);
  v[90] = money(b->overtime_amount);
  v[91] = money(b->other_amount);
  return b;
}

// Here run_result holds a tax code in its low 16 bits, not an address, and run_value the amount.
// The same amount goes into each slot found for the code, at most two, and the count is returned;
// 0 means nothing was stored.
int32_t put_ttf_result_hs() {
  PWS *w = pws_preamble();
  pb_block *b = pb_block_of(w);
  if (!b) return 0;
  int64_t tax_amounts::*slots[2] = {};
  const int n = tax_result_slots(static_cast<uint16_t>(w->run_result & 0xFFFF), slots);
  for (int i = 0; i < n; ++i) b->taxes.*slots[i] = static_cast<int64_t>(w->run_value);
  return n;
}
