// Posting an invoice: the screen copied into the invoice record with its links, and the
// invoice's transaction (sales, cost, inventory, tax, receivable and cash) posted to the
// journal, optionally spread over the profit centers of its lines.
#pragma once
#include <cstdint>
#include <vector>

#include "billing.h"

// Copies the screen of pws into the invoice record (a new one, or the one being changed),
// writes it, posts its transaction and stores the entry's address and entry numbers in it.
// doc_dma is the record written (0 when it could not be written, said by the record engine).
// False when the record or the journal entry could not be written.
bool si_post_invoice(PWS *pws, uint16_t database);

// Where a test makes posting fail: after the invoice record was written and before its
// journal entry is built (nothing moved), or at the journal itself, which refuses the entry
// after the lines' stock moved (the moves are then taken back), or none.
enum class si_post_fault { none, before_journal, journal_refused };
void si_set_post_fault(si_post_fault fault);

// The shares of amount that weights take of whole (each weight x amount / whole, truncated),
// the last one taking what the divisions left over: the parts add up to the share of the sum
// of the weights, amount itself when they make up the whole. Empty when whole is 0.
std::vector<int64_t> si_spread(int64_t amount, const std::vector<int64_t> &weights, int64_t whole);
