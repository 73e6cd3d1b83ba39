// Test support for the item lookups: a company with items, serial numbers, lots and locations
// filed as the add screens file them, and a clerk signed on who may use them.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testsupport/name_company.h"

// An item as a test gives it; empty texts are left out.
struct test_item {
  const char *number;
  const char *description;
  const char *category = "";
  uint16_t flags = 0;  // get_item_*
  const char *part = "";
};
int64_t file_test_item(int16_t db, const test_item &i);
// A serial number, lot or location (kind get_aux_*) as a test gives it.
struct test_aux {
  const char *number;
  uint16_t kind;
  int64_t item = 0;      // the item it belongs to
  int64_t location = 0;  // the location record it is kept at
  int32_t quantity = 0;  // on hand, 4 decimals
  const char *description = "";
};
int64_t file_test_aux(int16_t db, const test_aux &a);
// Appends a quantity-table entry to item: quantity (4 decimals) of serial, lot, location, at
// the unit cost (a scaled text).
bool add_test_stock(int16_t db, int64_t item, int64_t quantity, int64_t serial, int64_t lot,
                    int64_t location, const char *cost = "10000");

// The rows the work space's pick list showed last, one text per row with the cells joined by
// '|'.
std::vector<std::string> test_pick_rows(const PWS *w);

// The company with a clerk who may use auxiliary records, and:
//   items R100 "Roses by the dozen" (FLOWER), B200 "Rose box" (BOX), TAG5 "Tagged shrub"
//   (needs an auxiliary record);
//   locations L1 "Front store", L2 "Other site", 123 "Back room" (no item);
//   serials S100 of R100, S200 of B200; lots of R100: LOT7 at L1 and at L2 ("LOT7@L1",
//   "LOT7@L2"), LOT8 at L2.
class ItemCompany : public NameCompany {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Types text into the prompt and runs getinv; out gets the item and the three records.
  int64_t item_lookup(const std::string &text, uint32_t flags, int64_t out[4],
                      const int64_t *quantity = nullptr);
  // A record of the stock by its name above.
  int64_t at(const std::string &name) const;
  // The names of the four addresses, "-" for none: "R100 S100 - -".
  std::string names(const int64_t out[4]) const;

  std::map<std::string, int64_t> stock_;
};
