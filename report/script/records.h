// What a running report program reads: the records of a file in the order of one of its
// indexes, the fields of a record, the databases it reports on and the user's rights. The
// run time keeps the selections, the current record of each file and the temporary sort index
// itself; a record_access answers for one company's data.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace script {

struct run_value;

// One element of an index: the key's segments and the record's address.
struct index_entry {
  std::vector<run_value> key;
  int64_t address = 0;
  int32_t db = 0;  // the database it was read from (a sort index's element)
};

class record_access {
 public:
  virtual ~record_access() = default;
  // The elements of the file's index (empty: the file's first index), in index order; false
  // when the current database has no such file or index.
  virtual bool entries(const std::string &file, const std::string &index,
                       std::vector<index_entry> *out) = 0;
  // The file name of the record at address in the current database, "" when there is none.
  virtual std::string file_of(int64_t address) = 0;
  // The file's number in the current database's dictionary, 0 when it has none.
  virtual int32_t file_number(const std::string &file) = 0;
  // Element `element` (1 first; 0 for a field of one value) of the field of the record at
  // address; false when the record or the element is missing. *elements (may be null) gets
  // the number of elements the field holds.
  virtual bool field(int64_t address, const std::string &file, const std::string &field,
                     int32_t element, run_value *out, int32_t *elements) = 0;
  // Makes the database at path the current one: its number, 0 when it does not open.
  virtual int32_t open_database(const std::string &path) = 0;
  // Closes the database opened last (close_database) or all opened (close_all_databases);
  // the first database is current again after the last closes.
  virtual void close_database() = 0;
  virtual void close_all_databases() = 0;
  // The number of the current database.
  virtual int32_t database() = 0;
  // Makes a database that open_database gave current again (read back from a sort index).
  virtual void use_database(int32_t db) = 0;
  // The user's rights: may list the file; has the modules of the mask; has right bit `bit`
  // of item `item` in the class of the mask.
  virtual bool may_list(const std::string &file) = 0;
  virtual bool has_module(int64_t mask) = 0;
  virtual bool has_right(int64_t mask, int32_t item, int32_t bit) = 0;
  // Puts the elements of a sort index into key order, its segments of the dictionary's types
  // and sizes as tmpidx declared them (type 0: an element or database number). Elements of
  // equal keys keep their order. This one sorts in memory.
  virtual void sort(const std::vector<int16_t> &types, const std::vector<int16_t> &sizes,
                    std::vector<index_entry> *entries);
};

}  // namespace script
