// The sales-order and quotation programs' handlers and the routines their files share. Both
// modules (`ordering`, `quote`) link this one core; each module's export table binds the core's
// handlers to its own profile (sales_block.h) under their documented export names.
#pragma once
#include <cstdint>
#include <optional>

#include "pws.h"
#include "rt/sysbase.h"
#include "sales_block.h"

// The entry routine of each module: keeps the global block and answers true.
int32_t sales_entry();

// The handlers of the core: one body for both programs, told apart by the profile P the
// module's export table passes.
void sales_ini(const sales_profile &P);
void *sales_version_info(const sales_profile &P);
int16_t sales_next(const sales_profile &P);
int16_t sales_previous(const sales_profile &P);
int16_t sales_group(const sales_profile &P);
int16_t sales_setkey(const sales_profile &P);
int16_t sales_clear(const sales_profile &P);
int16_t sales_view(const sales_profile &P);
int16_t sales_delet(const sales_profile &P);
int16_t sales_quit(const sales_profile &P);
int16_t sales_file(const sales_profile &P);
int16_t sales_order(const sales_profile &P);
int16_t sales_date(const sales_profile &P);
int16_t sales_name(const sales_profile &P);
int16_t sales_inventory(const sales_profile &P);
int16_t sales_quantity(const sales_profile &P);
int16_t sales_savefile(const sales_profile &P);
int16_t sales_purchase_invoice(const sales_profile &P);
int16_t sales_did_it_change(const sales_profile &P);
int16_t sales_launch_ship(const sales_profile &P);
// database -1: the work space's own.
memory_module *sales_mmd(const sales_profile &P, int32_t database, uint16_t restart);
// Handlers only the sales-order program has (P: its profile).
int16_t sales_account(const sales_profile &P);
int16_t sales_terms(const sales_profile &P);
int16_t sales_interval(const sales_profile &P);
int16_t sales_quote(const sales_profile &P);
int16_t sales_update_so_no(const sales_profile &P);
int16_t sales_pallet_tag(const sales_profile &P);
int16_t sales_line_code(const sales_profile &P);

// The export names of the handlers, each the core's handler under the module's profile
// (exports_ordering.cpp: so_*, exports_quote.cpp: quote_*). The sales-order program's keep
// `so_mmd`, `so_total_price`, `so_putup`, `so_getup` and `get_so_total` as they are named.
void so_ini();
void *so_version_info();
int16_t so_next();
int16_t so_previous();
int16_t so_group();
int16_t so_setkey();
int16_t so_clear();
int16_t so_view();
int16_t so_delet();
int16_t so_quit();
int16_t so_file();
int16_t so_order();
int16_t so_date();
int16_t so_name();
int16_t so_inventory();
int16_t so_account();
int16_t so_terms();
int16_t so_quantity();
int16_t so_interval();
int16_t so_savefile();
int16_t so_purchase_invoice();
int16_t so_did_it_change();
int16_t so_launch_ship();
int16_t so_quote();
int16_t so_update_so_no();
int16_t so_PalletTag();
int16_t so_LineCode();

void quote_ini();
void *quote_version_info();
int16_t quote_next();
int16_t quote_previous();
int16_t quote_group();
int16_t quote_setkey();
int16_t quote_clear();
int16_t quote_view();
int16_t quote_delet();
int16_t quote_quit();
int16_t quote_file();
int16_t quote_order();
int16_t quote_date();
int16_t quote_name();
int16_t quote_inventory();
int16_t quote_quantity();
int16_t quote_savefile();
int16_t quote_purchase_invoice();
int16_t quote_did_it_change();
int16_t quote_launch_ship();

