// An invoice in a foreign currency (the customer's): its money prompts show the invoice's
// currency and their companions the home amounts; filing posts the home amounts.
#pragma once
#include <cstdint>
#include <vector>

#include "billing.h"

struct PWS;

// The work space's invoice is in a foreign currency.
bool si_foreign(const PWS *w);
// The day whose rates the invoice converts by: its "DT" date.
uint16_t si_rate_day(const si_block *b);
// The invoice is billed to name (0: no customer yet): its currency follows the name's.
void si_open_currency(PWS *w, int16_t db, int64_t name);
// A home amount (an item's price or cost) in the invoice's currency; as it is with one
// currency, or when the day has no rate (filing then refuses).
int64_t si_from_home(const si_block *b, int16_t db, int64_t home);
// Every money prompt's companion made the home amount of its value (empty with one currency).
void si_companions(const si_block *b, int16_t db);
// The money prompts that have companions on the screen, each with its companion.
struct si_companion_pairs {
  std::vector<uint16_t> prompts, companions;
};
si_companion_pairs si_money_prompts(const si_block *b);
// The prompt a posted (home) amount of the label is shown in: its companion in a foreign
// invoice, else the label's own.
uint16_t si_posted_prompt(const si_block *b, si_label l);
// The label's amount (line 1) in home currency: its companion's in a foreign invoice, as the
// customer's balance and credit limit are kept.
int64_t si_home_amount(const si_block *b, si_label l);
// A stored foreign invoice shown: a money prompt that the record left empty but whose
// companion holds the posted home amount shows that amount in the invoice's currency.
void si_fill_from_home(const si_block *b, int16_t db);
// Around the posting: the money prompts hold the home amounts (false when one could not be
// converted: nothing is changed), then the invoice's own again.
bool si_to_home(const si_block *b, int16_t db);
void si_to_document(const si_block *b, int16_t db);
