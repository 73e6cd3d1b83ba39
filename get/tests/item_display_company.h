// Test support for the item displays: a company with a few items, their lots and serials, a
// document that has committed some of an item, one that has some on order, and a purchase.
//
//   WIDGET   Blue widget, part P-100, PARTS; lot L1 5.00 and lot L2 3.00 (location BIN1);
//            2.00 committed on lot L1 by DOC1, 4.00 on order by PO1; notes; bought twice.
//   WIDGET2  Red widget, PARTS, nothing on hand.
//   BOX10    Ten-inch box, BOX, 4.00.
//   CASE12   Case of twelve, CASE, 1.00.
//   OLDPART  Old part, PARTS, dormant, 1.00.
//   LABOR1   Install labor, LABOR (a labor item), nothing on hand.
//   SAW      Table saw, TOOLS; serials S1 and S2, 1.00 each.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "common/get.h"
#include "testsupport/name_company.h"

// One entry of an item's quantity table.
struct test_qty {
  int64_t quantity;  // 4 decimals: 50000 is 5
  int64_t serial = 0, lot = 0, location = 0;
};

class ItemDisplayCompany : public NameCompany {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The address of an item, auxiliary record or document of the fixture by its number.
  int64_t at(const std::string &number) const;
  // Files an item / an auxiliary record of item (kind get_aux_*, quantity scaled).
  int64_t file_item(const char *number, const char *description, const char *category,
                    uint16_t flags = 0, const char *part = "");
  int64_t file_aux(const char *number, const char *description, int64_t item, uint16_t kind,
                   int32_t quantity, int64_t location = 0);
  // Appends entries to the item's quantity table; links the documents of fields 11 and 12.
  void set_entries(int64_t item, const std::vector<test_qty> &entries);
  void link_docs(int64_t item, int16_t field, const std::vector<int64_t> &docs);

  // The rows the list showed last, one text per row with the cells joined by '|'.
  std::vector<std::string> rows() const;

  std::map<std::string, int64_t> at_;
};
