// The purchase-order processing list (`purbatch`): its handlers, the module data block and where
// the list keeps its rows in the running screen's record.
#pragma once
#include <cstdint>
#include <string>

#include "common/get.h"
#include "common/pws.h"
#include "common/rt/access.h"
#include "common/rt/sysbase.h"

// Row fields: field number = prompt number of the screen, element r = list row r.
namespace pb_row {
constexpr int16_t order = 1;        // 64-bit: the purchase order
constexpr int16_t vendor = 2;       // 64-bit: the vendor's name record
constexpr int16_t ob = 50;          // the order's field 8
constexpr int16_t quantities = 51;  // 51-54: the listed lines' texts joined with 0xFE
constexpr int16_t descriptions = 52;
constexpr int16_t unit_costs = 53;
constexpr int16_t amounts = 54;
constexpr int16_t terms = 55;
constexpr int16_t invoice_date = 56;
constexpr int16_t invoice_number = 57;
constexpr int16_t total = 58;
constexpr int16_t vendor_invoice = 59;
constexpr int16_t number = 60;
// The order line each listed line came from, joined with 0xFE: a line left out of the list
// moves no link of the order's onto another line.
constexpr int16_t origins = 61;
constexpr int16_t first_text = ob, last_text = origins;
// Line n of row r: element n of field 10r + 53 + k, k 0 the item, 1-5 account links 1-5, 6 the
// job, 7-9 the auxiliary records.
constexpr int16_t line_fields = 10;
constexpr int16_t line(int32_t r, int32_t k) {
  return static_cast<int16_t>(10 * r + 53 + k);
}
}  // namespace pb_row

enum pb_label : uint16_t {
  pb_bang,
  pb_mode,
  pb_date,
  pb_time,
  pb_M,
  pb_ID,
  pb_ED,
  pb_SI,
  pb_IV,
  pb_GT,
  pb_DA,
  pb_VI,
  pb_QO,
  pb_DS,
  pb_UC,
  pb_LA,
  pb_IN,
  pb_AC,
  pb_LD,
  pb_VN,
  pb_NA,
  pb_DE,
  pb_IT,
  pb_F1,
  pb_F2,
  pb_PO,
  pb_CC,
  pb_label_count
};

struct purbatch_block {
  uint16_t pmt[pb_label_count];
  memory_module *defaults;  // System Defaults (slot 10), released by quit
  RelGL ap_account, cash_account, alt_account, line_account;
  char account_text[4][41];
  char bang_text[100];
  char cycle_text[20];  // the cycle criterion of the last selection
  int64_t grand_total;  // hundredths
  int64_t vendor_filter;
  int64_t invoice_dma;  // the invoice being filed
  uint16_t row_count, current_row, display_line, display_lines, return_prompt, detail_changed,
      empty_line;
  uint8_t index_key[20 + 256];
};

purbatch_block *pb_block(PWS *w);
// Prompt values of the running screen (prompt 0: "" and nothing written).
std::string pb_text(uint16_t p, int line = 1);
void pb_put(uint16_t p, const std::string &text, int line = 1);
int64_t pb_link(uint16_t p, int line = 1);
void pb_put_link(uint16_t p, int64_t v, int line = 1);
// An element's text of a record (null: the running screen's) alone.
std::string pb_element(memory_module *r, int16_t field, int16_t element);
void pb_put_dint(memory_module *r, int16_t field, int16_t element, int64_t v);

// The list window and the detail view.
int32_t pb_window_lines(PWS *w, purbatch_block *b);
void pb_fill_list_window(PWS *w, purbatch_block *b, int32_t line);
void pb_mark_window_line(purbatch_block *b, int32_t line);
void pb_scroll_window(PWS *w, purbatch_block *b, int32_t step);
void pb_show_row_detail(PWS *w, purbatch_block *b);
void pb_save_row_detail(PWS *w, purbatch_block *b);
void pb_line_total(PWS *w, purbatch_block *b);
void pb_line_amount(PWS *w, purbatch_block *b);
// Row r out of the list, later rows moving up with their lines. -> rows left.
int32_t pb_remove_row(purbatch_block *b, memory_module *screen, int32_t r);
void pb_swap_rows(memory_module *screen, int32_t r, int32_t s);
int32_t pb_move_for(PWS *w, purbatch_block *b, uint16_t event);

// Filing: one row's invoice built, posted and written under the invoice file's filing lock.
// number is stepped past invoices that hold it. -> the invoice, 0 when none was filed.
// The run after the question: every row filed, the stored next number advanced, the list
// emptied and started again.
void pb_file_run(PWS *w, purbatch_block *b);
int64_t pb_file_row(PWS *w, purbatch_block *b, int16_t db, std::string &number);

// Handlers.
int32_t purbatch_entry();
const sb_export *pb_export_table(uint32_t *count);
void *pb_version_info();
void pb_ini();
void pb_select();
void pb_remov();
int32_t pb_quit();
int32_t pb_file();
int32_t pb_number();
void pb_amount();
int32_t pb_move();
void pb_toggle();
void pb_leave_hilited();
void pb_resort();
void pb_vendor();
void pb_clear();
void pb_mouse_click();
// Where a test presses the interrupt key while the list is filed: before row `row` (0: never).
void pb_set_interrupt_before(int32_t row);
