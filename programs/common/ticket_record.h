// The time-ticket record: one record per ticket (one employee, one pay period, its lines), written
// by the time-ticket program and read and marked by the paycheck programs; its table
// "TIMETICKET" with the index by employee both paycheck programs read, and the "WAGETABLE"
// record of the company's wage codes.
//
// Each line column of the ticket screen is stored whole, all lines in text element 0 of one
// field, lines separated by the element separator; the 64-bit values of the lines are stored per
// line (element i = line i).
#pragma once
#include <cstdint>

struct memory_module;

namespace tt_field {
// Text fields (the columns of the screen) and, in the same fields, the 64-bit elements.
constexpr int16_t dates = 1;       // "DT"; 64-bit element 0: the employee's name record ("NM")
constexpr int16_t times_from = 2;  // "TF"; 64-bit 2i-1, 2i: line i's first and second links
constexpr int16_t times_to = 3;    // "TT"
constexpr int16_t hours = 4;       // "UN" (hundredths); 64-bit 0: the paycheck that used it
constexpr int16_t rates = 5;       // "RT"; 64-bit i: line i's category item ("CA")
constexpr int16_t jobs = 6;        // 64-bit i: line i's job (sixth link); any starts labor posting
constexpr int16_t link3 = 7;       // 64-bit i: line i's third link (text: not written)
constexpr int16_t descriptions = 8;     // "DS"; 64-bit i: line i's fourth link
constexpr int16_t ad_column = 9;        // "AD"; 64-bit i: line i's fifth link
constexpr int16_t pay_codes = 10;       // "CD"; 64-bit 0: the labor posting's journal record
constexpr int16_t labor_class = 11;     // "WC"; 64-bit i: line i's "JBD" value
constexpr int16_t column0 = 12;         // "#0" to "#9" are fields 12 to 21
constexpr int16_t job_sales_acct = 12;  // 64-bit i: line i's job sales account ("JSG")
constexpr int16_t job_cost_acct = 13;   // 64-bit i: line i's job cost account ("JCG")
constexpr int16_t wage_codes = 22;      // "CW"
constexpr int16_t job_costs = 23;       // "JCS" (cents)
constexpr int16_t labor_charges = 24;   // "JAM" (cents)
constexpr int16_t jbd_column = 25;      // "JBD"
// Raw items, 2 bytes each.
constexpr int16_t period_start = -2;  // day number of "SD"
constexpr int16_t period_end = -4;    // day number of "ED"
constexpr int16_t flag_word = -6;     // written only when nonzero
}  // namespace tt_field

// Bits of the flag word. The four low bits are the programs' own; the "FL" prompt's letters
// give the bits from 0x10 up.
constexpr uint32_t tt_flag_paid = 0x1;   // a paycheck used the ticket (the paycheck program's)
constexpr uint32_t tt_flag_rate3 = 0x2;  // rates carry three decimals (rate divisor 10)
constexpr uint32_t tt_flag_rate4 = 0x4;  // rates carry four decimals (rate divisor 100)
constexpr uint32_t tt_flag_final = 0x8;  // for a final paycheck ("FI" = "Y")
constexpr uint32_t tt_flag_own = 0xF;    // no letter of "FL" sets or clears these

// The tables. Index 1 of "TIMETICKET" runs over the employee: the name record's address
// (field 1, 64-bit element 0) followed by a zero byte. "WAGETABLE" holds one record keyed
// "WAGETABLE" (field 1): field 6 the wage codes, field 7 their descriptions.
constexpr char tt_table_name[] = "TIMETICKET";
constexpr char tt_index_by_employee[] = "1/B/8 -6/10/1";
constexpr uint32_t tt_employee_key_length = 10;  // 8 + 1, raised to even
constexpr char tt_wage_table_name[] = "WAGETABLE";
constexpr char tt_wage_table_index[] = "1/4008/20";

// Defines both tables in db (open for writing), as a company database gets them; tables already
// defined are kept. up_ok or the first failure (rt/userprefs.h).
int32_t tt_define_tables(int16_t db);
// The file of the tickets in db; 0 when the table is not defined.
uint16_t tt_ticket_file(int16_t db);
// Nonzero when the record at dma in db is a time ticket.
bool tt_is_ticket(int16_t db, int64_t dma);

// The flag word a filing stores: the bit 1 of the ticket as read (only the paycheck programs set
// or clear it), the rate divisor's decimals (10: 2, 100: 4), 8 for a final paycheck, and the
// "FL" letters' bits from 0x10 up: a letter of the four low bits (a typed "0" would mark an
// unpaid ticket paid) is not taken.
uint32_t tt_flag_word(uint32_t letter_bits, uint32_t as_read, int64_t rate_divisor, bool final);

// The index by employee: the element (key and record address, room for ixbest/ixexac: K + 16
// bytes) of name_dma's tickets, record address 0.
void tt_employee_element(int64_t name_dma, uint8_t out[tt_employee_key_length + 16]);
// The first ticket of the employee in db in the index by employee; 0 when none.
int64_t tt_first_ticket_of(int16_t db, int64_t name_dma);
