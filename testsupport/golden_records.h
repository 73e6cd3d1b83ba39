// Golden files of filed documents: the records a filing wrote, dumped field by field as a stable
// text (every record address they hold shown by the name the test gave that record, so that
// nothing that differs between runs remains), compared with a file kept in the tree.
// VANTA_WRITE_GOLDEN=1 in the environment writes the files instead.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

class golden_records {
 public:
  explicit golden_records(int16_t db) : db_(db) {}

  // The record at dma is shown as label wherever a record names it.
  void name(int64_t dma, const std::string &label);
  // Appends the record at dma as it is on file now, under title (its name too, unless it has
  // one). A record that cannot be read is said so.
  void record(const std::string &title, int64_t dma);
  // The records of table that were not there in before (table_records of an earlier moment),
  // each named "<kind> N" by the order this dump first saw it in, appended in that order.
  void records_since(const char *table, const std::vector<int64_t> &before,
                     const std::string &kind);
  // A line of the test's own: what step the records below follow.
  void note(const std::string &text);

  // Each record of the map shown as "<kind> <its key>" (a chart: "account 4995").
  void name_each(const std::string &kind, const std::map<std::string, int64_t> &records);

  // What dump() appends each time, in the order kept: records by their titles (named so, as
  // record() names them), and the records new in a table (as records_since()).
  struct titled {
    std::string title;
    int64_t dma;
  };
  void keep(std::initializer_list<titled> records);
  void keep_since(const char *table, std::vector<int64_t> before, const std::string &kind);
  // The note of the step (none when empty), then every part kept, as it is on file now.
  void dump(const std::string &step = "");

  // The dump matches the golden file of that name kept in the tree (golden_matches).
  ::testing::AssertionResult matches(const std::string &file_name) const;

  // The dump so far: the names resolved as they stand now.
  std::string text() const;

 private:
  struct dumped {
    std::string title;
    std::vector<uint8_t> image;  // empty: not readable
    bool is_note = false;
  };
  std::string render(const dumped &d) const;
  std::string value_of(int64_t v) const;

  int16_t db_;
  std::map<int64_t, std::string> names_;
  std::vector<dumped> parts_;
  std::map<std::string, std::vector<int64_t>> seen_;  // records_since's, by kind
  struct kept {
    titled record;
    const char *table = nullptr;  // set: records_since(table, before, record.title)
    std::vector<int64_t> before;
  };
  std::vector<kept> kept_;
};

// The text matches file (a path); with VANTA_WRITE_GOLDEN=1 the file is written and the check
// passes.
::testing::AssertionResult golden_matches(const std::string &file, const std::string &text);
