// Test support for the seed invoice: a seed installation's company folder and records. The
// folder carries the seed product library (its "SI" and "POS" are the seed invoice's) and the
// system library beside the company "SEED.DB"; the company is marked a seed installation
// ("SEED INSTALL" Y) and holds System Defaults (terms, ship via, tax rate, default accounts),
// the terms they name, G/L accounts, two customers, the seed lots and items of
// testsupport/seed_records.h and the salesman of the user signed on. Without the test
// framework, so that the real-window program files the same installation.
#pragma once
#include <cstdint>
#include <string>

#include "testsupport/seed_records.h"

struct seed_installation {
  int64_t ar_account = 0, tax_account = 0, cash_account = 0, card_account = 0;
  int64_t customer = 0, customer2 = 0;
  int64_t salesman = 0;  // name record whose field 3 lists the user
  seed_records seeds;
};

// The account texts and the new invoice's terms the installation shows.
constexpr char seed_install_ar[] = "1200";
constexpr char seed_install_tax[] = "2300";
constexpr char seed_install_cash[] = "1000";
constexpr char seed_install_terms[] = "NET 30 DAYS";
constexpr char seed_install_ship_via[] = "UPS GROUND";

// Makes folder (created when missing) a seed company's folder; sources are further screen
// sources for the company's dictionary (may be none). False with the fault in the log.
bool seed_install_folder(const char *folder, const char *const *sources = nullptr,
                         uint32_t count = 0);
// Once the session runs on the folder: the installation's settings and records into db, and
// the rights of the seed invoice for user. False when any of it failed.
bool seed_install_fill(int16_t db, const char *user, seed_installation *out);
// A priced seed item for invoice lines: CORN ("Seed corn", unit L, package "50LB BAG", taxable,
// its sales, cost-of-sales and inventory accounts 4000, 5000 and 1300) and its lot L1 (unit L,
// package "50LB BAG", cost 0.40 a pound, 1,000 pounds in stock: 20 bags), priced 0.60 a pound
// and 0.50 a pound from 1,000 pounds (30.00 and 25.00 a bag).
struct seed_corn {
  int64_t item = 0, lot = 0;
  int64_t sales_account = 0, cost_account = 0, inventory_account = 0;
};
bool seed_install_corn(int16_t db, seed_corn *out);

// A filed seed invoice of one line of CORN.L1 (20 bags at 25.00 a bag) to the first customer,
// written with its journal entry as the filing thread writes them:
// - the invoice record (table "SI", defined when missing): field 1 the number, with the journal
//   entry's address as its link; field 2 per line the item's link, field 8 the lot's; fields 6,
//   7, 9 and 32 the line's shipped quantity, description, price and unit (the header map's);
//   field 11 per line the number of the journal line of the line's sales amount and account;
//   fields 14, 15 and 16 the journal lines of the sales tax, the receivable and the cash
//   received (16 only with cash); field 4 the salesman's link; field 18 the terms code; raw
//   items -14 (the flag word: bit 0 voided, 0x20 and 0x100 a memo), -18 (the tax rate x
//   100,000: 7%) and -26 (bit 0x10 a point-of-sale invoice);
// - its journal entry (trn_post, dated 12/20/2026, named to the customer): line 1 the sale (a
//   credit to the item's sales account), line 2 the tax (a credit to the tax account), line 3
//   the receivable and line 4 the cash received (debits); a voided invoice's entry is voided.
struct seed_filed {
  const char *number;
  uint16_t flags = 0;   // item -14
  uint16_t flags2 = 0;  // item -26
  int64_t sale = 50000, tax = 3500, cash = 0;
};
// The invoice's address, 0 when it was not filed.
int64_t seed_install_file_invoice(int16_t db, const seed_installation &in, const seed_corn &corn,
                                  const seed_filed &f);

// Takes the installation's settings out of the process's settings store again.
void seed_install_forget();
