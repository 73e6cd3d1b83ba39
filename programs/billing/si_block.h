// The sales invoice's data block: one per work space, in billing's data-block slot, made by
// `ini` and kept until the work space ends. The box-packing build keeps the same layout in
// the same slot, and the nursery link reads the "TR" entry of the prompt cache, so the order
// of the members is shared with those programs.
#pragma once
#include <cstdint>

#include "common/get.h"
#include "rt/access.h"
#include "rt/memory_module.h"
#include "rt/search.h"

// The prompt labels the invoice addresses, in cache order; si_block::pmt_cache holds their
// prompt numbers (0 = the screen has no such prompt).
enum si_label : uint16_t {
  si_n0,
  si_n1,
  si_n2,
  si_n3,
  si_n4,
  si_n5,
  si_n6,
  si_n7,
  si_n8,
  si_n9,       // "#0" ... "#9"
  si_title,    // "!"
  si_today,    // "@D"
  si_now,      // "@T"
  si_mode,     // "@"
  si_address,  // "#"
  si_message,  // "#M"
  si_page,     // "%"
  si_SI,
  si_QO,
  si_QS,
  si_DS,
  si_UP,
  si_OB,
  si_PO,
  si_TR,
  si_SV,
  si_DT,
  si_TN,
  si_PD,
  si_TT,
  si_AM,
  si_NM,
  si_IN,
  si_FL,
  si_AC,
  si_OO,
  si_PC,
  si_TX,
  si_OD,
  si_TC,
  si_CC,
  si_SO,
  si_SM,
  si_ST,
  si_TO,
  si_CA,
  si_TA,
  si_SD,
  si_HC,
  si_HI,
  si_GT,
  si_CU,
  si_XR,
  si_KT,
  si_KP,
  si_BV,
  si_UC,
  si_CT,
  si_CR,
  si_RE,
  si_FO,
  si_GP,
  si_DD,
  si_SF,
  si_S2,
  si_XD,
  si_FP,
  si_T1,
  si_T2,
  si_T3,
  si_plus_minus,  // "+-"
  si_TEN,
  si_CH,
  si_AN,
  si_BY,
  si_BN,
  si_CS,
  si_SU,
  si_CD,
  si_DI,
  si_UD,
  si_DP,
  si_OP,
  si_DN,
  si_CCT,
  si_CCN,
  si_CN,
  si_EX,
  si_CV,
  si_ZC,
  si_AD,
  si_CTR,
  si_XC,
  si_CB,
  si_SID,
  si_LP,
  si_LD,
  si_label_count
};
static_assert(si_label_count == 97);

// The label texts, indexed by si_label.
extern const char *const si_label_text[si_label_count];

// One entry of the record-copy table: a prompt's label and the invoice-record field it
// is stored in.
struct si_copy_entry {
  si_label label;
  uint16_t field;
};

// The box-packing build's own steps that the shared handlers run (quantity.h).
struct si_box_steps;

// What differs between the builds that share the invoice core: the sales invoice and the
// box-packing invoice.
struct si_profile {
  const char *library;              // library name the module registers ("billing", "_boxinv")
  uint16_t library_id;              // its id (library_ids.h)
  const char *version;              // version text logged once per work space ("12.2(F)")
  const char *program_name;         // the work space's program name ("SI", "_BOXINV")
  const char *caption;              // window caption of a new invoice ("Sales Invoice")
  const char *caption_shown;        // caption prefix of a stored invoice ("Sales Ivc (")
  const si_copy_entry *copy_table;  // the record-copy table
  uint16_t copy_count;
  uint32_t features;  // si_feature_* switches
  // The label looked up for each cache entry, by si_label; null leaves the entry as the block
  // has it (the builds share the block, and one build does not use every label).
  const char *const *labels;
  const char *version_program;    // the program the version is logged for ("SI" in both)
  uint32_t refusal_flags;         // msg_show flags of a refusal: 0x44, or 4 in the box build
  int16_t pos_line_limit;         // lines a point-of-sale invoice holds
  const si_box_steps *box_steps;  // null in the sales invoice
  // The build's own invoice screen, served beside "SI" and "POS" (null: none of its own).
  const char *own_screen = nullptr;
};

