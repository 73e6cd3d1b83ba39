// The data blocks of the sales-order program (`ordering`, screen "SO") and the quotation
// program (`quote`, screen "QUOTE"): one of each per work space, in the program's own slot,
// made by its `ini` and kept until the work space ends.
#pragma once
#include <cstdint>

#include "common/get.h"
#include "common/rt/memory_module.h"
#include "common/rt/search.h"

// The prompt labels of the sales-order screen, in cache order; so_block::pmt holds their
// prompt numbers (what the quiet label lookup gives when the screen lacks one).
enum so_label : uint16_t {
  so_n0,
  so_n1,
  so_n2,
  so_n3,
  so_n4,
  so_n5,
  so_n6,
  so_n7,
  so_n8,
  so_n9,  // "#0" .. "#9"
  so_title,
  so_today,
  so_now,
  so_mode,
  so_address,
  so_page,
  so_message,  // "!" "@D" "@T" "@" "#" "%" "#M"
  so_SO,
  so_DT,
  so_NM,
  so_PO,
  so_OB,
  so_SM,
  so_ST,
  so_SV,
  so_TR,
  so_FR,
  so_NC,
  so_SD,
  so_CD,
  so_LI,
  so_CO,
  so_QO,
  so_ND,
  so_IN,
  so_DS,
  so_PC,
  so_UP,
  so_AC,
  so_TX,
  so_TA,
  so_FL,
  so_GT,
  so_AM,
  so_TT,
  so_CY,
  so_KT,
  so_KP,
  so_QT,
  so_OO,
  so_SU,
  so_SX,
  so_FO,
  so_XP,
  so_XD,
  so_MA,
  so_SF,
  so_S2,
  so_TL,
  so_TN,
  so_SN,
  so_FP,
  so_UC,
  so_JB,
  so_plus_minus,  // "+-"
  so_label_count
};
static_assert(so_label_count == 65);
extern const char *const so_label_text[so_label_count];

// The prompt labels of the quotation screen, in cache order.
enum quote_label : uint16_t {
  qt_n0,
  qt_n1,
  qt_n2,
  qt_n3,
  qt_n4,
  qt_n5,
  qt_n6,
  qt_n7,
  qt_n8,
  qt_n9,
  qt_title,
  qt_today,
  qt_now,
  qt_mode,
  qt_address,
  qt_page,
  qt_message,
  qt_QN,
  qt_DT,
  qt_NM,
  qt_OB,
  qt_SM,
  qt_NC,
  qt_EX,
  qt_QO,
  qt_IN,
  qt_DS,
  qt_PC,
  qt_UP,
  qt_UC,
  qt_TX,
  qt_FL,
  qt_GT,
  qt_AM,
  qt_TT,
  qt_KT,
  qt_KP,
  qt_PH,
  qt_FN,
  qt_FD,
  qt_OO,
  qt_SO,
  qt_PP,
  qt_TP,
  qt_ST,
  qt_SV,
  qt_TR,
  qt_AC,
  qt_TA,
  qt_LP,
  qt_label_count
};
static_assert(qt_label_count == 50);
extern const char *const quote_label_text[qt_label_count];

constexpr int sales_copy_max = 100;

// What the original kept once per process is kept per work space: two order screens open at
// the same time neither share nor release each other's System Defaults record, settings,
// memorized address or saved keys.
struct sales_shared {
  memory_module *sys_defaults;   // System Defaults record (rcone slot 10), released by quit
  uint16_t allow_order_summary;  // "ALLOW ORDER SUMMARY" = "Y" (order program)
  uint16_t category_pricing;     // "CATEGORY PRICING" = "Y"
  int64_t memo_dma;              // memorized document the order was started from (field 20)
  char saved_doc_key[100];       // the work space's last-document keys, put back by quit
  char saved_doc_key2[100];
  int16_t saved_doc_flag;
};

