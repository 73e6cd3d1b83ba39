// The layout page's contents composed from the form, apart from any drawing: the header-item
// table and the body lines that the report-program generator reads (rg_header_items, rg_big,
// rg_data_row), and the texts the painter puts on the rows, already in pixel markup.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The form's prompts as lines (line 1 first). A line past the end is missing.
struct rg_form_lines {
  std::map<uint16_t, std::vector<std::string>> prompts;
  bool has(uint16_t prompt, size_t line) const;
  std::string line(uint16_t prompt, size_t line) const;  // "" when missing
  size_t count(uint16_t prompt) const;
};

// One entry of the header-item table (6 bytes in rg_header_items).
struct rg_header_item {
  int16_t row;     // form row
  int16_t column;  // column; 1 for an item placed by a letter
  char placement;  // 'A' numeric column, 'C', 'L', 'R'
  uint8_t line;    // line of prompts 34 to 38
};
bool operator==(const rg_header_item &a, const rg_header_item &b);

// What the page shows: scroll offsets in columns and rows, the view's size in cells.
struct rg_view {
  int16_t left = 0, top = 0;  // pixels
  int16_t cols = 0, rows = 0;
  int16_t col_offset = 0, row_offset = 0;
};

// A text to draw on a form row, from pixel x (relative to the view's left edge).
struct rg_row_text {
  int16_t row;
  int16_t x;
  std::string text;
  uint32_t colour;  // 0 = the standard text colour
};
bool operator==(const rg_row_text &a, const rg_row_text &b);

struct rg_layout {
  int16_t page_last_col = 0;
  int16_t title_row = 0, title_col = 1;
  int16_t last_row = 0, data_row = 0;
  std::vector<rg_header_item> header;  // in the painter's order: column, then row
  std::string data_line, titles[3];    // unscaled, "<<" ">>" already "{{" "}}"
  std::string big;                     // data line, 0xFE, title 1, 0xFE, title 2, 0xFE, title 3
  bool body_composed = false;
  std::vector<rg_row_text> texts;  // only what lies on visible rows
};

// Composes the page. shown_subtotal: the subtotal number shown (prompt 53), whose items are drawn
// from prompts 70, 71, 76 and 78; the others only take their rows.
rg_layout rg_compose(const rg_form_lines &form, const rg_view &view, bool data_export);

// Pieces, kept apart for the tests.
// Columns in hundredths written with up to two decimals ("11.5", "-2", "0.05").
std::string rg_hundredths(int64_t h);
// The pixel form of a header text's markup: positions and lengths in columns and rows.
std::string rg_markup_pixels(const std::string &text, int16_t col_offset);
// A mask naming LINE as a header row's line ("" when the mask names no LINE).
std::string rg_line_mask(const std::string &mask, int16_t hidden_cols);
// The visible width of a mask: its length without "<<" ... ">>" markup.
int32_t rg_visible_width(const std::string &mask);
// The pan of one drag step: offsets moved by the mouse's travel since the drag origin, held to
// 0..4920 columns and 0.. rows. False when neither moved; the origin follows a moved axis.
bool rg_pan_step(int16_t mouse_x, int16_t mouse_y, int16_t *drag_x, int16_t *drag_y,
                 int16_t *col_offset, int16_t *row_offset);
constexpr int16_t rg_col_offset_max = 4920;
