// The lookup library's exports (`get`): customer, vendor, employee, account and inventory
// lookups and their search-help screens, the stand-in screens that add a name, and the
// background scan for a customer's unapplied receipts. Its exports are registered by ordinal
// under the library id lib_get when it loads.
#pragma once
#include <cstdint>

struct memory_module;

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

// getgl flag bits.
constexpr uint32_t get_gl_center_alone = 0x8;       // a center without an account is accepted
constexpr uint32_t get_gl_keep_prompt = 0x100;      // the rebuilt text is not written back
constexpr uint32_t get_gl_no_checks = 0x800;        // no check messages, no failure bit
constexpr uint32_t get_gl_no_fail = 0x2000;         // an empty or unfound text sets no failure
constexpr uint32_t get_gl_no_card = 0x10000;        // no account card
constexpr uint32_t get_gl_quiet = 0x20000;          // exact searches only: no wildcards, lists
constexpr uint32_t get_gl_stop_at_first = 0x40000;  // a search gives up at an index without match
constexpr uint32_t get_gl_closed_ok = 0x200000;     // a closed job is accepted
constexpr uint32_t get_gl_no_job_centers = 0x20000000;  // the job's profit centers are not added
constexpr uint32_t get_gl_any_job = 0x40000000;         // job classes are found as well as jobs
constexpr uint32_t get_gl_classes_only = 0x80000000;    // job classes only; with 0x8 centers only

// A G/L posting target: an account, up to four profit or cost centers and a job, each a record
// address (0 = none). Records keep it in six consecutive fields, six consecutive elements of one
// field, or six prompts in a row; its text form is the account number, each center's number
// (beginning with '.') and "+" with the job number.
struct RelGL {
  int64_t gl_account;  // the G/L account record
  int64_t center1;     // profit or cost centers: G/L records flagged get_acct_center
  int64_t center2;
  int64_t center3;
  int64_t center4;
  int64_t gl_job;  // a job record
};
static_assert(sizeof(RelGL) == 48);

// Modes of GetRelGL, PutRelGL, GetSubRelGL and PutSubRelGL: the links read and written (the
// others read as 0 and are not written).
constexpr int16_t get_relgl_all = 0;             // all six
constexpr int16_t get_relgl_no_job = 1;          // the account and the four centers
constexpr int16_t get_relgl_account_center = 2;  // the account and the first center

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

// G/L accounts "GL": 1 the account number (centers' numbers begin with '.'), 2 the
// description, 3 as 64-bit elements 1, 2, ... the centers the account may be used with (none =
// any), 11 a note line; raw items -16 the balance (8 bytes, cents) and -20 the flag word
// (4 bytes, get_acct_*). Index 1 the number, index 2 the description.
constexpr char get_gl_table[] = "GL";
constexpr const char *get_gl_indexes[] = {"1/4008/29", "2/4008/30"};
constexpr uint32_t get_acct_center = 0x1;              // a profit or cost center
constexpr uint32_t get_acct_non_postable = 0x40;       // nothing is posted to it
constexpr uint32_t get_acct_dormant = 0x4000000;       // dormant (also non-postable)
constexpr uint32_t get_acct_needs_center = 0x8000000;  // a profit or cost center is required

// Jobs "JOB": 1 the job number, 2 the description, 3 a second description, 6 the parent job
// (64-bit), 20 the job's profit centers (64-bit elements 1 to 4), 23 a record whose field 1
// names the job in lists and cards (64-bit); raw item -2 the flag word (get_job_*). Index 1 the
// number, index 2 the description.
constexpr char get_job_table[] = "JOB";
constexpr const char *get_job_indexes[] = {"1/4008/29", "2/4008/30"};
constexpr uint16_t get_job_closed = 0x1 | 0x2;  // either bit: the job is closed
constexpr uint16_t get_job_class = 0x20;        // a job class, not a job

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

