// The item lookups' inner routines: the search of one item or auxiliary number over the
// inventory and auxiliary indexes, the auxiliary search pattern, the category filter and the
// quantity-table test; getinv drives them.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "get/get.h"
#include "get/inventory.h"
#include "pws.h"

// Trace numbers of the inner routines.
namespace get_trace {
constexpr uint16_t item_lookup = 668;
constexpr uint16_t item_search = 669;
}  // namespace get_trace

// Longest texts the item lookup works with.
constexpr size_t get_item_text_max = 199;    // the prompt's text
constexpr size_t get_item_aux_max = 80;      // the auxiliary part of it
constexpr size_t get_item_part_max = 29;     // one auxiliary number
constexpr size_t get_item_number_max = 80;   // a number found, put in place of the text
constexpr size_t get_item_rebuilt_max = 81;  // the prompt's text rebuilt from the numbers
constexpr size_t get_item_picked_max = 600;  // the same after a quantity pick
constexpr uint32_t get_item_key_text = 20;   // text bytes of the auxiliary keys (and items')

// The auxiliary search pattern, laid out like the keys of the auxiliary indexes 1 to 3: the
// number in bytes 0 to 19, the item's address in 20 to 27, the kind at 28 and the location's
// address from byte 30, or the wildcard location "?" NUL there.
constexpr uint32_t get_aux_key_item = 20;
constexpr uint32_t get_aux_key_kind = 28;
constexpr uint32_t get_aux_key_location = 30;
struct aux_pattern {
  uint8_t bytes[200];
};
// The pattern of number (its first 20 bytes as the keys hold them), item (0 = any) and
// location (0 = the wildcard).
aux_pattern get_aux_pattern(const std::string &number, int64_t item, int64_t location);
// Whether an auxiliary key fits the pattern's item and location. The index's own wildcard scan
// compares the number; a '*' in it makes the rest of the key a wildcard.
bool get_aux_key_fits(const uint8_t *key, const aux_pattern &p);

// One getinv in progress.
struct item_lookup {
  PWS *w = nullptr;
  get_data *b = nullptr;
  inventory_files f;
  uint32_t flags = 0;
  bool stay = false;        // a step asked for the cursor to stay
  int64_t location = 0;     // the document's location (auxiliary searches look there first)
  int64_t dir_aux[3] = {};  // a record chosen under the item in the directory, in its role
};

// The item (b->aux_mode 0) or auxiliary record (aux_mode 1, under the item of the lookup,
// b->inv_dma[0], when known) that text names: exact, then as a prefix, then shortened, or
// through the directory; "add it now" when none. text becomes the number found. -> its
// address, 0 = none.
int64_t get_item_search(item_lookup &l, std::string &text);

// Whether the running screen is one of names (ignoring case).
bool get_on_screen(PWS *w, std::initializer_list<const char *> names);
// The document's stock location on the screens named, while stock is kept by location: the
// value of the prompt labelled get_location_label at line 1; 0 elsewhere, on a screen without
// that prompt, or with none typed.
int64_t get_document_location(PWS *w, std::initializer_list<const char *> screens);

// The category filter of the item search on screen: the "INVENTORY CATEGORY KEY" text on the
// screens that sell and buy, "" elsewhere.
std::string get_category_filter(PWS *w, const get_data *b);
// Whether an item's category passes the filter: it occurs in the filter (either, as the
// directory reads it: either text holds the other); a filter beginning with '!' passes the
// items whose category it does not name, in either reading. An empty filter passes all.
bool get_category_passes(const std::string &filter, const std::string &category,
                         bool either = false);
// An item whose stock lies at several locations (else in several lots): its quantity table's
// location links (else lot links) are not all the same.
bool get_item_spread(memory_module *item);
// A labor item: both flag bits 0x110 and the category "LABOR".
bool get_item_is_labor(memory_module *item);

uint16_t get_item_flags(memory_module *item);
uint16_t get_aux_flags(memory_module *aux);
int64_t get_aux_item(memory_module *aux);
