// The seed invoice's document steps shared by the loader, the browse and the document handlers:
// the lines a prompt holds, the invoice-number index's key, the money prompts turned into the
// document's currency, and the browse itself.
#pragma once
#include <cstdint>

#include "common/seedinv.h"

struct PWS;

// Lines of the label's prompt on the running screen that hold a value (0 when it has none).
int16_t line_rows(const seedinv_block *b, seedinv_label label);
// The key length of the database's invoice-number index (0 without one).
int32_t seed_number_key_length(int16_t db);
// The invoice's money prompts: their home amounts shown in the document's currency, and back
// for the posting. False when an amount could not be converted.
bool seed_to_document(const seedinv_block *b, int16_t db);
bool seed_to_home(const seedinv_block *b, int16_t db);
// Whether w's invoice is in a foreign currency (its customer's).
bool seed_foreign(const PWS *w);
// The invoice of w is billed to name (0: nobody yet, home currency): the companions show while
// that is a foreign currency, and are hidden again when it is not.
void seed_open_currency(PWS *w, int16_t db, int64_t name);
// Every companion made the home amount of its prompt's value (emptied for a home invoice); the
// totals' add up from the lines'. False when the value at prompt and line could not be converted.
bool seed_companions(const seedinv_block *b, int16_t db, uint16_t prompt = 0, int16_t line = 0);
// Steps ('N', 'P') to the next matching invoice and loads it, or lists ('G') them and loads the
// one chosen; at either end a new invoice.
void seed_browse(PWS *w, uint16_t database, char letter);
// Whether the candidate in inv_rec matches the search (mode 0; nonzero when it does), or
// whether the current prompt is a key prompt (mode 1; 0 when it is).
int16_t search_invoices(PWS *w, int16_t db, int16_t mode);

// The document handlers of the screens.
namespace seedinv {
int16_t next();
int16_t previous();
int16_t group();
int16_t setkey();
int16_t clear();
int16_t QuikAdd();
int16_t view();
int16_t superedit_tj();
int16_t say_void();
int16_t show_inv();
int16_t StoreCurrency();
}  // namespace seedinv
