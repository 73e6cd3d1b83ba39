// The name lookups' inner routines: the typed-text search over the name indexes, the name list
// fed to the pick list, and the name card with its "add it now"; getnam drives them.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "common/global_block.h"
#include "get/get.h"
#include "get/name_file.h"
#include "pws.h"

// Trace numbers of the inner routines.
namespace get_trace {
constexpr uint16_t name_lookup = 658;
constexpr uint16_t typed_search = 659;
constexpr uint16_t name_list = 660;
constexpr uint16_t name_card = 661;
}  // namespace get_trace

// Longest texts the routines work with.
constexpr size_t get_pattern_max = 199;   // a typed-text search pattern
constexpr size_t get_list_text_max = 39;  // the starting text of the name list
constexpr size_t get_card_max = 999;      // a name card

// One name lookup in progress.
struct name_lookup {
  PWS *w = nullptr;
  get_data *b = nullptr;
  name_file f;
  uint32_t flags = 0;
  int32_t kind = 0;
};

// The lookup results word of the global block.
inline std::atomic_ref<int64_t> get_ui() {
  return std::atomic_ref<int64_t>(globals_block()->shared_result);
}
inline void get_ui_set(int64_t bits) {
  get_ui().fetch_or(bits, std::memory_order_relaxed);
}
inline void get_ui_clear(int64_t bits) {
  get_ui().fetch_and(~bits, std::memory_order_relaxed);
}
inline bool get_ui_has(int64_t bits) {
  return (get_ui().load(std::memory_order_relaxed) & bits) != 0;
}

// Whether the prompt was left by a key that ends a lookup with nothing looked up (event 14):
// F9 always, the others unless pws_flags4 keeps the lookup; item_keys adds the item lookup's.
bool get_left_by_key(PWS *w, bool item_keys = false);
// A lookup's end: the cursor held on the prompt, or released (to the next prompt when the
// prompt's event is still 0).
void get_hold_or_release(PWS *w, bool stay);

// The current prompt's text (line cur_line of the running screen's value) and writing it back.
std::string get_prompt_text(PWS *w);
// Whether a card prompt function shows the card of the prompt's text: not while the screen only
// loads, not on Esc, not for an empty text or "(FIRST)", "(LAST)", "(ALL)", not after a failed
// lookup. An empty prompt left by a key takes the help away.
bool get_card_wanted(PWS *w, const std::string &text);
void get_put_prompt_text(PWS *w, const std::string &text);

// The typed-text search for pattern (upper case): the name found, 0 = none.
int64_t get_typed_search(name_lookup &l, std::string pattern);
// The name list starting at typed: the chosen name, 0 = none.
int64_t get_name_list(name_lookup &l, const std::string &typed);
// The name card of dma (0 = nothing found: "add it now" may add one): the name shown or added.
// A card that read the name leaves it in l.b->cur_rec for getnam.
int64_t get_name_card(name_lookup &l, int64_t dma);
