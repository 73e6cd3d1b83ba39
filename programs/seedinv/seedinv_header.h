// The seed invoice's header prompts: the invoice number, the date, the name prompts, the
// ship-to choices and the name blocks of the third page.
#pragma once
#include <cstdint>

struct PWS;
struct memory_module;

// The ship-to choices of the customer that name record `name` links: with two ship-tos or more
// (or "FORCESHIPTODROPBOX"), a choice text stored as the stored default of "ST" and "EU";
// with one and mode 0 that ship-to goes into "ST". Mode 1 is the loader's.
void build_ship_to_choices(memory_module *name, PWS *w, int16_t mode);

// The customer record's short texts (fields 2, 34, 35), its account (field 4 links, kept as
// cust_acct with its text; the invoice's default receivable when that is empty) and its profit
// center into "DP" when the invoice has none. keep_account: an account already taken stays
// (the loader's).
struct seedinv_block;
void seed_take_customer(seedinv_block *b, memory_module *c, bool keep_account);

namespace seedinv {
int16_t invoice();
int16_t date();
int16_t name();
int16_t fill_name_blocks();
}  // namespace seedinv
