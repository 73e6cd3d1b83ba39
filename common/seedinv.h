// The seed sales invoice's data block (`_seedinv`), as other programs read it through the work
// space: the sales invoice's card functions work on the seed invoice shown in their work space,
// find its prompts through the prompt-number cache, its stored invoice in `inv_rec` and mark a
// forced card sale in `card_force`. The seed program makes the block in its `ini` (zero-filled,
// from its work space's private heap); the order and widths of the members are the interface.
#pragma once
#include <cstdint>

#include "get.h"
#include "pws.h"
#include "rt/access.h"
#include "rt/search.h"

struct memory_module;
struct win_thread;
struct win_event;

// The labels of the seed invoice's screen, in cache order: seedinv_block::pmt_cache holds their
// prompt numbers on the running screen (0 where the screen lacks the label).
enum seedinv_label : uint16_t {
  seedinv_bang,
  seedinv_at_D,
  seedinv_at_T,
  seedinv_at,
  seedinv_hash,
  seedinv_hash_M,
  seedinv_unlabelled,
  seedinv_plus_minus,
  seedinv_n0,
  seedinv_n1,
  seedinv_n2,
  seedinv_n3,
  seedinv_n4,
  seedinv_n5,
  seedinv_n6,
  seedinv_n7,
  seedinv_n8,
  seedinv_n9,
  seedinv_DT,
  seedinv_SV,
  seedinv_TE,
  seedinv_TG,
  seedinv_CC,
  seedinv_TN,
  seedinv_BV,
  seedinv_ST,
  seedinv_SI,
  seedinv_DP,
  seedinv_NA,
  seedinv_SO,
  seedinv_OO,
  seedinv_SA,
  seedinv_TO,
  seedinv_PD,
  seedinv_DE,
  seedinv_AM,
  seedinv_QO,
  seedinv_QS,
  seedinv_IN,
  seedinv_UP,
  seedinv_LG,
  seedinv_TA,
  seedinv_CA,
  seedinv_TT,
  seedinv_FL,
  seedinv_CR,
  seedinv_PO,
  seedinv_WA,
  seedinv_UM,
  seedinv_PK,
  seedinv_PL,
  seedinv_PS,
  seedinv_BR,
  seedinv_GC,
  seedinv_SD,
  seedinv_DD,
  seedinv_PI,
  seedinv_UC,
  seedinv_DS,
  seedinv_HI,
  seedinv_TM,
  seedinv_P1,
  seedinv_PT,
  seedinv_P2,
  seedinv_P3,
  seedinv_PP,
  seedinv_PA,
  seedinv_GT,
  seedinv_LB,
  seedinv_TP,
  seedinv_OB,
  seedinv_AC,
  seedinv_SC,
  seedinv_GE,
  seedinv_PU,
  seedinv_TD,
  seedinv_TR,
  seedinv_PH,
  seedinv_SF,
  seedinv_FO,
  seedinv_CN,
  seedinv_BI,
  seedinv_SN,
  seedinv_PR,
  seedinv_CO,
  seedinv_DR,
  seedinv_TK,
  seedinv_CT,
  seedinv_WV,
  seedinv_CU,
  seedinv_US,
  seedinv_SB,
  seedinv_LC,
  seedinv_RE,
  seedinv_MK,
  seedinv_VN,
  seedinv_DC,
  seedinv_PG,
  seedinv_PN,
  seedinv_T2,
  seedinv_AG,
  seedinv_FB,
  seedinv_SL,
  seedinv_FC,
  seedinv_VR,
  seedinv_VT,
  seedinv_VX,
  seedinv_NP,
  seedinv_EU,
  seedinv_LN,
  seedinv_LS,
  seedinv_FP,
  seedinv_BK,
  seedinv_SP,
  seedinv_XR,
  seedinv_QU,
  seedinv_OD,
  seedinv_DU,
  seedinv_LOC,
  seedinv_ZO,
  seedinv_TRA,
  seedinv_TEN,
  seedinv_AN,
  seedinv_CTR,
  seedinv_BY,
  seedinv_BN,
  seedinv_CCT,
  seedinv_CCN,
  seedinv_AD,
  seedinv_ZC,
  seedinv_CB,
  seedinv_CV,
  seedinv_EX,
  seedinv_XC,
  seedinv_TFP,
  seedinv_TRP,
  seedinv_CTP,
  seedinv_TFG,
  seedinv_TFE,
  seedinv_GR,
  seedinv_CNM,
  seedinv_DUE,
  seedinv_CK,
  seedinv_SID,
  seedinv_BNM,
  seedinv_PRO,
  seedinv_HQ,
  seedinv_HT,
  seedinv_PDF,
  seedinv_CH,
  seedinv_PRG,
  seedinv_DN,
  seedinv_DI,
  seedinv_SU,
  seedinv_PM,
  seedinv_label_count
};
static_assert(seedinv_label_count == 155);

