// The purchase-invoice program (`purchinv`): the purchase invoice "PI" and the receiving screen
// "RECEIVER" on one program, with the same handlers. Its data block per work space, the prompt
// labels it caches, the prompt readers and the routines that keep an invoice's money right.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "common/get.h"
#include "common/pws.h"
#include "common/rt/access.h"
#include "common/rt/search.h"
#include "purchase_records.h"

// The labels, in the order the block keeps their numbers.
enum pi_label : uint16_t {
  pl_user0 = 0,     // "#0" .. "#9" are pl_user0 + 0 .. 9
  pl_bang = 10,     // "!"
  pl_date_display,  // "@D"
  pl_time,          // "@T"
  pl_mode,          // "@"
  pl_address,       // "#"
  pl_message,       // "#M"
  pl_PI,
  pl_QO,
  pl_QR,
  pl_DS,
  pl_UP,
  pl_OB,
  pl_PO,
  pl_TR,
  pl_SV,
  pl_PR,
  pl_DT,
  pl_TN,
  pl_FC,
  pl_DD,
  pl_PD,
  pl_FA,
  pl_TT,
  pl_AM,
  pl_NM,
  pl_IN,
  pl_FL,
  pl_AC,
  pl_PB,
  pl_VI,
  pl_BV,
  pl_ST,
  pl_OO,
  pl_AD,
  pl_AF,
  pl_PC,
  pl_JAM,
  pl_JBD,
  pl_PCS,
  pl_PSA,
  pl_label_count
};
static_assert(pl_label_count == 50);
extern const char *const pi_labels[pl_label_count];

constexpr int pi_columns = 24;
constexpr int pi_column_room = 100;
constexpr int pi_key_room = 260;

// What the program keeps once for a work space: two invoice screens of one process never share
// their System Defaults, settings, scan character or saved keys.
struct pi_kept {
  memory_module *defaults;  // System Defaults (slot 10): read by ini, released by quit
  uint16_t use_wip;         // "USEWIP" does not start with 'N'
  uint16_t zero_lines;      // "PI ZERO LINES" does not start with 'N'
  char scan_char;           // lead-in of scanned codes ("WANLED=", else '^')
  int64_t memo_dma;         // the MEMORIZE record the invoice on screen was made from
  char saved_doc_key[100];  // the work space's last-document keys, saved at a hand-over
  char saved_doc_key2[100];
  uint16_t saved_doc_flag;
};

struct pi_block {
  uint16_t pmt[pl_label_count];
  int64_t doc_dma;
  int64_t tj_dma;
  memory_module *doc_rec;
  memory_module *tj_rec;
  acc_terms_block terms_block;
  RelGL header_account;
  RelGL ap_account;
  RelGL freight_account;
  RelGL alt_account;
  RelGL cash_account;
  RelGL line_account;
  RelGL inventory_account;
  RelGL wip_account;
  RelGL pcs_account;
  RelGL psa_account;
  int64_t control_total;
  uint16_t column_count;
  uint16_t column_prompt[pi_column_room];
  uint16_t column_field[pi_column_room];
  uint16_t inventory_error_prompt, account_error, account_error_prompt, name_error, refiled,
      is_vendor, memorize_request, copy_request, reload_request, control_total_set, hold_flag,
      edit_mode, vendor_preset, changed, inventory_error_line, reset_count, work_date_day,
      paid_computed, list_kind, void_shown, void_painted, serial_line, new_number, period_override,
      split_by_profit_center;
  char saved_mark[100];
  char typed_number[30];
  char typed_vendor_invoice[30];
  char header_account_text[40];
  char ap_account_text[40];
  char line_account_text[40];
  char cash_account_text[40];
  char work_date_text[10];
  char freight_account_text[40];
  char inventory_account_text[40];
  char alt_account_text[40];
  char psa_account_text[100];
  uint32_t number_refresh_time;
  srch_state search;
  memory_module *key_texts;
  uint16_t search_bang, search_mode;
  uint8_t key_buffer[pi_key_room];
  pi_kept kept;
  // What the "pi serial" sub-screen hands back to the invoice that opened it when it is filed:
  // the numbers as typed, the kind chosen (get_aux_serial, _lot or _location; 0 = nothing
  // handed back) and the unit cost it showed.
  char serial_list[800];
  char serial_cost[40];
  uint16_t serial_kind;
};

// The block of w's purchase-invoice slot, null when ini made none.
pi_block *pi_block_of(PWS *w);

// Prompt values of the running screen (prompt 0 = none: reads "", writes nothing).
std::string pi_text(uint16_t p, int line = 1);
void pi_put(uint16_t p, const std::string &text, int line = 1);
int64_t pi_link(uint16_t p, int line = 1);
void pi_put_link(uint16_t p, int64_t v, int line = 1);
// The prompt's lines (0 for none).
int32_t pi_lines(uint16_t p);
// An amount text ("12345", hundredths) as a number; empty or none: 0.
int64_t pi_amount(const std::string &t);
// A decimal quantity text ("2.5") at four implied decimals (25000); empty: 0.
int64_t pi_quantity(const std::string &t);
// An account into an account prompt and the five after it.
void pi_put_account(uint16_t p, const RelGL &gl, const char *text, int line = 1);

