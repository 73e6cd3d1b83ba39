// Browse criteria (`search`): the criteria a user typed into a document screen's prompts and
// the comparison of a candidate document's values with them, one criterion at a time. The
// screen program walks its documents, hands each candidate's value of a criterion's prompt in
// the state and asks srch_step whether it matches.
#pragma once
#include <cstdint>

#include "rt/memory_module.h"

constexpr int32_t srch_criteria_max = 32;
constexpr int32_t srch_key_max = 100;  // characters of one criterion's key text

// Key types of srch_state::crit_type.
constexpr uint8_t srch_type_text = 8;   // compared as the method asks
constexpr uint8_t srch_type_link = 5;   // the key names a record: compared by address
constexpr uint8_t srch_type_link2 = 6;  // the same, the key's second kind of record

// Key flags of srch_set_key that make the key a record link.
constexpr uint32_t srch_flags_link = 0x2000000 | 0x4000000;
// Key flags of the comparison chosen from srch_pick kind 1 (choice 1 to 5): how a text
// criterion compares. Without one a text matches from its start.
constexpr uint32_t srch_cmp_begins = 0x100000, srch_cmp_equals = 0x200000,
                   srch_cmp_contains = 0x400000, srch_cmp_at_least = 0x800000,
                   srch_cmp_at_most = 0x1000000;
constexpr uint32_t srch_cmp_mask = 0x1F00000;

// The search state a screen program keeps in its data block (made by srch_init). Members above
// the line are read and written by the program; the rest are the library's own.
struct srch_state {
  uint16_t crit_count;                         // criteria; 0 = no search, all match
  uint8_t crit_prompt[srch_criteria_max + 2];  // prompt of criterion k (1-based); 0 ends
  uint8_t crit_type[srch_criteria_max + 2];    // srch_type_* of criterion k
  uint8_t crit_len[srch_criteria_max + 2];     // length of criterion k's key text
  uint16_t text_pos;                           // the program's: key texts passed over
  uint16_t crit_index;                         // criterion being compared (1-based)
  uint16_t crit_cur_prompt;                    // its prompt
  const char *key_ptr;                         // srch_find_key: the criterion's key text
  int64_t *key_link_out;                       // srch_find_key: where its record goes
  uint16_t key_type;                           // type of the criterion being compared
  uint16_t key_resolved;                       // 8 when the program resolved the key
  uint16_t val_mode;                           // 16 quantity texts, 1 line amounts, else 0
  const char *val_text;                        // the candidate's text (0xFF-separated lines)
  uint16_t val_text_mode;                      // 1 one text (any line), 2 one of several
  uint16_t val_flags;                          // the candidate's flag word
  int32_t val_num;                             // the candidate's number (day, rate)
  int64_t val_amount;                          // the candidate's amount (hundredths)
  int64_t val_link;                            // the candidate's record address
  memory_module *key_rec;                      // the program's key texts per prompt
  uint16_t bang_pmt, at_pmt;                   // the "!" and "@" prompts
  char key_text[260];                          // the browse position in the number index
  uint16_t choice;                             // the comparison chosen (srch_pick), 0 none
  // srch_view's list of the documents found: the program's (nonzero = one was chosen).
  int32_t (*view_list)(srch_state *s, void *context);
  void *view_context;
  // ---- the library's own
  char keys[srch_criteria_max + 2][srch_key_max + 1];  // key text of criterion k
  int64_t links[srch_criteria_max + 2];                // record of a link criterion k
  char staged[srch_key_max + 1];                       // srch_set_key's text
  uint32_t staged_flags;                               // and its flags
  uint32_t crit_cmp[srch_criteria_max + 2];            // srch_cmp_* of criterion k
};

// Modes of srch_match_lines.
constexpr int32_t srch_lines_accounts = 1;

// Methods of srch_step: what the state holds of the candidate.
constexpr int32_t srch_begin = 0;   // a new candidate: from the first criterion
constexpr int32_t srch_number = 3;  // val_num
constexpr int32_t srch_amount = 4;  // val_amount, or val_text's decimals when val_text_mode
constexpr int32_t srch_text = 8;    // val_text
constexpr int32_t srch_flags = 14;  // val_flags
constexpr int32_t srch_link = 16;   // val_link

