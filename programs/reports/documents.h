// The report programs that filing and the order and invoice screens start by name ("zrk115"
// the invoice form, "zrk185" the sales-order form, "zrk155" the picking and packing lists,
// "pos_40" the receipt): the documents they print as plain structs, the reader that fills them,
// and the layouts that print a filled one through the report run time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int rpg_lines_max = 200;  // lines of one document
constexpr int rpg_address_lines = 4;

// A name (its two lines) and its postal address: the street lines, then the city, state and
// ZIP; empty lines are left out when a form prints it.
struct rpg_address {
  char name[61];
  char name2[61];
  char line[rpg_address_lines][61];
  char phone[21];
};

// One line of a document. Quantities and prices carry four decimals (10000 = 1), amounts two.
struct rpg_line {
  char item[31];
  char description[61];
  int64_t quantity;  // x10000
  int64_t price;     // unit price x10000
  int64_t amount;    // hundredths
};

// Document kinds.
constexpr char rpg_invoice = 'I';
constexpr char rpg_order = 'O';
constexpr char rpg_purchase = 'P';        // read only: a purchase invoice is filled as an invoice
constexpr char rpg_purchase_order = 'Q';  // read only: a purchase order is filled as an order
// A paycheck: the employee in bill_to (his ID as customer), its stub lines (wages with hours
// and rate, taxes and deductions as amounts taken off), the gross pay as subtotal, the net pay
// as total and the amount in words as note[0].
constexpr char rpg_paycheck = 'K';

// A sales invoice or sales order as its forms print it. Money in hundredths.
struct rpg_document {
  char kind;          // rpg_invoice or rpg_order
  char number[21];    // document number
  char date[11];      // as the document shows it ("12/27/2026")
  char customer[21];  // customer number
  char po[21];        // customer's purchase order
  char terms[41];     // terms text ("Net 30")
  char ship_via[21];
  char currency[9];    // the document's currency code when it is not the company's own; "" home
  rpg_address seller;  // the company: its own name record, else its name alone
  rpg_address bill_to, ship_to;
  int32_t line_count;
  rpg_line lines[rpg_lines_max];
  int64_t subtotal, tax, freight, total, paid;  // in the document's currency
  char note[2][81];                             // printed under the totals
};

// Results of a reader.
enum rpg_read_result : int32_t {
  rpg_read_ok = 0,
  rpg_read_missing = 1,  // no document of that number
  rpg_read_no_file = 2,  // the company has no file of that kind of document
};

// Fills doc (zeroed by the caller) with the document of that kind and number.
using rpg_reader = int32_t (*)(char kind, const char *number, rpg_document *doc);

// Forms of rpg_print_document.
enum rpg_form : int32_t {
  rpg_form_invoice = 1,         // "INVOICE", prices and totals
  rpg_form_order = 2,           // "SALES ORDER"
  rpg_form_purchase = 3,        // "PURCHASE INVOICE": the vendor's invoice, its costs and freight
  rpg_form_purchase_order = 4,  // "PURCHASE ORDER": the vendor, the ship-to, the lines at cost
  rpg_form_paycheck = 5,        // "PAYCHECK": the check and its stub
};

extern "C" {

// The reader the programs use (null: the record engine's, rpg_read_records).
void rpg_set_reader(rpg_reader reader);
int32_t rpg_read_document(char kind, const char *number, rpg_document *doc);
// Reads what the record engine holds of a document: found by its number in the document-number
// index of the company's invoice (or order) file.
int32_t rpg_read_records(char kind, const char *number, rpg_document *doc);
// The purchase invoice of that number in the company's purchase-invoice file: the vendor (as
// bill_to and customer), its lines at their unit costs and posted amounts, the freight, the
// total payable and what was paid.
int32_t rpg_read_purchase(const char *number, rpg_document *doc);
// The purchase order of that number in the company's purchase-order file: the vendor (as
// bill_to and customer), the ship-to name, its lines at their unit costs and its total.
int32_t rpg_read_purchase_order(const char *number, rpg_document *doc);
// The paycheck of that number in the company's paycheck file: its employee, date, stub lines
// and net pay, read back through its journal entry.
int32_t rpg_read_paycheck(const char *number, rpg_document *doc);

// Layouts: each prints one document as a report of its own in the calling work space (begun,
// printed and ended), through the report run time's page sink.
void rpg_print_document(const rpg_document *doc, int32_t form);
// Variant 1 the picking list, 2 the packing slip.
void rpg_print_list(const rpg_document *doc, int32_t variant);
// A paycheck: the check's face (the employee, its number and date, the net pay in figures and
// in words) over its stub (its lines, the gross and the net pay).
void rpg_print_paycheck(const rpg_document *doc);
// The narrow receipt of the point of sale.
void rpg_print_receipt(const rpg_document *doc);

// The rows of the last page the calling thread's last layout printed (its trailing blanks cut;
// "" past its rows) and the pages that layout printed.
const char *rpg_last_page_row(int32_t row);
int32_t rpg_last_pages();
// Nonzero when that layout went to the screen (its preview was shown, and closed, before the
// layout's end).
int32_t rpg_last_to_screen();
// Nonzero when that layout went nowhere: its printer or file failed, or was not there (said
// to the user as it failed).
int32_t rpg_last_failed();

// Texts: an amount in hundredths with thousands separators ("1,234.50"), a quantity with four
// decimals without its trailing zeros ("2.5", "12").
void rpg_money(int64_t hundredths, char *out, int32_t room);
void rpg_quantity(int64_t scaled, char *out, int32_t room);

}  // extern "C"

// What the readers share: a name record's name and address (its number into number), the
// company's own, and a day as the forms print it ("12/03/2026").
void rpg_fill_address(int16_t db, int64_t name, rpg_address *out, char *number, size_t room);
void rpg_fill_seller(int16_t db, rpg_address *out);
std::string rpg_date_text(uint16_t day);
