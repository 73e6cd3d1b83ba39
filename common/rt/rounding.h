// The system's one rounding division: integer quotients rounded half away from zero, on both
// signs. sysbase's sb_div_round and the programs' money library (money_div_round) both answer
// through it, and so does every library that must round as they do.
#pragma once
#include <cstdint>

extern "C" {

// num / den rounded half away from zero (5 / 2 = 3, -5 / 2 = -3) into *out. 1 = done; 0 when
// den is 0, out is null or the quotient leaves 64 bits (*out then left as it was).
int32_t sb_div_round_wide(__int128 num, __int128 den, int64_t *out);

}  // extern "C"
