// The search helps' shared parts: the prompt's stored record, the key searches over the
// standard files' indexes and the opening of a search screen with its write-back.
#pragma once
#include <cstdint>
#include <string>

#include "pws.h"

// Trace number of the search helps' entry.
namespace get_trace {
constexpr uint16_t search_help = 650;
}  // namespace get_trace

constexpr size_t get_help_text_max = 99;   // a search text, and the key texts saved around a help
constexpr uint16_t get_key_help = 311;     // F1
constexpr uint16_t get_event_dclick = 33;  // a double click on the prompt
// The walk over a document index by party stops after this many elements with the typed key,
// whatever the index holds.
constexpr int get_help_walk_max = 10000;

// Whether the help was asked for: F1 was the last key or the prompt was double-clicked.
bool get_help_asked(const PWS *w);
// The 64-bit value of the current prompt at the current line.
int64_t get_help_stored(const PWS *w);
// Blanks off both ends.
std::string get_trimmed(std::string s);

// One key search of index `index` of the table in db: the key is text cut to the index's key
// length. -> the element reached (0 = none); *exact tells whether the engine found the key
// exactly, *key (may be null) gets the text of the key reached. No table, no index or an empty
// text: 0, not exact.
int64_t get_help_search(int16_t db, const char *table, int16_t index, const std::string &text,
                        bool *exact, std::string *key = nullptr);

// How the screen's write-back takes the key text the screen left in func_arg.
enum class help_text { after_bracket, whole };
// Opens `screen_name` on the record in handoff_dma and, when none was handed and the screen
// hands one back, writes its key text and address into the prompt. name_kind (1 to 3, 0 none)
// turns a handed name without that kind's link into the "Name" screen.
void get_help_open(PWS *w, std::string screen_name, int name_kind, help_text how, bool fill_input);