// The labels' texts, by seedinv_label; null for the entry without a label.
inline constexpr const char *seedinv_label_text[seedinv_label_count] = {
    "!",   "@D",  "@T",  "@",   "#",   "#M",  nullptr, "+-",  "#0",  "#1",  "#2",  "#3",  "#4",
    "#5",  "#6",  "#7",  "#8",  "#9",  "DT",  "SV",    "TE",  "TG",  "CC",  "TN",  "BV",  "ST",
    "SI",  "DP",  "NA",  "SO",  "OO",  "SA",  "TO",    "PD",  "DE",  "AM",  "QO",  "QS",  "IN",
    "UP",  "LG",  "TA",  "CA",  "TT",  "FL",  "CR",    "PO",  "WA",  "UM",  "PK",  "PL",  "PS",
    "BR",  "GC",  "SD",  "DD",  "PI",  "UC",  "DS",    "HI",  "TM",  "P1",  "PT",  "P2",  "P3",
    "PP",  "PA",  "GT",  "LB",  "TP",  "OB",  "AC",    "SC",  "GE",  "PU",  "TD",  "TR",  "PH",
    "SF",  "FO",  "CN",  "BI",  "SN",  "PR",  "CO",    "DR",  "TK",  "CT",  "WV",  "CU",  "US",
    "SB",  "LC",  "RE",  "MK",  "VN",  "DC",  "PG",    "PN",  "T2",  "AG",  "FB",  "SL",  "FC",
    "VR",  "VT",  "VX",  "NP",  "EU",  "LN",  "LS",    "FP",  "BK",  "SP",  "XR",  "QU",  "OD",
    "DU",  "LOC", "ZO",  "TRA", "TEN", "AN",  "CTR",   "BY",  "BN",  "CCT", "CCN", "AD",  "ZC",
    "CB",  "CV",  "EX",  "XC",  "TFP", "TRP", "CTP",   "TFG", "TFE", "GR",  "CNM", "DUE", "CK",
    "SID", "BNM", "PRO", "HQ",  "HT",  "PDF", "CH",    "PRG", "DN",  "DI",  "SU",  "PM"};

// The labels the card functions address (and "TE", where the box build puts a sale's terms).
inline constexpr seedinv_label seedinv_card_labels[] = {
    seedinv_GT,  seedinv_SI,  seedinv_TR, seedinv_DE,  seedinv_UP, seedinv_AM, seedinv_TA,
    seedinv_AC,  seedinv_TEN, seedinv_AN, seedinv_CTR, seedinv_BY, seedinv_BN, seedinv_CCT,
    seedinv_CCN, seedinv_AD,  seedinv_ZC, seedinv_CB,  seedinv_EX, seedinv_CN, seedinv_TE};

// The header field map's capacity (its count is seedinv_map_count).
constexpr int seedinv_map_max = 100;
constexpr uint16_t seedinv_map_count = 96;

