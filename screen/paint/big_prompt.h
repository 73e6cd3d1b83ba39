// Enlarged prompts, patch texts and the hit test: a prompt whose value does not fit (or that is
// entered with a big mask text) is shown enlarged over its neighbours and later shrunk back with
// what it covered repainted; the prompts under a removed message window are repainted; a patch
// text is drawn alone; and the mouse point is mapped to the prompt, line and part under it.
#pragma once
#include <cstdint>

#include "common/screen.h"

struct PWS;

// Screen fields of the enlarged form of a prompt.
namespace big_field {
constexpr int16_t patch_text = 40;  // big patch text
constexpr int16_t patch_y = 41;
constexpr int16_t patch_x = 42;
constexpr int16_t mask_text = 43;  // big mask text
constexpr int16_t mask_y = 44;
constexpr int16_t mask_x = 45;
constexpr int16_t input_width = 46;  // scaled by the x percentage
constexpr int16_t patch_width = 76;
constexpr int16_t patch_height = 77;
constexpr int16_t mask_width = 82;
constexpr int16_t mask_height = 83;
}  // namespace big_field

// Inside the screen library
//
// Enlarges prompt n (the painter decided it): the big cells computed and saved, big_prompt set.
void big_enlarge(PWS *w, uint16_t n, uint32_t mode);
// The enlarged mask cell of prompt n computed from its big fields into out; false when n has none.
struct prompt_cell;
bool big_mask_cell(PWS *w, uint16_t n, prompt_cell *out);
