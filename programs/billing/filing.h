// Filing a sales invoice: the checks before it is saved, undoing what a stored invoice posted
// (before it is changed, deleted or voided), and the print runs after it.
#pragma once
#include <cstdint>

#include "billing.h"

// The checks filing runs before anything is written: the right to add or change, the required
// prompts, the name, account and item errors, the number, a voided invoice, the credit limit,
// the order, the purchase order and the accounting period. True when filing would be refused
// (the user is told, the cursor on the prompt at fault). A card charge runs them first, so that
// no money is taken for an invoice that then cannot be filed.
bool si_filing_refused(PWS *pws, si_block *b);

// Reversal modes.
constexpr char si_reverse_refile = 'E';  // the invoice is about to be filed again
constexpr char si_reverse_delete = 'D';
constexpr char si_reverse_void = 'V';

// Undoes the last posting of the stored invoice in the block's doc_rec: its lines' stock, the
// quantities it took off its sales order, its journal entry (re-applied for a refile, deleted,
// or voided; the void's new entry goes to *out), its further entries and the documents it was
// applied to; a delete or void also unhooks it from the records that point at it.
void si_reverse_invoice(PWS *pws, uint16_t database, char mode, int64_t *out);

// What a refile undid and could not post again, put back as the stored invoice in doc_rec had it:
// its lines' stock taken out again, its quantities off its sales order again and a memo applied
// again to the invoice of its field 7, so that the records agree with the filed invoice and its
// entry, still in force. Run when the user abandons the change of a refile that failed; the
// mark of the failed refile is cleared.
void si_restore_reversed(PWS *pws, uint16_t database);

// Returns line n's quantity to stock (item and its companion links).
void si_reverse_line(int16_t line, PWS *pws, int64_t item, int64_t link2, int64_t link3,
                     int64_t link4);

// The print runs of a filed invoice: one for each of '8', '9' and 'A' in the "PIM" setting, in
// that order; first_only prints the invoice form alone (the `print` key).
void si_print_runs(PWS *pws, bool first_only);
