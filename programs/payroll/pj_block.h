// The paycheck program's data block: one per work space, in the payroll slot, made by the first
// `ini_G_pj` of the work space and kept until the work space dies; its prompt labels.
#pragma once
#include <cstdint>

#include "common/get.h"
#include "common/rt/search.h"
#include "wage_calc.h"

struct PWS;
struct memory_module;

// The screen's labels in the order the block keeps their prompt numbers (0: the screen has
// none). The account prompts GA, NA, BA, OA, EG and EC are each followed by five companion
// prompts holding the centers and the job of the same line.
enum pj_label : uint16_t {
  pl_c0,
  pl_c1,
  pl_c2,
  pl_c3,
  pl_c4,
  pl_c5,
  pl_c6,
  pl_c7,
  pl_c8,
  pl_c9,  // "#0".."#9"
  pl_bang,
  pl_date,
  pl_time,
  pl_mode,
  pl_address,
  pl_message,  // "!" "@D" "@T" "@" "#" "#M"
  pl_NO,
  pl_UN,
  pl_UD,
  pl_RT,
  pl_DP,
  pl_JB,
  pl_ST,
  pl_PE,
  pl_BL,
  pl_OL,
  pl_CD,
  pl_CM,
  pl_PC,
  pl_ES,
  pl_EO,
  pl_MW,
  pl_ED,
  pl_DT,
  pl_GA,
  pl_NA,
  pl_FI,
  pl_FC,
  pl_SI,
  pl_SD,
  pl_LI,
  pl_NP,
  pl_TT,
  pl_GP,
  pl_OD,
  pl_OA,
  pl_NM,
  pl_FL,
  pl_ME,
  pl_BT,
  pl_BA,
  pl_EA,
  pl_EG,
  pl_EC,
  pl_GW,
  pl_SU,
  pl_OT1,
  pl_OT2,
  pl_EI,
  pl_T1,
  pl_CT,
  pl_BV,
  pl_MM,
  pl_GB,
  pl_WC,
  pl_W21,
  pl_W22,
  pl_W23,
  pl_TE,
  pl_LL,
  pl_label_count
};
static_assert(pl_label_count == 70);
extern const char *const pj_labels[pl_label_count];

// The prompt table: each prompt whose text a filed check keeps, and its field.
struct pj_pair {
  pj_label label;
  int16_t field;
};
extern const pj_pair pj_prompt_table[];
extern const uint16_t pj_prompt_table_size;

// Entries of the default-account table.
namespace pj_acct {
constexpr int eic = 0, net = 1, fit = 2, fica = 4, fica_er = 5, fica_exp = 6, medicare = 7,
              medicare_er = 8, medicare_exp = 9, tax16 = 10, tax16_exp = 11, sit = 12, sdi = 13,
              sdi_er = 14, sdi_exp = 15, su = 16, su_er = 17, su_exp = 18, ot1 = 19, ot1_er = 20,
              ot1_exp = 21, ot2 = 22, ot2_er = 23, ot2_exp = 24, lit = 25, count = 26;
}

