// The purchase-order processing list's rules that need no screen: which orders are due, which
// order lines a row lists, how a received quantity is placed on the order's open lines, the
// numbers a filing run gives its invoices and the order the rows are sorted into.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Whether an order with cycle code `code` (the data dictionary's cycle field), last invoiced on
// day `last_invoiced`, is due for a run invoicing on day `invoice_day` under the cycle text
// `criterion` ("CC"). An empty criterion takes only orders that are not recurring
// (`recurring`: the order's field 23 holds text). A criterion equal to the code takes the
// order when its interval (a code of digits only, in days) has run out; ">n" takes a code of
// at least n days whose interval has run out. An order invoiced on the invoice day already is
// not taken again.
bool pb_cycle_due(std::string_view criterion, std::string_view code, bool recurring,
                  uint32_t last_invoiced, uint32_t invoice_day);

// A decimal quantity text ("2.5") at four implied decimals (25000); 0 when empty.
int64_t pb_quantity(std::string_view t);
// The quantity of a line: an empty text (or one starting with 0xFF) counts one unit.
int64_t pb_quantity_or_one(std::string_view t);
// A quantity of four implied decimals as the order keeps it: "2.5", "3", "0".
std::string pb_quantity_text(int64_t q);
// The unit cost (four decimals) that gives `amount` (hundredths) on `quantity` (a decimal
// text; empty counts one unit). A quantity of 0 gives a unit cost of 0.
int64_t pb_unit_cost(int64_t amount, std::string_view quantity);

// One line a row lists: the order line it came from and its texts.
struct pb_line {
  int32_t origin = 0;  // the order's line number
  std::string quantity, description, unit_cost;
  int64_t amount = 0;  // hundredths
};
// The lines of an order that a row lists, from the order's open quantities, descriptions and
// unit costs by line (index 0 = line 1). The walk ends where both the open quantity and the
// unit cost are empty; a line whose open quantity is exactly 0 is left out (a fraction of a
// unit is open).
std::vector<pb_line> pb_open_lines(const std::vector<std::string> &open,
                                   const std::vector<std::string> &descriptions,
                                   const std::vector<std::string> &unit_costs);

// Places a received quantity (four decimals) on the open quantities of the order lines that
// match (texts, as the order keeps them; empty counts one unit; exactly 0 is passed over): each
// takes what it has open, the rest goes on to the next. Returns the new texts of the lines
// touched (index as given; untouched lines keep their text) and sets *left to what found no
// line.
std::vector<std::string> pb_place_quantity(int64_t received, const std::vector<std::string> &open,
                                           int64_t *left = nullptr);
// Whether any open quantity text is still above 0 (the order stays open).
bool pb_still_open(const std::vector<std::string> &open);

// The numbers of a run of `rows` invoices from `first`: a number `used` says another invoice
// holds is stepped over (acc_next_number). `next` gets the number after the last one given.
std::vector<std::string> pb_run_numbers(const std::string &first, int32_t rows,
                                        const std::function<bool(const std::string &)> &used,
                                        std::string *next);

// Sorts the places whose key is not empty (a row without a vendor keeps its place) ascending by
// key (`str_compare`), equal keys in the order they stand, moving rows only through swap(r, s).
// keys[0] is row 1.
void pb_sort_rows(const std::vector<std::string> &keys,
                  const std::function<void(int32_t, int32_t)> &swap);
