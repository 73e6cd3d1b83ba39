// The purchasing records: the purchase invoice ("PI"), the purchase order ("PO") and the
// disbursement ("CD") tables, each defined by one function with its fields, items, flags and
// indexes; and the back-references an order keeps in its items, auxiliary records and jobs,
// which the order program, the invoice program and the order-processing list all keep by the
// same rules through this module.
#pragma once
#include <cstdint>

#include "common/get.h"
#include "common/rt/memory_module.h"

// Purchase invoice "PI"
//
// The vendor, the date, the line amounts and accounts, the freight and the payable live in the
// invoice's transaction (field 1 element 1); the invoice keeps, per line, the number of the
// transaction line that carries it.
constexpr char pi_table_name[] = "PI";
enum pi_index : int16_t {
  pi_ix_number = 1,          // the invoice number (field 10), 20 characters
  pi_ix_vendor_invoice = 2,  // the vendor's invoice number (field 1), 20 characters
  pi_ix_items = 3,           // one key per line item (field 2's 64-bit elements)
  pi_ix_count = 3,
};
extern const char *const pi_index_layouts[pi_ix_count];
constexpr int32_t pi_number_width = 20;

// Text fields (element 0 the whole prompt value, n line n).
constexpr int16_t pi_fld_vendor_invoice = 1;  // "VI"
constexpr int16_t pi_fld_ordered = 2;         // "QO" per line, decimal text
constexpr int16_t pi_fld_received = 3;        // "QR" per line, decimal text
constexpr int16_t pi_fld_description = 4;     // "DS" per line
constexpr int16_t pi_fld_unit_cost = 5;       // "UP" per line, 4 implied decimals
constexpr int16_t pi_fld_tj_line = 6;         // per line: transaction line of the line
constexpr int16_t pi_fld_freight_line = 7;    // element 0: transaction line of the freight
constexpr int16_t pi_fld_payable_line = 8;    // element 0: transaction line of the payable
constexpr int16_t pi_fld_ob = 9;              // "OB"
constexpr int16_t pi_fld_number = 10;         // "PI"
constexpr int16_t pi_fld_terms = 11;          // "TR"
constexpr int16_t pi_fld_ship_via = 12;       // "SV"
constexpr int16_t pi_fld_pr = 13;             // "PR"
constexpr int16_t pi_fld_user_first = 14;     // "#0" .. "#9": fields 14 .. 23
constexpr int16_t pi_fld_oo = 24;             // "OO"
constexpr int16_t pi_fld_added = 25;          // "AD" per line, 2 implied decimals
constexpr int16_t pi_fld_jam = 26;            // "JAM" per line
constexpr int16_t pi_fld_jbd = 27;            // "JBD" per line

// 64-bit lists.
constexpr int16_t pi_link_tj = 1;             // 1: the transaction; 2: the voiding one
constexpr int16_t pi_link_item = 2;           // n: item of line n
constexpr int16_t pi_link_order = 3;          // the purchase order it was received against
constexpr int16_t pi_link_disbursements = 4;  // 1..: disbursements that pay it ("PB")
constexpr int16_t pi_link_serial = 5;         // n: auxiliary record 1 of line n
constexpr int16_t pi_link_invoices = 6;       // 1..: invoices whose payables count as paid
constexpr int16_t pi_link_lot = 7;            // n: auxiliary record 2 of line n
constexpr int16_t pi_link_location = 8;       // n: auxiliary record 3 of line n
constexpr int16_t pi_link_ship_to = 9;        // 1..: "ST" names
constexpr int16_t pi_link_jbd = 10;           // n: "JBD" value of line n
constexpr int16_t pi_link_psa = 11;           // n: "PSA" account of line n
constexpr int16_t pi_link_pcs = 12;           // n: "PCS" account of line n
constexpr int16_t pi_link_memorized = 13;     // the MEMORIZE record it was made from