struct so_block {
  uint16_t pmt[so_label_count];  // prompt numbers by label
  int64_t doc_dma;               // the document on the screen; 0 = a new document
  int64_t cust_location;         // the customer's default location (customer field 8)
  memory_module *doc_rec;        // the document read for showing or changing; null = none
  RelGL acct_default_ar;         // default receivable (System Defaults field 1 elements 7, 8)
  RelGL acct_doc_ar;             // the account shown in "TA"
  RelGL acct_default_line;       // default line account (elements 13, 14)
  RelGL acct_cust_sales;         // the customer's sales account (customer field 4)
  RelGL acct_cust_ar;            // the customer's own receivable account
  int64_t price_multiplier;      // 6 decimals: 1,000,000 minus the customer's discount
  int64_t cust_balance;          // customer fixed item -16
  int64_t credit_limit;          // customer field 3
  int64_t doc_total;             // "GT" after loading, 4 decimals
  uint16_t copy_count;           // 34
  uint16_t copy_prompts[sales_copy_max];
  uint16_t copy_fields[sales_copy_max];
  // Document state words.
  uint16_t line_state;     // the line handlers'
  uint16_t no_customer;    // the loaded document has no customer
  uint16_t cust_state;     // the customer and account handlers'
  uint16_t number_state;   // the order and number handlers'
  uint16_t refiling;       // a document filed before is being filed again
  uint16_t account_state;  // the account handlers'
  uint16_t save_req[3];    // set by savefile, read by filing
  uint16_t edit_mode;      // opened for change and locked
  uint16_t changed;        // changed since loading
  uint16_t new_count;      // new documents started in this work space
  uint16_t work_date;      // the work date the date text was built from
  uint16_t quantity_word;
  uint16_t lsv;  // limit salesman view
  uint16_t price_word;
  uint16_t customer_word;
  uint16_t quantity_word2;
  uint16_t up_decimals;  // 2 or 4 decimals shown in "UP", 0 = as the prompt says neither
  uint16_t tax_code;
  char acct_default_ar_text[40];
  char acct_doc_ar_text[40];
  char acct_default_line_text[40];
  char acct_cust_sales_text[40];
  char date_text[32];    // the work date, 8 digits
  char title_text[100];  // the "!" prompt when ini ran
  char price_code[10];
  char tax_letter[2];  // 'N' or 'Y'
  char item_text[16];
  char location_name[20];
  char account_mask[20];
  char tax_codes[10];
  char acct_cust_ar_text[42];
  double tax_rate_default;  // copy of the global tax rate
  double tax_rate_doc;      // rate of the document on the screen
  uint64_t number_timer;
  sales_shared shared;
  srch_state search;
  memory_module *search_tmp;  // the search's scratch record (rctmp)
  char search_key[260];
  // Pricing
  char special_price[16];  // special-price text the last pricing left ("1" = a rule's code)
  uint16_t cust_discount;  // 10000 minus the rule's discount percent, 0 = none
};

struct quote_block {
  uint16_t pmt[qt_label_count];
  int64_t doc_dma;
  memory_module *doc_rec;
  RelGL acct_default_ar;
  RelGL acct_doc_ar;
  RelGL acct_default_line;
  int64_t price_multiplier;  // 1,000,000 minus customer field 9, also when that is 0
  int64_t cust_balance;
  int64_t credit_limit;
  int64_t tax_rate_default;  // 6 decimals: System Defaults field 2 element 11
  int64_t tax_rate_doc;      // the customer's field 5 when not 0, else the default
  uint16_t copy_count;       // 26
  uint16_t copy_prompts[sales_copy_max];
  uint16_t copy_fields[sales_copy_max];
  uint16_t line_state;
  uint16_t no_customer;
  uint16_t unused_state1;
  uint16_t refiling;
  uint16_t unused_state2;
  uint16_t save_req[2];
  uint16_t edit_mode;
  uint16_t new_count;
  uint16_t work_date;
  uint16_t quantity_word;
  uint16_t price_decimals;  // from System Defaults field 2 element 42: 2, 64, 128, 32 or 1
  uint16_t price_word;
  uint16_t lsv;
  char acct_default_ar_text[40];
  char acct_doc_ar_text[40];
  char acct_default_line_text[40];
  char date_text[12];
  char title_text[100];
  char price_code[10];
  char tax_letter[2];
  char item_text[20];
  sales_shared shared;
  srch_state search;
  memory_module *search_tmp;
  char search_key[260];
  // Pricing
  char special_price[16];  // special-price text the last pricing left ("1" = a rule's code)
  uint16_t cust_discount;  // 10000 minus the rule's discount percent, 0 = none
};

// The blocks of the calling thread's work space, null when ini has not made one there.
so_block *so_current();
quote_block *quote_current();
