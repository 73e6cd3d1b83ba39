// The input control block (the request of one field input or display: two live in every work
// space and callers fill their own), the field colour block it points to, and the input
// library's data block kept in the work space's data-block slot lib_slot::input.
#pragma once
#include <cstdint>

struct prompt_cell;

// The colours of one field (seven colour words; callers clear 64 bytes before filling it).
struct field_colours {
  uint32_t frame;        // 0: base of the light 3-D edge of display-only fields
  uint32_t background;   // 4: background brush; text of embossed text with 0x100 or 0x200
  uint32_t border;       // 8: pen of the field's frame
  uint32_t text;         // 12: starting text colour; brace text under a link that is not live
  uint32_t highlight;    // 16: brace text
  uint32_t unused20;     // 20: not used by the input library
  uint32_t alternate;    // 24: text of embossed text without 0x100, 0x200 and 0x400
  uint32_t reserved[9];  // 28: zero
};

// Sizes of the work texts and of the attribute buffer.
constexpr int inp_work_text = 2056;   // each of the three work texts input provides
constexpr int inp_attr_bytes = 2059;  // attribute buffer of the field being edited
constexpr int inp_free_text = 2048;   // positions of a free-text field

// The input control block. Offsets are those of the shared 32-bit layout; with 64-bit
// pointers the block is larger, so readers go by the field names. Callers clear it whole.
struct input_control {
  uint16_t end_key;           // 0: key that ended input (exit key, 311 after a second F1, ...)
  const char *layout;         // 4: template; "~" free-text positions, ">" first: right-aligned
  char *value;                // 8: the value being edited, NUL-ended
  const char *allowed;        // 12: characters that may be typed; null or "" = any
  const char *exit_keys;      // 16: characters that end input at once (exit code 13)
  const char *key_map;        // 20: pairs (typed, replacement) applied to every key
  uint8_t *attributes;        // 24: one attribute byte per display position (inp_attr_*)
  char *display;              // 28: work text 1: the display text (value merged into template)
  char *work2;                // 32: work text 2: the placeholder form of the template
  char *work3;                // 36: work text 3: fixed and mask characters of the template
  uint8_t unused40[8];        // 40: not used by this library
  uint16_t width_hint;        // 48: display width of "~" templates (screen field 46)
  uint16_t rows_shown;        // 50: text rows of the field's area (1 when 0)
  uint16_t measured_width;    // 52: out: width of the painted or measured text
  uint16_t text_offset;       // 54: display state
  int16_t mark;               // 56: saved caret; with inp_opt_start_at_mark the caret starts here
  uint16_t row;               // 58: screen row (1-based) of the current list line in the area
  uint16_t exit_code;         // 60: exit code set by the editor; 0 = none yet
  uint16_t fixed_before;      // 62: fixed display positions before the caret
  uint16_t left_offset;       // 64: display positions before the value in right-aligned entry
  uint16_t decimals;          // 66: decimals of a right-aligned number; cleared when typing
  uint16_t sel_first_row;     // 68: first list line painted as selected
  uint16_t sel_last_row;      // 70: last list line painted as selected
  uint16_t edit_state;        // 72: inp_es_* bits; copied from and back to work-space word 12532
  uint16_t caret;             // 74: caret in the value, 1-based; 0xFFFF = behind the last char
  uint16_t avg_char_width;    // 76: average character width of the field's font
  uint16_t line_height;       // 78: height of the last font chosen
  uint16_t internal_leading;  // 80: internal leading of the field's font
  uint16_t first_shown;       // 82: first displayed position (sideways scroll), 1-based
  int16_t prompt;             // 84: prompt the state belongs to (0 = any)
  int16_t line;               // 86: list line the state belongs to (0 = any)
  uint16_t display_caret;     // 88: caret in the display text, 1-based
  uint16_t maximum;           // 90: most characters the value may hold
  uint16_t markup_before;     // 92: markup characters before the caret
  uint16_t reserved94;        // 94: zero
  int32_t width_budget;       // 96: display width budget; -1 none (report lines, printer)
  uint32_t reserved100;       // 100: zero
  uint32_t options;           // 104: inp_opt_* bits
  uint32_t options2;          // 108: inp_opt2_* bits
  prompt_cell *position;      // 112: text-position block; null makes input return at once
  field_colours *colours;     // 116: the field's colours
  uint8_t fill_char;          // 120: fills empty places; 0 = blank
  uint8_t reserved121;        // 121: zero
  uint8_t sel_state;          // 122: inp_sel_* while painting runs
  uint8_t caret_placed;       // 123: 1 once a run placed the caret
  uint8_t measure_only;       // 124: 1 = lay out and measure, never draw
  uint8_t quiet;              // 125: 1 = no background and no clipping
  uint8_t one_shot;           // 126: one-shot display in progress
  uint8_t reserved127;        // 127: zero
  void *dc;                   // 128: device context to paint into; null = the work space's hdc_draw
};

