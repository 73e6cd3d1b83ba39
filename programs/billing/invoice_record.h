// The sales invoice record: its table, fields and raw items, the flag word, and the elements
// of its transaction-journal entry the record names. Showing, filing, voiding and the other
// programs that read invoices (search helps, reports, the seed and nursery programs) share it.
#pragma once
#include <cstdint>

// The table of the database that holds the invoices. Index 1 runs over the invoice number,
// index 2 over the customer PO number behind a class byte: the void bit of the flag word (0 the
// PO of a current invoice, 1 of a voided one).
constexpr char inv_table_name[] = "SI";
constexpr const char *inv_table_indexes[] = {"1/4008/20", "-14/E/0 17/4008/20"};
constexpr int inv_number_max = 20;  // characters of an invoice or PO number in the keys

// Fields. Every element carries a text and a 64-bit value side by side; "link" names the value.
constexpr int16_t inv_fld_number = 1;  // text: the number; link 1: journal entry, 2: cash transfer
constexpr int16_t inv_fld_items = 2;   // link per line: the item record
constexpr int16_t inv_fld_order = 3;   // link 0: sales order or quote ("SO")
constexpr int16_t inv_fld_salesman = 4;     // link 0: salesman name record ("SM")
constexpr int16_t inv_fld_line_links = 5;   // link per line: the record of the "CR" line
constexpr int16_t inv_fld_ship_to = 6;      // link 0: ship-to name record ("ST")
constexpr int16_t inv_fld_applies_to = 7;   // link per element: the invoice this one applies to
constexpr int16_t inv_fld_lot = 8;          // link per line: the item's second companion ("IN"+1)
constexpr int16_t inv_fld_serial = 10;      // link per line: the third companion ("IN"+2)
constexpr int16_t inv_fld_sales = 11;       // text per line: sales entry; link: fourth companion
constexpr int16_t inv_fld_cost = 12;        // text per line: cost entry; link 0: the carried record
constexpr int16_t inv_fld_inventory = 13;   // text per line: inventory entry
constexpr int16_t inv_fld_tax = 14;         // text 0: the tax entry
constexpr int16_t inv_fld_receivable = 15;  // text 0: the receivable entry
constexpr int16_t inv_fld_cash = 16;        // text 0: the cash entry
constexpr int16_t inv_fld_po = 17;          // text: the customer PO number ("PO")
constexpr int16_t inv_fld_terms = 18;       // text: terms ("TR"); link 0: the memorized document
constexpr int16_t inv_fld_tax_code = 56;    // text: the tax jurisdiction

// Fields of the prompts the record-copy table names (prompt "QO" is field 5 etc.) that the
// showing and filing routines also read.
constexpr int16_t inv_fld_ordered = 5;   // "QO" per line, 4 decimals
constexpr int16_t inv_fld_shipped = 6;   // "QS" per line, 4 decimals
constexpr int16_t inv_fld_describe = 7;  // "DS" per line
constexpr int16_t inv_fld_price = 9;     // "UP" per line, 4 decimals
constexpr int16_t inv_fld_taxable = 10;  // "TX" per line

// Raw items (field number, width).
constexpr int16_t inv_item_terms_number = -4;  // 4 bytes: number of the terms (0 = none)
constexpr int16_t inv_item_paid = -12;         // 8 bytes: amount paid, hundredths
constexpr int16_t inv_item_flags = -14;        // 2 bytes: inv_flag_* bits
constexpr int16_t inv_item_order_date = -16;   // 2 bytes: day number of "OD"
constexpr int16_t inv_item_tax_rate = -18;     // 2 bytes: tax rate x 100,000 (8.25 % = 8250)
constexpr int16_t inv_item_ship_date = -22;    // 2 bytes: day number of "SD"
constexpr int16_t inv_item_due_date = -24;     // 2 bytes: day number of "DD"

// Bits of the flag word (item -14); the flag letters of "FL" are acc_flags_to_bits of it.
constexpr uint16_t inv_flag_void = 0x1;
constexpr uint16_t inv_flag_paid = 0x2;
constexpr uint16_t inv_flag_refiled = 0x4;
constexpr uint16_t inv_flag_backordered = 0x10;
constexpr uint16_t inv_flag_credit = 0x20;  // a credit invoice (from the terms)
constexpr uint16_t inv_flag_cash_transfer = 0x80;
constexpr uint16_t inv_flag_memo_kind = 0x100;  // a debit memo (from the terms)
// Debit and credit memos have their own screen.
constexpr uint16_t inv_flag_memo = inv_flag_credit | inv_flag_memo_kind;

// Defines the invoice table with its indexes in db (open for writing), as a company database
// gets it; a table already defined is kept. up_ok or the first failure (rt/userprefs.h).
int32_t si_define_invoice_table(int16_t db);
