// Markup text: the inline markup of every text the system paints (code groups "{{...}}",
// brace text "{...}", hidden text "[[...]]"), the renderer that lays out and paints or measures
// one field's text, the painter of its plain runs, and the exports that measure and print texts.
#pragma once
#include <cstdint>

#include "common/input.h"

struct PWS;
struct input_control;
struct input_data;
struct prompt_cell;

// Limits of the language.
constexpr int markup_group_max = 299;       // characters of a group that are read
constexpr int markup_bitmap_name = 259;     // characters of a bitmap name
constexpr int markup_bitmap_opts = 19;      // characters of a bitmap's "T" options
constexpr int markup_w_text = 59;           // characters of a "W" text
constexpr int markup_barcode_data = 1999;   // characters of barcode data
constexpr int markup_max_lines = 8;         // lines and boxes one group may draw (more are dropped)
constexpr int markup_measure_piece = 2048;  // characters handed to the renderer at a time

// Which bytes of a text are markup and which are text. Every byte from 0x20 to 0xFF is a
// character of the company's code page (Windows-1252) and is painted, measured and printed as
// itself; markup is made only of the groups "{{...}}", brace text "{...}" and hidden text
// "[[...]]" with their partners (a lone brace or bracket is a character too), tabs, and line
// breaks (CR LF). The marks the painting puts into a display text for itself are control bytes
// below 0x20, which no text of the code page holds (records and prompts keep none): a selection
// bound, inserted by the renderer, and the first character of a highlighted link, put there by
// the drill-down links in place of the character the work space's link_char keeps.
constexpr unsigned char markup_sel_marker = 0x01;   // a bound of the selection
constexpr unsigned char markup_link_marker = 0x02;  // a highlighted link's first character
// True for a byte that is a character of the text (painted as itself).
constexpr bool markup_is_text_byte(unsigned char c) {
  return c >= 0x20;
}

// Bits of the font flag word (a text-position block's style words, the "A" item) that layout
// and painting test.
constexpr uint32_t mk_font_bold = 0x1;           // bold
constexpr uint32_t mk_font_hot = 0x2;            // hot text (underlined)
constexpr uint32_t mk_font_italic = 0x4;         // italic
constexpr uint32_t mk_font_right = 0x10;         // the first run is right-justified on the field
constexpr uint32_t mk_font_centre = 0x20;        // each run is centred on the field
constexpr uint32_t mk_font_emboss_up = 0x40;     // embossed, light edge up-left
constexpr uint32_t mk_font_emboss_down = 0x80;   // embossed, light edge down-right
constexpr uint32_t mk_font_emboss_1 = 0x100;     // shallow emboss depth
constexpr uint32_t mk_font_emboss_2 = 0x200;     // deep emboss depth
constexpr uint32_t mk_font_emboss_own = 0x400;   // embossed text in the run's own colour
constexpr uint32_t mk_font_not_passed = 0x8000;  // never handed to want_font

// Elements of a markup text
//
// The renderer walks a text element by element: the plain run before an element is painted
// with the state the groups before it set. A "{" right after a backslash is an ordinary
// character (the backslash stays in the text); a "{{" without its "}}" (braces counted, nested
// pairs allowed) and a "{" without its "}" are ordinary text.
enum markup_kind : int {
  markup_end = 0,    // no further element: the rest is one run
  markup_group = 1,  // "{{" items "}}"
  markup_brace = 2,  // "{" text "}"
  markup_tab = 3,    // one or more tab characters
};

struct markup_element {
  int kind;       // markup_kind
  int start;      // offset of its first character ("{{", "{" or the first tab); length at the end
  int inner;      // offset of its content (after "{{" or "{"; after the tabs)
  int inner_end;  // offset of its closing "}}" or "}" (= end for tabs)
  int end;        // offset behind it
};

// Numbers in items: on the screen whole design units scaled by the zoom as (n x pct + 50) / 100
// (a negative n as the negative of its size); on the printer two decimals converted by the
// printer factors (hundredths x factor / 10000; a factor of 0 leaves the number as written).
struct markup_units {
  int printer;       // nonzero: printer rules
  int x_pct;         // zoom across in percent (0 = 100)
  int y_pct;         // zoom down in percent (0 = 100)
  int32_t factor_x;  // printer factor across
  int32_t factor_y;  // printer factor down
  int skip_hot;      // nonzero: "HT", "VT" and "BT" skip the rest of their group
};

// What a pending x request of a group asks for.
enum markup_xreq : int {
  mk_x_none = 0,
  mk_x_abs = 1,      // absolute x: text x offset + n
  mk_x_rel = 2,      // "H": n after the end of the previous run
  mk_x_right = 3,    // "R": the next run ends at text x offset + n + 1
  mk_x_centre = 4,   // "CN": the next run is centred on text x offset + n + 1
  mk_x_decimal = 5,  // "D": the next run's first "." stands at text x offset + n
};

