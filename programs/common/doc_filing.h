// Filing a document the way every document screen does it: the filing lock of the document
// file, the delayed-write bracket, a used number stepped to a free one, the stored next number,
// the last document key and the hand-back of a filed document to the screen that opened this one.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "common/pws.h"

// The filing lock of a document file: the record engine's reserved key 8 x file + 1016 of the
// database. It serialises numbering and writing between workstations; released on every way
// out of the scope.
class doc_filing_lock {
 public:
  doc_filing_lock(int16_t db, uint16_t file);
  ~doc_filing_lock() { release(); }
  doc_filing_lock(const doc_filing_lock &) = delete;
  doc_filing_lock &operator=(const doc_filing_lock &) = delete;
  bool held() const { return held_; }
  void release();

 private:
  int16_t db_;
  uint32_t key_;
  bool held_ = false;
};

// The key of the filing lock of a document file.
inline uint32_t doc_filing_lock_key(uint16_t file) {
  return 8u * file + 1016u;
}

// The delayed-write bracket, closed on every way out.
struct doc_delayed_write {
  doc_delayed_write();
  ~doc_delayed_write();
  doc_delayed_write(const doc_delayed_write &) = delete;
  doc_delayed_write &operator=(const doc_delayed_write &) = delete;
};

// Outcome of stepping a number.
enum class doc_number_step {
  free,      // the number was free (unchanged)
  assigned,  // a used number was stepped to a free one
  none,      // no free number within max_steps, or it cannot be stepped (no digits, no room):
             // the number is left as typed
};

// Steps number (a text of at most chars characters) with acc_next_number while used(number)
// says another document holds it, at most max_steps times.
doc_number_step doc_free_number(char *number, int32_t chars,
                                const std::function<bool(const char *)> &used, int32_t max_steps);

// The message telling the user which number was given instead, cut to max characters.
std::string doc_number_used_message(const std::string &typed, const std::string &assigned,
                                    size_t max);

// The stored next number (screen, label; variant 0 of the station) follows a filed number at or
// a little above it (less than 100 past): it becomes the filed number stepped once. A number far
// off, or below it (a typed one from another series, or an old one), leaves it.
void doc_advance_next_number(int16_t db, const char *screen, const char *label, const char *filed);

// The filed number as the work space's last document key (both) and its flag.
void doc_keep_last_key(PWS *w, const std::string &number);

// True when w's screen was opened from the prompt and line its parent is on now.
bool doc_opened_from_line(PWS *w);
// A filed document on a screen that another opened goes back to the caller's launch prompt and
// line when that line holds no record yet: its number into the line, the caller's input
// buffer and argument text (func_arg, which a help writes back), its address into the line and
// the caller's handoff_dma, the prompt shown again. True when it was handed back.
bool doc_hand_back(PWS *w, int64_t dma, const std::string &number);