struct pj_block {
  uint16_t pmt[pl_label_count];
  memory_module *emp_rec;          // the employee's record while a handler works on it
  char wh_juris[4];                // "FED" or a state
  int64_t emp_mldma;               // the employee's payroll record
  int64_t name_mldma;              // the employee's name record
  int64_t ticket_mldma;            // the time ticket the check is made from, 0 = none
  int64_t chk_mldma;               // the check on the screen, 0 = a new one
  int64_t def_centers[5];          // default centers 1 to 4 and job of time-ticket lines
  memory_module *chk_rec;          // the check held for change or being filed
  const memory_module *fed_table;  // the withholding tables
  memory_module *state_table;
  RelGL def_acct[pj_acct::count];
  // The employee's year-to-date figures before this check.
  int64_t ytd_wages, ytd_eic, ytd_fica, ytd_medicare, ytd_tax16, ytd_sdi, ytd_su, ytd_su_er,
      ytd_ot1, ytd_ot1_er, ytd_ot2, ytd_ot2_er, ytd_fica_exempt, ytd_medicare_exempt,
      ytd_tax16_exempt, ytd_sdi_exempt, ytd_su_exempt;
  int64_t ytd_prepaid, ytd_fit_exempt, ytd_sit_exempt, ytd_lit_exempt;
  int64_t ytd_pretax[5];  // kinds 0x400, 0x800, 0x1000, 0x2000, 0x4000
  int64_t ytd_net, ytd_fit, ytd_sit, ytd_lit, ytd_after_tax;
  int64_t ticket_pay;
  int64_t regular_pay, overtime_pay, salary_pay;
  int64_t hours_total;
  int64_t fit_amt, eic_amt, fica_amt, fica_er_amt, medicare_amt, medicare_er_amt, tax16_amt,
      sit_amt, sdi_amt, sdi_er_amt, su_amt, su_er_amt, ot1_amt, ot1_er_amt, ot2_amt, ot2_er_amt,
      lit_amt;
  int64_t net_pay;
  int64_t posted_gross;
  int64_t gross_pay;
  int64_t net_before_ded;
  int64_t rate_div;  // 1, 10 or 100
  uint16_t wages_done, name_err, acct_err, acct_err_prompt, for_change, changed;
  uint16_t pretax_done, aftertax_done, contrib_done;
  uint16_t std_hours;
  uint16_t fica_done, medicare_done, sdi_done;
  uint16_t load_mark;
  uint16_t period_override, copy_req, reload_req;
  uint16_t reset_count;
  uint16_t void_shown, void_drawn;
  uint16_t ded_lines_marked;
  uint16_t ded_busy;  // the deduction setup runs the wage computation
  int64_t health_ins_amt;
  uint16_t tax_date;   // day number of the check date
  char pay_period[2];  // pay-period letter of the check
  int32_t vac_hours_neg, vac_hours_pos, sick_hours_neg, sick_hours_pos;
  uint32_t tax_flags, exempt_bits_a, exempt_codes;
  char fit_override[10], sit_override[10], lit_override[10];
  char net_acct_text[40];
  char def_acct_text[40];
  char work_date_text[9];  // MMDDYYYY
  char table_state[3];
  char home_state[3];
  char bang_text[100];
  char ed_text[110];
  char year_text[10];
  char emp_wage_code[20];
  memory_module *tj_rec;
  int64_t tj_mldma;
  // What posting the check leaves for the year-to-date update: its date and the totals of its
  // pre-tax and after-tax deductions.
  uint16_t chk_date;
  int64_t pretax_ded_total, aftertax_ded_total;
  // 1 while (and after) a check filed before is filed again, 0 after a new check's filing.
  uint16_t refile_flag;
  struct {
    uint16_t count;
    uint16_t prompt[100];
    uint16_t field[100];
  } fld;
  // The wage computation's totals (gross, taxable, pre-tax, exempt, by kind), whether the user
  // edited the distribution and the answer to "Recompute paycheck dollar amounts" (0 not asked,
  // 1 yes, -1 no).
  pj_wage_totals tot;
  uint16_t dist_edited;
  int16_t redo_answer;
  srch_state search;
  memory_module *scratch;  // rctmp, the search's key texts

  // What the program keeps while the screen runs (per work space): the System Defaults record
  // (held from start to quit), the last-document keys of a check handed over by another screen,
  // and two settings.
  struct {
    memory_module *defaults;
    char saved_doc_key[100];
    char saved_doc_key2[100];
    int16_t saved_doc_flag;
    uint16_t tickets_only;  // "PAYBATCH ONLY TIMETICKETS" begins with "Y"
    char disb_detail;       // "PJ DISB DETAIL", first letter, 'N' when empty
  } program;
};

pj_block *pj_block_of(PWS *w);
