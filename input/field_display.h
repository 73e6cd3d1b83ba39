// Field display: turns a field's template (picture) and value into the display text the markup
// renderer paints and one attribute byte per display position (input, fixed, mask, markup), sets
// the field's clip regions, paints its background and frame, and hands the text to the renderer.
#pragma once
#include <cstdint>

struct PWS;
struct input_control;
struct prompt_cell;
struct gfx_brush;

// Template characters.
constexpr char fld_digit = '#';      // input: digits, "-" and "."
constexpr char fld_any = '*';        // input: any character
constexpr char fld_letter = '@';     // input: letters
constexpr char fld_escape = '\\';    // the next character is fixed
constexpr char fld_mask = '|';       // the next character is a mask position
constexpr char fld_free = '~';       // free-text input positions
constexpr char fld_right = '>';      // first character: right-aligned entry
constexpr int fld_free_edit = 2048;  // positions a "~" adds in an editing call
constexpr int fld_free_shown = 256;  // positions a "~" adds in a display-only call
constexpr int fld_positions = 2047;  // most display positions of a template
constexpr int fld_free_min = 100;    // fewest positions of a display-only free-text field

// Hooks to neighbours that are not always there. Any entry may be null (the step is left out).
struct field_display_hooks {
  // The report run time's set_clip_rgn_report: makes the report view's clip region in
  // the work space (report_clip_rgn).
  void (*set_clip_rgn_report)(PWS *pws);
  // sysbase's sb_note_rect(x, y, width, height).
  void (*note_rect)(int32_t x, int32_t y, int32_t width, int32_t height);
};

extern "C" {

// Templates
//
// Builds the attribute bytes, work texts 2 (placeholder form) and 3 (fixed and mask characters)
// and the maximum of ic from its layout, and chooses the field's font to learn its metrics
// (line height, average character width, internal leading). The control block's attribute and
// work-text buffers must be set (attributes inp_attr_bytes, work texts inp_work_text bytes).
void build_field_template(input_control *ic, PWS *pws);
// The fixed positions before the caret, the left offset of right-aligned entry and its
// decimals, from the attribute bytes, the layout and the value.
void count_fixed_positions(input_control *ic);

// Display
//
// Displays (or, with measure_only, measures) the field of ic: merges value and template into
// the display text, clips, paints the box and the text. Takes the work space's device-context
// lock for the call when the calling thread does not hold it yet.
void display_field(PWS *pws, input_control *ic);
// Paints the field's background and frame in the line cell with brush.
void paint_field_box(PWS *pws, input_control *ic, const prompt_cell *line, gfx_brush *brush);

// Hooks (copied; null clears them). The report run time sets its hook alone when it loads
// (field_display_set_report_clip, upper.h).
void field_display_set_hooks(const field_display_hooks *hooks);

}  // extern "C"
