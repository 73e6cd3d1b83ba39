// A small invoice to print: two lines for a customer with a billing and a shipping address.
#pragma once
#include <cstring>

#include "programs/reports/documents.h"

// Overwrites the whole document with fixed invoice data, so nothing from an earlier fill survives;
// number must not point into d, which is cleared before the copy, and must fit d->number with its
// terminator.
inline void fill_sample_invoice(rpg_document *d, const char *number) {
  *d = rpg_document{};
  d->kind = rpg_invoice;
  std::strcpy(d->number, number);
  std::strcpy(d->date, "12/27/2026");
  std::strcpy(d->customer, "C100");
  std::strcpy(d->po, "PO-77");
  std::strcpy(d->terms, "Net 30");
  std::strcpy(d->bill_to.name, "Harbor Supply Co.");
  std::strcpy(d->bill_to.line[0], "12 Dock Street");
  std::strcpy(d->bill_to.line[1], "Portsmouth, NH 03801");
  std::strcpy(d->ship_to.name, "Harbor Supply Warehouse");
  std::strcpy(d->ship_to.line[0], "4 Mill Road");
  std::strcpy(d->ship_to.line[1], "Dover, NH 03820");
  d->line_count = 2;
  // The amounts agree: 25000 * 125000 / 100000 = 31250, and 100000 * 2500 / 100000 = 2500 below.
  d->lines[0] = {"W-100", "Widget, steel", 25000, 125000, 31250};
  d->lines[1] = {"B-7", "Bracket", 100000, 2500, 2500};
  // The sum of both lines, 31250 + 2500; change it and the total along with them.
  d->subtotal = 33750;
  d->tax = 0;
  d->total = 33750;
}