// Fixed items.
constexpr int16_t pi_item_terms_number = -4;  // 4 bytes: used when field 11 is empty
constexpr int16_t pi_item_paid = -12;         // 8 bytes: paid amount, 2 implied decimals
constexpr int16_t pi_item_flags = -14;        // 2 bytes
constexpr int16_t pi_item_due = -16;          // 2 bytes: due date (day number)

// Bits of the flag word.
constexpr uint16_t pi_flag_void = 0x0001;
constexpr uint16_t pi_flag_paid = 0x0002;
constexpr uint16_t pi_flag_refiled = 0x0004;
constexpr uint16_t pi_flag_backordered = 0x0008;
constexpr uint16_t pi_flag_debit_memo = 0x0020;
constexpr uint16_t pi_flag_hold = 0x0080;
constexpr uint16_t pi_flag_credit_memo = 0x0100;
constexpr uint16_t pi_flag_specialized = 0x8000;
// Records of these kinds belong to other screens: the invoice program never shows them.
constexpr uint16_t pi_flags_not_shown =
    pi_flag_debit_memo | pi_flag_credit_memo | pi_flag_specialized;

constexpr int32_t pi_max_lines = 500;

// Defines the table and its indexes (a company database open for writing); one already defined
// keeps its records and gets the indexes it lacks. An up_result.
int32_t pi_define_table(int16_t db);
// The purchase-invoice file of db, 0 when the database has none. It names the file (with its
// index handles) in the global block's purchase-invoice group, where the record kinds, the
// search helps and the record engine's index upkeep find it.
uint16_t pi_file(int16_t db);
memory_module *pi_open_index(int16_t db, pi_index index);
// The invoice numbered `number` (by the index's key rules; only a whole key counts), other
// than except; 0 when none.
int64_t pi_find_number(int16_t db, const char *number, int64_t except);

// Purchase order "PO"
constexpr char po_table_name[] = "PO";
enum po_index : int16_t {
  po_ix_number = 1,  // the order number (field 1), 20 characters
  po_ix_vendor = 2,  // the vendor (field 1's first 64-bit element) and two zero bytes
  po_ix_open = 3,    // status byte (0 while not closed), then the number: the processing list
  po_ix_count = 3,
};
extern const char *const po_index_layouts[po_ix_count];
constexpr int32_t po_number_width = 20;
constexpr int32_t po_vendor_key_width = 10;

// Fields: each text holds one prompt's whole value (the column table); beside it the 64-bit
// elements below.
constexpr int16_t po_fld_number = 1;       // "PO"; 64-bit 0: the vendor's name record
constexpr int16_t po_fld_ordered = 2;      // "QO" per line; 64-bit i: line i's item
constexpr int16_t po_fld_description = 3;  // "DS"; 64-bit 2i-1, 2i: links 1, 2 of line i's account
constexpr int16_t po_fld_unit_cost = 4;    // "UC"; 64-bit 0, 2..5: links 1..5 of the header account
constexpr int16_t po_fld_fr = 5;           // "FR"; 64-bit i: line i's first auxiliary record
constexpr int16_t po_fld_cycles = 6;       // "NC" ("-1" no limit); 64-bit i: link 6 (job) of line i
constexpr int16_t po_fld_co = 7;           // "CO"; 64-bit i: line i's second auxiliary record
constexpr int16_t po_fld_ob = 8;           // "OB"; 64-bit i: line i's third auxiliary record
constexpr int16_t po_fld_terms = 9;        // "TR"; 64-bit 0: the ship-to name record
constexpr int16_t po_fld_ship_via = 10;    // "SV"; 64-bit i: link 3 of line i's account
constexpr int16_t po_fld_due = 11;         // "ND" per line; 64-bit i: link 4 of line i's account
constexpr int16_t po_fld_user0 = 12;       // "#0"; 64-bit i: link 5 of line i's account
constexpr int16_t po_fld_user1 = 13;       // "#1"; 64-bit 0: the MEMORIZE record
constexpr int16_t po_fld_oo = 22;          // "OO"
constexpr int16_t po_fld_cycle_code = 23;  // "CC"

