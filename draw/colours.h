// Colour schemes and colour names: all screen colours come from colour sets (16 colours for one
// kind of painted area). A colour scheme gives each of 26 scheme elements a colour text; applying
// it writes the elements into the sets and derives the shades that 3-D edges need. Schemes live in
// the one-of-a-kind record slot 9 of each database and are chosen by name or from a pick list.
#pragma once
#include <cstdint>

#include "common/screen.h"

struct PWS;
struct memory_module;
struct gfx_trivertex;

// Slots of a colour set.
constexpr int cs_fill = 0;        // border strips, flat cells, background
constexpr int cs_face = 1;        // face, gradient bottom, mask colour
constexpr int cs_top = 2;         // top, gradient top (prompt mask set: mouse touch line)
constexpr int cs_text = 3;        // text
constexpr int cs_hilite = 4;      // highlight text (text lightened by 25)
constexpr int cs_light = 5;       // light edge (top lightened by 40)
constexpr int cs_dark = 6;        // dark edge (bottom darkened by 40)
constexpr int cs_light2 = 7;      // second light edge (+30)
constexpr int cs_dark2 = 8;       // second dark edge (-30)
constexpr int cs_separator = 9;   // separator line of multi-line lists
constexpr int cs_light3 = 10;     // third light edge (+20)
constexpr int cs_dark3 = 11;      // third dark edge (-20)
constexpr int cs_back = 12;       // mask sets: normal background
constexpr int cs_back_prot = 13;  // mask sets: protected background
constexpr int cs_fill_norm = 14;  // display mask set: normal fill
constexpr int cs_fill_prot = 15;  // display mask set: protected fill

// The named colours: indexes into global_block::named_colours.
enum named_colour : int {
  nc_black,
  nc_dkgray,
  nc_gray,
  nc_ltgray,
  nc_white,
  nc_dkblue,
  nc_blue,
  nc_iblue,
  nc_purple,
  nc_violet,
  nc_green,
  nc_igreen,
  nc_dkred,
  nc_red,
  nc_ired,
  nc_ruby,
  nc_brown,
  nc_orange,
  nc_yellow,
  nc_ltyellow,
  nc_yellowgreen,
  nc_cyan,
  nc_icyan,
  nc_magenta,
  nc_imagenta,
  nc_crystal,
  nc_gold,
  nc_dkgold,
  nc_copper,
  nc_dkcopper,
  nc_extra1,  // no display name; "OL..." in a colour text
  nc_extra2,  // no display name; "BL??GR..." in a colour text
};
constexpr int named_colour_count = 30;  // colours with a display name
constexpr int color_name_size = 500;    // bytes of color_name's buffer

// The 26 scheme elements, in their fixed order (element e is field e + 2 of a scheme record).
constexpr int scheme_element_count = 26;
extern const char *const scheme_elements[scheme_element_count];

// Fields of the colour-scheme record (one-of-a-kind slot 9). Element s of each is scheme s.
constexpr int16_t scheme_slot = 9;
constexpr int16_t scheme_field_names = 1;     // scheme names
constexpr int16_t scheme_field_versions = 2;  // "V2" for the schemes in use
constexpr int16_t scheme_field_colours = 3;   // fields 3..28: colour of element (field - 2)
constexpr char scheme_version[] = "V2";

// Prompts of the colour-scheme screen.
constexpr int16_t scheme_prompt_elements = 10;  // element names, one a line
constexpr int16_t scheme_prompt_colours = 11;   // colour texts, one a line
constexpr int16_t scheme_prompt_samples = 13;   // a line drawn in each colour

// The gradients that set_system_colors prepares for the cell painter.
enum scheme_gradient : int {
  grad_patch,          // patch of a prompt that is not current
  grad_current_patch,  // patch of the current prompt
  grad_background,     // background border
  grad_scroll,         // scroll bars
  grad_button,         // buttons
  grad_veneer,         // veneer
  grad_count,
};

// What the colour schemes need of the screen painter. Any entry may be null.
struct colour_services {
  // Paints the running screen again with the new colours: the whole screen into the background
  // copy, its scroll bars, the window from the copy, and takes the current prompt up again.
  void (*repaint_screen)(PWS *w);
};

extern "C" {

// Named colours
//
// The display name of named colour i (0..29); "" for any other index.
const char *named_colour_name(int32_t i);
// Sensible values of the 32 named colours, for the host to fill the global block with.
void named_colours_default(uint32_t out[32]);
// Fills global_block::named_colours with named_colours_default.
void named_colours_install();
// The display name of the first named colour equal to colour, else "rgb(r,g,b)" (red the low
// byte). The text lies in a buffer of the calling thread, valid until its next color_name.
const char *color_name(uint32_t colour);

// Colour schemes, on the calling thread's work space
//
// The four global copies (display and prompt patch and mask) into w's own sets, taken whole
// while no scheme is being written into them: for a new work space (CreatePWS).
void colour_sets_for_new_pws(PWS *w);

// The two colours of a gradient (top, bottom), 16-bit channels: 1 when set_system_colors has
// prepared them, else 0 (out untouched).
int32_t scheme_gradient_colours(int32_t which, gfx_trivertex out[2]);
// Services (copied; null clears them).
void colours_set_services(const colour_services *services);

}  // extern "C"
