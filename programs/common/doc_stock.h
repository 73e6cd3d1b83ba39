// The stock of a filed document's lines: each line's units taken out of (or, negative, back into)
// stock through the inventory adjustments (`invmod`) at the cost of the layers they leave, what
// is still owed counted on the item, and every move of a filing taken back when the filing
// cannot finish. Every program that moves a document's stock, or asks what a removal would cost,
// does it here.
#pragma once
#include <cstdint>
#include <vector>

#include "common/pws.h"

// One line's stock.
struct doc_stock_line {
  int64_t item = 0;    // the item record
  int64_t serial = 0;  // its companion records, as the document keeps them beside the item
  int64_t lot = 0;
  int64_t location = 0;  // none: the item's default location
  int64_t quantity = 0;  // units out of stock (4 decimals); negative: units back into stock
  int64_t owed = 0;      // units still owed on the line, counted on the item (4 decimals)
  int64_t cost = 0;      // unit cost (4 decimals): in, the cost kept (doc_stock_keep_cost) or 0;
                         // out, the cost of the units that moved
  int64_t price = 0;     // unit price (4 decimals), for the adjustments that price by it
};

// How a move costs (bits of `how`).
constexpr uint32_t doc_stock_keep_cost = 0x1;   // the line's own cost is kept, not the layers'
constexpr uint32_t doc_stock_cost_only = 0x2;   // nothing moves: the cost is only worked out
constexpr uint32_t doc_stock_first_cost = 0x4;  // removals cost at the first layer's cost

// The moves of one filing. The work space must stay valid while it is in use.
class doc_stock {
 public:
  doc_stock(PWS *w, uint32_t costing_flags) : w_(w), costing_(costing_flags) {}

  // Takes the line's units out of stock as `how` says; l.cost gets the unit cost of what left.
  // A move that wrote stock is kept for take_back.
  void move_out(doc_stock_line &l, uint32_t how = 0);
  // Puts a filed line's units back (a reversal): l.quantity units come back in, l.owed is no
  // longer owed, at l.cost as `how` says.
  void put_back(doc_stock_line &l, uint32_t how);
  // Every move move_out made, taken back at the cost it moved at: a filing that cannot finish
  // leaves the units it took back in stock (as layers of that cost).
  void take_back();

 private:
  void move(doc_stock_line &l, int64_t in, int64_t owed, uint32_t how);

  PWS *w_;
  uint32_t costing_;
  std::vector<doc_stock_line> moves_;
};

// What taking quantity units of the item (with its companions) out of stock would cost per unit,
// nothing moved.
int64_t doc_stock_cost(PWS *w, uint32_t costing_flags, doc_stock_line l, uint32_t how = 0);
