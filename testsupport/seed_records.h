// Test support for the seed programs: a seed company's lots and items, filed into a company
// database whose "LOT" and "INVENTORY" tables this defines. Without the test framework, so that
// a program run by a test's script can file the same company.
//
//   SWEETCORN  "50LB BAG" (field 18), unit L, no seed count of its own; lots L-100 (seed count
//              100000 in field 157), L-101 (200000 in item -12) and L-102 (none)
//   SOYBEAN    seed count 2800 (field 6), package in field 28 only ("60LB BAG"); lot S-200
//              (seeding rate "50L" in field 61, package "4X5LB" in field 39, 3000 seeds in item
//              -12) and S-201, whose parent is S-200 and which holds nothing of its own
//   L-103      a lot of its own (no item), unit L, package text "50LB" (field 2), its costs kept
//              per each of it (cost unit "E", field 66)
//   OLDCORN    package "10LB BAG", replaced by SWEETCORN (its field 22)
//   BEANKG     package "BAG" without a unit word, unit K
//   PLUGTRAY   a weight per unit of "2.5L" (field 34), unit B
#pragma once
#include <cstdint>
#include <map>
#include <string>

struct seed_records {
  uint16_t lot_file = 0;
  uint16_t item_file = 0;
  std::map<std::string, int64_t> at;  // mlDMA of each lot and item by its number

  int64_t operator[](const std::string &name) const {
    auto it = at.find(name);
    return it == at.end() ? 0 : it->second;
  }
};

// Defines the tables in db and files the records; false when any of it failed.
bool file_seed_records(int16_t db, seed_records *out);
