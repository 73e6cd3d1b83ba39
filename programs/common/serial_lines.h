// Document lines from the serial, lot and location records picked for a line: the picked
// quantities shared out over the records in the order they were picked, the first record on
// the line itself and each further one on a new line below, a copy of it. The invoice and the
// order-processing list fill their lines by these rules; each says how its lines open and fill.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rt/memory_module.h"

// What one line gets: the record and its quantity (four decimals), the companion link of the
// item that takes it (1 serial, 2 lot, 3 location), the item text with the record's number
// after it, and the description with the record's own after it.
struct serial_line {
  int64_t record = 0;
  int64_t quantity = 0;
  int companion = 0;
  std::string item_text;
  std::string description;
};

// How a document's lines are opened and filled.
class serial_line_target {
 public:
  virtual ~serial_line_target() = default;
  // A new line after line `after`, a copy of line `from` with its item; false when the
  // document has no room for another line (the target has said so).
  virtual bool open_line(int16_t from, int16_t after) = 0;
  virtual void fill(int16_t line, const serial_line &l) = 0;
};

// The companion link a record of this kind (its flag word) goes into.
int serial_companion(uint16_t kind);

// Fills line `line` and new lines below it with the picked records (address and quantity, in
// picking order) until `needed` is given out; a record that cannot be read any more is passed
// over. item_text and description are the line's. -> the last line filled, 0 when none.
int16_t serial_fill_lines(int16_t db, const std::vector<std::pair<int64_t, int64_t>> &picked,
                          int64_t needed, int16_t line, const std::string &item_text,
                          const std::string &description, serial_line_target &target);