// Inventory items "INVENTORY": 1 the item number, 2 the description, 3 the part number
// (element 1) and, as 64-bit elements 1, 2, ..., the components of a kit, 7 to 10 the quantity
// table (one element per entry: text of 7 the unit cost, text of 8 the quantity, both scaled
// texts with 4 decimals; 64-bit of 7 the serial record, of 8 the lot record, of 9 the location
// record, of 10 the source link), 11 purchase documents on order (64-bit elements), 12
// documents holding committed quantities (64-bit elements), 16 notes, 26 the category ("LABOR"
// marks labor items); raw items -2 the flag word (2 bytes, get_item_*) and -50 (4 bytes,
// signed; below 0: the card takes the lot record's quantity). Index 1 the number, 2 the
// description, 3 the part number, 4 the category, 5 labor items (flag bit 0x10), 6 the pallet
// index: one key per pallet the item is on, the pallet's tag (field 37, an element per pallet)
// in 10 bytes and the element number; element k of field 38 is the item's quantity on that
// pallet (a scaled text with 4 decimals).
constexpr char get_item_table[] = "INVENTORY";
constexpr const char *get_item_indexes[] = {"1/4008/20",           "2/4008/30",
                                            "3/4008/20",           "26/4008/12 1/4008/20",
                                            "-2/800E/4 1/4008/20", "37/A008/10 0/C/2"};
constexpr int16_t get_item_by_pallet = 6;
constexpr int16_t get_item_pallet_tags = 37;
constexpr int16_t get_item_pallet_quantities = 38;
constexpr uint16_t get_item_labor = 0x110;         // both bits, with the category "LABOR"
constexpr uint16_t get_item_dormant = 0x200;       // dormant
constexpr uint16_t get_item_aux_required = 0x400;  // an auxiliary record is required
constexpr uint16_t get_item_hidden_a = 0x4000;     // passed over with directory flag 0x10000000
constexpr uint16_t get_item_hidden_b = 0x8000;     // passed over with directory flag 0x8000000

// Further parts of the item record that the inventory adjustments keep: raw items -10 the
// current unit cost (8 bytes, 4 decimals), -14 and -18 two counters (4 bytes each), -26 the
// unit divisor (4 bytes, 4 decimals: 10000 = 1), -34 the price mode (8 bytes; all bits set:
// the prices follow the margins), -42 the last cost as a kit's component (8 bytes), -50 the
// type word (4 bytes, get_type_*; a fixed-cost item's factor in bits 25 to 31); field 9 the
// prices (elements, 4 decimals), 13 a kit's component quantities (elements, 4 decimals, beside
// the component links of field 3), 17 the margins (elements, hundredths of a percent: 10000 =
// 100 %), 18 the cost formula ("*N" adds N percent, "/N" adds 100 / N times the cost, "N" adds N
// cents).
constexpr int16_t get_item_cost = -10;
constexpr int16_t get_item_counter1 = -14;
constexpr int16_t get_item_counter2 = -18;
constexpr int16_t get_item_divisor = -26;
constexpr int16_t get_item_price_mode = -34;
constexpr int16_t get_item_component_cost = -42;
constexpr int16_t get_item_type = -50;
constexpr uint32_t get_type_fixed_cost = 0x1;
constexpr uint32_t get_type_reversed = 0x80;
constexpr int get_type_factor_shift = 25;
// Bits of the item's flag word (-2) and of invmod's flags that choose how stock moves.
constexpr uint32_t get_adj_newest_first = 0x2;    // LIFO: stock leaves the newest entry first
constexpr uint32_t get_adj_divisor = 0x4;         // call only: the unit divisor applies and stock
                                                  //   in sets the item's cost
constexpr uint32_t get_adj_kit = 0x10;            // a kit: its components move, no entry of its own
constexpr uint32_t get_adj_keep_cost = 0x20;      // the item's cost is kept (and costs removals)
constexpr uint32_t get_adj_average = 0x40;        // average cost
constexpr uint32_t get_adj_item_cost = 0x80;      // removals cost at the item's cost
constexpr uint32_t get_adj_no_compose = 0x800;    // a kit's components are not consumed
constexpr uint32_t get_adj_component = 0x8000;    // set on a component while its kit is composed
constexpr uint32_t get_adj_formula = 0x80000000;  // call only: the cost formula of field 18 applies

