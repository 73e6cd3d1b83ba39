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

// The masked account number alone (no lookup): mask laid over number as mask_account does.
void mask_account_number(const char *number, const char *mask, char *out, int32_t width);
