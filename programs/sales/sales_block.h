// The data block of the sales-order program (`ordering`, screen "SO") and the quotation program
// (`quote`, screen "QUOTE"), and the profile that tells the two builds of the one core apart: a
// block per work space, in the program's own slot, made by its `ini` and kept until the work
// space ends.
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

// The prompt labels of the quotation screen, in cache order (the block's pmt in a quotation).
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

// The labels the core asks for, whichever program runs: the order's labels (the same values)
// and the quotation's own. A program's profile maps each to its place in the block's cache;
// a label the program's screen does not have gives prompt 0.
enum sales_label : uint16_t {
  sl_n0 = so_n0,
  sl_n1 = so_n1,
  sl_n2 = so_n2,
  sl_n3 = so_n3,
  sl_n4 = so_n4,
  sl_n5 = so_n5,
  sl_n6 = so_n6,
  sl_n7 = so_n7,
  sl_n8 = so_n8,
  sl_n9 = so_n9,
  sl_title = so_title,
  sl_today = so_today,
  sl_now = so_now,
  sl_mode = so_mode,
  sl_address = so_address,
  sl_page = so_page,
  sl_message = so_message,
  sl_number = so_SO,  // "SO" on the order, "QN" on the quotation: the document's number
  sl_DT = so_DT,
  sl_NM = so_NM,
  sl_PO = so_PO,
  sl_OB = so_OB,
  sl_SM = so_SM,
  sl_ST = so_ST,
  sl_SV = so_SV,
  sl_TR = so_TR,
  sl_FR = so_FR,
  sl_NC = so_NC,
  sl_SD = so_SD,
  sl_CD = so_CD,
  sl_LI = so_LI,
  sl_CO = so_CO,
  sl_QO = so_QO,
  sl_ND = so_ND,
  sl_IN = so_IN,
  sl_DS = so_DS,
  sl_PC = so_PC,
  sl_UP = so_UP,
  sl_AC = so_AC,
  sl_TX = so_TX,
  sl_TA = so_TA,
  sl_FL = so_FL,
  sl_GT = so_GT,
  sl_AM = so_AM,
  sl_TT = so_TT,
  sl_CY = so_CY,
  sl_KT = so_KT,
  sl_KP = so_KP,
  sl_QT = so_QT,
  sl_OO = so_OO,
  sl_SU = so_SU,
  sl_SX = so_SX,
  sl_FO = so_FO,
  sl_XP = so_XP,
  sl_XD = so_XD,
  sl_MA = so_MA,
  sl_SF = so_SF,
  sl_S2 = so_S2,
  sl_TL = so_TL,
  sl_TN = so_TN,
  sl_SN = so_SN,
  sl_FP = so_FP,
  sl_UC = so_UC,
  sl_JB = so_JB,
  sl_plus_minus = so_plus_minus,
  // The quotation's own: "EX" expiry date, "PH", "FN", "FD", "SO" (the documents made from
  // the quotation), "PP" profit percent, "TP" total profit percent, "LP" line price.
  sl_EX = so_label_count,
  sl_PH,
  sl_FN,
  sl_FD,
  sl_made,
  sl_PP,
  sl_TP,
  sl_LP,
  sl_count
};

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

// Prompt label -> record field of a program's copy table (loading copies the field into the
// prompt, filing the prompt into the field).
struct sales_copy_entry {
  uint16_t label;  // sales_label
  uint16_t field;
};

// The differences of the two builds: each module's export table passes its own to the core.
struct sales_profile {
  int slot;                   // the work space's data-block slot (lib_slot::ordering, ::quote)
  const char *screen;         // the program's screen and name: "SO", "QUOTE"
  const char *library;        // what version_info names: "ORDERING", "QUOTE"
  uint32_t rights_item;       // its rights item (class 4): 27, 42
  const char *version;        // what msg_version logs: "12.1(B)", "12.1(C)"
  const char *const *labels;  // prompt labels in cache order
  uint16_t label_count;
  const uint8_t *cache;          // sales_label -> place in pmt, sales_no_label when none
  const sales_copy_entry *copy;  // the copy table
  uint16_t copy_count;
  const char *number_key[2];   // the next-number keys of smod_next_number
  const char *caption;         // the caption of a new document
  const char *caption_shown;   // caption prefix of a stored one: "Sales Ord (", "Quote ("
  const char *number_title;    // the number column of lists: "Order No.", "Quote No."
  const char *number_error;    // filing without a number: "Order number error", ...
  const char *too_many_lines;  // the 501st line: "Order can't have more than 500 lines"
  int32_t number_chars;        // room of a number stepped past a used one: 40, 30
  // The unit of the block's tax rates: 1 (a fraction, the order) or 1,000,000 (millionths,
  // the quotation).
  double tax_rate_unit;
  uint32_t features;  // sales_feature_* switches
};
constexpr uint8_t sales_no_label = 0xFF;