// What "S", "A" and "C" items ask for.
enum markup_change : int {
  mk_keep = 0,    // no item
  mk_set = 1,     // set to the value
  mk_grow = 2,    // "S+", "A+": add
  mk_shrink = 3,  // "S-", "A-": take off
  mk_reset = 4,   // no value: back to the starting value
};

// Lines and boxes of a group.
enum markup_line_kind : int { mk_line_h = 1, mk_line_v = 2, mk_line_box = 3 };
struct markup_line {
  int kind;        // markup_line_kind
  int length;      // "HL"/"VL": length; "BX": width (0 = the width of the group's line of text)
  int thick;       // "HL"/"VL": thickness; "BX": thickness of the horizontal lines
  int height;      // "BX": height
  int thick_v;     // "BX": thickness of the vertical lines
  int opacity;     // 0 opaque; 1..255 blended with opacity - 1
  int auto_width;  // "BX" with width 0
};

// Barcode symbologies, in the order of the barcode font table.
enum markup_symbology : int {
  mk_bc_none = -1,
  mk_bc_upca = 0,
  mk_bc_upce = 1,
  mk_bc_ean8 = 2,
  mk_bc_ean13 = 3,
  mk_bc_code39 = 4,
  mk_bc_2of5 = 5,
  mk_bc_postnet = 6,
  mk_bc_code128 = 7,
  mk_bc_pdf417 = 8,
};

// Links of a group.
enum markup_link_kind : int {
  mk_link_none = 0,
  mk_link_do = 1,   // "DD=DO...": visited when its "LINKID=" number is listed
  mk_link_dd = 2,   // "DD=kind,address,": visited when the address is listed
  mk_link_ddx = 3,  // "DDX=kind,address,a,b,c,d": the same
  mk_link_hot = 4,  // "HOT": the brace text after the group is a hot link
};

// Fitting requests.
enum markup_fit_kind : int { mk_fit_none = 0, mk_fit_mi = 1, mk_fit_sq = 2, mk_fit_fi = 3 };

// One group's items, read left to right (later items of a kind replace earlier ones).
struct markup_group_items {
  int xreq;            // markup_xreq
  int x;               // its value
  int yreq;            // 0 none, 1 absolute y, 2 "V" relative y
  int y;               // its value
  int clears_abs_y;    // a first bare number ends an absolute y in force
  int width_limit;     // "L": width budget of the text up to the next group; 0 none
  int font_change;     // mk_keep, mk_set ("F" name) or mk_reset ("F" alone)
  char font[40];       // "F" name
  int size_change;     // markup_change of "S"
  int size;            // its value
  int attr_change;     // markup_change of "A"
  uint16_t attr_bits;  // acc_flags_to_bits of its letters
  int background;      // 0 unchanged, 1 opaque ("O" in the letters), 2 transparent
  int colour_change;   // mk_keep, mk_set or mk_reset
  char colour[48];     // the colour text with its "_" ("_RED", "_RGB(1,2,3)")
  int angle_set;       // "O" given
  int angle;           // its degrees
  int reset;           // "Z"
  int fit;             // markup_fit_kind
  int fit_w;           // target width
  int fit_h;           // target height (0: none)
  int bitmap;          // "B" given
  char bitmap_name[markup_bitmap_name + 1 + markup_bitmap_opts + 1];  // name, "/" and options
  int bitmap_w;       // "W": width in ten-thousandths; "WP": pixels
  int bitmap_d;       // "D": depth in ten-thousandths; "DP": pixels
  int bitmap_pixels;  // "WP" or "DP" gave pixel sizes
  int bitmap_fill_w;  // "FW"
  int bitmap_fill_d;  // "FD"
  int line_count;     // lines and boxes below
  markup_line lines[markup_max_lines];
  int hot_lines;                   // "HT", "VT" or "BT" met (pws5_hot_lines)
  int symbology;                   // markup_symbology of "BC"; mk_bc_none
  char barcode_font[32];           // "BC" name:font
  int link;                        // markup_link_kind
  int64_t link_id;                 // "LINKID=" number, or the record address
  char w_text[markup_w_text + 1];  // "W" text (no bitmap in the group): kept, no effect
  int changes_font;  // an "A", "O", "F", "S", "C", "MI", "SQ" or "FI" item: choose again
  int font_named;    // an "F" item (else want_font keeps the current face)
};

// Renderer hooks: bitmaps, barcodes and what a link click does are other subsystems' work.
// Without a hook nothing is drawn for a bitmap or a barcode.
struct markup_hooks {
  // Paints a named bitmap; returns the width it used. mode 3: sizes in ten-thousandths, 0:
  // pixels, + 4: fill the field.
  int (*paint_bitmap)(PWS *pws, void *dc, const char *name, int x, int y, int width, int depth,
                      int mode);
  // Writes the font characters of a barcode into out (size bytes, NUL-ended).
  void (*encode_barcode)(const char *data, char *out, int size, int variant, int kind);
  // Repaints prompt n of the work space (prompt(4, n)).
  void (*repaint_prompt)(PWS *pws, int prompt);
  // The error service's msg_link_flag(1) after a link click.
  void (*link_clicked)(PWS *pws);
};

