// Document services (`access`): screen and page tests, record kinds, document numbers and
// flag letters, document events and the void/delete questions, the supervisor password,
// payment terms, today's date and the accounting period, site keys and workstation settings.
#pragma once
#include <cstdint>

#include "rt/memory_module.h"

// Terms block: what acc_terms fills from the company's terms table. Programs keep it in their
// data blocks and test its flag word.
struct acc_terms_block {
  int32_t discount_pct;   // 0: discount percent, 4 decimals (the point-of-sale discount)
  int16_t due_days;       // 4: days from the document date until due
  int16_t discount_days;  // 6: days in which the discount may be taken
  int32_t terms_number;   // 8: number of the terms (0 = none)
  char code[20];          // 12: terms code, upper case
  uint32_t flags;         // 32: acc_terms_* bits
};

// Bits of acc_terms_block::flags. Those the terms table gives are stored with each terms; the
// library itself sets cash for "CASH" and the "CASH," prefix, and credit for ",CRMEMO".
constexpr uint32_t acc_terms_cash = 0x1;               // cash terms: paid at once
constexpr uint32_t acc_terms_card = 0x8;               // card terms (or the third account's)
constexpr uint32_t acc_terms_credit = 0x200;           // credit invoice
constexpr uint32_t acc_terms_kind_r = 0x800;           // point-of-sale kind "R"
constexpr uint32_t acc_terms_invoice_kind = 0x1000;    // the document gets flag 0x100
constexpr uint32_t acc_terms_customers_only = 0x4000;  // not for a cash sale (kind "L")
constexpr uint32_t acc_terms_no_discounts = 0x80000;   // no line discounts
constexpr uint32_t acc_terms_debit_card = 0x200000;    // debit-card terms
constexpr uint32_t acc_terms_gift_card = 0x2000000;    // gift-card terms
// The sales invoice reads the customers-only bit as its own: the invoice posts a cash transfer.
constexpr uint32_t acc_terms_cash_transfer = acc_terms_customers_only;

// The standard terms every company has without a table entry (an entry of the same code takes
// their place). Their description is the code itself, so that a program can test the text.
//   CASH, CHECK  cash                      CC  card
//   DC           cash | debit card         GC  card | gift card
//   CRMEMO       credit invoice            REPAIR  none (a repair is filed as ",CRMEMO")
//   NET n        due in n days (0-999)
// Markers of a terms text: "CASH," in front makes any terms cash terms; ",CRMEMO" behind makes
// a credit invoice; ";PRE-AUTH" behind (card terms whose payment was authorised beforehand) is
// kept on the description and changes no flag.
constexpr char acc_terms_cash_prefix[] = "CASH,";
constexpr char acc_terms_credit_suffix[] = ",CRMEMO";
constexpr char acc_terms_pre_auth_suffix[] = ";PRE-AUTH";

// The terms table is kept as company settings (userprefs, scope 0):
//   "TERMS <code>"    = description;due days;discount days;discount percent;flags
//                       (discount percent with up to 4 decimals, flags hex: "NET 30;30;0;0;0")
//   "TERMS NUMBER <n>" = code of terms number n
// The supervisor password is the company setting "SUPERVISOR PASSWORD": a salted slow hash
// (libsodium crypto_pwhash_str), never the password itself. Other settings read here: "SITE
// KEY" (comma-separated site keys), "SEED INSTALL" (Y = a seed installation), "PERIOD START"
// and "PERIOD END" (MMDDYYYY) of the current accounting period.

// Document events of acc_doc_event.
constexpr int32_t acc_event_filed = 1;
constexpr int32_t acc_event_deleted = 2;
constexpr int32_t acc_event_voided = 8;
constexpr int32_t acc_event_unvoided = 128;

// The number-prompt check event of acc_check_docno.
constexpr int32_t acc_docno_check_event = 0xFFFE;

// Longest document number acc_check_docno accepts.
constexpr int32_t acc_docno_max = 20;

// What the screen run time and the record engine register, each may be null: showing a page
// (returns the page shown); reading a record by address (a module the caller frees with
// sb_free_module, null when none); the file number of a record kind in a database (0 unknown);
// whether the signed-on user may see an employee (0 hides it; any other answer leaves it to
// the rights).
struct acc_hooks {
  int32_t (*goto_page)(int32_t page);
  memory_module *(*read_record)(int32_t db, int64_t dma);
  int32_t (*kind_file)(int32_t db, const char *kind);
  int32_t (*employee_visible)(int64_t employee);
};

// The rights that show employees' names: the paycheck program's entry (class, item) and bit,
// or the system operator's (the supervisor) in either of its two entries.
constexpr uint32_t acc_payroll_right_class = 16, acc_payroll_right_item = 17,
                   acc_payroll_right_bit = 0x1;
