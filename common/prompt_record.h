// Screen definition records and prompt arrays: the field numbers of a screen definition record,
// and the prompt record that the screen run time builds from it for every prompt, in which all
// numbers are already converted, defaulted and scaled to the window.
#pragma once
#include <cstdint>

struct memory_module;

// Field numbers of the screen definition record. Prompt n is element n of every per-prompt
// field; an element that starts with NUL or 0xFF gives no value. Stored records, screen
// modifications and the report designer use these numbers: never renumber one.
namespace scr_field {
constexpr int16_t name = 1;        // element 1 the screen's name, element 2 "DLL: " + libraries
constexpr int16_t func_names = 2;  // texts of the screen's function entries
constexpr int16_t func_list1 = 3;  // screen function lists 1..5 are fields 3..7
constexpr int16_t func_list5 = 7;
constexpr int16_t patch_text = 8;  // prompt text, with markup
constexpr int16_t patch_y = 9;
constexpr int16_t patch_x = 10;
constexpr int16_t mask = 13;  // input picture
constexpr int16_t mask_y = 14;
constexpr int16_t mask_x = 15;
constexpr int16_t help = 18;
constexpr int16_t label = 22;          // at most scr_label_max characters are compared
constexpr int16_t pmt_list1 = 24;      // prompt function lists 1..5 are fields 24..28; entries
constexpr int16_t pmt_list5 = 28;      //   inside one element are separated by 0xFE
constexpr int16_t allowed_chars = 29;  // characters that may be typed; a one-character
                                       //   prompt also cycles through them when clicked
constexpr int16_t exit_keys = 30;      // characters that end the input at once
constexpr int16_t key_map = 31;        // pairs: a typed character and the one it becomes
constexpr int16_t default_value = 32;
constexpr int16_t group = 33;  // number of the group's first prompt
constexpr int16_t flags = 34;  // 64-bit decimal text: low half flags, high half flags2
constexpr int16_t input_width = 35;
constexpr int16_t page_lines = 36;
constexpr int16_t max_lines = 37;
constexpr int16_t fill_char = 38;
constexpr int16_t page = 39;  // a page, or a comma-separated list of pages
// Patch cell: width, height, edges top/bottom/left/right, font, font size, colours 1/2,
// shifts x/y (48..59), style words 1/2 (72, 73).
constexpr int16_t patch_width = 48;
constexpr int16_t patch_height = 49;
constexpr int16_t patch_edge_top = 50;
constexpr int16_t patch_font = 54;
constexpr int16_t patch_font_size = 55;
constexpr int16_t patch_colour1 = 56;
constexpr int16_t patch_shift_x = 58;
constexpr int16_t patch_style = 72;
// Mask cell: the same layout from 60..71, 74, 75.
constexpr int16_t mask_width = 60;
constexpr int16_t mask_height = 61;
constexpr int16_t mask_edge_top = 62;
constexpr int16_t mask_font = 66;
constexpr int16_t mask_font_size = 67;
constexpr int16_t mask_colour1 = 68;
constexpr int16_t mask_shift_x = 70;
constexpr int16_t mask_style = 74;
constexpr int16_t bitmap_names = 89;
constexpr int16_t bitmap_x = 92;
constexpr int16_t bitmap_y = 93;
constexpr int16_t bitmap_width = 95;
constexpr int16_t bitmap_height = 96;
constexpr int16_t order = 100;        // follow-on prompt
constexpr int16_t top_line = 101;     // first line shown
constexpr int16_t visibility = 102;   // "1" hidden, "-" shown, "0" or empty as the flags say
constexpr int16_t flags_saved = 103;  // screen: pristine copy of field 34
// Tooltips live apart from every other field so that no prompt's tips overwrite a field of
// another prompt: prompt n's tip for line l is element l of field tooltip_base + n.
constexpr int16_t tooltip_base = 1000;
constexpr int16_t tooltip(int prompt) {
  return static_cast<int16_t>(tooltip_base + prompt);
}
// Raw items (width 2).
constexpr int16_t screen_flags_item = -8;  // screen flag word (scr_flag_*)
constexpr int16_t start_item = -10;        // starting prompt, u16
}  // namespace scr_field

// Bits of the screen flag word (raw item -8).
constexpr uint16_t scr_flag_no_esc = 0x1;        // Esc does not end the screen
constexpr uint16_t scr_flag_popup = 0x2;         // pop-up window, in the calling screen's scale
constexpr uint16_t scr_flag_modal = 0x10;        // modal pop-up; no screen scroll bars either
constexpr uint16_t scr_flag_custom_menu = 0x20;  // receives the custom menu

