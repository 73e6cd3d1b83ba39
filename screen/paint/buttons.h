// Buttons that programs create at run time (up to 40 a work space, ids 1000..1039), the screen's
// own scroll bars in its two last prompts, and the release of a work space's drawing resources,
// prompt records and buttons when its screen ends.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/screen.h"
#include "prompt_record.h"

struct PWS;
struct memory_module;

constexpr int button_slots = 40;                                   // buttons of a work space
constexpr uint16_t button_id_base = 1000;                          // id of slot 0
constexpr uint16_t button_id_end = button_id_base + button_slots;  // first id past the slots

// Request of button(), filled by its caller (zero what is not used).
struct button_request {
  uint16_t handle;          // 0: 0 create; 1000..1039 redraw that button
  uint16_t x;               // 2
  uint16_t y;               // 4
  uint16_t width;           // 6
  uint16_t height;          // 8
  uint16_t edge_top;        // 10: 0 gives 4
  uint16_t edge_bottom;     // 12: 0 gives 4
  uint16_t edge_left;       // 14: 0 gives 4
  uint16_t edge_right;      // 16: 0 gives 4
  uint16_t style;           // 18: 1 normal (0 gives 1), 2 highlighted, 3 pressed; caption shown
  uint16_t font_size;       // 20: low byte; 0 the global default point size
  uint16_t unused22[5];     // 22
  uint16_t code;            // 32: answered by later redraws
  uint16_t unused34[3];     // 34
  uint32_t colour1[2];      // 40: low and high style word of the cell's colour1; 0, 0 the default
  uint32_t colour2[2];      // 48: the same for colour2
  uint32_t flags;           // 56: btn_* bits
  const char *captions[3];  // 60: captions 1..3 (null: empty)
  uint8_t hot_key;          // 72: character shown underlined (0 none)
};

// Bits of button_request::flags (kept in button_rec::flags).
constexpr uint32_t btn_list = 0x10;         // list button (rows)
constexpr uint32_t btn_save_back = 0x100;   // save the background under it
constexpr uint32_t btn_db_painted = 0x200;  // painted by the database library's list painter
constexpr uint32_t btn_no_redraw = 0x400;   // not redrawn by display_button
constexpr uint32_t btn_mode4 = 0x1000;      // adds ppm_default (bit 4) to the paint
constexpr uint32_t btn_pixels = 0x8000;     // coordinates are pixels (else scaled percentages)

// Default style word pair of a button cell.
constexpr uint32_t btn_style_low = 0x44000000;
constexpr uint32_t btn_style_high = 0x8000;

// A button (zero-filled, from the work space's private heap). Its cell is what DisplayPrompt
// paints.
struct button_rec {
  prompt_cell cell;         // 0: geometry, edges, shifts, font size, colour1, colour2
  uint16_t code;            // 56: the button's code
  uint8_t generation;       // 58: low byte of the work space's screen_generation when made
  uint8_t hot_key;          // 59: hot-key character
  uint8_t row;              // 60: 1; a list button's row under the mouse
  uint8_t style;            // 61: style of the last paint
  uint32_t flags;           // 64: btn_* bits
  void *tile;               // 68: saved background (btn_save_back), a gfx_picture
  memory_module *captions;  // 72: fields 1..3 = captions 1..3 at element slot + 1
};

// List buttons: their rows are the lines of the button's caption (line breaks 0xFE), bands of
// equal height across the button inside its edges. The painter and the hit test both go by
// these.
std::vector<std::string> list_button_rows(const button_rec *b, int slot);
// The row (1 = the first) of a list button of that many rows under the window's y: 0 above
// the first row, and also when the rows do not fit; the last row below the last band.
int32_t list_button_row_at(const button_rec *b, int32_t rows, int32_t y);