// The scan character of System Defaults field 2 element 45: the code after "WANLED=" (at most
// three digits, a leading '0' skipped), else '^'.
char pi_scan_char_of(const char *company_text);

// The blank invoice; the invoice doc_dma shown (0 when none could be).
void pi_reset_screen(PWS *w, int16_t db);
int32_t pi_show_invoice(PWS *w, int16_t db);
// The due date under the invoice's terms, from the date on screen.
void pi_date(PWS *w);

// Money: the line at cur_line, the totals with the paid amount (db: the invoice's database).
void pi_compute_line(PWS *w);
void pi_totals(PWS *w, int16_t db);

// Whether the current prompt takes a search key: 0 when it does.
int32_t pi_key_prompt(uint16_t p);

// Steps ('N', 'P') through the invoice-number index or lists ('G') the invoices (list_kind 1:
// numbers beginning with typed_number; 2: vendor invoices beginning with typed_vendor_invoice;
// with vendor_preset only the vendor's on screen) and shows the one reached or chosen.
int64_t pi_browse(PWS *w, int16_t db, char letter);
// Whether the invoice in doc_rec passes the search criteria (1), or with key_mode whether the
// current prompt takes a search key (0 = it does).
int32_t pi_match(PWS *w, int16_t db, int32_t key_mode);
// The next invoice (from the first with restart) that passes the criteria: the caller owns it.
memory_module *pi_mmd(uint16_t database, uint16_t restart);
// The clock update_pi_no reads (seconds; null: the system's).
extern std::atomic<uint32_t (*)()> pi_clock;

// The auxiliary record (serial number, lot or location: kind bits of get_aux_*) numbered
// `number` of item: the one under the item, else the first of that number under any item, when
// its kind shares a bit with kind; else a new one. 0 without the right or when none fits.
int64_t pi_find_or_create_aux(int64_t item, const char *number, uint16_t kind, int16_t db);

// Handlers (by ordinal, see exports.cpp)
int32_t purchinv_entry();
void *pi_version_info();
int32_t pi_ini();
int32_t pi_setkey();
int32_t pi_clear();
int32_t pi_savefile();
int32_t pi_view();
int32_t pi_quit();
int32_t pi_allocate_freight();
int32_t pi_invoice();
int32_t pi_vendorinvoice();
int32_t pi_date_handler();
int32_t pi_name();
int32_t pi_terms();
int32_t pi_account();
int32_t pi_inventory();
int32_t pi_quantity_handler();
int32_t pi_flag();
int32_t pi_checksum();
int32_t pi_did_it_change();
int32_t pi_next();
int32_t pi_previous();
int32_t pi_group();
int32_t update_pi_no();
// Void, un-void or delete the invoice shown; the void banner; the invoice's journal entry.
int32_t pi_delet();
int32_t pi_say_void();
int32_t pi_superedit_tj();
// The purchase order prompt: an order of the vendor's (or '*': a list of its open ones) pulled
// into the invoice.
int32_t pi_order();
// The serial entry of the current line, and the "pi serial" screen's handlers.
int32_t pi_serial();
// What the sub-screen handed back (the block's serial_list, serial_kind and serial_cost) made
// into the lines from serial_line on.
int32_t pi_serial_take(PWS *w);
int32_t pi_serial_ini();
int32_t pi_se_lt_lc();
int32_t pi_serial_bar_code();
int32_t pi_serial_file();
int32_t pi_serial_quit();
// The filing handler (`file`, and `savefile` ends in it).
int32_t pi_file_invoice();
// Takes back what the filing of the invoice in the block's doc_rec did: its stock, its order's
// due quantities, cycles and lists, and its journal entry by mode: 'E' re-applied (a refile
// posts over it), 'V' voided (*voiding gets the voiding entry), any other letter deleted.
void pi_take_back(PWS *w, int16_t db, char mode, int64_t *voiding);
// The screen written again into the invoice record doc_rec (emptied first) with a new posting,
// and the record written: an un-voided invoice filed again. False when the journal refused.
bool pi_write_again(PWS *w, int16_t db);
// Files an invoice that another program builds (the order-processing list): under the invoice
// file's filing lock the number (at most 19 characters) is stepped past the invoices that hold
// it, a new record is made and fill(record) builds and posts it (it may write the record to
// give it an address); the record gets the number and is written. Everything it wrote is put
// back when fill or the write fails. -> the invoice, 0 when nothing was filed.
int64_t pi_file_built(int16_t db, std::string &number,
                      const std::function<bool(memory_module *)> &fill);