// Inventory auxiliary records "INVAUX" (serial numbers, lots and locations): 1 the auxiliary
// number, 2 the item it belongs to (64-bit element 0), 3 the serial text, 4 the location
// record it is kept at (64-bit element 0), 5 the description; raw items -2 the flag word
// (2 bytes, get_aux_*) and -6 the quantity on hand (4 bytes, signed). Indexes 1 to 3 share one
// key shape, the one the auxiliary search pattern is laid out in: the text (number, serial or
// description) in bytes 0 to 19, the item's address in 20 to 27, the flag word's low byte (the
// kind) at 28 and the location's address from byte 30. Index 4 lists an item's records: the
// item's address in bytes 0 to 7, the kind at 8, the quantity (4 bytes) from 10, then the
// number. Index 5 the location and the number. Index 6 the pallet-lot index: as the items'
// pallet index, a lot's pallet tags in field 10 and its quantity on each in field 11.
constexpr char get_aux_table[] = "INVAUX";
constexpr const char *get_aux_indexes[] = {
    "1/4008/20 2/B/8 -2/2/2 4/B/8", "3/4008/20 2/B/8 -2/2/2 4/B/8",
    "5/4008/20 2/B/8 -2/2/2 4/B/8", "2/800B/8 -2/2/2 -6/3/4 1/4008/20",
    "4/800B/8 1/4008/20",           "10/A008/10 0/C/2"};
constexpr int16_t get_aux_by_pallet = 6;
// Field 12, 64-bit element 0: the customer whose own item it is (a sharpening service keeps its
// customers' serial numbers, each sharpening counted down in the quantity).
constexpr int16_t get_aux_customer = 12;
constexpr int16_t get_aux_pallet_tags = 10;
constexpr int16_t get_aux_pallet_quantities = 11;
constexpr uint16_t get_aux_dormant = 0x1;
constexpr uint16_t get_aux_serial = 0x2;
constexpr uint16_t get_aux_lot = 0x4;
constexpr uint16_t get_aux_location = 0x8;
constexpr uint16_t get_aux_by_factor = 0x10;  // quantity kept by factor

// getinv flag bits.
constexpr uint32_t get_inv_aux_only = 0x1;       // the whole text is an auxiliary number
constexpr uint32_t get_inv_aux_alone = 0x8;      // '.' survives '*', no serial cross-check, and an
                                                 //   auxiliary record without item is accepted
constexpr uint32_t get_inv_keep_prompt = 0x100;  // nothing is written back into the prompt
constexpr uint32_t get_inv_no_aux_checks = 0x800;    // no auxiliary messages, no quantity pick
                                                     //   list; a record without item is accepted
constexpr uint32_t get_inv_labor = 0x1000;           // labor items only
constexpr uint32_t get_inv_no_fail = 0x2000;         // an empty prompt sets no failure bit
constexpr uint32_t get_inv_no_card = 0x10000;        // no item card
constexpr uint32_t get_inv_quiet = 0x20000;          // no wildcards, no lists
constexpr uint32_t get_inv_stop_at_first = 0x40000;  // a search gives up at an index without match
constexpr uint32_t get_inv_no_aux_rows = 0x200000;   // the directory lists no auxiliary rows
constexpr uint32_t get_inv_skip_hidden_b = 0x8000000;   // the directory passes over
                                                        //   get_item_hidden_b items
constexpr uint32_t get_inv_skip_hidden_a = 0x10000000;  // the directory passes over
                                                        //   get_item_hidden_a items
// All four together: a failed search holds nothing and says nothing.
constexpr uint32_t get_inv_silent =
    get_inv_no_aux_checks | get_inv_no_fail | get_inv_quiet | get_inv_stop_at_first;

// The prompt of the sales order ("SO") and sales invoice ("SI") screens that holds the
// document's stock location (its 64-bit value); a screen without it has no location.
constexpr char get_location_label[] = "LOC";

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

// Accounts and their text form
//
// The account, centers and job a text names, by exact lookups of each part (no messages): ->
// the account's address (0 = none); *out (may be null) gets all six links, 0 for a part not
// found.
int64_t defaccount(const char *text, RelGL *out);
// The text form of *gl into out (at most width - 1 characters). An account that is a center is
// shown as the first center; a bad center is said and left out, with the centers after it; a
// job that cannot be read is left out. *gl is not changed. -> out.
char *dspaccount(const RelGL *gl, char *out, int32_t width);
char *straccount(const RelGL *gl, char *out, int32_t width);  // the same
// The posting target of transaction line `element` of record (fields 3 to 8) into *out and its
// text form into text (as dspaccount); name (may be null) gets field 1 of the line, at most
// name_size - 1 characters. -> text.
char *trnaccount(memory_module *record, uint16_t element, RelGL *out, char *text, int32_t width,
                 char *name, int32_t name_size);
