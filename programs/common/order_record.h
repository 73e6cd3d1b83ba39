// The sales-order record: the one record of the sales-order file that orders and quotations
// share. Every program that reads or writes it (both order programs, order processing, the
// invoice's order pull-in, the nursery link) goes through this accessor: its fields, fixed
// items, flags, links, line count, index keys, back-link lists and the memorized record.
#pragma once
#include <cstdint>
#include <vector>

#include "common/get.h"
#include "common/rt/memory_module.h"

// The table of the data dictionary.
constexpr char ord_table_name[] = "SO";

// Indexes of the table, in the order of its definition. The number index is index 1.
enum ord_index : int16_t {
  ord_ix_number = 1,          // document number (20) and the flag word's low byte
  ord_ix_customer_quote = 2,  // customer link (8), flag byte, number: the quotation pull-in
  ord_ix_open = 3,         // status byte (0 open, 1 complete), kind byte, number: order processing
  ord_ix_customer_po = 4,  // status byte, customer purchase-order number (20)
  ord_ix_quotes = 5,       // kind byte (1 quotation), number: browsing quotations
  ord_ix_count = 5,
};
// Their layouts (common/rt/index.h).
extern const char *const ord_index_layouts[ord_ix_count];
constexpr int32_t ord_number_width = 20;  // characters of a document number in the keys

// Text fields (element 0 the whole field, 1..n the lines).
constexpr int16_t ord_fld_number = 1;        // "SO" / "QN": document number
constexpr int16_t ord_fld_quantity = 2;      // lines: quantity, decimal text
constexpr int16_t ord_fld_description = 3;   // lines
constexpr int16_t ord_fld_price_code = 4;    // lines
constexpr int16_t ord_fld_unit_price = 5;    // lines: scaled text, 4 implied decimals
constexpr int16_t ord_fld_tax = 6;           // lines: "N" not taxed, anything else taxed
constexpr int16_t ord_fld_interval = 7;      // order: interval code; a leading 'E' sets 0x08
constexpr int16_t ord_fld_cycles = 8;        // order: invoices still to make ("-1" open-ended)
constexpr int16_t ord_fld_comment = 9;       // "CO" / "FN"
constexpr int16_t ord_fld_ordered_by = 10;   // "OB"
constexpr int16_t ord_fld_po = 11;           // order: customer's purchase-order number
constexpr int16_t ord_fld_ship_via = 12;     // "SV"
constexpr int16_t ord_fld_terms = 13;        // "TR"
constexpr int16_t ord_fld_open_qty = 14;     // lines: open quantity, decimal text (4 decimals)
constexpr int16_t ord_fld_extra_first = 15;  // lines: "#0" .. "#9" are fields 15 .. 24
constexpr int16_t ord_fld_cycle_code = 25;   // order: "CY"
constexpr int16_t ord_fld_line_code = 26;    // lines: "KT" kit codes
constexpr int16_t ord_fld_kit_price = 27;    // lines: "KP", 4 implied decimals
constexpr int16_t ord_fld_fo = 28;           // order: "FO"
constexpr int16_t ord_fld_ph = 29;           // quotation: "PH"
constexpr int16_t ord_fld_unit_cost = 30;    // lines: "UC", 4 implied decimals
constexpr int16_t ord_fld_fd = 31;           // quotation: "FD"
constexpr int16_t ord_fld_address = 32;      // lines: address lines typed for the document
constexpr int16_t ord_fld_show_hide = 33;    // order lines: "+-"
constexpr int16_t ord_fld_tn = 39;           // order: "TN"
constexpr int16_t ord_fld_tl = 40;           // order: "TL"
constexpr int16_t ord_fld_sn = 41;           // order: "SN"

// 64-bit link lists (element 1 is the first; the field library takes 0 for it as well).
constexpr int16_t ord_link_customer = 1;    // name record
constexpr int16_t ord_link_item = 2;        // element i: item of line i
constexpr int16_t ord_link_receivable = 4;  // elements 1..6: the document's receivable RelGL
constexpr int16_t ord_link_salesman = 5;    // name record
constexpr int16_t ord_link_ship_to = 6;     // name record
constexpr int16_t ord_link_serial = 7;      // element i: serial record of line i
constexpr int16_t ord_link_lot = 9;         // element i: lot record of line i
constexpr int16_t ord_link_location = 10;   // element i: location record of line i
constexpr int16_t ord_link_quote = 11;      // order: the quotation it was made from (element 1);
                                            // quotation: the documents made from it (1..n)