constexpr uint32_t acc_sysop_right_class = 0x10000000, acc_sysop_right_class2 = 0x40,
                   acc_sysop_right_bit = 0x8000;

// Listener of document events (a library that keeps something in step with documents).
typedef void (*acc_doc_listener)(memory_module *record, memory_module *old_record, const char *kind,
                                 int32_t event, void *context);

extern "C" {

// Screens and pages
//
// Nonzero when a screen of that name (case-blind) runs: level 0 the current screen, n the
// screen n work spaces up the parent chain, 0xFFFF any screen of the chain.
int32_t acc_screen_is(int32_t level, const char *name, int32_t reserved);
// Shows page n of the current screen (0 only asks) and returns the page shown. Without the
// screen library's hook only the work space's page number changes (n up to its page count).
int32_t acc_goto_page(int32_t n);
void acc_set_hooks(const acc_hooks *hooks);  // null removes them
// The hooks in force, so that one library can fill its own entry and keep the others'.
void acc_get_hooks(acc_hooks *out);

// Records
//
// Nonzero when the record (or, when record is null, the record at dma read through the hook)
// is of that kind: its file is the kind's file in its database ("SI", "PI", "TJ", "GJ" from
// the global block's file tables, others through the hook).
int32_t acc_rec_is(uint32_t dma_lo, uint32_t dma_hi, memory_module *record, const char *kind);
int32_t acc_rec_fileno(memory_module *record);  // 0 when it is no sound module

// Document numbers and flags
//
// Nonzero when the typed number is refused: it is longer than acc_docno_max, holds a control
// or separator byte, or (for acc_docno_check_event) is empty or all blanks.
int32_t acc_check_docno(int32_t event, const char *text);
// Increments the last run of digits in place, keeping its width and what stands around it
// ("INV0099" -> "INV0100", "A9" -> "A10", "12-B" -> "13-B"); a text without digits gets "1"
// appended. max is what the buffer holds. 0 = done; nonzero = refused (null, no room), text
// unchanged.
int32_t acc_next_number(char *text, int32_t max);
// Replaces the last digit by the check digit of the digits before it (the mod-10 "Luhn"
// scheme: from the right, every second digit doubled, digits of the products added; the
// check digit brings the sum to a multiple of 10). 0 = done, nonzero = no digit.
int32_t acc_check_digit(char *text);
// A number of `width` digits (at most 18) between the digit texts low and high, different at
// each call in the process and, as far as it can be, between processes: a name of the caller's
// own for a file of one work space. In a per-thread buffer; "" when the bounds do not read.
const char *acc_number_text(int32_t width, const char *low, const char *high);
// Flag letters: '0'-'9' stand for bits 0x1 to 0x200 and 'A'-'V' for 0x400 to 0x80000000 (the
// letter k of "0123456789ABCDEFGHIJKLMNOPQRSTUV" for bit 1 << k); other letters have no bit.
// A caller keeping a 16-bit word takes the low half: the letters '0'-'F', as always.
uint32_t acc_flags_to_bits(const char *letters);
// Told that a screen's prompts were rebuilt from its record (the designer's launch-screen
// sample); nothing needs doing here.
void acc_screen_notice();
// buf (a text: the document's letters, or "") := the letters of mask's bits in ascending
// order, then buf's other letters as they stood. max is what buf holds; nullptr and buf
// unchanged when the result would not fit.
char *acc_bits_to_flags(uint32_t mask, char *buf, int32_t max);
// The same for a 16-bit word: only '0'-'F' stand for bits, every other letter of buf (from
// 'G' on) is kept as it stood. The uint16_t overload of acc_bits_to_flags below calls it.
char *acc_bits_to_flags16(uint16_t mask, char *buf, int32_t max);

// Document events and questions
//
// Reports a document event (acc_event_*) to every listener. 0, or nonzero for an unknown event.
int32_t acc_doc_event(memory_module *record, memory_module *old_record, const char *kind,
                      int32_t event);
int32_t acc_listen_doc_events(acc_doc_listener fn, void *context);  // 0 = added (8 at most)
void acc_unlisten_doc_events(acc_doc_listener fn, void *context);
// answer (2 bytes at least) holds the preset letter; the user's letter replaces it and is
// returned: 'V' void, 'D' delete, 'Q' quit (Esc keeps the preset).
int32_t acc_ask_void(char *answer);
int32_t acc_ask_unvoid(char *answer);  // 'U' un-void, 'D' delete, 'Q' quit
int32_t acc_ask_delete(char *answer);  // 'D' delete, 'Q' keep
// Asks for the supervisor password (echoed as '*', never logged): nonzero when it matches the
// stored hash. No password set, an empty or a wrong answer: refused with a message.
int32_t acc_ask_supervisor();
// Stores the hash of password as the supervisor password (null or "" removes it). 0 = done.
int32_t acc_set_supervisor_password(const char *password);

// Terms
//
// Looks code up (flag 0) and fills block (may be null); the description into out (max; out
// may be null) and returned. code and out may be the same buffer. Flag 1: code holds the
// document's flag letters and the terms become a credit invoice's.
char *acc_terms(int32_t flag, const char *code, acc_terms_block *block, char *out, int32_t max);
// The code of terms number n into out (max characters); "" when there is none.
char *acc_terms_code(int32_t number, char *out, int32_t max);
// date_text (MMDDYY or MMDDYYYY) becomes the due date under the terms, in the same form;
// a text that is no date stays as it is.
char *acc_terms_text(const acc_terms_block *block, char *date_text);

// Dates
//
// Today: the work date of the global block, else the system date; buf (9 bytes, may be null)
// gets it as MMDDYYYY.
uint16_t acc_today(char *buf);
// The stamp a filed document keeps of the day it was filed on: the work date's day number (the
// system date's when no work date is set).
uint16_t acc_stamp();
const char *acc_time_text();  // the time of day as "HHMMa"/"HHMMp", in a per-thread buffer
// First day of the current accounting period, 0 = none; *end (may be null) its last, 0 = none.
uint16_t acc_period_start(uint16_t *end);
// The day number of a typed date (MMDDYY or MMDDYYYY, '/' or '-' between the parts allowed),
// 0 when the text is no date.
uint16_t acc_check_date(const char *text);
// A date typed at a document's date prompt, told to the library: it keeps nothing of it.
void acc_entry_note(const char *text);
// The date of the document being entered, as the seed invoice's date prompt took it: kept for
// the calling thread (at most 49 characters); nothing else follows from it. acc_noted_date
// gives the last one kept ("" when none).
void acc_note_date(const char *text);
const char *acc_noted_date();
// The date an invoice's date prompt kept (after acc_check_docno passed it), handed on: 0 when
// it is taken, as the prompt handler returns it. The library keeps nothing of it.
int32_t acc_docno_accept(const char *date_text);
// The check of the current prompt's value that some screens ask for: nothing to check here.
int32_t acc_prompt_check();

// Employees
//
// Nonzero when the signed-on user may see employee names: the payroll right or the supervisor
// (system operator). employee is the employee record's address (0 is no employee: visible).
int32_t acc_employee_allowed(int64_t employee);
// acc_employee_allowed, and the hook (acc_hooks::employee_visible) when one is set: an answer
// of 0 hides the employee. The callers ask only while the global block's privacy_flags has
// gb_privacy_employees.
int32_t acc_employee_visible(int64_t employee);

// Nonzero when the signed-on user may use the record at address in a walk over employees (a
// batch of paychecks): the rule of acc_employee_visible. The callers ask only while the global
// block's privacy_flags has gb_privacy_employees, which acc_restrictions_load sets.
int32_t acc_may_use_record(int64_t address);
// Sets gb_privacy_employees of the global block when the signed-on user's setting "RESTRICT
// EMPLOYEES" begins with "Y" and clears it otherwise: off unless that setting turns it on.
void acc_restrictions_load();

// A number or date the user typed that acc_check_docno refused: the cursor stays on the
// prompt (pws1_stay of the calling work space) to have it typed again. 1 = refused.
int32_t acc_refuse_input(const char *text);

// Installation
void acc_defaults_loaded(memory_module *system_defaults);  // kept for later reads
int32_t acc_site_is(const char *site_key);
int32_t acc_is_seed_install(int32_t flag);  // 1 for a seed installation, else 0
// Workstation settings: the file "STATION.TXT" in the station folder (set by the host; else
// the user's configuration folder), one section per workstation id of the global block.
char *acc_station_get(const char *key, char *out, int32_t max);
int32_t acc_station_set(const char *key, const char *value);  // 0 = stored
void acc_set_station_folder(const char *folder);
// The global block's station id from the setting "STATION ID" (kept apart from the sections of
// ids, so that a start finds it): the host calls it when it starts.
void acc_load_station_id();

// Scale
//
// The scale's reading now: its weight as a decimal text into reading (max characters, "" when
// there is none) and its unit as the scale names it ("LB", "KG"; "" when it names none) into
// unit. The scale is the serial device of the station setting "SCALE PORT" (its baud rate in
// "SCALE SPEED"); without the setting there is no reading. 1 = a reading, else 0.
int32_t acc_get_weight(char *reading, int32_t max, char *unit, int32_t unit_max);

}  // extern "C"

// The calendar time the dates and the time of day above are taken from, in seconds since 1970
// (the system's clock; null gives it back). Fixtures that compare two runs' screens hold it.
void acc_set_clock(int64_t (*seconds)());

// A 16-bit flag word keeps the letters from 'G' on as the document's own (acc_bits_to_flags16).
inline char *acc_bits_to_flags(uint16_t mask, char *buf, int32_t max) {
  return acc_bits_to_flags16(mask, buf, max);
}