// Fixed items (2 bytes unless noted).
constexpr int16_t po_item_date = -2;
constexpr int16_t po_item_terms_number = -6;  // 4 bytes
constexpr int16_t po_item_ship_date = -8;
constexpr int16_t po_item_cd_date = -10;
constexpr int16_t po_item_last_invoiced = -12;
constexpr int16_t po_item_flags = -14;

constexpr uint16_t po_flag_closed = 0x02;
constexpr uint16_t po_flag_refiled = 0x04;
constexpr uint16_t po_flag_cycle = 0x08;
constexpr uint16_t po_flag_keep_open = 0x10;

constexpr int32_t po_max_lines = 500;

int32_t po_define_table(int16_t db);
uint16_t po_file(int16_t db);
memory_module *po_open_index(int16_t db, po_index index);
int64_t po_find_number(int16_t db, const char *number, int64_t except);

// The links of an order line: its item and auxiliary records, and its account (link 6 the job).
struct po_line_links {
  int64_t item = 0;
  int64_t aux[3] = {};  // fields 5, 7, 8
  RelGL account{};
};
po_line_links po_line(memory_module *order, int32_t line);
// Lines of the order: up to the last line whose quantity, description or unit cost holds text
// or that has an item (at most po_max_lines).
int32_t po_line_count(memory_module *order);

// Disbursement "CD" (checks). Nothing in the purchasing programs writes it: invoices read the
// payments, the paycheck's number walk its numbers.
constexpr char cd_table_name[] = "CD";
constexpr char cd_number_layout[] = "1/4008/20";
constexpr int16_t cd_fld_number = 1;     // text: the check number; 64-bit 1: its transaction
constexpr int16_t cd_fld_paid_docs = 2;  // 64-bit 1..: documents it pays
constexpr int16_t cd_fld_tj_line = 5;    // text k: transaction line paying document k
int32_t cd_define_table(int16_t db);
uint16_t cd_file(int16_t db);
memory_module *cd_open_number_index(int16_t db);

// Back-references of an order
//
// An order is listed in the item of each of its lines (field 11), in the auxiliary records of
// those lines (field 4, from element 2: element 1 of that field is the auxiliary record's own
// location) and in the job its line accounts charge (field 16).
constexpr int16_t pur_item_orders = 11;
constexpr int16_t pur_aux_orders = 4;
constexpr int16_t pur_aux_orders_first = 2;
constexpr int16_t pur_job_orders = 16;

// Adds order to the list of the record at dma (file check against `file`, 0 = none): walking
// from element `first`, zero elements are dropped; the order found ends the walk (nothing more
// is written); at the end of the list it is appended. 1 added, 0 there already, -1 the record
// could not be read or written (nothing changed).
int32_t pur_add_reference(int16_t db, int64_t dma, uint16_t file, int16_t field, int16_t first,
                          int64_t order);
// Takes every copy of order and every zero element out of the list from element `first`:
// 1 removed, 0 not there, -1 not read or written.
int32_t pur_remove_reference(int16_t db, int64_t dma, uint16_t file, int16_t field, int16_t first,
                             int64_t order);
// The job's list: appended to only when order is missing from it. 1 added, 0 there, -1 failed.
int32_t pur_add_job_reference(int16_t db, int64_t job, int64_t order);
// Filing an order (its record as filed, at order_dma): every line's item, its auxiliary records
// and its account's job list the order.
void pur_link_order(int16_t db, memory_module *order, int64_t order_dma);
// Before refiling or deleting: the order leaves the lists of every line that has an item (its
// auxiliary records with it; lines without an item are passed over). Job lists keep it.
void pur_unlink_order(int16_t db, memory_module *order, int64_t order_dma);
