// The sales order a filed invoice ships from: its open quantities taken off by the invoice's
// lines, its count of invoices still to make, its completion (and its place on the open-order
// lists of its items and their records), the items' quantity on orders, the quotation an invoice
// accepts, and all of it given back when the invoice is reversed. The sales invoice (and its box
// build) and order processing update orders here, each by its own rules.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/rt/memory_module.h"

// One line of the invoice, as the order sees it.
struct doc_order_line {
  int64_t item = 0;                           // the item record, 0 for a line without item
  int64_t serial = 0, lot = 0, location = 0;  // its companion records
  std::string description;
  bool shipped_typed = false;  // a quantity shipped was given (a line without one takes nothing)
  int64_t shipped = 0;         // units shipped (4 decimals)
  bool short_line = false;     // ordered beyond what it ships (whole units)
};

// How the invoice's lines find the order lines they come off.
enum class doc_order_match {
  // The sales invoice: an order line of the item whose serial record, when it names one, is the
  // line's (between order lines of the same item and serial the description tells them apart),
  // or without item the same description; a line's quantity goes over the matching order lines
  // in turn, what one cannot take going on to the next. Shipped short: a line ordered beyond
  // what it ships left a matching order line with a quantity open (or overdrawn).
  spread,
  // Order processing: an order line with all four records the same (without item: none and the
  // same description), one order line per invoice line, never below 0. Shipped short: a line
  // left a quantity open.
  one_each,
};

// What differs between the programs that invoice orders.
struct doc_order_rules {
  doc_order_match match = doc_order_match::spread;
  uint16_t invoice_day = 0;  // the order's last-invoiced day; 0 leaves it as it is
  bool take_off = true;      // the lines come off its open quantities (not a standing order)
  bool complete_clears_backordered = false;  // a completed order loses its backordered mark
  bool count_closes = false;  // the last invoice of its count takes it off the open-order lists
};

struct doc_order_outcome {
  bool short_shipped = false;  // see doc_order_match
  bool complete = false;       // taken off the open-order lists
};

// Filing
//
// The order (read locked by the caller, who writes it afterwards) invoiced by the lines: its
// last-invoiced day, one invoice fewer to make, the quantities shipped taken off its lines, its
// backordered or complete mark (the user told when quantities stay open), a completed order
// taken off the open-order lists of its items and records, and the items' quantity on orders
// moved with what it holds open.
doc_order_outcome doc_order_invoiced(int16_t db, memory_module *order, int64_t order_dma,
                                     const std::vector<doc_order_line> &lines,
                                     const doc_order_rules &rules);
// A quotation accepted by the invoice (read locked by the caller, who writes it when this says
// true): completed, and listing the invoice among the documents made from it. A quotation kept
// open, or of another customer, is left as it is (false).
bool doc_order_accept_quote(memory_module *quote, int64_t customer, int64_t invoice);

// Reversing
//
// How a reversed invoice's lines find the order lines they go back to.
struct doc_order_credit_rules {
  bool named_records_only = false;  // an order line's empty companion matches any record
  bool text_prefix = false;  // a line without item matches an order line its text begins with
};
// The order's place on the open-order lists of the item and the companion records of line
// (when one of the order's lines still sells them), which its completion took away.
void doc_order_relink(int16_t db, memory_module *order, int64_t order_dma,
                      const doc_order_line &line);
// The reversed invoice's shipped quantities back onto the order's open quantities (the same
// line number first), one invoice more to make, the order open again and the items' quantity on
// orders moved with what it holds open. The order is read locked by the caller, who writes it.
void doc_order_credit(int16_t db, memory_module *order, const std::vector<doc_order_line> &lines,
                      const doc_order_credit_rules &rules);

// A quantity of 4 decimals as an order's line keeps it: "2.5", "0" for none.
std::string doc_quantity_text(int64_t q);
