// The seed company's part of the builder: the product library its folder carries, and its seed
// items, lots with their price breaks, contracts and allocations, customer status codes and
// seed sales orders filed from the sample tables of data/demo/seed (data/demo/README.md).
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/demo/demo_company.h"
#include "tools/demo/demo_records.h"

namespace demo {

// The sample tables the seed part files itself ("SEEDITEMS", "LOTS", "CONTRACTS",
// "SEEDORDERS"), which the plain table filing leaves alone.
bool seed_table(const std::string &name);

// Copies the product library the company carries (c.library) from c.library_folder into the
// folder being built; nothing when it carries none. false with the fault in *error.
bool copy_library(const company &c, const std::filesystem::path &building, std::string *error);

// Files the seed tables into db: the seed items into the lookups' items (package, unit, cost,
// accounts, breaks), the lots into "LOT" linked both ways with their items, each customer's
// STATUS of "NAMES" into its customer record, the contracts and allocations into the customer
// records and the seed orders into "SO". Needs the names filed first; nothing without seed
// tables. true on success; else the fault, naming the row, is in *error.
bool file_seed_records(int16_t db, const company &c, const account_map &accounts,
                       std::string *error);

}  // namespace demo
