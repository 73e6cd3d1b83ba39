// The box-packing build of the sales invoice: the invoice core (programs/billing) with the box
// build's profile, and the handlers only this build has.
#pragma once
#include <cstdint>

#include "common/get.h"
#include "quantity.h"

extern "C" {

// The box pick list of a box line.
int16_t box_list();
// The packed-quantity totals of the lines.
int16_t si_qty_totals();
// Keeps the cursor in the box columns of a line.
int16_t stay_in_cols();

}  // extern "C"

// The box build's steps of the line handler (category shares, the stock check).
extern const si_box_steps box_quantity_steps;
// The stock check of ordered quantities: off unless switched on; while keys are played into the
// screen only with also_played.
void box_set_stock_check(bool on, bool also_played);

// The box columns of the box screen, reached by number: the box price and the box number.
constexpr uint16_t box_price_prompt = 42;
constexpr uint16_t box_number_prompt = 50;

// What the current line held before the item handler's lookup: its four record links (item,
// serial, lot, location) and its item text (at most 19 characters).
struct box_line_copy {
  int64_t links[4];
  char text[20];
};

// An item record of the category "BOX" (letter case and blanks aside).
bool box_is_box_item(memory_module *item);
// The box step for the box item just read for the current line (see box_step.cpp).
void box_step(PWS *w, memory_module *item, const box_line_copy &kept);
// The item handler's hook: runs the box step for a box item. true when it did.
bool box_item_entry(PWS *w, memory_module *item, const int64_t kept_links[4],
                    const char *kept_text);
// The box-share step on the current line: its box price (prompt 42) is a copy of its unit price,
// or, when the document spreads box prices, its unit price with its share of its box's price,
// given to every line packed in that box (their amounts computed again).
void box_share_step(PWS *pws);
// A cleared line: the box-share step once more on every line from line 1 while the line has an
// item, the cleared line counted as packing nothing and, when it was a box line, as a box of no
// price, so that no packed line keeps a share it no longer has.
void box_line_cleared(PWS *pws, int16_t line);
