// Pallet tags of document lines: a tag typed short is the end of the tag on the line above,
// and '+' or '-' on an empty tag numbers on from it, so that a run of pallets is scanned or
// typed with a keystroke or two each.
#pragma once
#include <cstdint>
#include <string>

// What a line's tag entry stands for.
struct pallet_tag_entry {
  std::string tag;        // the whole tag ("" when nothing was typed and nothing numbered)
  bool numbered = false;  // the tag is the next number after the one above
  bool changed = false;   // tag differs from what was typed: the prompt gets it
};
// typed: the entry; above: the tag on the line above (has_above false on the first line);
// end_key: the key that ended the entry.
pallet_tag_entry pallet_tag_complete(const std::string &typed, const std::string &above,
                                     bool has_above, uint16_t end_key);
