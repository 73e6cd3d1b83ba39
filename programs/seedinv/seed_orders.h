// The seed sales-order table as the seed invoice reads it: the orders of a customer through
// the orders-by-customer index, with their status codes (field 83, comma-separated), and per
// line the quantity (field 17, a decimal text), the price (field 9, 4 implied decimals) and the
// line codes
// (field 62, "C" a closed line).
#pragma once
#include <cstdint>

constexpr char seed_order_table[] = "SO";
// Index 1 the order number; index 2 the orders of a customer: the customer's link, then the
// order's purge word (fixed item -14), 0 while the order is kept with the customer's orders.
constexpr const char *seed_order_indexes[] = {"1/4008/20", "1/800B/8 -14/2/2"};
constexpr int16_t seed_order_ix_customer = 2;

// Defines the table and its indexes in db (kept when it is defined so already): up_ok or the
// settings store's failure.
int32_t seed_define_order_table(int16_t db);

// The open sales-order amount of a customer (name record's mlDMA low, high) into *amount,
// leaving out the order at the excluded mlDMA: each open order's lines that are not closed,
// quantity x price / 10,000 in money units (a line without price counts 1.0 for it). The result
// carries no meaning.
int32_t GetOpenSalesOrderBalance(uint32_t cust_lo, uint32_t cust_hi, double *amount,
                                 uint32_t skip_lo, uint32_t skip_hi);

// An invoice line as it is drawn off (or given back to) a sales order.
struct memory_module;
struct seed_order_draw_line {
  int64_t item = 0, lot = 0;
  double quantity = 0;           // in the invoice line's unit
  const char *unit = "";         // "UM"
  const char *package = "";      // "PK"
  const char *description = "";  // "DE"
  int16_t hint = 0;              // "SL": the order line it came from, 0 none
  double pls = 0;                // "PS" / 10000
};
// Draws the line's quantity off the order's lines (give_back: adds it back, each line capped
// at its ordered quantity) in the four matching passes; the quantity not placed, in the
// invoice line's unit. Drawing more than the order holds says so once for the line.
double seed_order_match(int16_t db, memory_module *order, const seed_order_draw_line &line,
                        bool give_back);
// The order's status (field 83) holds code.
bool seed_order_status_has(memory_module *order, const char *code);
// The open-order links of a filed invoice: direction 1 gives the invoice's quantities back to
// its orders (operation 'V' or 'D' re-opens them) and takes the invoice off their lists; both
// directions keep the orders on the open-order lists of their lots and items.
void seed_open_order_links(int16_t db, int direction, memory_module *invoice, int64_t invoice_dma,
                           char operation);

// The sales orders of a filing (the invoice's flags "FL" without "7" and "A"): each line's order
// of "SO" into invoice field 3, then per order the invoice at the head of its field 13, each
// line's quantity ("QS" when the order's status has "3", else "QO") drawn off, the status filled
// ("1") or, asked once per filing (*asked), re-opened, and the first invoice date. The image is
// the posting image (null: the screen's record). The order date: "OD", else the first order's.
struct PWS;
uint16_t seed_draw_orders(PWS *w, int16_t db, memory_module *invoice, memory_module *image,
                          int64_t invoice_dma, bool *asked, int32_t *reopen);

// The order prompt "SO" of a line: the number typed names the seed order the line draws down,
// its address the line's link (empty: no order). An order that is not there is refused; one of
// another customer is told of and kept, as the filing's check does.
namespace seedinv {
int16_t line_order();
}  // namespace seedinv
