// The paycheck image of the batch paycheck program: one paycheck of the batch, 12,816 bytes,
// as the work file holds it (image n at (n - 1) x 12,816, no header). Amounts are cents, units
// hundredths of an hour and rates cents times the rate divisor, all signed 32-bit; texts end
// with a NUL inside their width. An all-zero image is no paycheck.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#include "common/get.h"  // RelGL

static_assert(std::endian::native == std::endian::little, "the image is stored as it lies");

constexpr int pb_wage_lines = 20;           // wage lines, and each kind of deduction
constexpr int pb_distribution_lines = 100;  // distribution lines
constexpr int pb_exemption_bases =
    8;  // in the order of the tax codes 2, 4, 8, 16, 32, 64, 256, 128
constexpr int pb_deduction_kinds = 5;  // "A" to "E"

struct pb_image {
  int32_t gross;  // regular, overtime, salary, other pay, reimbursements, less prepaid
  int32_t tax_2;  // federal income tax
  int32_t tax_4_employer, tax_4_employee;
  int32_t tax_8_employer, tax_8_employee;
  int32_t tax_512;  // added to the net
  int32_t tax_16;   // employer only
  int32_t tax_32;   // state income tax
  int32_t tax_64_employer, tax_64_employee;
  int32_t tax_256_employer, tax_256_employee;
  int32_t tax_2048_employee, tax_2048_employer;  // the employee's share first
  int32_t tax_4096_employee, tax_4096_employer;
  int32_t tax_128;          // local income tax
  int32_t after_tax_total;  // the after-tax deductions
  int32_t net;
  int32_t ticket_wages;  // the ticket's line amounts less its prepaid lines
  int32_t prepaid;
  int32_t exemption_base[pb_exemption_bases];  // the pay exempt from each tax
  int32_t reimbursements;                      // not taxable
  int32_t flagged_total;                       // the flagged deductions
  int32_t kind_total[pb_deduction_kinds];
  int32_t wage_units[pb_wage_lines];
  int32_t wage_rate[pb_wage_lines];
  int32_t wage_formula_amount[pb_wage_lines];  // a line made from a deduction formula
  int32_t distribution_amount[pb_distribution_lines];
  int32_t after_tax_amount[pb_wage_lines];
  int32_t flagged_amount[pb_wage_lines];
  int32_t flagged_exemptions[pb_wage_lines];
  int32_t employer_paid_amount[pb_wage_lines];
  uint16_t wage_deduction[pb_wage_lines];  // the employee's deduction element; 0 none
  uint16_t after_tax_deduction[pb_wage_lines];
  uint16_t flagged_deduction[pb_wage_lines];
  uint16_t employer_paid_deduction[pb_wage_lines];
  uint16_t final_paycheck;  // 1 = yes
  uint16_t zero1;
  int64_t employee;  // the employee record (mlDMA); 0 = an empty image
  int64_t ticket;    // the time ticket this paycheck pays, 0 = none
  RelGL wage_account[pb_wage_lines];
  RelGL distribution_account[pb_distribution_lines];
  RelGL after_tax_account[pb_wage_lines];
  RelGL tax_64_accounts[3];  // as the computation of tax code 64 left them
  RelGL flagged_account[pb_wage_lines];
  RelGL employer_paid_account1[pb_wage_lines];
  RelGL employer_paid_account2[pb_wage_lines];
  RelGL defaults_tax_account[6];  // from the System Defaults record
  char wage_flags[pb_wage_lines][10];
  char wage_code[pb_wage_lines][10];
  char wage_description[pb_wage_lines][20];
  char memo[50];
  char flagged_code[pb_wage_lines][4];
  char after_tax_code[pb_wage_lines][4];
  char employer_paid_code[pb_wage_lines][4];
  char employer_paid_description[pb_wage_lines][20];
  char zero2[6];
};