// Feature switches of a build.
constexpr uint32_t si_feature_pos = 0x1;        // the point-of-sale screen "POS" is served
constexpr uint32_t si_feature_box_lines = 0x2;  // box lines and box shares (box-packing build)
constexpr uint32_t si_feature_memorize = 0x4;   // memorized documents (key 352, "MEMORIZE")
constexpr uint32_t si_feature_prepay_settings = 0x8;  // "REPORT PREPAY", "CATEGORY PRICING"
// ini shows page 1 and clear keeps the page shown (else clear goes to page 1).
constexpr uint32_t si_feature_page_at_ini = 0x10;
// A new invoice keeps the cursor, the stay bit and the filing requests as they were, and shows
// "Add:" before the number is read.
constexpr uint32_t si_feature_keep_cursor = 0x20;
// Driven by the nursery link: showing a typed number's invoice clears the work space's busy bit.
constexpr uint32_t si_feature_driven = 0x40;
// The serial picker gives out "QO", offers a lot again, and names the record in the line's text.
constexpr uint32_t si_feature_box_serial = 0x80;
// The box build's line rules: a cleared kit line keeps its parts, box prices (FP), no default tax
// rate, and its own line detail (price code, description, price list, no price from cost).
constexpr uint32_t si_feature_box_line_rules = 0x100;
// The box build's customer and line codes: no ship-to fall-back; its own group question and price.
constexpr uint32_t si_feature_box_prompts = 0x200;
// The box build's stored invoice: its name columns, "DD" and "FP" shown, a changed line kept
// alone, and void and delete that leave the cursor on the number and the edit mark as it is.
constexpr uint32_t si_feature_box_show = 0x1000;
// The box build's order pull-in: the nursery link's busy and done marks on every way out, the
// ship and due dates, the line's names, no cost from an order line without item.
constexpr uint32_t si_feature_box_order = 0x400;
// The box build's filing: an unchanged invoice is printed and closed, a save ends in "Select:".
constexpr uint32_t si_feature_box_filing = 0x2000;
// The box build's card functions: a card void files under a save request of 2; on a seed invoice
// they mark its filing in its block and put a sale's "CC" into its terms prompt "TE".
constexpr uint32_t si_feature_box_cards = 0x4000;

// The build this module was compiled as; set once by the module's export table as it registers
// (a program that links the invoice core without a build, such as the demo company's maker,
// never asks for it).
const si_profile &si_current_profile();
void si_set_profile(const si_profile *profile);

// Refusal flags in the build's style: where the sales invoice passes 0x44 or 0x1000044, the
// box build passes its own refusal flags in place of 0x44. Every other flag word is the same.
inline uint32_t si_styled(uint32_t flags) {
  constexpr uint32_t sales_refusal = 0x44, also_refused = 0x1000000;
  if (flags != sales_refusal && flags != (also_refused | sales_refusal)) return flags;
  return (flags & also_refused) | si_current_profile().refusal_flags;
}

constexpr int si_copy_max = 100;

