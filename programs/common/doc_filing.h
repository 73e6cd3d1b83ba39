// Filing a document the way every document screen does it: the filing lock of the document
// file, the delayed-write bracket, a used number stepped to a free one, the stored next number,
// the last document key and the hand-back of a filed document to the screen that opened this one.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "common/pws.h"
#include "common/rt/memory_module.h"

// A check of filing refused: message said, the cursor put on prompt p and line (p 0: where it
// is), the screen kept. -> 1, a check's refusal.
int32_t doc_refuse(PWS *w, const char *message, uint16_t p, int line = 1);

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

// The document's columns: the whole value of each header prompt prompts[i] that holds one put
// into element 0 of the record's field fields[i] (a 0 prompt or field is passed over).
void doc_put_columns(memory_module *doc, const uint16_t *prompts, const uint16_t *fields,
                     int count);

// A changed document filed again: where the system asks before it (bit 0x800 of its flags),
// "You've altered this record - refile anyway" answered no. -> true: the refile is declined.
bool doc_refile_declined();

// The accounting period

// A date outside the current period is refused, neither asked nor let through: the system
// refuses such dates, does not ask about them, and the user has no right (period_override) to
// override it.
bool doc_period_refuses(bool period_override);
// A document to be filed with a date outside the current period (outside says which date):
// refused with outside as said, else asked "<outside> - file anyway". -> the filing may go on.
bool doc_outside_period_files(const char *outside, bool period_override);

// A filed document being filed again: copies of the record and of its journal entry as they
// were before, so that a failed filing puts the record back and a done one tells what changed.
// Owns the copies.
class doc_refile_copy {
 public:
  doc_refile_copy() = default;
  ~doc_refile_copy() { release(); }
  doc_refile_copy(const doc_refile_copy &) = delete;
  doc_refile_copy &operator=(const doc_refile_copy &) = delete;
  // Copies doc, and the journal entry (of the journal file journal) that element 1 of its field
  // tj_field links, when it has one that can be read. -> false when doc is null or cannot be
  // copied (the entry is copied only with it).
  bool take(int16_t db, memory_module *doc, int16_t tj_field, uint16_t journal);
  // A failed filing of a shown document: doc gets its copy back; without a copy (or for a new
  // document, shown false) doc is released.
  void put_back(memory_module *&doc, bool shown) const;
  // The filed record and its journal entry reported as filed against the copies (doc_event kind
  // kind, the entry's "TJ of " kind).
  void report_filed(int16_t db, memory_module *doc, int16_t tj_field, uint16_t journal,
                    const char *kind) const;
  memory_module *before() const { return before_; }
  void release();

 private:
  memory_module *before_ = nullptr;     // the record as it was
  memory_module *tj_before_ = nullptr;  // its journal entry as it was
};

// The filed number as the work space's last document key (both) and its flag.
void doc_keep_last_key(PWS *w, const std::string &number);

// True when w's screen was opened from the prompt and line its parent is on now.
bool doc_opened_from_line(PWS *w);
// A filed document on a screen that another opened goes back to the caller's launch prompt and
// line when that line holds no record yet: its number into the line, the caller's input
// buffer and argument text (func_arg, which a help writes back), its address into the line and
// the caller's handoff_dma, the prompt shown again. True when it was handed back.
bool doc_hand_back(PWS *w, int64_t dma, const std::string &number);
