// The sales invoice's handlers and the routines its files share. The handlers are the
// module's exports (exports.cpp); the rest stays inside the module.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "pws.h"
#include "si_block.h"

extern "C" {

// Frame: ini and quit.
void ini();
void quit();
// Header: new invoice number and date, filing keys, the next-number poll, cost display,
// unit-price texts, launches.
int16_t invoice();
int16_t date();
int16_t savefile();
void show_cost();
char *si_getup(PWS *pws, const char *text);
char *si_putup(PWS *pws, const char *text);
void update_si_no();
void launch_ship();
int16_t superedit_tj();
void weights();  // the weights screen's start: the opener's lines weighed
// Browsing.
int16_t next();
int16_t previous();
int16_t group();
int16_t setkey();
int16_t clear();
int16_t view();
// The next invoice the search finds (from the first when restart is set), handed to the caller
// to release; null at the end of the index or on the interrupt key.
memory_module *si_mmd(uint16_t database, uint16_t restart);
// A stored invoice.
int16_t credit_invoice();
int16_t flag();
int16_t purchase_invoice();
int16_t did_it_change();
// Void, unvoid, delete.
int16_t delet();
int16_t say_void();
// Customer, accounts, terms, items, quantities, orders, totals.
int16_t name();
int16_t account();
int16_t terms();
int16_t inventory();
int16_t quantity();
int16_t order();
// The line extension of the current line of pws (the calling thread's own work space: the
// prompts read are its running screen's), and the totals of the calling thread's invoice in
// mode 0, 1 or 2 (si_totals), for code outside the module.
void calc_line_si(PWS *pws, uint16_t database);
void calc_screen_si(uint16_t database, uint16_t mode);
// Serials and lots, filing, printing, pallet tags, line codes.
int16_t si_serial();
int16_t serial_ini();
int16_t serial_bar_code();
int16_t serial_quit();
int16_t serial_file();
int16_t cost_price_cols();
int16_t file();
int16_t print();
int16_t PalletTag();
int16_t LineCode();
// Point of sale and cards.
int16_t by();
int16_t operation();
int16_t clippership();
int16_t OpenDrawer();
int16_t credit_sale();
int16_t credit_return();
int16_t credit_void();
int16_t credit_adjust();
int16_t credit_authorize();
int16_t debit_sale();
int16_t cc_setup();

}  // extern "C"

// The calling thread's invoice block, null when ini has not made one in its work space.
si_block *si_current();
// The prompt number of a label (0 when the screen has none).
inline uint16_t si_pmt(const si_block *b, si_label label) {
  return b->pmt_cache[label];
}

// The clock update_si_no polls by, in seconds; null puts the system's back (tests set it).
void si_set_clock(uint32_t (*now)());
// Puts the screen in "Add:" mode for a new invoice (ini, clear, delet, file).
void si_new_invoice(uint16_t database);
// Loads the invoice at doc_dma and its journal entry into the prompts; callers set doc_dma
// and edit_mode and clear the screen-changed bit before.
void si_show_invoice(PWS *pws, uint16_t database);

// Line detail: fills line cur_line from its item (null: the item "IN" names is read) with its
// price, cost, taxable mark and accounts, and tests its stock. The item is released before it
// returns.
void si_line_detail(PWS *pws, uint16_t database, memory_module *item);
// The stock test of the line detail for a quantity typed on a line (4 decimals): with "STOP
// NEGATIVE INVENTORY" the quantity shipped is cut to the stock on hand, said, and the line
// priced again for it; otherwise a short stock is only warned of. True when the line was cut.
bool si_stock_cut(PWS *pws, uint16_t database, int16_t line, int64_t quantity);
// Line extension of line cur_line: the amount from the price or the price from the amount.
void si_line_extension(PWS *pws, uint16_t database);
// Totals of the calling thread's invoice. Mode 0 computes the tax from the rate, mode 1 keeps
// the tax in "TA", mode 2 only the cost total and the credit-limit check.
void si_totals(uint16_t database, int16_t mode);
// The customer's balance, less what the stored invoice's own journal entry already put on it,
// plus the balance due ("TT") is above the credit limit (equal is within it); false without a
// limit. The totals warn by it and filing refuses by it.
bool si_over_credit_limit(const si_block *b, uint16_t database);

// Steps of other handlers that these call; each file that builds one replaces its stand-in.
void si_customer_step(PWS *pws, int64_t name_record);  // the customer entry's step on a name
void si_pos_show(PWS *pws);           // the point-of-sale display of a stored invoice
void si_pos_line_entry(PWS *pws);     // the point-of-sale screen's line handler (quantity)
void si_pole_message(int16_t which);  // a pole-display message: pole_show(which)

// The pole display of the calling thread's work space (nothing without one): type 1 the
// current line after the user changed it, 2 the tax and the amount due, 3 the idle message.
// The same two lines are sent once; a write never holds the screen.
void pole_show(int16_t type);
// The pole code the seed invoice shows its own lines with. The width of a line on w's display
// (0 when w has no display open); two lines sent to it, each cut to the width, unless it shows
// them already; texts as the display shows them: an amount in hundredths ("$1,234.56"), a
// price with four implied decimals shown with two, a text filled with blanks or cut to the
// width, a text right-aligned in it.
size_t pole_line_width(PWS *w);
void pole_send_lines(PWS *w, const std::string &line1, const std::string &line2);
std::string pole_amount_text(const std::string &hundredths);
std::string pole_price4_text(const std::string &value);
std::string pole_fill(const std::string &s, size_t width);
std::string pole_right(const std::string &s, size_t width);
// Leaving the screen: the idle message, then the pole display's port let go (nothing without
// one).
void si_pole_close();
// Point-of-sale lines: the current line priced from its item and its price code, and extended
// (the amount from price, quantity and discount, or the price from a typed amount).
void si_pos_line_fill(PWS *pws);
// The customer's address box "#" from the name record n (null: emptied): the name, the street,
// and the city, state and ZIP, a line each, so that a box of three lines shows them whole.
void si_put_address(const si_block *b, memory_module *n);
// A phone number as the point-of-sale customer display shows it: ten digits as "(402)555-0123",
// any other as it is kept.
std::string si_pos_phone_text(const std::string &phone);
// The point-of-sale customer display's terms line (6) and tax-rate line (7).
void si_pos_terms_and_rate(si_block *b);
// A stored invoice that posted a cash transfer (flag 0x80) shows each sold line on the sales
// account its item gives the line's price code (else the item's own, else the invoice default);
// a line without an item keeps the account it was posted to. Both screens show it so.
void si_show_item_accounts(si_block *b, int16_t db);
void si_pos_line_extend(PWS *pws);
// A changed price, amount or discount on the point-of-sale screen may go through: the user has
// the price-override right, or the supervisor's password was typed; without the right and with
// no password set, nobody may.
bool si_supervisor_ok();