struct si_block {
  // 1. prompt numbers by label
  uint16_t pmt_cache[si_label_count];
  // 2.
  int64_t cust_location;  // the customer's stock location record
  int64_t so_dma;         // sales order or quote linked to the invoice
  // 3. G/L accounts
  RelGL acct_def_a;   // default receivables (System Defaults field 1 elements 7, 8)
  RelGL acct_name_a;  // accounts of the customer entry
  RelGL acct_name_b;
  RelGL acct_def_i;   // elements 61, 62
  RelGL acct_def_c;   // elements 11, 12
  RelGL acct_def_b;   // elements 9, 10
  RelGL acct_def_h;   // cash account, elements 65, 66
  RelGL acct_tn;      // receivables of the invoice on the screen ("TN")
  RelGL acct_def_e;   // "TC" tax account default, elements 51, 52
  RelGL acct_def_d;   // elements 13, 14
  RelGL acct_name_c;  // the customer's own account
  RelGL acct_def_f;   // elements 59, 60
  RelGL acct_def_g;   // card account, elements 81, 82
  // 4.
  double tax_rate_default;  // System Defaults field 2 element 11 / 1,000,000
  double stored_tax_rate;   // rate stored with a filed invoice, 0 = none
  double cur_tax_rate;      // the rate in use ("XR" shows it times 1,000,000)
  double discount_pct;      // customer discounts
  double discount_pct2;
  // 5. record-copy table: prompt number -> invoice-record field
  uint16_t copy_count;
  uint16_t copy_prompts[si_copy_max];
  uint16_t copy_fields[si_copy_max];
  // 6. error and state words
  uint16_t inv_error;
  uint16_t acct_error;
  uint16_t acct_error_pmt;
  uint16_t name_error;
  uint16_t stock_repricing;
  uint16_t spare1;
  uint16_t name_error_pmt;
  uint16_t refiling;
  uint16_t spare2;
  uint16_t sales_right;
  uint16_t card_file_mode;
  uint16_t tax_acct_state;
  uint16_t inv_error_line;
  uint16_t acct_error_line;
  uint16_t cash_sale;
  uint16_t new_count;  // new invoices started in this work space
  uint16_t spare3;
  uint16_t doc_date;  // invoice date as a day number
  uint16_t keep_price;
  uint16_t line_fill_busy;
  uint16_t number_typed;  // a number that is no filed invoice was typed at "SI"
  // 7. texts
  char acct_def_a_text[40];
  char doc_date_text[10];
  char acct_name_b_text[40];
  char acct_def_c_text[40];
  char acct_def_b_text[40];
  char filing_note[80];
  char up_buf[20];  // unit-price text conversion
  char line_special_price[16];
  char paid_typed;  // the amount paid was typed
  char cust_location_code[20];
  // 8.
  uint32_t number_poll_time;  // seconds of the last poll of the stored next number
  // 9. invoice search state
  srch_state search;
  memory_module *search_tmp;  // the search's temporary record (rctmp)
  // 10. set by savefile, read by filing
  uint16_t memorize_req;
  uint16_t savefile_321;
  uint16_t copy_req;
  // 11.
  acc_terms_block terms_block;  // terms_block.flags is the terms flags word
  // 12.
  memory_module *doc_rec;  // the invoice shown
  memory_module *tj_rec;   // its transaction-journal entry
  int64_t doc_dma;         // address of the invoice shown, 0 = a new invoice
  int64_t tj_dma;          // address of its journal entry
  int64_t rep_dma;         // name record linked to the signed-on user
  int64_t paid_amount;     // amount paid stored with the invoice (hundredths)
  int64_t credit_limit;
  int64_t cust_balance;
  // 13. flag words
  uint16_t so_flag8;
  uint16_t credit_memo;  // amounts are shown negated
  uint16_t terms_flag100;
  uint16_t edit_mode;  // the stored invoice shown is being changed
  uint16_t entered;    // something was entered since the screen was cleared or loaded
  uint16_t po_required;
  uint16_t up_mode;  // decimals of the "UP" prompt: 2, 4 or 0
  uint16_t void_shown;
  uint16_t void_painted;
  uint16_t costing_flags;
  uint16_t lsv;
  uint16_t any_period_right;
  uint16_t credit_warned;
  uint16_t access_bit;
  uint16_t tax_exempt;
  // 14. texts
  char acct_tn_text[40];
  char acct_def_e_text[40];
  char taxable_default;  // 'Y' or 'N'
  char cost_code[10];
  char acct_def_h_text[40];
  char title_text[100];  // the "!" prompt when ini ran
  char acct_def_d_text[40];
  char acct_def_g_text[40];
  char rep_code[10];
  char acct_name_c_text[40];
  char ship_text[20];
  char tax_code[10];
  char acct_name_a_text[40];

  // What the original kept once per process, kept per work space here so that two invoice
  // screens open at the same time do not share (or release) each other's state.
  uint16_t pos_mode;
  uint16_t allow_order_summary;
  uint16_t report_prepay;
  uint16_t category_pricing;
  memory_module *sys_defaults;  // the System Defaults record, read by ini, released by quit
  char supervisor_pw[100];      // a secret setting: never shown or logged
  char saved_doc_key[100];
  char saved_doc_key2[100];
  uint16_t saved_doc_flag;
  int64_t memo_dma;       // the memorized document used as template
  uint16_t scan_pending;  // a barcode scan started at the number or date prompt
  // The stored invoice whose refile failed after its postings were undone (0 = none): its
  // stored version is back on file, and filing it again posts it without undoing them twice.
  int64_t refile_reversed_dma;
  uint16_t doc_flags;  // si_doc_* bits (the box build's)
  // Set by the nursery link's order automation while it drives the screen: the one caller that
  // may delete an invoice without the user's delete right (automatic keys alone may not).
  uint16_t order_automation;
  // The box build's box step: where it stands (si_box_*), and whether it put the box-line code
  // on the line only for its own run of the item handler.
  uint16_t box_marker;
  uint16_t line_code_marker;
};

// Values of si_block::box_marker.
constexpr uint16_t si_box_idle = 0;
constexpr uint16_t si_box_opening = 1;  // the line-opening key is being played
constexpr uint16_t si_box_pricing = 2;  // the item handler runs again on the box line

// Bits of si_block::doc_flags.
constexpr uint16_t si_doc_spread = 0x2;  // box prices are spread over the packed lines

inline uint32_t &si_terms_flags(si_block *b) {
  return b->terms_block.flags;
}
