// The checks of a seed invoice before filing: the errors the prompts left, the number, a voided
// invoice, the credit limit, the void flag, lots, the purchase order, inventory accounts,
// extensions, the profit center, locations, the pay type, an exported entry and the required
// prompts, in this order. The first that fails shows its message (flags 0x2000000), sets the
// stay bit and puts the cursor on its prompt and line.
#pragma once
#include <cstdint>

struct PWS;

// 0 when the invoice on the screen of w (slot 0: the running screen) may be filed, 1 when it
// is refused.
int32_t seed_validate(PWS *w, int16_t slot, int16_t db);
