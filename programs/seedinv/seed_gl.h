// The G/L transaction of a seed invoice: one transaction block with an account line for every
// amount the invoice moves (sales, cost of sales and inventory, fees, tax with its VAT part, the
// total, the discount and the balance), posted with trn_post; the invoice record learns which
// journal line holds which amount.
#pragma once
#include <cstdint>

#include "common/get.h"

struct PWS;
struct memory_module;

struct seed_gl_posting {
  PWS *w;                   // the invoice screen's work space (its data block)
  int16_t db;               // the database
  bool paid;                // the invoice is paid: block flag 2
  memory_module *invoice;   // the invoice record, written here
  memory_module *image;     // the posting image: the screen record posted (null: the screen's)
  memory_module *previous;  // the invoice's previous journal entry's record, or null
  int64_t invoice_dma;      // the invoice's address
  RelGL pc;                 // the profit center of the posting
  uint32_t doc_flags;       // the document flags of the posting's terms
};

// The line posting of a line with a quantity shipped (stock of its lot or item); the filing's,
// none until it is set.
using seed_line_post_fn = void (*)(const seed_gl_posting &p, int16_t line, double shipped);
void seed_set_line_posting(seed_line_post_fn fn);
// Whether a line posting is set.
bool seed_line_posting_set();

// Most account lines before "Too many transaction lines" ends the line loop.
constexpr int32_t seed_gl_line_limit = 2981;

// Builds and posts the block: the new journal address (also into invoice field 1 element 1 and
// the data block's tj_dma), 0 when trn_post refused. Links the invoice leaves empty are 0.
struct trn_line;
int64_t seed_gl_transaction(const seed_gl_posting &p);
// The lines of the last block built in this thread (for a test), ended by trn_end_of_lines.
const trn_line *seed_gl_last_lines();
