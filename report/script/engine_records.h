// The records a report program reads on the record engine: the selections through the files'
// indexes, the fields of the records as the report dictionary types them, the databases the
// program opens and the signed-on user's rights.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "report/script/records.h"

namespace script {

// The rights class whose bit 32 of item 0 the user needs to list the file; 0 for a file every
// user may list. *other gets a second class that serves as well ("NAME"), else 0.
uint32_t list_right_class(const std::string &file, uint32_t *other);

class engine_records : public record_access {
 public:
  // db: the database the program runs in (its first).
  explicit engine_records(int16_t db) : first_(db) {}
  ~engine_records() override { close_all_databases(); }

  bool entries(const std::string &file, const std::string &index,
               std::vector<index_entry> *out) override;
  std::string file_of(int64_t address) override;
  int32_t file_number(const std::string &file) override;
  bool field(int64_t address, const std::string &file, const std::string &field, int32_t element,
             run_value *out, int32_t *elements) override;
  int32_t open_database(const std::string &path) override;
  void close_database() override;
  void close_all_databases() override;
  int32_t database() override;
  void use_database(int32_t db) override { used_ = static_cast<int16_t>(db); }
  bool may_list(const std::string &file) override;
  bool has_module(int64_t mask) override;
  bool has_right(int64_t mask, int32_t item, int32_t bit) override;
  // Through a temporary index of the temporary index library (database 23); in memory when
  // the keys do not fit one or the library cannot be had.
  void sort(const std::vector<int16_t> &types, const std::vector<int16_t> &sizes,
            std::vector<index_entry> *entries) override;

 private:
  int16_t db() { return static_cast<int16_t>(database()); }
  int16_t first_;
  int16_t used_ = 0;
  struct opened {
    int16_t db;
    bool ours;  // opened here (closed again here), not a database that was open already
  };
  std::vector<opened> opened_;
};

}  // namespace script
