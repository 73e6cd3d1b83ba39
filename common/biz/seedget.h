// Seed lookups (`_seedget`): the lot services the seed programs call, in a small form of our
// own. Each function's rule is written at it; none keeps anything between calls but the state
// block of sg_setup.
//
// Records: a lot or an item of the seed tables (the conversions tell them apart). The stand-in
// names two lot fields of its own: sg_fld_stock, the stock of a lot (or of an item) as a decimal
// text with 4 implied decimals ("1250000" = 125 units), and sg_fld_pls, a lot's pure-live-seed
// percentage as a plain decimal text ("85.5").
#pragma once
#include <cstdint>

struct PWS;
struct memory_module;

constexpr int16_t sg_fld_stock = 90;  // stock of the lot or item, scaled text, 4 decimals
constexpr int16_t sg_fld_pls = 91;    // pure-live-seed percentage of the lot, decimal text

// The library's state block in a work space (slot lib_slot::seedget), made by sg_setup.
struct sg_state {
  int16_t db;           // database of the seed tables
  uint16_t pk_prompt;   // the screen's package-text prompt ("PK"), 0 = none
  uint16_t loc_prompt;  // the screen's location prompt ("LOC"), 0 = none
};

// One stock change for sg_lot_update: what the invoice line moves.
struct sg_stock_change {
  int64_t quantity;  // 4 decimals, in the unit the call names; positive adds to the stock
};

extern "C" {

// Pure live seed. *value (a package size or a seeding rate) is turned into its pure-live-seed
// equivalent: with a percentage p above 0 (the pls argument, else the record's sg_fld_pls),
// value x 100 / p; with none it stays. The lot address (lo, hi) is not read.
void sg_lot_pls(uint32_t lo, uint32_t hi, memory_module *record, double *value, double pls);
// The same on a 64-bit fixed-point value: pls is a whole percentage (0 = the record's);
// value x 100 / p rounded half away from zero.
void sg_lot_basis(uint32_t lo, uint32_t hi, memory_module *record, int64_t *value, int32_t pls);

// A lot price: with factor nonzero, *price x factor; with factor 0, *price x 100 / the lot's
// sg_fld_pls percentage when it has one, else unchanged. The record is the given module, else
// the one at (lo, hi) of the calling work space's database. reserved is not read.
void sg_lot_price(uint32_t lo, uint32_t hi, memory_module *record, double *price, void *reserved,
                  double factor);

// The stock of the lot at (lo, hi), else of the given record, in units (its sg_fld_stock / 10000);
// 0 when neither can be read.
double sg_lot_quantity(uint32_t lo, uint32_t hi, memory_module *record);

// Moves stock: the lot (else the item when lot is 0) of the calling work space's database gets
// sign x change->quantity added to its sg_fld_stock (sign: update below 0 takes away), read
// locked and written. The texts (empty, unit, package) are not read: the quantity is in the
// record's own unit. 1 = written, 0 = nothing there or not written.
int32_t sg_lot_update(int32_t update, int64_t item, int64_t lot, const sg_stock_change *change,
                      const char *empty, const char *unit, const char *package);

// A line of a seed document's comment text, rewritten in place (at most max characters): blanks
// at both ends go and runs of blanks inside become one. sg_rewrite_text does the same for a text
// as the record keeps it. Both return text.
char *sg_rewrite_value(char *text, int32_t max);
char *sg_rewrite_text(char *text, int32_t max);

// Makes (or refreshes) the state block of w: the database and the two prompts. 1 = made.
int32_t sg_setup(int16_t db, PWS *w, uint16_t pk_prompt, uint16_t loc_prompt);

// The letter of unit number n: 0 '#', then L K G O T S M X C Z U E A H B for 1 to 15; any other
// number writes an empty text. out holds 2 bytes at least; returns out.
char *sg_uom_letter(int32_t n, char *out);

// The inventory window of the seed lookups: there is none in the stand-in; it says so through
// msg_show (with the unit and package text the caller left in func_arg) and returns 0.
int32_t sg_show_inventory();

}  // extern "C"
