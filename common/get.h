// The lookup library's exports (`get`): customer, vendor, employee, account and inventory
// lookups and their search-help screens, the stand-in screens that add a name, and the
// background scan for a customer's unapplied receipts. Its exports are registered by ordinal
// under the library id lib_get when it loads.
#pragma once
#include <cstdint>

// Lookup results in the global block's shared result word (shared_result): cleared, with the
// word after it, at the start of every name lookup; callers test them after the call.
constexpr int64_t get_ui_chosen = 0x1000;      // a record was chosen (unique match or the list)
constexpr int64_t get_ui_list = 0x2000;        // a list was opened
constexpr int64_t get_ui_wrong_kind = 0x4000;  // the record found is not of the kind asked for
constexpr int64_t get_ui_failed = 0x8000;      // the lookup failed

// getnam flag bits (the low bits go on to the message boxes).
constexpr uint32_t get_nam_box_style = 0x2;        // box style; cleared for customer/vendor cards
constexpr uint32_t get_nam_keep_prompt = 0x100;    // the card does not write the ID back
constexpr uint32_t get_nam_no_fail_hold = 0x800;   // no failure bit for a typed text, no hold
constexpr uint32_t get_nam_no_fail = 0x2000;       // no failure bit for an empty or typed text
constexpr uint32_t get_nam_no_card = 0x10000;      // no card: read the record, copy its ID
constexpr uint32_t get_nam_quiet = 0x20000;        // exact search only: no suffix, list or '*'
constexpr uint32_t get_nam_stop_at_2 = 0x40000;    // the exact search gives up after index 2
constexpr uint32_t get_nam_no_links = 0x20000000;  // the list leaves out names with a customer

// Name kinds (getnam's kind; the field of the name record that links that kind's record).
constexpr int32_t get_kind_any = 0;
constexpr int32_t get_kind_customer = 1;
constexpr int32_t get_kind_vendor = 2;
constexpr int32_t get_kind_employee = 3;
constexpr int32_t get_kind_fourth = 4;

// The tables the lookups read, as every company database defines them (get_define_tables).
// A table is its name and the layouts of its indexes 1, 2, ... (common/rt/index.h).
//
// Name file "NAME": field 1 the ID number (and, as 64-bit values, the link to the name's
// customer record), 2 the name lines (elements 1, 2), fields 2, 3, 4 as 64-bit values the links
// to its vendor, employee and fourth-kind records, 4 the address lines, 5 city, 6 state, 7 ZIP,
// 9 phones (elements 1, 2), 10 notes (elements 1 to 4), 12 'Y' for the fourth kind, 14 status
// ("INACTIVE"), 21 phone labels; raw item -2 the flag word (get_name_*). Index 1 the ID, index 2
// each name line with the flag word at byte 12 and the line's element number, index 3 phone 1.
constexpr char get_name_table[] = "NAME";
constexpr const char *get_name_indexes[] = {"1/4008/12", "2/E008/12 -2/2/2 0/C/2", "9/4008/12"};
// Bits of the name's flag word (raw item -2), also at byte 12 of its index-2 keys.
constexpr uint16_t get_name_vendor_dormant = 0x1;
constexpr uint16_t get_name_customer_dormant = 0x2;
constexpr uint16_t get_name_employee_dormant = 0x4;
constexpr uint16_t get_name_fourth = 0x4;  // kind bit of the fourth kind (shares the bit)
constexpr uint16_t get_name_vendor = 0x8;
constexpr uint16_t get_name_customer = 0x10;
constexpr uint16_t get_name_employee = 0x20;
constexpr uint16_t get_name_dormant = 0x40;  // dormant as a plain name
constexpr uint16_t get_name_fourth_dormant = 0x8000;