static_assert(sizeof(pb_image) == 12816);
static_assert(offsetof(pb_image, tax_2) == 4);
static_assert(offsetof(pb_image, tax_4_employer) == 8);
static_assert(offsetof(pb_image, tax_4_employee) == 12);
static_assert(offsetof(pb_image, tax_8_employer) == 16);
static_assert(offsetof(pb_image, tax_8_employee) == 20);
static_assert(offsetof(pb_image, tax_512) == 24);
static_assert(offsetof(pb_image, tax_16) == 28);
static_assert(offsetof(pb_image, tax_32) == 32);
static_assert(offsetof(pb_image, tax_64_employer) == 36);
static_assert(offsetof(pb_image, tax_64_employee) == 40);
static_assert(offsetof(pb_image, tax_256_employer) == 44);
static_assert(offsetof(pb_image, tax_256_employee) == 48);
static_assert(offsetof(pb_image, tax_2048_employee) == 52);
static_assert(offsetof(pb_image, tax_2048_employer) == 56);
static_assert(offsetof(pb_image, tax_4096_employee) == 60);
static_assert(offsetof(pb_image, tax_4096_employer) == 64);
static_assert(offsetof(pb_image, tax_128) == 68);
static_assert(offsetof(pb_image, after_tax_total) == 72);
static_assert(offsetof(pb_image, net) == 76);
static_assert(offsetof(pb_image, ticket_wages) == 80);
static_assert(offsetof(pb_image, prepaid) == 84);
static_assert(offsetof(pb_image, exemption_base) == 88);
static_assert(offsetof(pb_image, reimbursements) == 120);
static_assert(offsetof(pb_image, flagged_total) == 124);
static_assert(offsetof(pb_image, kind_total) == 128);
static_assert(offsetof(pb_image, wage_units) == 148);
static_assert(offsetof(pb_image, wage_rate) == 228);
static_assert(offsetof(pb_image, wage_formula_amount) == 308);
static_assert(offsetof(pb_image, distribution_amount) == 388);
static_assert(offsetof(pb_image, after_tax_amount) == 788);
static_assert(offsetof(pb_image, flagged_amount) == 868);
static_assert(offsetof(pb_image, flagged_exemptions) == 948);
static_assert(offsetof(pb_image, employer_paid_amount) == 1028);
static_assert(offsetof(pb_image, wage_deduction) == 1108);
static_assert(offsetof(pb_image, after_tax_deduction) == 1148);
static_assert(offsetof(pb_image, flagged_deduction) == 1188);
static_assert(offsetof(pb_image, employer_paid_deduction) == 1228);
static_assert(offsetof(pb_image, final_paycheck) == 1268);
static_assert(offsetof(pb_image, zero1) == 1270);
static_assert(offsetof(pb_image, employee) == 1272);
static_assert(offsetof(pb_image, ticket) == 1280);
static_assert(offsetof(pb_image, wage_account) == 1288);
static_assert(offsetof(pb_image, distribution_account) == 2248);
static_assert(offsetof(pb_image, after_tax_account) == 7048);
static_assert(offsetof(pb_image, tax_64_accounts) == 8008);
static_assert(offsetof(pb_image, flagged_account) == 8152);
static_assert(offsetof(pb_image, employer_paid_account1) == 9112);
static_assert(offsetof(pb_image, employer_paid_account2) == 10072);
static_assert(offsetof(pb_image, defaults_tax_account) == 11032);
static_assert(offsetof(pb_image, wage_flags) == 11320);
static_assert(offsetof(pb_image, wage_code) == 11520);
static_assert(offsetof(pb_image, wage_description) == 11720);
static_assert(offsetof(pb_image, memo) == 12120);
static_assert(offsetof(pb_image, flagged_code) == 12170);
static_assert(offsetof(pb_image, after_tax_code) == 12250);
static_assert(offsetof(pb_image, employer_paid_code) == 12330);
static_assert(offsetof(pb_image, employer_paid_description) == 12410);
static_assert(offsetof(pb_image, zero2) == 12810);