struct seedinv_block {
  uint16_t pmt_cache[seedinv_label_count];  // prompt numbers by label; 0 = not on the screen
  memory_module *inv_rec;   // the invoice as read: the one shown, or the browse's candidate
  memory_module *tj_rec;    // the loaded invoice's journal entry
  RelGL tax_acct;           // sales-tax account ("VATGL"/"GSTGL", else dflt_acct_51)
  RelGL dflt_acct_7;        // System Defaults field 1 elements 7, 8
  RelGL pc_relgl;           // profit center of the invoice ("DP"): link 2 the center
  win_thread *file_thread;  // the background filing thread; null = none
  win_event *ev_taken;      // manual-reset: the filing thread has taken the document
  win_event *ev_idle;       // manual-reset: signalled while the thread is not filing
  win_event *ev_go;         // manual-reset: wakes the filing thread
  uint16_t map_count;       // entries of the header field map (96)
  uint16_t map_field[seedinv_map_max];   // invoice record fields of the header field map
  uint16_t map_prompt[seedinv_map_max];  // their prompts, parallel to map_field
  uint16_t refiling;                     // the filing thread refiles an invoice loaded before
  uint16_t inv_day;                      // day number of the invoice date
  uint16_t pallet_line;                  // line whose pallet tags are asked
  uint16_t conv_quiet;               // nonzero: the unit conversions raise no seed-count message
  uint16_t may_post_outside_period;  // right (1, 15, 0x8000): no closed-period check
  uint16_t taxable;                  // the sales-tax lookup's taxable flag
  uint16_t file_refused;             // the filing thread did not file the document
  uint16_t thread_stop;              // quit asks the filing thread to end
  uint16_t card_force;  // the sales invoice's card functions force a pre-authorised sale
  char dflt_acct_7_text[40];
  srch_state search;      // the search library's state; key_rec, the "@" and "!" prompts
  acc_terms_block terms;  // filled by acc_terms
  uint32_t doc_flags;     // document flag bits
  int64_t inv_dma;        // the invoice on screen; 0 = a new invoice
  int64_t tj_dma;         // the loaded invoice's journal entry
  int64_t filing_dma;     // the invoice the filing thread files
  RelGL dflt_acct_51;     // elements 51, 52
  RelGL dflt_acct_65;     // elements 65, 66
  RelGL cust_acct;        // the customer's account
  RelGL dflt_acct_13;     // elements 13, 14
  RelGL tn_acct;          // account of "TN"
  RelGL dflt_acct_11;     // elements 11, 12
  RelGL dflt_acct_9;      // elements 9, 10
  RelGL dflt_acct_55;     // elements 55, 56
  RelGL dflt_acct_81;     // elements 81, 82
  double cust_balance;    // the customer's balance, money units
  double credit_limit;    // the customer's credit limit, money units
  double line_work;       // work value of the inventory and price prompts
  double line_work2;      // work value of the customer and quantity prompts
  double prepaid;         // prepaid amount, money units ("PD" shows it x100)
  uint16_t name_error_prompt;
  uint16_t cash_sale;     // no customer account
  uint16_t tax_acct_set;  // "TG" from the customer's tax lookup: 1, or 2 after a cash sale
  uint16_t inv_error_prompt, inv_error_line;
  uint16_t acct_error_prompt, acct_error_line;
  uint16_t then_memorize, then_copy, then_reload;
  uint16_t changed;            // the loaded invoice has been changed
  uint16_t entered;            // something was entered since the last new or loaded invoice
  uint16_t voided;             // the loaded invoice is voided
  uint16_t void_shown;         // the void mark is painted
  uint16_t own_invoices_only;  // "LSV"
  uint16_t po_required;        // the customer requires a purchase order
  uint16_t onscreen_mix;       // "ONSCREENMIX" is exactly "Y"
  char bang_text[100];         // "!" as ini found it
  char dflt_acct_51_text[40];
  char tn_acct_text[40];
  char dflt_acct_65_text[40];
  char date_text[50];  // the invoice date, MMDDYYYY
  char cust_acct_text[40];
  char dflt_acct_13_text[40];
  char dflt_acct_81_text[40];
  char cust_f2[10];
  char cust_f34[20], cust_f35[20];
  char limit_location[200];  // "LIMITLOCATION", ";" made ","
  char line_texts[1080];     // texts of the lot chooser and the price prompts
  char pim[20];              // "PIM"
  char tax_code[10];         // the sales-tax lookup's code (invoice field 122)
  char treatments[5000];     // the seed orders' treatment list (site MORROW)

  // What belongs to one screen, kept with its block rather than library-wide: two invoice
  // screens of one process each keep their own.
  memory_module *sys_defaults;  // System Defaults of the database (slot 10); quit releases it
  double cur_tax_rate;          // the invoice's sales-tax rate as a fraction
  uint16_t counter_mode;        // "K" in "FL", or the screen "POS"
  uint16_t terms_quiet;         // the loader's terms run leaves out the change mark
  uint16_t terms_keep_cc;       // the filing thread's terms run keeps "CC"
  int64_t memo_dma;             // the memorized document the invoice started from
  char saved_doc_key[100];      // the opening work space's keys, saved when an invoice is
  char saved_doc_key2[100];     // handed in, given back by quit
  uint16_t saved_doc_flag;
  char last_name_text[100];  // the customer prompt's last name text

  // The card functions' marks on the seed invoice: the "UP" prompt's decimals (2 or 4); 1 a
  // refile after an approval, 2 the filing and deleting after a void; nonzero: the invoice
  // files although the last key was not the file key.
  uint16_t up_mode;
  uint16_t card_file_mode;
  uint16_t save_request;
};

// The stored invoice's flag word: its fixed-width 16-bit raw item -14.
constexpr int16_t seedinv_item_flags = -14;
constexpr uint16_t seedinv_flag_void = 0x1;  // voided
constexpr uint16_t seedinv_flag_paid = 0x2;  // paid

// The seed invoice's block of work space w (its data-block slot), null when none was made.
inline seedinv_block *seedinv_of(PWS *w) {
  return w ? static_cast<seedinv_block *>(w->lib_data[lib_slot::seedinv]) : nullptr;
}