constexpr int16_t ord_link_memorized = 20;  // order: the memorized document it was started from

// Fixed items (2 bytes each).
constexpr int16_t ord_item_date = -2;       // document date ("DT")
constexpr int16_t ord_item_ship_date = -8;  // order: ship date ("SD")
constexpr int16_t ord_item_date_10 = -10;   // order: "CD"; quotation: expiry ("EX")
constexpr int16_t ord_item_date_12 = -12;   // order: last invoiced ("LI"); quotation: "NC"
constexpr int16_t ord_item_flags = -14;     // document flag word

// Bits of the document flag word.
constexpr uint16_t ord_flag_complete = 0x02;     // closed: no item back-links, not pulled in
constexpr uint16_t ord_flag_refiled = 0x04;      // changed after it was first filed
constexpr uint16_t ord_flag_interval_e = 0x08;   // the interval code begins with 'E'
constexpr uint16_t ord_flag_backordered = 0x10;  // order processing left quantities open
constexpr uint16_t ord_flag_quote = 0x20;        // the record is a quotation
constexpr uint16_t ord_flag_keep_open = 0x80;    // quotation: stays open; order: skipped

constexpr int32_t ord_max_lines = 500;

// Fields of the records around an order that its back-links live in.
constexpr int16_t ord_item_backlinks = 12;  // inventory record: open orders selling the item
constexpr int16_t ord_item_on_orders = 35;  // inventory record: quantity on sales orders (text)
constexpr int16_t ord_aux_backlinks = 5;    // serial, lot, location record: orders using it

// Memorized-document record: the template and its use counts.
constexpr int16_t ord_memo_template = 1;    // 64-bit element 1: the template document
constexpr int16_t ord_memo_flags = -2;      // bit 0x01: the use limit is reached
constexpr int16_t ord_memo_limit = -4;      // uses allowed, 0 = no limit
constexpr int16_t ord_memo_used = -6;       // times used
constexpr int16_t ord_memo_last_use = -10;  // document date of the last use
constexpr uint16_t ord_memo_limit_reached = 0x01;

// Table and indexes
//
// Defines the table with all its indexes in db (a company database open for writing); a table
// already defined keeps its records and gets the indexes it lacks. An up_result.
int32_t ord_define_table(int16_t db);
// The sales-order file of db, 0 when the database has no such table.
uint16_t ord_file(int16_t db);
// A handle of one of the table's indexes (released with sb_free_module), null when missing.
memory_module *ord_open_index(int16_t db, ord_index index);

// Key builders: the key (not its address part) that index h holds for a document of these
// values, into key (size bytes, at least the index's key length + 8; zero-filled first). The
// index's own key rules apply (upper case, no blanks, cut at the width). The key length, 0 when
// the handle is not usable.
int32_t ord_number_key(memory_module *h, const char *number, uint16_t flags, uint8_t *key,
                       int32_t size);
int32_t ord_customer_quote_key(memory_module *h, int64_t customer, uint16_t flags,
                               const char *number, uint8_t *key, int32_t size);
int32_t ord_open_key(memory_module *h, uint16_t flags, const char *number, uint8_t *key,
                     int32_t size);
int32_t ord_po_key(memory_module *h, uint16_t flags, const char *po, uint8_t *key, int32_t size);
// The key of document r itself for index h.
int32_t ord_document_key(memory_module *h, memory_module *r, uint8_t *key, int32_t size);
// The document numbered number (orders and quotations alike; quote_only / order_only narrow it)
// other than except, 0 when none. *flags (may be null) gets its flag word's low byte.
constexpr int32_t ord_find_any = 0, ord_find_orders = 1, ord_find_quotes = 2;
int64_t ord_find_number(int16_t db, const char *number, int32_t which, int64_t except,
                        uint16_t *flags);

