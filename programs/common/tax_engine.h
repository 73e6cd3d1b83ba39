// The withholding of one paycheck, for every program that computes checks: the taxes computed one
// after another by the withholding library, each on its own wage, with the employee's exemptions,
// the overrides of the employee record and the running net that stops the taxes when they would
// take more than the pay. The steps are a table, so that a program computing checks of its own kind
// runs the same engine with its own steps; what a step does on the screen comes through the hooks.
#pragma once
#include <cstdint>
#include <string>

#include "common/biz/withhold.h"

struct memory_module;

// The wages exempt from one tax each, in the order of the exemption bits.
constexpr int tax_exempt_count = 8;

// The seventeen amounts of a paycheck, in cents.
struct tax_amounts {
  int64_t fit, eic, fica, fica_er, medicare, medicare_er, tax16, sit, sdi, sdi_er, su, su_er, ot1,
      ot1_er, ot2, ot2_er, lit;
};

// What the cascade reads besides the amounts.
struct tax_inputs {
  uint32_t tax_flags = 0;  // the employee's status flags
  int64_t taxable_wages = 0, pretax_total = 0;
  int64_t exempt[tax_exempt_count] = {};  // wages exempt from each tax, by exemption bit
  int64_t ytd_wages = 0, ytd_eic = 0, ytd_fica = 0, ytd_medicare = 0, ytd_tax16 = 0, ytd_sdi = 0,
          ytd_su = 0, ytd_su_er = 0, ytd_ot1 = 0, ytd_ot1_er = 0, ytd_ot2 = 0, ytd_ot2_er = 0;
  int64_t ytd_fica_exempt = 0, ytd_medicare_exempt = 0, ytd_tax16_exempt = 0, ytd_sdi_exempt = 0,
          ytd_su_exempt = 0;
  std::string fit_override, sit_override, lit_override;
  bool custom = false;  // the employee has a computation of his own (employee field 34)
  const char *pay_period = "";
  uint16_t std_hours = 0;
  int64_t ticket_mldma = 0;
  void *module_data = nullptr;
  // Links 0 of the three accounts of the state-disability line (in a row of 26 accounts).
  int64_t *sdi_accounts[3] = {};
};

// What a step does.
enum class tax_op : uint8_t {
  custom_first,   // the employee's own computation, its result kept for custom_second
  compute,        // one tax
  fit_override,   // the FIT override, then the request's FIT slot
  state_table,    // the state's table into use (loaded when the state changed)
  sit_override,   // the SIT override
  custom_second,  // the employee's own computation again, on the state table
  lit_override,   // the LIT override, then LIT withheld from the running net
};

// How a step's amount meets the running net.
enum class tax_net : uint8_t {
  none,      // not withheld
  employee,  // withheld; a shortfall cuts the employee share
  both,      // withheld; a shortfall cuts both shares
  added,     // added to it (the earned-income credit)
};

// What a computing step's year-to-date wage is.
enum class tax_ytd : uint8_t { wages, fica, medicare, tax16, sdi, su };

struct tax_step {
  tax_op op;
  uint16_t code = 0;         // wh_code_*
  uint32_t exempt_flag = 0;  // status bit that exempts (compute)
  uint32_t needs_flags = 0;  // one of these status bits must be set for the step to run
  int exempt = -1;           // pj_exempt index of the wage exempt from it, -1 none
  int64_t tax_amounts::*employee = nullptr;
  int64_t tax_amounts::*employer = nullptr;
  int64_t wh_request::*result = nullptr;     // the library's slot of the employee amount
  int64_t wh_request::*result_er = nullptr;  // and of the employer's
  tax_ytd ytd = tax_ytd::wages;
  tax_net net = tax_net::none;
};

// What the caller does around the steps.
class tax_hooks {
 public:
  virtual ~tax_hooks() = default;
  // Before a computing step calls the library, and after it (its results are in the amounts).
  virtual void before(const tax_step &, wh_request &) {}
  virtual void after(const tax_step &, wh_request &, tax_amounts &) {}
  // The state's table for the state_table step.
  virtual const memory_module *state_table() { return nullptr; }
};

// A step that computes one tax.
tax_step tax_compute_step(uint16_t code, uint32_t exempt_flag, int exempt,
                          int64_t tax_amounts::*employee, int64_t tax_amounts::*employer,
                          int64_t wh_request::*result, int64_t wh_request::*result_er, tax_ytd ytd,
                          tax_net net);
// A step of another kind, with the amount it overrides or withholds.
tax_step tax_op_step(tax_op o, int64_t tax_amounts::*employee = nullptr,
                     tax_net net = tax_net::none);

// The amounts a selector of a result handed back by the withholding library goes into: their
// count (0 for a selector of no tax, 2 where it sets both shares) and the members in slots.
int tax_result_slots(uint16_t selector, int64_t tax_amounts::*slots[2]);

// The percent or amount of an override text applied to amount (whole cents).
int64_t tax_apply_override(int64_t amount, const std::string &override_text);

// Runs steps on the inputs with the federal table, the amounts' current values going in; the
// amounts come out. Answers whether the cascade ran to its end (false: a shortfall stopped it).
bool tax_run(int32_t db, const tax_step *steps, int count, const tax_inputs &in,
             const memory_module *fed_table, tax_amounts &amounts, tax_hooks &hooks);