// Limits of a screen.
constexpr int scr_max_prompts = 510;  // more elements of fields 8 and 13 are ignored
constexpr int scr_label_max = 9;      // characters of a label that the lookup compares
constexpr int scr_name_max = 30;      // characters of a screen name in the name index key

// A cell: the rectangle of the prompt's text (patch) or of its input area (mask), 56 bytes.
// Also the text-position block that the input library and text measuring take.
struct prompt_cell {
  uint16_t x;             // 0: left, pixels
  uint16_t y;             // 2: top, pixels
  uint16_t width;         // 4: pixels; 0 = none
  uint16_t height;        // 6: pixels; 0 = none
  uint16_t edge_top;      // 8: top edge (scroll bar: the top arrow's height)
  uint16_t edge_bottom;   // 10: bottom edge (scroll bar: bottom arrow)
  uint16_t edge_left;     // 12: left edge (scroll bar: left arrow's width)
  uint16_t edge_right;    // 14: right edge (scroll bar: right arrow)
  int16_t shift_x;        // 16: horizontal text shift
  int16_t shift_y;        // 18: vertical text shift
  int32_t scroll_value;   // 20: scroll bars: range in the patch, thumb position in the mask
  uint8_t font_size;      // 24: font size
  uint8_t font;           // 25: index into the work space's font_names
  uint8_t reserved26[6];  // 26: zero
  int64_t colour1;        // 32: colour value
  int64_t colour2;        // 40: colour value
  uint32_t style;         // 48: painting style bits
  uint32_t style2;        // 52: painting style bits
};
static_assert(sizeof(prompt_cell) == 56, "a cell is handed out as 56 raw bytes");

// A prompt record, zero-filled when built. The trailing numbers are the offsets of the 32-bit
// layout; with 64-bit pointers the record is larger and the later offsets move, so readers go
// by the field names.
struct prompt_rec {
  uint32_t flags;          // 0: flag word 1 (pr_* below)
  uint32_t flags2;         // 4: flag word 2 (pr2_* below)
  uint16_t top_line;       // 8: first line shown (0 read as 1); in a group the first's counts
  uint16_t input_width;    // 10: width handed to the field editor, scaled with x
  uint16_t page_lines;     // 12: lines shown at once, at least 1
  int16_t max_lines;       // 14: most lines the prompt may hold; -1 no limit
  uint16_t group;          // 16: number of the group's first prompt; 0 not coupled
  uint16_t order;          // 18: follow-on prompt; 0 none
  int16_t bitmap_x;        // 20: set by the bitmap set-up
  int16_t bitmap_y;        // 22: set by the bitmap set-up
  uint16_t bitmap_width;   // 24
  uint16_t bitmap_height;  // 26
  void *bitmaps[3];        // 28: bitmaps of the three states, owned by the bitmap set-up
  uint8_t shown;           // 40: 0 as flags say, 1 hidden, 255 shown
  uint8_t page;            // 41: 0 every page; 255 several, listed in field 39
  uint8_t fill_char;       // 42: fills the empty places of the input; 0 blank
  uint8_t generation;      // 43: low byte of the work space's generation word when built
  uint8_t marks;           // 44: pr_mark_* bits
  uint8_t reserved45[3];   // 45: zero
  void *tiles[8];          // 48: screen tiles saved by the painter
  prompt_cell patch;       // 80: the patch cell
  prompt_cell mask;        // 136: the mask cell
  uint8_t reserved192[8];  // 192: zero
};

