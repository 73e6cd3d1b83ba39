// The display modes: the mode word of display_prompt, of scr_disply and scrndspl and of the
// cell painter (common/screen.h), one name a bit (tools/check_flags.py keeps it so); callers in
// every library build their modes from these names only.
#pragma once
#include <cstdint>

// scr_disply and scrndspl hand theirs on to display_prompt, which hands its own on to the cell
// painter (DisplayPrompt, display_prompt_for). Bits above 0xFFFF pass only from the painters to
// the cell painter. Where the cell painter reads a bit its own way, the second comment says how.
constexpr uint32_t ppm_patch = 0x0001;          // paint the patch cell (caption); cell: it is one
constexpr uint32_t ppm_data = 0x0002;           // paint the mask cell (data)
constexpr uint32_t ppm_default = 0x0004;        // apply the default first (line 1, empty value)
                                                // cell: a button gets the extra ring inside
constexpr uint32_t ppm_current = 0x0008;        // the current prompt: prompt colour sets
                                                // cell: pressed look (colour2 and style2)
constexpr uint32_t ppm_edit = 0x0010;           // after painting, take the prompt's input
                                                // cell: a current button's face pen is slot 7
constexpr uint32_t ppm_design = 0x0020;         // design view: the prompt number for the value
constexpr uint32_t ppm_one_line = 0x0040;       // one line of a list only; cell: its rectangle,
                                                // no fill
constexpr uint32_t ppm_hide = 0x0080;           // hide the prompt and paint it away
constexpr uint32_t ppm_show = 0x0100;           // show the prompt again
constexpr uint32_t ppm_label = 0x0200;          // with ppm_design: the label for the number
constexpr uint32_t ppm_one_pass = 0x0400;       // one pass: no enlarging, no list scrolling
constexpr uint32_t ppm_row = 0x0800;            // current row of a coupled group
constexpr uint32_t ppm_frame_only = 0x1000;     // cell painter: frame only
constexpr uint32_t ppm_body_only = 0x2000;      // cell painter: body only; after a gradient
                                                // also fill the face with slot 1
constexpr uint32_t ppm_whole_list = 0x4000;     // repaint every visible line
constexpr uint32_t ppm_body_done = 0x8000;      // the list body is painted already in this pass
constexpr uint32_t ppm_protected = 0x10000;     // the prompt is protected
constexpr uint32_t ppm_lbx_up = 0x20000;        // a list-box button that is not pressed
constexpr uint32_t ppm_gradient = 0x40000;      // cell painter: gradient look, from the
                                                // background set (a bordered caption)
constexpr uint32_t ppm_whole_face = 0x80000;    // the face fill covers the whole cell
constexpr uint32_t ppm_grad_veneer = 0x100000;  // gradient from the veneer set
// Any of these: painted as current.
constexpr uint32_t ppm_any_current = ppm_current | ppm_edit | ppm_row;
// The current prompt in the current row of its group (with both: the row is painted again).
constexpr uint32_t ppm_current_row = ppm_current | ppm_row;
// Any of these: the cell painter paints a gradient.
constexpr uint32_t ppm_any_gradient = ppm_lbx_up | ppm_gradient | ppm_grad_veneer;
// The cell painter places the caption in the line rectangle when any of these is set.
constexpr uint32_t ppm_caption_line = ppm_one_line | ppm_body_only;
// What the page switch and the navigation loop paint (scrndspl).
constexpr uint32_t ppm_page_switch = ppm_patch | ppm_data;
constexpr uint32_t ppm_nav_repaint = ppm_patch | ppm_data | ppm_default;
// The navigation loop's prompt input (display_prompt): the current prompt repainted, on its
// line only; with ppm_edit its input taken; with ppm_whole_list the painter's group mode kept.
constexpr uint32_t ppm_repaint_current = ppm_patch | ppm_data | ppm_current | ppm_one_line;
constexpr uint32_t ppm_input = ppm_repaint_current | ppm_edit;
constexpr uint32_t ppm_input_again = ppm_input | ppm_whole_list;
// A list's value painted again on every line shown.
constexpr uint32_t ppm_all_lines = ppm_data | ppm_whole_list;
// The mode word proper: what a painter hands on to the cell painter of its own bits.
constexpr uint32_t ppm_mode_bits = 0xFFFF;
