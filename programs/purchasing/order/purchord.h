// The purchase-order program (`purchord`): the purchase order screen "PO". Its data block per
// work space, the prompt labels it caches, the prompt readers, the blank order and the entry
// handlers that keep a line's quantities and costs and the order's total right.
#pragma once
#include <cstdint>
#include <string>

#include "common/get.h"
#include "common/pws.h"
#include "common/rt/access.h"
#include "common/rt/search.h"
#include "purchase_records.h"

// The labels, in the order the block keeps their numbers.
enum po_label : uint16_t {
  ol_user0 = 0,     // "#0" .. "#9" are ol_user0 + 0 .. 9
  ol_bang = 10,     // "!"
  ol_date_display,  // "@D"
  ol_time,          // "@T"
  ol_mode,          // "@"
  ol_address,       // "#"
  ol_page,          // "%"
  ol_message,       // "#M"
  ol_PO,
  ol_DT,
  ol_NM,
  ol_OB,
  ol_FR,
  ol_NC,
  ol_SD,
  ol_CD,
  ol_LI,
  ol_TR,
  ol_SV,
  ol_TA,
  ol_FL,
  ol_CO,
  ol_QO,
  ol_ND,
  ol_IN,
  ol_DS,
  ol_UC,
  ol_AC,
  ol_GT,
  ol_ST,
  ol_OO,
  ol_CC,
  ol_XC,
  ol_label_count
};
static_assert(ol_label_count == 42);
extern const char *const po_labels[ol_label_count];

constexpr int po_columns = 23;
constexpr int po_key_room = 260;
constexpr int po_ship_list_room = 1000;

// The prompts that hold an account's or an item's further links, found by their labels: "TA1"
// to "TA5" and "AC1" to "AC5" (links 2 to 6), "IN1" to "IN3" (the serial, lot and location).
// The search criteria fix the prompt numbers after "TA", so its links cannot simply follow it.
struct po_links {
  uint16_t ta[6];  // "TA", then its five link prompts
  uint16_t ac[6];  // "AC", then its five link prompts
  uint16_t in[4];  // "IN", then its three link prompts
};

// What the program keeps once for a work space: two order screens of one process never share
// their System Defaults, memorized order or saved keys.
struct po_kept {
  memory_module *defaults;  // System Defaults (slot 10): read by ini, released by quit
  int64_t memo_dma;         // the MEMORIZE record the order on screen was made from
  char saved_doc_key[100];  // the work space's last-document keys, saved at a hand-over
  char saved_doc_key2[100];
  uint16_t saved_doc_flag;
  uint16_t saved;  // the keys above were saved and go back at quit
};

struct po_block {
  uint16_t pmt[ol_label_count];
  po_links links;
  int64_t doc_dma;         // the order shown, 0 for a new order
  memory_module *doc_rec;  // its record, or none
  RelGL ap_account;        // System Defaults field 1 elements 5, 6
  RelGL alt_account;       // elements 73, 74: the third account's terms
  RelGL header_account;    // the account of the order on screen ("TA")
  RelGL line_account;      // default of new lines: elements 15, 16, the vendor's, the last typed
  RelGL cash_account;      // elements 1, 2
  uint16_t column_count;   // 23
  uint16_t column_prompt[po_columns];
  uint16_t column_field[po_columns];
  uint16_t inventory_error;  // the last item lookup was refused
  uint16_t no_vendor;        // the name on screen is no vendor
  uint16_t account_error;    // the last account lookup was refused
  uint16_t refiled;          // the order being filed existed before
  uint16_t account_error_prompt;
  uint16_t stay_request;      // savefile, key 321: show the filed order again
  uint16_t copy_request;      // savefile, key 368 answered yes: keep the lines as a new order
  uint16_t memorize_request;  // savefile, key 352: open the memorized-document screen
  uint16_t edit_mode;         // the order shown is being changed and its record is locked
  uint16_t reset_count;       // resets of the screen in this work space
  uint16_t work_date_day;     // the work date default_date_text was made from
  uint16_t changed;           // a value was changed since the order was shown or reset
  uint16_t third_account;     // the terms in force have the third-account flag (8)
  char ap_account_text[40];
  char cash_account_text[40];
  char alt_account_text[40];
  char header_account_text[40];
  char line_account_text[40];
  char default_date_text[10];  // the date of a new order, MMDDYYYY
  char saved_mark[100];        // the "!" text at start, put back at every reset
  acc_terms_block terms_block;
  srch_state search;
  memory_module *key_texts;  // the search library's scratch record
  uint16_t search_bang, search_mode;
  uint8_t key_buffer[po_key_room];    // the order-number key of browsing and matching
  char ship_list[po_ship_list_room];  // "ST" choices of the screen, checked against the names
  uint16_t ship_list_built;
  po_kept kept;
};