// The links of mode in six consecutive fields from first_field at element / in elements
// 6 line - 5 to 6 line of field (line from 1) into *out; with text (40 bytes), the numbers of
// the links that can be read (at most 39 characters), the others cleared. -> text, or null.
char *GetRelGL(int16_t mode, memory_module *record, uint16_t first_field, uint16_t element,
               RelGL *out, char *text);
char *GetSubRelGL(int16_t mode, memory_module *record, uint16_t field, uint16_t line, RelGL *out,
                  char *text);
// Writes the links of mode, empty ones included, into those places.
void PutRelGL(int16_t mode, memory_module *record, uint16_t first_field, uint16_t element,
              const RelGL *gl);
void PutSubRelGL(int16_t mode, memory_module *record, uint16_t field, uint16_t line,
                 const RelGL *gl);

// Account and job lookups at the current prompt
//
// Looks up the account, centers and job typed in the current prompt ("4000.10.20+J1"; parts
// with '*' or '?' open lists), checks the combination, adds the job's profit centers, shows the
// card and rewrites the prompt with the numbers found. -> the account's address (0 = none or
// refused); *out (may be null) gets the links found, also when refused. get_ui_* and the stay
// bit of pws_flags1 tell the rest.
int64_t getgl(uint32_t flags, RelGL *out);
// Prompt functions: the card of the account (showgl) or job (showjob) typed in the prompt.
void showgl();
void showjob();

// Inventory lookups at the current prompt
//
// Looks up the item and up to three auxiliary records typed in the current prompt
// ("ITEM.SERIAL.LOT"; parts with '*' or '?' open the directory), checks that the records belong
// to the item, lets the user pick a combination when *quantity (4 decimals; may be null) is not
// covered, shows the card and rewrites the prompt. -> the item's address (0 = none or refused).
// *item (may be null; also read: the caller's item) and aux1..aux3 (may be null) get what was
// found, also when refused: the serial record in aux1, the lot in aux2, the location in aux3.
int64_t getinv(uint32_t flags, int64_t *item, int64_t *aux1, int64_t *aux2, int64_t *aux3,
               const int64_t *quantity);
// Prompt function: the card of the item typed in the prompt.
void showinv();
// The item's number and "." with each auxiliary record's number (addresses as two 32-bit
// halves; 0 = none; records that cannot be read are left out) into out, at most 39 characters
// (out holds 40). -> out.
char *dspinventory(uint32_t item_lo, uint32_t item_hi, uint32_t aux1_lo, uint32_t aux1_hi,
                   uint32_t aux2_lo, uint32_t aux2_hi, uint32_t aux3_lo, uint32_t aux3_hi,
                   char *out);

// The stand-in add screens' file key: files the name typed into the running screen (a record
// of the kind argument names, "1" customer, "2" vendor, "3" employee, else a plain name),
// hands its address to the screen that opened this one (its handoff_dma) and ends the screen.
// 1 = filed; 0 = refused (said: no ID number, or the ID is taken).
int32_t get_file_name(const char *kind);
// The GL add screen's file key: file the account typed into the running screen and hand its
// address to the screen that opened this one, as get_file_name does. 1 = filed; 0 = refused
// (said). Jobs are added on the job program's screen "JOB".
int32_t get_file_account(const char *);
// The INVENTORY and INVENTORY AUX add screens' file keys: file the item or auxiliary record
// typed into the running screen and hand its address back, as get_file_name does. 1 = filed;
// 0 = refused (said). get_start_aux, the auxiliary screen's start, shows the item of the lookup
// that opened it.
int32_t get_file_item(const char *);
int32_t get_file_aux(const char *);
int32_t get_start_aux(const char *);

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

// The inventory directory from outside a lookup
//
// Prompt function: the directory with the text of the prompt after the current one (its line
// cur_line, leading blanks skipped).
void world_inventory_dir();
// Inventory adjustments
//
// Moves quantity (4 decimals, signed; in/out) of item with its serial, lot and location records
// (location in/out: none takes the default location) through the item's cost layers, the
// costing its flags and the item's flag word choose, raises the item's counters and the
// records' quantities and gives the cost of the units moved in *cost (in: the cost of stock
// in). Pointers other than item may be null. Bits of pws_flags2: 0x8 costing only (nothing is
// written), 0x80000000 a nonzero cost passed in is given back; pws_flags8 0x40000 removals cost
// at the first entry. -> the item's new address, 0 when nothing was written.
int64_t invmod(uint32_t flags, int64_t *item, int64_t *serial, int64_t *lot, int64_t *location,
               int64_t *quantity, int64_t *counter1, int64_t *counter2, int64_t *cost,
               int64_t *extra_cost, int64_t *factor, uint32_t source_lo, uint32_t source_hi);
