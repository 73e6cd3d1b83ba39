// The payroll side of the employee record ("EMPLOYEE", get_employee_table): the fields and raw
// items the paycheck programs read and the year-to-date items they keep, with small accessors.
// Fields 1, 2 and 13 (the name link, the social security number, note lines) are the lookups'
// (common/get.h); everything here is added beside them.
//
// Amounts are cents, hours hundredths, rates cents times the rate divisor, dates 16-bit day
// numbers. The 4-byte year-to-date items are signed: a figure below zero (a voided or corrected
// paycheck) reads as below zero.
#pragma once
#include <cstdint>
#include <string>

#include "common/get.h"
#include "common/rt/field.h"

struct memory_module;

namespace emp_field {
constexpr int16_t wage_account = 2;   // 64-bit 0 and 2..6: links 0 and 1..5 of the wage account
constexpr int16_t tax_accounts = 4;   // 64-bit 2k-1, 2k: links 0 and 1 of account group k (1..15)
constexpr int16_t job_text = 5;       // copied into "JB"
constexpr int16_t department = 6;     // "DP"
constexpr int16_t group_link2 = 7;    // 64-bit k: link 2 of account group k
constexpr int16_t group_link3 = 8;    // link 3
constexpr int16_t group_link4 = 9;    // link 4
constexpr int16_t pay_period = 11;    // "PE"
constexpr int16_t state = 12;         // "ST"
constexpr int16_t fit_override = 14;  // the income taxes' override texts
constexpr int16_t sit_override = 15;
constexpr int16_t lit_override = 16;
constexpr int16_t group_link5 = 16;  // 64-bit k: link 5 (the job) of account group k
constexpr int16_t wage_code = 18;    // the employee's own wage code ("CM" of the default lines)
constexpr int16_t wage_codes = 53;   // elements 1..: the employee's wage codes
constexpr int16_t wage_descs = 54;   // and their descriptions
constexpr int16_t wage_rates = 56;   // and their rates
constexpr int16_t wage_pay_codes = 57;
constexpr int16_t direct_deposit = 58;  // "Y" with 59 and 60 filled: paid by direct deposit
constexpr int16_t deposit_bank = 59;
constexpr int16_t deposit_account = 60;
}  // namespace emp_field

// Raw items, with their widths.
namespace emp_item {
constexpr int16_t termination = -2;       // 2: termination date, 0 = none
constexpr int16_t last_paid = -8;         // 2: date of the last paycheck
constexpr int16_t status_low = -10;       // 2: status flags (low 16 bits of the tax flags)
constexpr int16_t hourly_rate = -14;      // 4
constexpr int16_t salary = -18;           // 4: salary per pay period
constexpr int16_t ytd_gross = -24;        // 4
constexpr int16_t ytd_fit = -28;          // 4
constexpr int16_t ytd_sit = -32;          // 4
constexpr int16_t ytd_lit = -36;          // 4
constexpr int16_t ytd_fica = -40;         // 4
constexpr int16_t ytd_sdi = -44;          // 4
constexpr int16_t ytd_after_tax = -48;    // 4
constexpr int16_t ytd_net = -52;          // 4
constexpr int16_t std_hours = -54;        // 2: standard hours per pay period
constexpr int16_t ytd_fit_exempt = -60;   // 4
constexpr int16_t ytd_prepaid = -64;      // 4
constexpr int16_t ytd_medicare = -68;     // 4
constexpr int16_t ytd_fica_exempt = -76;  // 4
constexpr int16_t ytd_medicare_exempt = -80;
constexpr int16_t ytd_tax16_exempt = -84;
constexpr int16_t ytd_sit_exempt = -88;
constexpr int16_t ytd_sdi_exempt = -92;
constexpr int16_t ytd_su_exempt = -96;
constexpr int16_t ytd_lit_exempt = -100;
constexpr int16_t ytd_su = -104;
constexpr int16_t ytd_eic = -108;
constexpr int16_t ytd_reimbursed = -112;
constexpr int16_t ytd_pretax_a = -116;  // pre-tax deductions of kind 0x400
constexpr int16_t ytd_tax16 = -120;
constexpr int16_t ytd_su_er = -124;
constexpr int16_t ytd_pretax_b = -134;  // kinds 0x800, 0x1000, 0x2000, 0x4000
constexpr int16_t ytd_pretax_c = -138;
constexpr int16_t ytd_pretax_d = -142;
constexpr int16_t ytd_pretax_e = -146;
constexpr int16_t rehire = -148;       // 2: rehire date
constexpr int16_t status_high = -152;  // 4: further status flags (bits 16.. of the tax flags)
constexpr int16_t ytd_ot1 = -156;
constexpr int16_t ytd_ot1_er = -160;
constexpr int16_t ytd_ot2 = -164;
constexpr int16_t ytd_ot2_er = -168;
constexpr int16_t ytd_health_ins = -172;
}  // namespace emp_item

// Bits of the tax flags (status_low | status_high << 16): exempt from a tax.
namespace emp_exempt {
constexpr uint32_t fit = 0x20, sit = 0x40, lit = 0x80, fica = 0x100, tax16 = 0x200, su = 0x400,
                   sdi = 0x800, medicare = 0x20000;
}

// A 2-byte item (dates, flags, hours).
inline uint16_t emp_u16(memory_module *r, int16_t item) {
  return static_cast<uint16_t>(fld_dint(r, item, 2));
}
// A 4-byte item as the signed figure it holds.
inline int64_t emp_i32(memory_module *r, int16_t item) {
  return static_cast<int32_t>(static_cast<uint32_t>(fld_dint(r, item, 4)));
}
// A 4-byte item as flag bits.
inline uint32_t emp_u32(memory_module *r, int16_t item) {
  return static_cast<uint32_t>(fld_dint(r, item, 4));
}
inline void emp_put_u16(memory_module *r, int16_t item, uint16_t v) {
  fld_put_dint(r, item, 2, v, 0);
}
inline void emp_put_i32(memory_module *r, int16_t item, int64_t v) {
  fld_put_dint(r, item, 4, static_cast<uint32_t>(static_cast<int32_t>(v)), 0);
}

// The employee's tax flags: the two status items joined.
inline uint32_t emp_tax_flags(memory_module *r) {
  return emp_u16(r, emp_item::status_low) | (emp_u32(r, emp_item::status_high) << 16);
}

// Paid by direct deposit: field 58 "Y" with the bank and the account given.
bool emp_direct_deposit(memory_module *r);

// Account group k (1 to 15) of the employee's tax lines, links chained as they are read (a
// link after a zero center stays 0; the job is always read). All zero when link 0 is.
RelGL emp_tax_account(memory_module *r, int k);
// The wage account of field 2 (links chained the same way whatever link 0 holds).
RelGL emp_wage_account(memory_module *r);