// Customer "CUSTOMER": 1 the name link (64-bit), 2 price code, 3 credit limit (cents), 9 blanket
// discount (4 decimals), 63 flag letters on seed installations; raw items -16 the balance
// (8 bytes, cents) and -22 the flag bits (letters through acc_bits_to_flags; "0" inactive,
// "B" direct sale). Vendor "VENDOR": 1 the name link; raw item -8 the balance. Employee
// "EMPLOYEE": 1 the name link, 2 the social security number, 13 note lines (elements 1, 2).
constexpr char get_customer_table[] = "CUSTOMER";
constexpr char get_vendor_table[] = "VENDOR";
constexpr char get_employee_table[] = "EMPLOYEE";
constexpr const char *get_link_indexes[] = {"1/800B/8"};

// Receipt "RECEIPT": 1 the number, 2 per line the document it was applied to (64-bit, 0 = not
// applied), 5 per line the journal element holding its amount; raw item -2 its flag bits
// (letters through acc_bits_to_flags). Index 1 the number.
constexpr char get_receipt_table[] = "RECEIPT";
constexpr const char *get_receipt_indexes[] = {"1/4008/12"};

// Journal entries "JOURNAL": 1 the source document (64-bit), 2 the name it concerns (64-bit),
// 3 per element the G/L account of that element (64-bit); raw item -2 the entry's kind (2 = a
// customer's). Index 1 the source, 2 the accounts, 3 the kind and the name.
constexpr char get_journal_table[] = "JOURNAL";
constexpr const char *get_journal_indexes[] = {"1/800B/8", "3/A00B/8", "-2/2/2 2/800B/8"};
constexpr uint16_t get_journal_customer = 2;  // the kind of a customer's journal entries
// Bits of a G/L account's flag word (raw item -20, first byte) that make an unapplied receipt
// line a prepayment.
constexpr uint8_t get_account_prepay_bits = 0x2 | 0x4;

extern "C" {

// Per-work-space start: makes the calling work space's block when it has none (and logs the
// version once), then reads the lookup switches from the settings on every call.
void ini_G_get();
// The library's "version_info" export (the input library has a C function of that name): puts
// the build code "NONE" into the global block and returns the block.
void *get_version_info();

// Name lookups at the current prompt
//
// Looks up the current prompt's text (line cur_line of the running screen's prompt value):
// exact, then as a prefix, then shortened; a unique match shows its card, several open the pick
// list, none offers "add it now" (the AR, AP, EMP or NAME screen). -> the name's address, 0 =
// none; get_ui_* in the global block and the stay bit of pws_flags1 tell the caller the rest.
int64_t getnam(uint32_t flags, int32_t kind);
// getnam for a vendor, customer or employee; the result is also stored as the prompt's 64-bit
// value. A name of another kind is said ("ACME is not a vendor").
int64_t getap();
int64_t getar();
int64_t getemp();
// Prompt functions: the card of the name typed in the prompt (func_arg's first character is the
// kind, '0' to '3'); showname_emp with the employee's details.
void showname();
int32_t showname_emp();

// The stand-in add screens' file key: files the name typed into the running screen (a record
// of the kind argument names, "1" customer, "2" vendor, "3" employee, else a plain name),
// hands its address to the screen that opened this one (its handoff_dma) and ends the screen.
// 1 = filed; 0 = refused (said: no ID number, or the ID is taken).
int32_t get_file_name(const char *kind);

// Tables
//
// Defines the tables above with their indexes in database db (open for writing): up_ok of
// common/rt/userprefs.h or the first failure. Tables already there are kept.
int32_t get_define_tables(int32_t db);

// Prepayments
//
// Starts a thread that looks through the customer's journal entries for receipts with lines
// not applied to a document and, when it finds some, says so with one message. It works on
// copies of work_space's database number and the customer's address (dma_lo, dma_hi), in a
// work space of its own: the caller may be gone before it ends. Returns at once.
void FindPrepayReceipts(void *work_space, uint32_t dma_lo, uint32_t dma_hi);
// Kept for the journal program, which calls it per link of a field: does nothing.
void AdjustJob(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
               uint32_t);
// Test support: waits (at most ms) until every scan started has ended; 1 when none runs.
int32_t get_prepay_wait(uint32_t ms);

}  // extern "C"