// Answers of srch_step.
constexpr int16_t srch_matches = 2;  // the criterion holds
constexpr int16_t srch_line_no = 0;  // one of several (val_text_mode 2): this one does not
constexpr int16_t srch_fails = -1;   // the criterion does not hold: the candidate fails

extern "C" {

// Forgets every criterion and the browse position; the "!" and "@" prompts and the view
// list stay.
void srch_init(srch_state *s);
void srch_reset(srch_state *s);  // the criteria only
// The key text (trimmed, upper case, at most srch_key_max characters) and its flags for the
// next srch_find_key.
void srch_set_key(srch_state *s, const char *text, uint32_t flags, int32_t mode);
// Pass 0: the staged key becomes the criterion of prompt (in place of one it had; an empty key
// removes it), key_ptr and key_link_out point at its text and record, key_type is its type;
// 1 = the program may resolve the key, 0 = nothing was added. Later passes answer 0. buffer
// (srch_key_max + 1 bytes, may be null) gets the key text.
int32_t srch_find_key(srch_state *s, int32_t prompt, int32_t pass, char *buffer, uint32_t flags,
                      int32_t mode);
// Compares the candidate's value of criterion crit_index (srch_begin: makes it 1) as method
// says. Texts compare case-blind from their start ("*X": X anywhere); numbers and amounts take
// "n", ">n", "<n", ">=n", "<=n" or "a:b" (a to b); amounts have 2 decimals (quantities 4);
// flag letters (hex digits k = bit 1 << k) must all be set; a link must be the key's record.
// A text criterion with a chosen comparison compares as it says (srch_cmp_*).
int16_t srch_step(srch_state *s, int32_t method);

// Kinds of srch_pick.
constexpr int32_t srch_pick_key = 1;     // the key text (buffer) or, without one, the comparison
constexpr int32_t srch_pick_again = 2;   // the comparison for the next pass of srch_find_key
constexpr int32_t srch_pick_prompt = 3;  // a list of the library's own for a prompt no key has
// The library's choices. Kind 1 with buffer asks the key text for prompt (at most max
// characters): 1 when one was typed. Kind 1 without buffer asks the comparison: its number
// 1 to 5 (srch_cmp_begins .. srch_cmp_at_most, kept in choice), 0 when none was chosen. Kind
// 2 answers the comparison kept, 0 none. Kind 3: the library keeps no lists of its own, 0.
int32_t srch_pick(srch_state *s, int32_t kind, int32_t prompt, char *buffer, int32_t max);
// Lists the documents the criteria find, through the program's view_list; 0 when the program
// gave none or nothing was chosen.
int32_t srch_view(srch_state *s);

// Criteria over a document's lines (the criterion being compared, crit_index, as srch_step
// takes it): srch_matches when one line holds it, else srch_fails. A link criterion (key type
// srch_type_link or srch_type_link2) compares record addresses; any other the records' texts.
//
// Mode srch_lines_accounts: the accounts of the lines of the document's transaction (its field
// 1, 64-bit element 1): the transaction lines whose numbers the document's field `field` lists
// (decimal texts, elements 1 on), or every line of the transaction for field 0. A line holds a
// link criterion when one of its six links (account, four centers, job) is the key's record; a
// text criterion when the account's number or name (the G/L record's field 1 or 2) does.
// Other modes hold nothing.
int16_t srch_match_lines(int32_t db, srch_state *s, memory_module *record, int32_t mode,
                         int32_t field);
// Links of the document's lines: fields first .. first + count - 1, 64-bit elements 1 on (an
// item and its serial, lot and location records). A line holds a link criterion when one of
// its links is the key's record; a text criterion when a linked record's number (field 1)
// does.
int16_t srch_match_links(int32_t db, srch_state *s, memory_module *record, int32_t first,
                         int32_t count);

}  // extern "C"
