// A company held in memory for the run-time tests: databases of files of records read through
// record_access, the dictionary of its invoices (SI), customers (AR) and employees (EMP), and
// builders of its invoices and customers.
#pragma once
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "report/script/records.h"
#include "report/script/runner.h"

namespace company_fixture {

// The names in the third column must match the keys of record::fields and the lists in indexes
// letter for letter, because memory_company finds fields by name and never uses the field numbers.
// MULTI marks the fields that hold several elements, here ITEM and AMOUNT.
inline constexpr const char *company_dictionary = R"(
field | SI  | INVOICE NO   | LWORD    |    | 1
field | SI  | INVOICE DATE | DATE     |    | 4
field | SI  | CUSTOMER     | STRING   | 10 | 2
field | SI  | CUST LINK    | RELATION |    | 12
field | SI  | ITEM         | STRING   | 20 | 10 | MULTI
field | SI  | AMOUNT       | DOUBLE   |    | 9  | MULTI
field | AR  | CODE         | STRING   | 10 | 1
field | AR  | NAME         | STRING   | 30 | 3
field | EMP | NAME         | STRING   | 30 | 1
index | SI  | CUSTOMER     | 2
)";

// The width is the length of this text, not the width in the dictionary: "ACME" gets 4 although
// CUSTOMER is declared with 10.
inline script::run_value text(const std::string &s) {
  script::run_value v;
  v.kind = script::kind_string;
  v.width = static_cast<int16_t>(s.size());
  v.text = s;
  return v;
}
// The caller picks the kind, so the same builder serves lword numbers, dates as day numbers and
// doubleint links.
inline script::run_value whole(int16_t kind, int64_t n) {
  script::run_value v;
  v.kind = kind;
  v.whole = n;
  return v;
}
inline script::run_value real(double d) {
  script::run_value v;
  v.kind = script::kind_double;
  v.width = 8;
  v.real = d;
  return v;
}

// A company held in memory: databases of files of records, each field a list of elements.
class memory_company : public script::record_access {
 public:
  // Element 1 of a field is at position 0 of its list. A field without an entry in the map counts
  // as missing, which differs from one holding an empty text.
  struct record {
    std::string file;
    std::map<std::string, std::vector<script::run_value>> fields;
  };
  // The map is ordered by address, and entries() relies on that for records with equal keys.
  struct data {
    std::map<int64_t, record> records;
  };

  std::map<std::string, int32_t> paths = {{"/co/main", 1}};
  std::map<int32_t, data> dbs;
  // The key is the file, a bar and the index name; an empty name is the order used when no index
  // is named. The value lists the key fields, most significant first.
  std::map<std::string, std::vector<std::string>> indexes = {
      {"SI|", {"INVOICE NO"}},
      {"SI|CUSTOMER", {"CUSTOMER", "INVOICE NO"}},
      {"AR|", {"CODE"}},
      {"EMP|", {"NAME"}}};
  std::vector<std::string> refused_files;
  int64_t modules = ~int64_t{0};
  bool list_right = true;
  std::vector<int32_t> open;  // the databases opened, the last current
  int32_t first = 1;