// Bits of input_control::options.
constexpr uint32_t inp_opt_display_only = 0x2;          // no editing
constexpr uint32_t inp_opt_hidden = 0x4;                // the value is not shown
constexpr uint32_t inp_opt_upper = 0x8;                 // upper case
constexpr uint32_t inp_opt_capitalise_words = 0x10;     // capitalise words
constexpr uint32_t inp_opt_insert = 0x20;               // insert mode (else overtype)
constexpr uint32_t inp_opt_date = 0x80;                 // date field
constexpr uint32_t inp_opt_yes_no = 0x200;              // yes/no field
constexpr uint32_t inp_opt_implied_decimals = 0x400;    // number with implied decimals
constexpr uint32_t inp_opt_read_only = 0x800;           // navigation keys only
constexpr uint32_t inp_opt_help_on_entry = 0x1000;      // show the prompt's help on entry
constexpr uint32_t inp_opt_start_at_mark = 0x2000;      // the caret starts at the mark
constexpr uint32_t inp_opt_tab_types = 0x8000;          // Tab types a tab
constexpr uint32_t inp_opt_frame_only = 0x20000;        // draw only a frame
constexpr uint32_t inp_opt_list_line = 0x80000;         // a line of a list
constexpr uint32_t inp_opt_decimals1 = 0x100000;        // one implied decimal
constexpr uint32_t inp_opt_decimals2 = 0x200000;        // two
constexpr uint32_t inp_opt_decimals3 = 0x400000;        // three
constexpr uint32_t inp_opt_decimals4 = 0x800000;        // four
constexpr uint32_t inp_opt_decimals5 = 0x1000000;       // five
constexpr uint32_t inp_opt_list_button = 0x2000000;     // list-box button field
constexpr uint32_t inp_opt_hidden_stars = 0x4000000;    // with inp_opt_hidden: show '*'
constexpr uint32_t inp_opt_capitalise = 0x8000000;      // capitalise sentences
constexpr uint32_t inp_opt_input_colours = 0x10000000;  // paint in the input colours
constexpr uint32_t inp_opt_no_caret = 0x20000000;       // no caret
constexpr uint32_t inp_opt_multi_line = 0x80000000;     // multi-line list

// Bits of input_control::options2.
constexpr uint32_t inp_opt2_time = 0x1;                 // time field with A and P marks
constexpr uint32_t inp_opt2_list_not_multi = 0x2;       // with inp_opt_multi_line: see 3-D edge
constexpr uint32_t inp_opt2_jump = 0x4;                 // "+" and "." jump to the next such
constexpr uint32_t inp_opt2_markup_view = 0x8;          // markup view for this input
constexpr uint32_t inp_opt2_keep_colours = 0x10;        // keep the caller's colours
constexpr uint32_t inp_opt2_one_shot = 0x80000;         // input colours only under pws4_one_shot
constexpr uint32_t inp_opt2_decimals6 = 0x100000;       // six implied decimals
constexpr uint32_t inp_opt2_list_editing = 0x10000000;  // list-line editing

// Bits of input_control::edit_state.
constexpr uint16_t inp_es_point_passed = 0x2;   // decimal point passed
constexpr uint16_t inp_es_entered = 0x4;        // caret inside the field
constexpr uint16_t inp_es_right_aligned = 0x8;  // numbers typed from the right
constexpr uint16_t inp_es_help_shown = 0x10;    // help was shown for this entry
constexpr uint16_t inp_es_caret_placed = 0x20;  // caret placed by the caller
constexpr uint16_t inp_es_free_text = 0x40;     // free-text field
constexpr uint16_t inp_es_multi_rows = 0x80;    // the field shows two lines or more
constexpr uint16_t inp_es_frame_kept = 0x100;   // display-only frame in the border colour
constexpr uint16_t inp_es_clicked = 0x200;      // entered by a mouse click
constexpr uint16_t inp_es_word_select = 0x400;  // word selection mode
constexpr uint16_t inp_es_line_select = 0x800;  // line selection mode
constexpr uint16_t inp_es_all_select = 0x1000;  // whole-value selection mode
constexpr uint16_t inp_es_rebuilt = 0x2000;     // display rebuilt
constexpr uint16_t inp_es_scrolled = 0x4000;    // scrolled sideways: display again