// Bits of the terms block's flags.
constexpr uint32_t po_terms_cash = acc_terms_cash;
constexpr uint32_t po_terms_third = acc_terms_card;

// The block of w's purchase-order slot, null when ini made none.
po_block *po_block_of(PWS *w);

// Prompt values of the running screen (prompt 0 = none: reads "", writes nothing).
std::string po_text(uint16_t p, int line = 1);
void po_put(uint16_t p, const std::string &text, int line = 1);
int64_t po_link(uint16_t p, int line = 1);
void po_put_link(uint16_t p, int64_t v, int line = 1);
// The prompt's lines (0 for none).
int32_t po_lines(uint16_t p);
// A scaled integer text ("12345") as a number; empty: 0.
int64_t po_amount(const std::string &t);
// A decimal quantity text ("2.5") at four implied decimals (25000); empty: 0.
int64_t po_quantity(const std::string &t);
// A quantity at four implied decimals as the text a quantity prompt shows: "6", "2.5".
std::string po_quantity_text(int64_t v);
// An account into an account prompt and its five link prompts (prompts[0] the account's,
// prompts[1..5] the links'), at one line; the links of an account from them.
void po_put_account(const uint16_t prompts[6], const RelGL &gl, const char *text, int line = 1);
RelGL po_account_at(const uint16_t prompts[6], int line = 1);

// The blank order (db the database of the screen).
void po_reset_order_screen(PWS *w, int16_t db);
// The order at doc_dma on the screen, for looking or (edit_mode) changing.
int64_t po_load_order(PWS *w, int16_t db);
// The choice list of "ST" for the vendor of the name record at name_dma: the screen's own
// choices (checked against the names once), then the vendor's ship-to names; a vendor with a
// single one and no choices of the screen has it put straight into "ST" when from_name.
void po_build_ship_to_list(PWS *w, int16_t db, int64_t name_dma, bool from_name);
// The vendor summary "#" of a name record: its first name line, first address line, city,
// state and ZIP code.
std::string po_vendor_summary(memory_module *name);
// The name whose ID is exactly id, by the ID index's key rules (upper case, no blanks, the
// index's width); 0 when none.
int64_t po_name_by_id(int16_t db, const std::string &id);
// The order total "GT" from the lines' extended costs.
void po_total(PWS *w);
// The extended cost in hundredths of quantity (four decimals) x unit cost (four decimals);
// none when it leaves 64 bits.
bool po_extended(int64_t quantity, int64_t unit_cost, int64_t *out);

// Browsing: the routine next, previous and group call; the search matcher (mode 0 browsing:
// nonzero when doc_rec meets the criteria; mode 1 from setkey: nonzero when the prompt was
// handled by the search library and setkey stops).
int64_t po_browse_orders(PWS *w, int16_t db, char letter);
// The browse position put at the order numbered `number` at dma: the next step goes on from it.
void po_set_browse_key(po_block *b, int16_t db, const std::string &number, int64_t dma);
uint16_t po_match_order(PWS *w, int16_t db, int32_t mode);

// Takes the order in the block's doc_rec (at doc_dma) out of the lists of its items and their
// auxiliary records, before it is refiled or deleted.
void po_unlink_order(int16_t db, po_block *b);

// Handlers (by ordinal, see exports.cpp)
int32_t purchord_entry();
int32_t po_ini();
int32_t po_next();
int32_t po_previous();
int32_t po_group();
int32_t po_setkey();
int32_t po_clear();
int32_t po_view();
int32_t po_delet();
int32_t po_quit();
int32_t po_file_order();
int32_t po_order();
int32_t po_date();
int32_t po_name();
int32_t po_inventory();
int32_t po_account();
int32_t po_terms();
int32_t po_quantity_handler();
int32_t po_savefile();
int32_t po_did_it_change();
void *po_mmd(int16_t db, int32_t restart);