// Services of the sales-order program for the search library and for outside callers: plain
// exports with arguments (services.cpp).
//
// The match handlers: the next document of the number index from the block's search key that
// the search matches (restart nonzero starts from the beginning), handed to the caller, who
// releases it; null at the end of the index or after the interrupt key.
memory_module *so_mmd(uint16_t restart);
memory_module *quote_mmd(uint16_t database, uint16_t restart);
// Unit-price texts in two-decimal mode (the block's unit-price-decimals word 2): getup turns
// the two-decimal text the screen shows into the stored four-decimal one, putup back. text has
// room for max characters; any other mode, or an empty text, leaves it as it is. -> text.
char *so_getup(char *text, int32_t max);
char *so_putup(char *text, int32_t max);
// The total of the order at mlDMA hi:lo of database (4 decimals): its lines, taxed at the
// calling work space's document tax rate (0 without an order block). 0 when unreadable.
void so_total_price(uint16_t database, uint32_t dma_lo, int32_t dma_hi, int64_t *total);
// The subtotal, tax and grand total (cents) of the order at hi:lo for its open quantities, as
// the order screen works them out, run hidden in a private child work space of the caller's.
// 1 with result filled; 0 (result zeros) when the order cannot be read or a step did not
// finish. The caller's work space is left as it was.
int32_t get_so_total(uint32_t dma_lo, int32_t dma_hi, int64_t result[3]);
// Test support: the clock of update_so_no in seconds (null: the system's), and the wait of
// get_so_total for each handler (0: the default).
void so_set_clock(uint32_t (*now)());
void so_set_total_wait(uint32_t ms);
// The sales-order module's export table (exports_ordering.cpp).
const sb_export *so_export_table(uint32_t *count);

// New documents: the screen emptied and filled for a new order or quotation (ini, clear, delet,
// file and the browse routine).
void sales_new_document(const sales_profile &P, uint16_t database);
// Shows the document at b->doc_dma (read into b->doc_rec) on the screen. false when it could
// not be read as a document of the program's file (the screen is left as it was). The
// so_/quote_ names show it under the program's profile.
bool sales_show_document(const sales_profile &P, PWS *pws, sales_block *b, uint16_t database);
bool so_show_document(PWS *pws, so_block *b, uint16_t database);
bool quote_show_document(PWS *pws, quote_block *b, uint16_t database);

// The browse routine behind next, previous and group (letters of programs/common/browse.h).
void sales_browse(const sales_profile &P, PWS *w, uint16_t database, char letter);
// The match routine: mode 0 tests the document in the block's record against the search
// criteria (nonzero = it matches); mode 1 is setkey's test of the current key prompt (nonzero
// ends setkey).
short sales_match(const sales_profile &P, PWS *w, uint16_t database, int32_t mode);
// Limit salesman view (lsv on): r may be shown only to a user its salesman names. Every way
// that shows a stored document asks this before the document is loaded.
bool sales_may_view(PWS *w, int16_t db, memory_module *r, bool lsv);
// The amount a document shows in the group list, in cents: its lines at the default tax rate
// (a kit line's unit price is put into field 5 of r as its components give it).
int64_t sales_listed_amount(memory_module *r, uint16_t database);
// A stored 4-decimal unit price text as the 2-decimal text a 2-decimal screen shows: rounded
// once, half away from zero. A text of at most 2 characters or not below 0x80 stays.
char *sales_price_2dec(const char *text, char *out, int32_t max);

// The ship-to choices of "ST" from the customer of name record `name`: several ship-to
// addresses become the prompt's choice list; a single one goes into "ST" when fill is set (the
// customer prompt) and not when a document is shown.
void sales_ship_to_routine(const sales_profile &P, PWS *w, sales_block *b, uint16_t database,
                           int64_t name, bool fill);

// Loads the settings of the customer record at customer into the block (price code, tax
// letter, balance, credit limit, price multiplier, sales account, default location).
void sales_customer_settings(sales_block *b, uint16_t database, int64_t customer);

// The filing gate both file handlers pass first: the right to add a new document (right 2 of
// the program's rights item) or to change the loaded one (right 4). false after a refusal,
// which leaves the typed document on the screen and the cursor where it was.
bool sales_may_file(PWS *pws, uint32_t rights_item, bool editing);

// Filing: the document on the screen written into r (a new record, or the stored one emptied;
// old is the record as it was before, null for a new document), with the links of the records
// around it. The record is written before anything else changes: 0 when it could not be, and
// then nothing was changed. -> the document's address (also kept in b->doc_dma).
int64_t sales_write_order(const sales_profile &P, sales_block *b, int16_t db, memory_module *r,
                          memory_module *old);
