// The account and job lookups' inner routines: the G/L and job files of a database, the searches
// and lists over their indexes, the job tree, and the account card; getgl drives them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "get/get.h"
#include "get/name_file.h"
#include "get/names.h"

// Trace numbers of the inner routines.
namespace get_trace {
constexpr uint16_t gl_lookup = 662;
constexpr uint16_t account_search = 663;
constexpr uint16_t account_list = 664;
constexpr uint16_t job_lookup = 665;
constexpr uint16_t job_list = 666;
constexpr uint16_t gl_card = 667;
}  // namespace get_trace

// Every one of these lets a part not found leave the cursor free.
constexpr uint32_t get_gl_no_hold =
    get_gl_stop_at_first | get_gl_quiet | get_gl_no_fail | get_gl_no_checks;

// Longest texts of the account parts: a longer one is refused, never cut.
constexpr size_t get_account_text_max = 101;  // the account part, and the rebuilt prompt text
constexpr size_t get_center_text_max = 100;   // one center part, its '.' included
constexpr size_t get_job_text_max = 151;      // the job part
constexpr size_t get_job_pattern_max = 99;    // the job search's pattern, and the filter words
constexpr size_t get_gl_key_max = 29;         // text of an index-1 key of the G/L and job files
constexpr int get_job_depth_max = 64;         // ancestors walked at most (a looped tree ends)

// The G/L and job files of db with handles of their indexes 1 and 2 opened for one lookup. A
// missing table or index stays 0 / null.
struct gl_files {
  int16_t db = 0;
  uint16_t gl = 0;
  uint16_t job = 0;
  module_ptr gl_index[2];
  module_ptr job_index[2];
};
bool get_open_gl(int16_t db, gl_files *out);  // false when the database has no G/L file

// Records of those files: null when none stands at dma in that file.
module_ptr get_read_account(int16_t db, int64_t dma);
module_ptr get_read_job(int16_t db, int64_t dma);
// The flag words.
uint32_t get_account_flags(memory_module *account);
uint16_t get_job_flags(memory_module *job);
// The address of the record of `file` whose index-1 key is text (upper-cased, blanks dropped,
// cut to get_gl_key_max), 0 when none.
int64_t get_exact_number(int16_t db, uint16_t file, const std::string &text);

// Upper case without blanks at either end.
std::string get_upper_trimmed(std::string s);

// The job at dma and its ancestors through field 6, nearest first (the job itself first), at
// most get_job_depth_max and never one twice.
std::vector<module_ptr> get_job_chain(int16_t db, int64_t dma);
// How lists and cards name an ancestor: field 1 of its field-23 record, else its description.
std::string get_job_ancestor_name(int16_t db, memory_module *job);

// One account or job lookup in progress.
struct gl_lookup {
  PWS *w = nullptr;
  get_data *b = nullptr;
  gl_files f;
  uint32_t flags = 0;
  bool stay = false;  // a step asked for the cursor to stay
};

// The account or center (center: b->gl_mode 1) that text names: exact, then as a prefix, then
// shortened, or through the account list; "add it now" when none. text becomes the number
// found ("" when none). -> its address, 0 = none.
int64_t get_account_search(gl_lookup &l, std::string &text);
// The account list starting at text: the chosen address, 0 = none.
int64_t get_account_list(gl_lookup &l, const std::string &text);
// The job that text names (a pattern, then ',' and filter words for the list). text becomes the
// number found. -> its address, 0 = none.
int64_t get_job_lookup(gl_lookup &l, std::string &text);
// The job list starting at text: the chosen address, 0 = none.
int64_t get_job_list(gl_lookup &l, const std::string &text);
// The card of the links found; shown when it holds anything.
void get_gl_card(gl_lookup &l, const RelGL &gl);

// A pick list fed from index scans: the block set up with its columns, rows added, the feed
// ended and the choice taken (get_ui_chosen set or cleared).
struct pick_column {
  const char *title;
  uint16_t width;
  uint32_t attributes;
};
bool get_pick_begin(PWS *w, const pick_column *columns, int count);  // false: said, no list
// Adds a row (texts of every column); false when the window wants no more rows.
bool get_pick_row(PWS *w, const std::string *texts, int count, int64_t dma);
int64_t get_pick_end(PWS *w);
// What a list does with one key a scan found.
enum class pick_scan_step { skipped, listed, index_done, feed_done };
// Feeds the list from the scans of the first `count` indexes with the pattern: each key's
// record address goes to row() unless the list shows it already. A pass that lists nothing is
// tried again with the last typed character taken off, until the text is used up; the
// interrupt key ends the feed.
void get_pick_scan(PWS *w, int16_t db, const module_ptr *indexes, const uint32_t *widths, int count,
                   std::string pattern, const std::function<pick_scan_step(int64_t address)> &row);
// Sets the wildcard block's pattern for an index whose keys hold width characters of text.
struct ix_wild_block;
void get_wild_pattern(ix_wild_block *wb, const std::string &p, uint32_t width);

// Opens the add screen `screen` after the question (the caller's flags go to the question) as
// "add it now" does: -> the address the screen handed back, 0 = none added.
int64_t get_add_now(PWS *w, uint32_t flags, const char *question, const char *screen);
// An add screen's filing: files r (which it releases), hands the new address to the screen
// that opened this one and ends this screen. -> 1 filed, 0 not.
int32_t get_file_and_hand_back(PWS *w, int16_t db, memory_module *r);