extern "C" {

// Parsing
//
// The next element at or after from (length < 0: up to the NUL); out->kind markup_end with
// out->start = the text's length when there is none. Returns out->kind.
int markup_next_element(const char *text, int length, int from, markup_element *out);
// Reads the items of one group's content (the text between "{{" and "}}", at most
// markup_group_max characters of it, up to its first "}"). in_colours: the field paints in
// the input colours, so colour items are ignored. Returns the number of items read.
int markup_parse_group(const char *content, int length, const markup_units *units, int in_colours,
                       markup_group_items *out);
// A number of an item as device units: axis 0 across, 1 down; hundredths 1 when the item
// always carries two decimals. Text that is no number reads as 0.
int markup_number(const char *value, const markup_units *units, int axis);
// Takes every "[[" ... "]]" out of text, brackets included, until no pair is left; returns
// the new length. A "[[" without its "]]" stays.
int markup_remove_hidden(char *text);
// Marks the markup characters of a display text in attrs (count bytes, may be null) with
// inp_attr_markup, and merges a group that directly follows another into it, as a field shows
// them: "}}{{" becomes ",   " (the last blank an "x" when the next group starts with a digit,
// "." or "-"). The length stays. No merge when the first group draws ("hl", "ht", "vl", "vt",
// "bx", "bt", "b=", "w=", "l=", "l" and a digit, "v-", "bc" in it) unless the second starts
// with "dd".
void markup_mark_field(char *text, uint8_t *attrs, int count, int merge);

// Rendering
//
// Lays out and paints (or, with measure_only in the control block, measures) one field's text
// with its markup. line is the line's rectangle (x, y, width, height; edge_left and edge_right
// its insets), right_edge the x where the field ends, line_y the field's top less one. The
// text is not changed (the renderer works on its own copy). Results: the control block's
// measured width, line height, first shown position, caret and redraw request (edit state
// inp_es_scrolled); the work space's caret position and hot link.
void paint_markup_text(PWS *pws, input_control *ic, const char *text, int right_edge, int line_y,
                       const prompt_cell *line);
// Paints one run (no groups; it may hold selection markers) at (x, y) with the flag word,
// colour, font and size in effect; *budget (may be null) is the width budget: 0 none, above
// 0 what is left, below 0 used up. run_pos is the display position (0-based, markers not
// counted) of the run's first character, for the caret. Returns the width painted.
int paint_text_run(input_control *ic, PWS *pws, const char *run, int x, int y, int x_offset,
                   uint32_t flags, uint32_t colour, int font, int size, int *budget,
                   const prompt_cell *line, int run_pos);
// Places the work space's caret at x on the line when no run took it (a field with nothing
// shown paints none): in front of where the first character would stand.
void place_caret_on_empty_line(input_control *ic, PWS *pws, int x, const prompt_cell *line);
// Cuts text in place to at most width device units, from its end (from_front 0) or its front;
// selection markers stay where they were. At least one character stays. Returns the width of
// what is left.
int fit_text_width(char *text, PWS *pws, input_control *ic, int width, int from_front);
// The first position (1-based) at or after position that is not a markup character of the
// control block's attribute bytes; sets the block's markup_before to the markup characters
// before it.
int skip_markup_positions(int position, input_control *ic);
// Registers the hooks (copied; null entries stay unset); null clears them all.
void markup_set_hooks(const markup_hooks *hooks);

// Layout state carried from one piece of a long text to the next, so that a text measured in
// pieces lays out as the whole text does.
struct markup_layout_state {
  int valid;              // nonzero once a piece has been laid out
  int font;               // font number
  int size;               // point size
  uint32_t flags;         // font flag word
  uint32_t colour;        // text colour
  int x;                  // where the next run starts
  int y_offset;           // y offset
  int abs_y;              // an absolute y is in force
  int start_font;         // starting font number (the empty "F", "Z")
  int start_size;         // starting point size
  uint32_t start_flags;   // starting font flag word
  uint32_t start_colour;  // starting text colour
};
// paint_markup_text with a carried state (null: none): read at the start when valid, written
// back at the end.
void markup_render(PWS *pws, input_control *ic, const char *text, int length, int right_edge,
                   int line_y, const prompt_cell *line, markup_layout_state *carry);

// Helpers shared by the renderer, the run painter and measuring
//
// Width of n characters of s (n < 0: up to the NUL) on dc in its font, with its character
// extra (raised by 3 for flag 0x200, 1 for 0x100) and a fitted run's spacing; selection
// markers take no room.
int markup_text_width(void *dc, const char *s, int n, uint32_t flags);
// Spreads extra pixels over the next runs drawn on dc (over their blanks, else over all their
// characters); 0 ends it.
void markup_set_spacing(void *dc, int extra);
int markup_spacing(const void *dc);  // what markup_set_spacing left for dc
// The input library's data block of the work space, made (zeroed, from its private heap) when
// make is nonzero and it is missing; null when there is none.
input_data *markup_input_data(PWS *pws, int make);

}  // extern "C"
