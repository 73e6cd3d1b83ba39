// The stock of a filed document's lines through the inventory adjustments, and the take-back of
// a filing that cannot finish.
#include "doc_stock.h"

#include "common/get.h"
#include "common/pws_flags.h"

void doc_stock::move(doc_stock_line &l, int64_t in, int64_t owed, uint32_t how) {
  // Only the bits set here are put back afterwards: the caller's own stay as they were.
  const uint32_t f2 = w_->pws_flags2, f8 = w_->pws_flags8;
  uint32_t set2 = 0, set8 = 0;
  if (how & doc_stock_keep_cost) set2 |= pws2_keep_cost_in;
  if (how & doc_stock_cost_only) set2 |= pws2_cost_only;
  if (how & doc_stock_first_cost) set8 |= pws8_first_entry_cost;
  w_->pws_flags2 |= set2;
  w_->pws_flags8 |= set8;
  int64_t item = l.item, serial = l.serial, lot = l.lot, location = l.location;
  int64_t counter1 = 0, extra = 0;
  invmod(costing_, &item, &serial, &lot, &location, &in, &counter1, &owed, &l.cost, &extra,
         &l.price, 0, 0);
  w_->pws_flags2 = (w_->pws_flags2 & ~set2) | (f2 & set2);
  w_->pws_flags8 = (w_->pws_flags8 & ~set8) | (f8 & set8);
}

void doc_stock::move_out(doc_stock_line &l, uint32_t how) {
  move(l, -l.quantity, l.owed, how);
  if (!(how & doc_stock_cost_only)) moves_.push_back(l);
}

void doc_stock::put_back(doc_stock_line &l, uint32_t how) {
  move(l, l.quantity, -l.owed, how);
}

void doc_stock::take_back() {
  for (auto m = moves_.begin(); m != moves_.end(); ++m) put_back(*m, doc_stock_keep_cost);
  moves_.clear();
}

int64_t doc_stock_cost(PWS *w, uint32_t costing_flags, doc_stock_line l, uint32_t how) {
  doc_stock s(w, costing_flags);
  s.move_out(l, how | doc_stock_cost_only);
  return l.cost;
}