// What the record at dma is: a sales order, a quotation, a memorized document (the table
// "MEMORIZE"), or none of them (also for a record that cannot be read).
enum ord_kind : int32_t { ord_kind_none = 0, ord_kind_order, ord_kind_quote, ord_kind_memorized };
constexpr char ord_memorized_table[] = "MEMORIZE";
ord_kind ord_record_kind(int16_t db, int64_t dma);

// Flags, dates and kinds
//
// The flag word (0 when the record has none).
uint16_t ord_flags(memory_module *r);
// Stores the flag word; a zero word is not kept (the item goes).
void ord_set_flags(memory_module *r, uint16_t flags);
inline bool ord_is_quote(memory_module *r) {
  return (ord_flags(r) & ord_flag_quote) != 0;
}
// A date item (day number, 0 = none); a zero day is not kept.
uint16_t ord_date(memory_module *r, int16_t item);
void ord_set_date(memory_module *r, int16_t item, uint16_t day);

// Links
//
// Element `element` of link list `field`, 0 when none.
int64_t ord_link(memory_module *r, int16_t field, int16_t element);
// Sets it; a zero link is written only where a later element needs the place.
void ord_set_link(memory_module *r, int16_t field, int16_t element, int64_t value);
// The G/L account of line `line` and the document's receivable account. The links are kept as
// a chain: link 2 only when link 1 is set, 3 to 5 only when the one before is; link 6 whenever
// it is set.
RelGL ord_line_account(memory_module *r, int32_t line);
void ord_set_line_account(memory_module *r, int32_t line, const RelGL &gl);
RelGL ord_receivable(memory_module *r);
void ord_set_receivable(memory_module *r, const RelGL &gl);

// Lines
//
// Lines of the document: line i exists when its quantity, unit price or description holds
// text, or when i is within the item links (a line whose item is all it has still counts). At
// most ord_max_lines are counted.
int32_t ord_line_count(memory_module *r);
// Line texts as decimals with 4 implied decimals (10000 = 1): the quantity (field 2), the open
// quantity (field 14) and the unit price (field 5). *empty (may be null) tells an empty text.
int64_t ord_line_scaled(memory_module *r, int16_t field, int32_t line, bool *empty);
// The quantity as amounts take it: an empty or zero quantity counts as 1.
int64_t ord_amount_quantity(memory_module *r, int32_t line);

// Back-link lists
//
// Adds entry to the 64-bit list `field` of the record at dma (file number `file`, 0 = any): one
// scan from element 1 drops the zero elements it meets and stops at the entry; the record is
// written only when it changed. 1 = the entry was added, 0 = it was there already, -1 = the
// record could not be read or written (nothing changed).
int32_t ord_add_backlink(int16_t db, int64_t dma, uint16_t file, int16_t field, int64_t entry);
// Takes every copy of entry (and the zero elements) out of the list: 1 = removed, 0 = it was
// not there, -1 = the record could not be read or written.
int32_t ord_remove_backlink(int16_t db, int64_t dma, uint16_t file, int16_t field, int64_t entry);

// Quantity on sales orders
//
// An item's quantity on sales orders is what the open orders still have to ship of it: the open
// quantities (field 14) of their lines. A quotation and a closed order (0x02) hold nothing.
struct ord_open_quantity {
  int64_t item = 0;
  int64_t quantity = 0;  // 4 decimals
};
using ord_open_quantities = std::vector<ord_open_quantity>;
// What document r holds open, one entry per item (empty for a null record).
ord_open_quantities ord_open_by_item(memory_module *r);
// Moves the items' quantity on sales orders from what a document held open (before) to what it
// holds now (after), never below 0. Every change of an order goes through here: filing,
// deleting, invoicing and reversing an invoice.
void ord_move_on_orders(int16_t db, const ord_open_quantities &before,
                        const ord_open_quantities &after);
// The quantity on sales orders of the item at dma (4 decimals), 0 when it cannot be read.
int64_t ord_on_orders(int16_t db, int64_t item);

// Memorized documents
//
// The template document of a memorized record (0 when none).
int64_t ord_memorized_template(memory_module *memo);
// One more use of the memorized record at dma on the document date `day` (the limit flag set
// when the count reaches a nonzero limit), or one use taken back (never below 0). 1 = written.
int32_t ord_memorized_used(int16_t db, int64_t dma, uint16_t day);
int32_t ord_memorized_unused(int16_t db, int64_t dma);