  // Builds the whole index anew from the current database at each call, so records added in
  // between are seen. An unknown index returns false and leaves out untouched.
  bool entries(const std::string &file, const std::string &index,
               std::vector<script::index_entry> *out) override {
    const auto ix = indexes.find(file + "|" + index);
    if (ix == indexes.end()) return false;
    out->clear();
    for (const auto &[address, r] : dbs[database()].records) {
      if (r.file != file) continue;
      script::index_entry e;
      for (const std::string &f : ix->second) {
        const auto it = r.fields.find(f);
        // The key takes the first element alone, so a record gives one entry however many items it
        // has. A missing field becomes an empty text, which keeps all keys the same length for the
        // comparison below.
        e.key.push_back(it == r.fields.end() || it->second.empty() ? text("") : it->second[0]);
      }
      e.address = address;
      out->push_back(e);
    }
    // Keys compare part by part, texts by character and whole numbers by value: ACME 1001 comes
    // before ACME 1004, and both before BOLT 1002. The stable sort leaves equal keys in address
    // order.
    std::stable_sort(out->begin(), out->end(), [](const auto &a, const auto &b) {
      for (size_t k = 0; k < a.key.size(); ++k) {
        const auto &x = a.key[k];
        const auto &y = b.key[k];
        if (x.kind == script::kind_string) {
          if (x.text != y.text) return x.text < y.text;
        } else if (x.whole != y.whole) {
          return x.whole < y.whole;
        }
      }
      return false;
    });
    return true;
  }
  std::string file_of(int64_t address) override {
    const auto &rs = dbs[database()].records;
    const auto it = rs.find(address);
    return it == rs.end() ? "" : it->second.file;
  }
  int32_t file_number(const std::string &file) override {
    static const std::map<std::string, int32_t> numbers = {{"SI", 40}, {"AR", 41}, {"EMP", 42}};
    const auto it = numbers.find(file);
    return it == numbers.end() ? 0 : it->second;
  }
  bool field(int64_t address, const std::string &file, const std::string &name, int32_t element,
             script::run_value *out, int32_t *elements) override {
    const auto &rs = dbs[database()].records;
    const auto it = rs.find(address);
    if (it == rs.end() || it->second.file != file) return false;
    const auto f = it->second.fields.find(name);
    if (f == it->second.fields.end()) return false;
    // The count is set before the range check, so asking for element 3 of 2 returns false but
    // still reports 2.
    if (elements) *elements = static_cast<int32_t>(f->second.size());
    // Elements count from 1; zero or a negative number reads the first.
    const size_t i = element > 0 ? static_cast<size_t>(element - 1) : 0;
    if (i >= f->second.size()) return false;
    *out = f->second[i];
    return true;
  }
  int32_t open_database(const std::string &path) override {
    const auto it = paths.find(path);
    if (it == paths.end()) return 0;
    open.push_back(it->second);
    // Clearing the choice made by use_database lets the newly opened database become current,
    // since database() looks at that choice first.
    current = 0;
    return it->second;
  }
  void close_database() override {
    if (!open.empty()) open.pop_back();
  }
  void close_all_databases() override {
    open.clear();
    current = 0;
  }
  // The order is the database chosen by use_database, then the last one opened, then first.
  // use_database(0) therefore drops back to the open list.
  int32_t database() override { return current ? current : open.empty() ? first : open.back(); }
  void use_database(int32_t db) override { current = db; }
  bool may_list(const std::string &file) override {
    return list_right &&
           std::find(refused_files.begin(), refused_files.end(), file) == refused_files.end();
  }
  // All bits of the mask must be present: with modules 5, mask 4 is granted and mask 6 is not, as
  // 5 & 6 gives 4.
  bool has_module(int64_t mask) override { return (modules & mask) == mask; }
  bool has_right(int64_t, int32_t, int32_t) override { return list_right; }

  int32_t current = 0;  // set by use_database while reading back a sort index
};

// Day numbers of a few dates (1 = 1 January 1900).
inline constexpr int64_t jan_5_2026 = 46026, feb_1_2026 = 46053, mar_3_2026 = 46083;

// The amounts follow the item's position: three items get 10, 20 and 30. Without items neither
// ITEM nor AMOUNT exists, so field() returns false for them. cust is stored as given, without a
// look for that customer, and an address already in use is overwritten.
inline void add_invoice(memory_company::data &db, int64_t address, int64_t no, int64_t date,
                        const std::string &customer, int64_t cust, std::vector<std::string> items) {
  memory_company::record r;
  r.file = "SI";
  r.fields["INVOICE NO"] = {whole(script::kind_lword, no)};
  r.fields["INVOICE DATE"] = {whole(script::kind_date, date)};
  r.fields["CUSTOMER"] = {text(customer)};
  r.fields["CUST LINK"] = {whole(script::kind_doubleint, cust)};
  for (size_t k = 0; k < items.size(); ++k) {
    r.fields["ITEM"].push_back(text(items[k]));
    r.fields["AMOUNT"].push_back(real(10.0 * static_cast<double>(k + 1)));
  }
  db.records[address] = r;
}
inline void add_customer(memory_company::data &db, int64_t address, const std::string &code,
                         const std::string &name) {
  memory_company::record r;
  r.file = "AR";
  r.fields["CODE"] = {text(code)};
  r.fields["NAME"] = {text(name)};
  db.records[address] = r;
}

}  // namespace company_fixture
