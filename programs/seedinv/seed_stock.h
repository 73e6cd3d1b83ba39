// The stock side of a filed seed invoice: each line moves the stock of its lot (or item) and the
// customer's allocation; before a changed invoice is posted again, and when it is deleted or
// voided, the earlier effects are undone from the invoice record as filed: the line stock, the
// journal entry, the paying document, the open-order links and the billed mark.
#pragma once
#include <cstdint>

struct PWS;
struct memory_module;

// Invoice record fields and flag-word bits read by the reversal.
constexpr int16_t seed_inv_fld_journal = 1;   // 64-bit: the journal entry
constexpr int16_t seed_inv_fld_item = 2;      // 64-bit per line
constexpr int16_t seed_inv_fld_ordered = 5;   // text per line ("QO")
constexpr int16_t seed_inv_fld_shipped = 6;   // text per line ("QS")
constexpr int16_t seed_inv_fld_paying = 7;    // 64-bit: the paying documents
constexpr int16_t seed_inv_fld_lot = 8;       // 64-bit per line
constexpr int16_t seed_inv_fld_amount = 15;   // text: journal line of the amount; 64-bit: billed
constexpr int16_t seed_inv_fld_amount2 = 16;  // text: journal line of a second amount
constexpr int16_t seed_inv_fld_cost = 31;     // text per line: unit cost x10000
constexpr int16_t seed_inv_fld_unit = 32;     // text per line
constexpr int16_t seed_inv_fld_package = 34;  // text per line
constexpr int16_t seed_inv_item_flags = -14;  // 2 bytes
constexpr int16_t seed_inv_item_paid = -12;   // 8 bytes: paid amount in cents
constexpr uint16_t seed_flag_paid = 0x2;
constexpr uint16_t seed_flag_settled = 0x20;      // settled by a paying document (field 7)
constexpr uint16_t seed_flag_no_stock = 0x80;     // neither line stock nor order links
constexpr uint16_t seed_flag_no_orders = 0x400;   // no line stock, no order links
constexpr uint16_t seed_flag_no_lines = 0x800;    // no line stock
constexpr uint16_t seed_flag_kept_stock = 0xc80;  // any of them: no line reversal

// The open-order links (run by the reversal in direction 1 with the operation, after posting in
// direction -1); seed_open_order_links unless another is set (null: restores it).
using seed_order_links_fn = void (*)(int16_t db, int direction, memory_module *invoice,
                                     int64_t invoice_dma, char operation);
void seed_set_order_links(seed_order_links_fn fn);
// Runs the open-order links that are set.
void seed_run_order_links(int16_t db, int direction, memory_module *invoice, int64_t invoice_dma,
                          char operation);

// Changes the stock of the lot (the item when lot is 0) by quantity in unit (with its unit value
// and package text): the figures, converted into the record's own unit, go through the current
// entry of the work space's lot table to the seed lookups. update: 256 leaves the record's cost
// alone, 1 for a posting of a counter sale, else 0.
void seed_lot_update(PWS *w, int16_t db, int32_t update, int64_t item, int64_t lot, double quantity,
                     double unit_value, const char *unit, const char *package);

// Undoes line n of the invoice record as filed: the allocation gets -q, the stock +q (q the
// shipped quantity, 1 for a line without quantities). image: the posting image (null: the
// screen's record), for the customer "NA".
void seed_line_reversal(PWS *w, int16_t db, memory_module *invoice, int64_t item, int64_t lot,
                        int16_t n, memory_module *image, int64_t invoice_dma);
// Posts line n of the posting image with quantity q: the allocation +q, the stock -q.
void seed_line_posting(PWS *w, int16_t db, memory_module *image, int64_t item, int64_t lot,
                       int16_t n, memory_module *invoice, int64_t invoice_dma, double quantity);

// Reverses the invoice record as filed. operation 'D' delete (the journal entry is deleted and
// *journal emptied), 'V' void (its voiding entry into *new_journal), else an edit (the entry is
// re-applied with trn_update). *journal 0: the entry of field 1. Returns the invoice's amount
// as the journal entry held it, in cents.
int64_t seed_reverse(PWS *w, int16_t db, int64_t *journal, memory_module *invoice, char operation,
                     memory_module *image, int64_t invoice_dma, int64_t *new_journal);

// The customer's allocation of an item in the current fiscal year (exported): the document's
// quantity (in unit) is added to the allocation's taken quantity when the document is dated in
// the fiscal year. The document is the record given, else the one at (doc_lo, doc_hi).
extern "C" void CustAllocation(uint32_t item_lo, uint32_t item_hi, uint32_t cust_lo,
                               uint32_t cust_hi, double quantity, memory_module *document,
                               uint32_t doc_lo, uint32_t doc_hi, const char *unit);
// The fiscal year the allocations use (day numbers), worked out once; forgotten for a test.
void seed_fiscal_year(uint16_t *start, uint16_t *end);
void seed_forget_fiscal_year();

// The line posting in the form the G/L transaction calls it (seed_set_line_posting): the line's
// item and lot from "IN" of the posting image.
struct seed_gl_posting;
void seed_gl_line_posting(const seed_gl_posting &p, int16_t line, double shipped);