// Feature switches of a build.
// The document is a quotation: filed with the quote flag, reached through the quotes index, its
// lines priced with line price, cost and profit, its documents made from it listed.
constexpr uint32_t sales_feature_quote = 0x1;
// The block's changed word: set by the first change, asked about before the document is left,
// and an unchanged document shown is not written again (the order).
constexpr uint32_t sales_feature_changed_word = 0x2;
// The handlers the order total runs by name set the handler-done flag (the order).
constexpr uint32_t sales_feature_handler_done = 0x4;
// Memorized documents: key 352 saves one after filing, one handed over starts a new document
// (the order).
constexpr uint32_t sales_feature_memorized = 0x8;

// The block. Fields only one program uses are marked so; the rest both use alike.
struct sales_block {
  uint16_t pmt[so_label_count];  // prompt numbers by the program's labels, in its cache order
  int64_t doc_dma;               // the document on the screen; 0 = a new document
  int64_t cust_location;         // the customer's default location (customer field 8; order)
  memory_module *doc_rec;        // the document read for showing or changing; null = none
  RelGL acct_default_ar;         // default receivable (System Defaults field 1 elements 7, 8)
  RelGL acct_doc_ar;             // the account shown in "TA"
  RelGL acct_default_line;       // default line account (elements 13, 14)
  RelGL acct_cust_sales;         // the customer's sales account (customer field 4; order)
  RelGL acct_cust_ar;            // the customer's own receivable account (order)
  int64_t price_multiplier;      // 6 decimals: 1,000,000 minus the customer's discount
  int64_t cust_balance;          // customer fixed item -16
  int64_t credit_limit;          // customer field 3
  int64_t doc_total;             // "GT" after loading, 4 decimals (order)
  uint16_t copy_count;           // 34 on the order, 26 on the quotation
  uint16_t copy_prompts[sales_copy_max];
  uint16_t copy_fields[sales_copy_max];
  // Document state words.
  uint16_t line_state;     // the line handlers'
  uint16_t no_customer;    // the loaded document has no customer
  uint16_t cust_state;     // the customer and account handlers'
  uint16_t number_state;   // the order and number handlers'
  uint16_t refiling;       // a document filed before is being filed again
  uint16_t account_state;  // the account handlers'
  uint16_t save_req[3];    // set by savefile, read by filing: memorize (order), save, copy
  uint16_t edit_mode;      // opened for change and locked
  uint16_t changed;        // changed since loading (order)
  uint16_t new_count;      // new documents started in this work space
  uint16_t work_date;      // the work date the date text was built from
  uint16_t quantity_word;
  uint16_t lsv;  // limit salesman view
  uint16_t price_word;
  uint16_t customer_word;
  uint16_t quantity_word2;
  uint16_t up_decimals;  // 2 or 4 decimals shown in "UP", 0 = as the prompt says neither (order)
  // The quotation's costing flags from System Defaults field 2 element 42: 2, 64, 128, 32 or 1.
  uint16_t price_decimals;
  uint16_t tax_code;
  char acct_default_ar_text[40];
  char acct_doc_ar_text[40];
  char acct_default_line_text[40];
  char acct_cust_sales_text[40];
  char date_text[32];    // the work date, 8 digits
  char title_text[100];  // the "!" prompt when ini ran
  char price_code[10];   // the quotation keeps its first character only
  char tax_letter[2];    // 'N' or 'Y'
  char item_text[20];
  char location_name[20];
  char account_mask[20];
  char tax_codes[10];
  char acct_cust_ar_text[42];
  double tax_rate_default;  // the default rate, in the profile's tax-rate unit
  double tax_rate_doc;      // rate of the document on the screen, in the same unit
  uint64_t number_timer;
  sales_shared shared;
  srch_state search;
  memory_module *search_tmp;  // the search's scratch record (rctmp)
  char search_key[260];
  // Pricing of the lines (pricing.cpp).
  char special_price[16];        // special-price text the last pricing left ("1": a rule's code)
  uint16_t cust_discount;        // 10000 minus the rule's discount percent, 0 = none
  uint16_t quantity_guard;       // set while the quantity handler runs: nested calls return
  uint16_t credit_warned;        // the credit warning was given for this document
  uint16_t reprice;              // the item handler's re-price decision in this work space
  const sales_profile *profile;  // the program that made the block (null: none made it)
};
// The two programs' blocks are one type.
using so_block = sales_block;
using quote_block = sales_block;

// The prompt number of label l in a block of profile P (0: the screen has none).
inline uint16_t sales_prompt(const sales_block *b, const sales_profile &P, uint16_t l) {
  const uint8_t i = P.cache[l];
  return i == sales_no_label ? 0 : b->pmt[i];
}
inline bool sales_is_quote(const sales_profile &P) {
  return (P.features & sales_feature_quote) != 0;
}
inline bool sales_has(const sales_profile &P, uint32_t feature) {
  return (P.features & feature) != 0;
}

// The profiles of the two builds (exports_ordering.cpp, exports_quote.cpp).
extern const sales_profile sales_order_profile;
extern const sales_profile sales_quote_profile;

// The block of profile P's program in w's work space; null when its ini has not made one.
sales_block *sales_block_of(PWS *w, const sales_profile &P);
// The blocks of the calling thread's work space, null when ini has not made one there.
so_block *so_current();
quote_block *quote_current();