// Attribute bytes (input_control::attributes).
constexpr uint8_t inp_attr_input = 0x80;   // an editable position
constexpr uint8_t inp_attr_class = 0x07;   // 7 any, 3 letters and digits, 1 digits "-" ".",
                                           //   2 letters, 4 neither letters nor digits
constexpr uint8_t inp_attr_mask = 0x08;    // a mask position
constexpr uint8_t inp_attr_markup = 0x10;  // a markup character

// input_control::sel_state while the runs of one painting go by.
constexpr uint8_t inp_sel_none = 0;      // no selection met
constexpr uint8_t inp_sel_next = 1;      // the next part begins the selection
constexpr uint8_t inp_sel_inside = 255;  // the part being painted lies inside it
constexpr uint8_t inp_sel_ended = 2;     // the selection ended in this painting

// One symbology's barcode font (the barcode font table of the data block).
struct barcode_font {
  char size[4];   // point size, at most 3 characters
  char font[30];  // font name, at most 29 characters; "" = not configured
};
constexpr int barcode_symbologies = 9;  // UPC-A, UPC-E, EAN-8, EAN-13, CODE39, 2OF5, POSTNET,
                                        //   CODE128, CODEPDF417, in this order

// The input library's data block of a work space (zeroed; from the work space's private heap;
// a child work space gets a copy of its parent's). The screen library and the report run time
// read parts of it.
struct input_data {
  uint32_t reserved0;          // 0: zero
  input_control *current;      // 4: control block of the input in progress
  uint16_t help_prompt;        // 10: prompt whose help window is up
  uint16_t f1_count;           // 12: F1 presses on this prompt
  uint16_t wait_word;          // 14: cleared at every key wait
  uint16_t markup_view;        // 16: markup-view toggle
  uint16_t markup_view_once;   // 18: its one-shot copy
  uint16_t display_prompt;     // 20: prompt of the field displayed
  uint16_t display_line;       // 22: line of the field displayed
  uint16_t next_prompt;        // 26: prompt to make current before the next wait
  uint16_t calc_operator;      // 28: pending operator of the keypad calculator
  uint16_t status_pair1;       // 34: letter pair that marks a status-check text
  uint16_t status_pair2;       // 36: the other letter pair
  uint16_t auto_special;       // 38: 1 after an automatic special key, 0 after a click
  uint16_t pending_char;       // 40: second character still to be typed
  uint16_t selection_repaint;  // 42: selection repaint in progress
  uint16_t calc_operand_len;   // 54: length of the calculator's first operand
  uint8_t calc_on;             // 58: calculator on
  uint8_t calc_result;         // 59: calculator result pending
  uint8_t event_request;       // 60: one-shot prompt event request
  uint8_t list_flag;           // 61: the field is a line of a scrolled report list
  uint8_t mark_f2;             // 62: interrupt mark of F2
  uint8_t mark_f3;             // 63: of F3
  uint8_t mark_f4;             // 64: of F4
  uint8_t mark_f9;             // 65: of F9
  uint8_t mark_esc;            // 66: of Esc
  uint8_t key_check;           // 67: key check in progress
  barcode_font barcodes[barcode_symbologies];  // 68 + 34 k: barcode font per symbology
  uint8_t attributes[inp_attr_bytes];          // 774: attribute buffer of the field being edited
  int32_t painted_x;                           // 5844: painted extent of the field displayed last
  int32_t painted_y;                           // 5848
  int32_t painted_width;                       // 5852
  int32_t painted_height;                      // 5856
  int32_t clip_top;                            // 5860: clip rectangle of that field
  int32_t clip_left;                           // 5864
  int32_t clip_right;                          // 5868
  int32_t clip_bottom;                         // 5872
  uint8_t reserved5876[36];                    // 5876: zero
  // The template texts that go with the attribute buffer while a field is edited: the
  // placeholder or fixed character of each position and the fixed characters in order. A
  // repaint that keeps the attributes shows the fixed positions from them.
  char placeholders[inp_work_text];
  char literals[inp_work_text];
};
