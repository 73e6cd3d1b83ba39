// Customers of sales documents: what the invoice and the order programs read of a customer
// alike — its address line, its ship-to addresses offered as the choices of the ship-to
// prompt, and the sales tax of a customer and ship-to on a date.
#pragma once
#include <cstdint>
#include <string>

#include "common/rt/memory_module.h"
#include "common/rt/taxrate.h"

struct PWS;

// Address line
//
// The one-line address of name record n: field 2, ", ", field 4, ", ", field 5, " ", field 6,
// " ", field 7 (first lines), cut at max characters.
std::string cust_address_line(memory_module *n, size_t max);

// Ship-to addresses
//
// The ship-to name records of customer record c (64-bit field 2, elements 1, 2, ...).
struct cust_ship_tos {
  int64_t first;        // element 1, 0 = the customer has no ship-to
  bool several;         // element 2 is set too: the user chooses
  std::string choices;  // several: "name; - {line}" of each readable one, 0xFE between
};
constexpr size_t cust_choices_max = 3999;  // what the choices of a prompt hold
// Reads the list; null c gives none.
cust_ship_tos cust_ship_to_list(int16_t db, memory_module *c);
// Makes choices (empty: none) the choice list of prompt p of the running screen w shows: the
// screen's definition record gets the text and the list kind `kind` (cust_choice_list, or ""
// for none), the prompt arrays are rebuilt with p current and p is shown again.
constexpr char cust_choice_list[] = "16";
void cust_put_choices(PWS *w, uint16_t p, const std::string &choices, const char *kind);

// Sales tax
//
// The tax of a document for customer name record `name` and ship-to name record `ship_to`
// (0 = none) on day: the jurisdiction of the ship-to's state (field 6) when it names one, else
// the customer's.
struct cust_tax {
  bool found;                   // a jurisdiction's rate holds the day
  double rate;                  // the rate found as a fraction (0.0825), else 0
  int64_t account;              // the G/L account of the jurisdiction found
  bool exempt;                  // the customer record's field 4 holds text
  char code[tax_code_max + 1];  // the jurisdiction found, "" when none
};
cust_tax cust_tax_of(int16_t db, int64_t name, int64_t ship_to, uint16_t day);
