// Account amounts for re-posting (`repost`): what an account stands at on a day, as the
// general journal's balance mode asks it while it builds an entry that brings accounts to the
// amounts typed. It reads the transaction journal of the work space's current database, and
// lives in the transaction library beside it.
#pragma once
#include <cstdint>

extern "C" {

// *amount := the balance of the account (its mlDMA as two halves) over the journal's entries
// dated up to day (day number) that are not voided, in hundredths; *flag := 1 when the account
// has such lines, else 0. The first call of a balance-mode run sums every account in one pass
// over the journal's day index, and later calls of the run answer from those sums while the
// journal stays unchanged; the call with every argument 0 (amount and flag aside) ends the run.
// The arguments shown unnamed are not read. 0 = answered; nonzero = no journal in the current
// database (*amount and *flag 0).
int32_t rpst_account_amount(int32_t, int32_t, uint32_t account_lo, uint32_t account_hi, uint32_t,
                            uint32_t, uint16_t day, int64_t *amount, int32_t *flag);

}  // extern "C"
