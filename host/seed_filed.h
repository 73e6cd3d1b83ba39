// What a tour step filed on a seed company, read back from its records: the seed invoice, its
// journal entry, the stock of its lots, the seed orders it drew down, the customers'
// allocations and the balances of the accounts it posted to (the tour's `filed seed` lines).
#pragma once

#include <string>

// `filed seed invoice NUMBER CLAUSE ...` with the words after "seed" in arg. The clauses, each
// compared with the records of the company's first database in the order given:
//   line ITEM.LOT QUANTITY UNIT  the invoice's next line: its item and lot, the quantity shipped
//                                and its unit (every line of the invoice is named, in order)
//   total AMOUNT                 its journal entry puts AMOUNT on the customer (or into cash)
//   balanced                     its journal entry's lines come to 0
//   voided                       the invoice is marked void and its journal entry voided
//   lot CODE QUANTITY            the lot holds QUANTITY in its unit
//   order NUMBER QUANTITY        the seed order has QUANTITY left to ship
//   allocation CUSTOMER QUANTITY this year's invoices took QUANTITY of the customer's allocation
//   balance ACCOUNT AMOUNT       the account's balance (debit positive)
// True when the records hold it all; else *why says what they hold instead (or what is wrong
// with the line).
bool seed_filed_as(const std::string &arg, std::string *why);
