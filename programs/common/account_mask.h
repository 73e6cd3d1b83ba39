// Account masks: a default account shaped after another one ("??-9" keeps the first two
// characters of the account number and puts "-9" after them), as the document programs use
// them for the default accounts of their lines.
#pragma once
#include <cstdint>

#include "common/get.h"

// Lays mask over the account number of gl's account: '?' keeps the account's character, '*'
// keeps the rest of the number and stops, any other character replaces; the end of the mask
// cuts the number. When the masked number names an account, it becomes gl's account and out
// (width bytes, the end included) gets its text: the masked number when gl has no first
// center, else the account with that center. -> out; null (gl and out unchanged) when the
// masked number names no account. Without a mask or without an account in gl, out gets gl's
// text (empty when gl has no account) and gl stays as it is. out may be null.
char *mask_account(RelGL *gl, const char *mask, char *out, int32_t width);

// What a masked number that names no account gives: the invoice refuses it (mask_account), the
// order programs keep gl's account and show it, so that the line still says what it posts to.
enum mask_miss : int32_t {
  mask_miss_refuse,        // null; gl and out unchanged
  mask_miss_show_account,  // out gets gl's own text, gl unchanged; -> out
};
// mask_account with the given answer to a miss.
char *apply_account_mask(RelGL *gl, const char *mask, char *out, int32_t width, mask_miss miss);

// The masked account number alone (no lookup): mask laid over number as mask_account does.
void mask_account_number(const char *number, const char *mask, char *out, int32_t width);