// Takes the order at dma out of every list that names it: its items', its serial, lot and
// location records', its quotation's.
void sales_unlink_order(int16_t db, memory_module *r, int64_t dma);
// Test support: called before each document write of filing; nonzero refuses the write.
using sales_write_fault = int32_t (*)(int16_t db, memory_module *r);
void sales_set_write_fault(sales_write_fault fault);

// The line price routine: prices line pws->cur_line of the running screen
// (unit price, price code, description, account, taxable mark; the quotation also "LP" and
// "UC"), runs the program's quantity handler unless its quantity guard is set, and warns on
// stock. item is the line's item record, or null: then the item at the line's "IN" address is
// read (nothing but the emptied "UP" changes when there is none or it cannot be read) and
// released here. An item passed in stays the caller's: it is neither released nor kept. The
// so_/quote_ names price under the program's profile.
void sales_price_line(const sales_profile &P, PWS *pws, uint16_t database, memory_module *item);
void so_price_line(PWS *pws, uint16_t database, memory_module *item);
void quote_price_line(PWS *pws, uint16_t database, memory_module *item);
// The re-price decision of the item handler, kept for the quantity handler of the same work
// space: in the data block of pws's program (sales order or quotation) and also written to the
// global lookup word, where the lookups read it. Another work space's lookup or decision does
// not change what sales_reprice answers here. 0 for a work space without a block.
void sales_keep_reprice(PWS *pws, uint16_t decision);
uint16_t sales_reprice(PWS *pws);

// The day number that `ENM` (the end of the next month) gives from day.
uint16_t sales_end_of_next_month(uint16_t day);

// A result of the money library as the screens show it: one it refused (a zero divisor, or too
// large for 64 bits) counts as 0.
inline int64_t sales_money(std::optional<int64_t> v) {
  return v.value_or(0);
}

// The tax rate of a block (in the profile's unit) in millionths.
int64_t sales_rate6(const sales_profile &P, double rate);

// Puts text into line 1 of prompt n of the running screen (n 0: nothing).
void sales_put(uint16_t n, const char *text);
// Puts an account's text into line 1 of prompt p and its six links as the 64-bit values of p
// and the five prompts after it (p 0: nothing).
void sales_put_account(uint16_t p, const RelGL &gl, const char *text);

// Documents in a foreign currency (currency.cpp): the customer's currency marks the document;
// its prices show in that currency and each money prompt's companion (its label and '$') the
// home amount at the rate of the document's date; the record keeps home prices and costs.
//
// The work space's document is in a foreign currency.
bool sales_foreign(const PWS *w);
// The day whose rate the document converts by: its "DT" date.
uint16_t sales_rate_day(const sales_profile &P, const sales_block *b);
// The document is made out to name (0: nobody yet): its currency follows the name's, and the
// companions show while it is foreign.
void sales_open_currency(PWS *w, int16_t db, int64_t name);
// A home amount in the document's currency, and back; as it is with one currency or no rate.
int64_t sales_from_home(const sales_profile &P, const sales_block *b, int16_t db, int64_t home);
int64_t sales_to_home(const sales_profile &P, const sales_block *b, int16_t db, int64_t value);
// Every companion made the home amount of its prompt's value (emptied for a home document).
void sales_companions(const sales_profile &P, const sales_block *b, int16_t db);
// A stored foreign document shown: its home prices, kit prices and costs (record r) shown in
// its currency, with the extensions they make.
void sales_shown_from_home(const sales_profile &P, const sales_block *b, int16_t db,
                           memory_module *r);
// Filing: the prices, kit prices and costs of the record's lines turned into home amounts.
void sales_record_home(const sales_profile &P, const sales_block *b, int16_t db, memory_module *r,
                       int32_t lines);
// Filing: false (told, the cursor stays) when the document's currency has no rate for its date.
bool sales_currency_check(const sales_profile &P, const sales_block *b, int16_t db);