// Stock in, and a kit's components, as invmod moves them, on their own.
// invadd changes item_record (the item's buffer, read with its lock by the caller, who writes
// it) and writes only the components of a kit; compose writes the components and the kit's
// records, sets the kit's cost in kit_record and *cost, and empties *quantity.
void invadd(uint16_t db, uint32_t flags, int64_t *quantity, int64_t *cost, int64_t *extra_cost,
            memory_module *item_record, int64_t *item, int64_t *serial, int64_t *lot,
            int64_t *location, uint32_t source_lo, uint32_t source_hi);
void compose(uint16_t db, int64_t *quantity, int64_t *cost, memory_module *kit_record,
             int64_t *item, int64_t *serial, int64_t *lot, int64_t *location, int16_t component);

// A program's word search: request goes to the work space's directory request, the directory
// is fed with text ("WORD,$WHOLE,!NOT") when mode is 1, and the list is marked ended.
void make_dir_record(int32_t request, const char *text, int32_t mode);

// Search helps
//
// Prompt functions for F1 (key 311) or a double click (event 33) on a prompt that holds a
// record reference: open the search screen of the help type's document (1 "GL" .. 18 "GJ";
// 0xFFFF: the type word in input_buf) on the record the prompt's link or text names, nested in
// the caller's screen; when none was found and the screen hands one back (its address in
// handoff_dma, its key text in func_arg), the prompt gets its key text and address. -> 311
// when not asked for; 0 from the time-ticket help without a stored record.
int32_t superhelp(uint16_t db, uint16_t type);
int32_t shelp_gl();
int32_t shelp_inv();
int32_t shelp_name();
int32_t shelp_cust();
int32_t shelp_vend();
int32_t shelp_emp();
int32_t shelp_invaux();
int32_t shelp_pi();
int32_t shelp_piv();
int32_t shelp_po();
int32_t shelp_so();
int32_t shelp_cd();
int32_t shelp_si();
int32_t shelp_siv();
int32_t shelp_pj();
int32_t shelp_tt();
int32_t shelp_cr();
int32_t shelp_gj();
// The same, with the document type taken from the prompt's stored record, else from func_arg
// ("AR", "GL", "INVENTORY", "PI", ...) with the typed text sought in that file. func_arg is
// read, never changed.
int32_t shelp_any();
// The stand-in search screens' start and file key: show the record the opening help handed on
// (the parent's handoff_dma, taken), and hand back the record of `table` whose number is typed
// (its address in the parent's handoff_dma, its number in the parent's func_arg). 1 = handed
// back; 0 = none such (said).
int32_t get_search_start(const char *table);
int32_t get_search_pick(const char *table);

// Form styles and fonts
//
// Fills the list of choices of prompt `prompt` with the form styles the system's INI file (the
// system library's name with "INI" after its last '.') defines in sections "[PREFIX/Style]"
// that the signed-on user may see: "Style; - description [owner]" entries in descending order.
// -> -1 when the INI file cannot be read (nothing changed), 1 when styles were left out because
// the list was full, else 0.
int32_t FillStyleBox(const char *prefix, uint16_t prompt);

// A font as the enumeration hands it to collect_font.
struct get_font_desc {
  const char *face;   // face (family) name
  const char *style;  // style name ("Bold Italic")
};
// collect_font's type bits.
constexpr uint32_t get_font_raster = 0x1;    // a bitmap face
constexpr uint32_t get_font_device = 0x2;    // a face of the device itself
constexpr uint32_t get_font_truetype = 0x4;  // a scalable TrueType or OpenType face
// Prompt function: the pick list of the fonts whose names begin with the typed text (the
// printer's with func_arg "1..."), descending by name; the chosen face name goes into the
// prompt and the cursor moves on, else it stays.
void getfont();
// The enumeration's callback: adds the font to the collection `collection` (the caller's value:
// its state for this one enumeration) when its upper-cased name fits the collection's pattern.
// -> 1 go on; 0 stop (no memory).
int32_t collect_font(const get_font_desc *font, const void *metrics, uint32_t type,
                     intptr_t collection);

}  // extern "C"