// Bits of prompt_rec::flags: one name a bit (tools/check_flags.py keeps it so). Bits not named
// here are carried unchanged. The painter and the editor hand several of them on to the field
// editor as the input_control::options bit of the same place (inp_opt_* in input_block.h).
constexpr uint32_t pr_no_drag = 0x1;         // with pr_control: a drag neither starts nor leaves it
constexpr uint32_t pr_no_auto_place = 0x2;   // not placed on by page changes, menu letters, cursor
constexpr uint32_t pr_input_colours = 0x4;   // editor paints in the input colours
constexpr uint32_t pr_upper = 0x8;           // upper case; a press cycles its choice list
constexpr uint32_t pr_words = 0x10;          // capitalise words (wallpaper: see pr_wallpaper)
constexpr uint32_t pr_horizontal = 0x20;     // scroll bar: horizontal
constexpr uint32_t pr_required = 0x40;       // must not be left empty
constexpr uint32_t pr_date_defaults = 0x80;  // defaults in square brackets become dates
constexpr uint32_t pr_no_redisplay = 0x100;  // skipped by the prompt redisplay
// A yes/no field: a press cycles its choice list (its digits skipped); the design view's
// template shows its label.
constexpr uint32_t pr_yes_no = 0x200;
constexpr uint32_t pr_read_only = 0x800;       // editor: navigation keys only
constexpr uint32_t pr_start_at_mark = 0x2000;  // entered as it is clicked, the caret at the mark
constexpr uint32_t pr_bitmap = 0x4000;         // bitmap prompt, shown only; on a bar: vertical
constexpr uint32_t pr_free_bar = 0x8000;       // vertical bar not tied to its group's lines
// The scroll bar counts backwards; on another prompt: entered only when asked for (pws1_moved).
constexpr uint32_t pr_backwards = 0x10000;
constexpr uint32_t pr_hidden = 0x20000;      // hidden
constexpr uint32_t pr_multi_line = 0x40000;  // a prompt of several lines: Enter goes down them
constexpr uint32_t pr_no_default = 0x80000;  // no default value; with pr_no_stored see there
// No default and no stored default; the cell paints it as a list box (with pr_no_default too: one
// that opens by itself, no buttons drawn).
constexpr uint32_t pr_no_stored = 0x2000000;
// Editor: '*' for each character. The first prompt of a group with it and pr2_list_editing
// is painted alone when the group is hit.
constexpr uint32_t pr_stars = 0x4000000;
constexpr uint32_t pr_editor = 0x10000000;      // handed to the field editor; menu letters pass it
constexpr uint32_t pr_no_caret = 0x20000000;    // editor: no caret
constexpr uint32_t pr_no_row_bar = 0x40000000;  // first of a group: its current row is not barred
constexpr uint32_t pr_control = 0x80000000;     // control prompt (with pr2_scroll_bar a bar)
// All of these: a wallpaper prompt.
constexpr uint32_t pr_wallpaper = pr_control | pr_words | pr_input_colours | pr_no_auto_place;
constexpr uint32_t pr_hbar = pr_control | pr_horizontal;  // with pr2_scroll_bar: horizontal bar
constexpr uint32_t pr_vbar = pr_control | pr_bitmap;      // with pr2_scroll_bar: vertical bar
constexpr uint32_t pr_auto_list = pr_no_stored | pr_no_default;  // a list box opening by itself

// Bits of prompt_rec::flags2, one name a bit.
constexpr uint32_t pr2_scroll_bar = 0x2;     // with pr_control: a scroll bar
constexpr uint32_t pr2_markup_view = 0x8;    // editor: markup view (inp_opt2_markup_view)
constexpr uint32_t pr2_supervisor = 0x10;    // a change asks for the supervisor password
constexpr uint32_t pr2_release_mark = 0x40;  // painting it sets pws5_release_mark
constexpr uint32_t pr2_keep_look = 0x8000;   // keeps its look while another prompt is hit
// Only while the work space has pws4_one_shot: input colours, and the cursor passes it over.
constexpr uint32_t pr2_one_shot = 0x80000;
constexpr uint32_t pr2_grow_lines = 0x200000;      // page_lines follows the window height
constexpr uint32_t pr2_list_editing = 0x10000000;  // editor: list-line editing
// Handed to the field editor.
constexpr uint32_t pr2_editor_bits = pr2_grow_lines | pr2_one_shot | pr2_markup_view;

// Bits of prompt_rec::marks.
constexpr uint8_t pr_mark_mouse_unrun = 0x1;  // the last mouse re-evaluation ran no entry

// Style bit set in the mask's style words when page_lines follows the window height.
constexpr uint32_t pr_style_grow_lines = 0x20000;

inline bool pr_is_scroll_bar(const prompt_rec *p) {
  return (p->flags & pr_control) && (p->flags2 & pr2_scroll_bar);
}
inline bool pr_is_hbar(const prompt_rec *p) {
  return (p->flags & pr_hbar) == pr_hbar && (p->flags2 & pr2_scroll_bar);
}
inline bool pr_is_vbar(const prompt_rec *p) {
  return (p->flags & pr_vbar) == pr_vbar && (p->flags2 & pr2_scroll_bar);
}
