// The order-processing list's data block (one per work space, in the program's slot, made by
// `ini_G_ordbatch`) and where the list keeps its rows in the running screen's record.
#pragma once
#include <cstdint>

#include "common/get.h"

// Row fields: field number = prompt number of the screen, element r = list row r.
namespace ob_row {
constexpr int16_t order = 1;         // 64-bit: the sales order
constexpr int16_t name = 2;          // 64-bit: the customer's name record
constexpr int16_t ship_account = 3;  // 64-bit (invoice field 4)
constexpr int16_t ship_to = 4;       // 64-bit (invoice field 6)
constexpr int16_t ship_via = 64;     // the first text field of a row
constexpr int16_t ordered_by = 65;
constexpr int16_t po = 66;
constexpr int16_t quantities = 67;  // 67-71: the lines' texts joined with 0xFE
constexpr int16_t descriptions = 68;
constexpr int16_t price_levels = 69;
constexpr int16_t unit_prices = 70;
constexpr int16_t taxable = 71;
constexpr int16_t amounts = 72;
constexpr int16_t price_level = 73;
constexpr int16_t tax_rate = 74;
constexpr int16_t terms = 75;
constexpr int16_t tax = 76;            // text: tax; 64-bit: tax account link 1
constexpr int16_t invoice_date = 77;   // text: invoice date; 64-bit: tax account link 2
constexpr int16_t total = 78;          // text: row total; 64-bit: receivable link 1
constexpr int16_t number = 79;         // text: order number; 64-bit: receivable link 2
constexpr int16_t last_invoiced = 80;  // the last text field of a row
// The line store: 22 fields per row from field 85, one 64-bit element per order line.
constexpr int16_t line_store_first = 85;
constexpr int16_t line_store_fields = 22;
// Field k (1..22) of row r's line store.
constexpr int32_t line_store(int32_t r, int32_t k) {
  return (r - 1) * line_store_fields + line_store_first - 1 + k;
}
}  // namespace ob_row

// The screen's labels, in lookup order; ordbatch_block::pmt holds their prompt numbers (0 when
// the screen lacks one).
enum ob_label : uint16_t {
  ob_bang,    // "!"
  ob_status,  // "@"
  ob_date,    // "@D"
  ob_time,    // "@T"
  ob_M,       // "#M"
  ob_ED,
  ob_SI,
  ob_IV,
  ob_GT,
  ob_DA,
  ob_QO,
  ob_DS,
  ob_CD,
  ob_UP,
  ob_LA,
  ob_TX,
  ob_IN,
  ob_AC,
  ob_HC,
  ob_HI,
  ob_LD,
  ob_F1,
  ob_F2,
  ob_IT,
  ob_NA,
  ob_DE,
  ob_TA,
  ob_SO,
  ob_LI,
  ob_CY,
  ob_DI,
  ob_label_count
};
extern const char *const ob_labels[ob_label_count];

// The selection's place in the order index: the longest key an index has, its record address
// and the room the index calls need past them.
constexpr int ob_index_key_room = 255 + 16;

struct ordbatch_block {
  int64_t filing_customer;       // name record of the row being filed
  int64_t customer_restriction;  // 0 = none
  int64_t item_restriction;      // 0 = none
  int64_t filing_order;
  memory_module *order;    // during selection
  memory_module *invoice;  // while filing
  RelGL tax_account, receivable_account, cash_account, settled_account, sales_account, cost_account,
      inventory_account;
  int64_t grand_total;      // cents
  int64_t discount_factor;  // 1,000,000 minus the customer's discount; 0 = none
  uint8_t terms_block[32];
  uint32_t terms_flags;
  uint16_t costing_flags;  // the inventory adjustments' flags of the system's costing choice
  uint16_t row_count;
  uint16_t current_row;
  uint16_t detail_changed;
  uint16_t display_line;
  uint16_t return_prompt;
  uint16_t display_lines;
  uint16_t price_lock;
  uint16_t serial_warned;
  uint16_t longest_order;
  char work_date[10];
  char account_text[5][41];
  char bang_text[101];
  char invoice_number[21];
  char line_price_level[2];
  char default_price_level[2];
  char tax_rate[11];
  char default_tax_rate[11];
  uint8_t index_key[ob_index_key_room];  // where the selection's walk stands (kept between runs)
  char cycle_text[21];
  char special_price[17];
  uint16_t pmt[ob_label_count];
};

// Takes row r (1-based) out of the screen record and the block's counts: its texts, its
// 64-bit values and its line store, later rows moving up; its total leaves the grand total
// (row totals are texts of cents). The current row stays within the
// list; when no row is left the current row is 0 and the index key starts again. -> rows left.
int32_t ob_remove_row(ordbatch_block *b, memory_module *screen, int32_t r);
// Rows r and s of the screen record exchange every field of theirs: texts, 64-bit values and
// line stores.
void ob_swap_rows(memory_module *screen, int32_t r, int32_t s);
