// The screen library's exports (`screen`), by ordinal: screens opened and run, prompts found,
// painted and changed, the navigation loop and its line bars, defaults, the mouse, hot spots
// and scroll bars, the painters' pens, fonts, colours, lines, buttons and bitmaps, and the
// coupled lines. Programs and the other libraries call them by number through sysbase.
#pragma once
#include <cstdint>

#include "paint_modes.h"
#include "pws.h"

struct bitmap_entry;
struct button_rec;
struct button_request;
struct gfx_brush;
struct gfx_dc;
struct memory_module;
struct prompt_cell;

// Results of standard_mouse.
constexpr uint16_t mouse_none = 0;     // nothing to do
constexpr uint16_t mouse_goto = 1;     // go to the prompt and line written back
constexpr uint16_t mouse_repaint = 2;  // as 1 after a scroll-bar action or a closed list
constexpr uint16_t mouse_asked = 3;    // the code was 530 or 531

// Ids of is_hot_spot: 1..510 prompts, buttons from 1000 (1000 + slot), help window from 10000.
constexpr uint16_t mouse_button_base = 1000;
constexpr uint16_t mouse_button_last = 1039;
constexpr uint16_t mouse_help_base = 10000;
// Parts of a hit.
constexpr int32_t hit_none = 0;          // nothing, or a button
constexpr int32_t hit_patch_edge = 1;    // the patch cell outside its edges
constexpr int32_t hit_mask_edge = 2;     // the mask cell outside its edges
constexpr int32_t hit_patch_inside = 3;  // the patch cell inside its edges
constexpr int32_t hit_mask_inside = 4;   // the mask cell inside its edges

// Results of lock_DC.
constexpr int32_t lockdc_taken = 0;  // taken now (or going on without it while shutting down)
constexpr int32_t lockdc_mine = -1;  // the calling thread holds it already
constexpr int32_t lockdc_busy = 1;   // another thread holds it: sleep 1 ms and try again

extern "C" {

// Starting a work space
// Once per work space (screen() calls it while screen_ready is 0): logs the version, marks the
// work space ready with no screens nested, and on the first call in the process makes the
// shared objects. -> 1 when the picture stream is there (made now or before), 0 when it could
// not be made.
int32_t ini_G_screen();

// The work spaces themselves (CreatePWS, DestroyPWS, PutPWS, CleanupPWS, force_display) are
// the work-space library's calls, declared in pws.h; this table gives them by number too.

// Opening screens and the Task box
// Finds the screen (open flags: by name, number or address; data_first: nonzero searches the
// data databases first, 0 the product and system libraries only) and runs it. Without a pool
// of screen threads the screen runs in a child work space on the calling thread, so the call
// returns once it has ended; with pws8_run_in_caller it runs in the calling work space.
// Messages: "Maximum number of screens already open", "?Can't find screen ...", "?Can't read
// screen ..."; a screen found in no open database at all ends silently.
void screen(uint16_t flags, int16_t data_first, uint32_t number, const char *name);
// screen(flags | 0x180, ...) for the script language: modal, the report state kept.
void screen_kdl(uint16_t flags, int16_t second, uint32_t third, const char *name);
// kind 0: the screen of that name (modal or not); else the program of that name through the
// run library.
void launch(const char *name, int16_t kind, int16_t modal);
// The overlay tile stack of pop-up screens.
void push_ovl_screen(void *tile);
int16_t pop_ovl_screen();  // -> the new depth
// The name of a screen of the work-space chain: level 0 (and any other value) this work
// space's, -1 its parent's, -2 its parent's parent's, 1 its child's. "" when that work space or
// its screen record is missing. The text stays valid on this thread until the next call.
const char *get_screen_name(int16_t level);
// Runs the Task box at y, x (0: 474, 4) and width (0: 780 - x); event goes to the function
// runner. -> 1 after a cancel, a USE command or a refusal, 0 when a restart is refused, else
// the runner's result. While another box is open anywhere nothing is shown and the result is 1.
uint16_t jmpscreen(uint16_t y, uint16_t x, uint16_t width, uint16_t event);
// The Task box at full scale, then popscreen; -> its result.
int16_t do_task();

// Running a screen: the navigation loop, its pages and the entries it runs
// Runs the screen loaded in the calling thread's work space (screen_rec) until it ends: the
// start entries, then turns until a function or a key ends it, then the end entries. Returns at
// once when the process is shutting down, there is no record or the screen has ended already.
void scrnexec();
// Shows page n of the running screen; -> the page shown.
int32_t swap_page(int32_t page);
// Shows page `page` (above the highest page met: that one) and puts the cursor on it: back where
// it was on that page, near its column in a coupled group, or on the page's first enterable
// prompt. No such prompt: cur_prompt 0, cur_line 1, pmt_event 1.
void swap_page_3(uint16_t page);
// Runs the navigation loop on prompt n of the running screen. -> the work space's input_buf.
char *get_input(uint16_t n);
// Nothing more runs for the event in progress. -> 1.
uint16_t stop_funcs();
// The idle entries of the screen, the current prompt and the global entry, each until it says
// it wants no more calls. -> idle flags still set (0: no idle function wants more).
uint16_t idlefunc();
// Runs prompt n's entries (and the screen's for the event) as if the cursor had come to (n,
// line). mask nonzero: only when n's flags have one of its bits. -> 1 for a bitmap prompt.
uint16_t pmt_exec(uint16_t n, uint16_t line, uint32_t mask);
// Runs the current prompt's entries for event. -> the runner's result; 1 without a list.
uint16_t scr_exec(uint16_t event);
// The running screen's Alt-letter entries (key entries of code 389), with last_key = letter.
// Letter 0 is the set-up call, at which the entry puts the letters it takes into alt_keys.
// -> 0 when the work space has no such entry or the letter is not among alt_keys, else 1.
uint16_t scr_alt_key(uint16_t letter);
// The same for the keypress entries (event 50); a handler may move the cursor through
// key_prompt_save and key_line_save. -> keypress flags still set.
uint16_t keypress_when();
// For the tooltip event: lets the screen program put the tip for tooltip_prompt and
// tooltip_line into the screen record, shows it beside the line until one of Enter, Esc, the
// cursor keys up and down, page up and down, a click or a new tooltip request, then empties it.
void tooltip();
// Keeps the cursor on a filled line of the list of prompts 5 to 24: up from line 1 stays on 1,
// down past the last filled line stays on the last. -> 0xFFFE.
uint16_t stayfield();

// Function lists
// Walks the five lists (elements separated by 0xFF; an empty first-number element ends them)
// for the work space's event and runs the entries it selects. -> 0 when a function made the
// screen quit (pws3_quit_now), else nonzero; *out (may be null) = 1 when no function ran, 0
// when one ran or a screen was opened.
uint16_t pmtfunc(const char *list1, const char *list2, const char *list3, const char *list4,
                 const char *list5, int16_t run_type, int16_t *out);
// The screen's key entries of key code 375, each run alone with the re-entry bit
// (pws2_reentry_run) set: nonzero when none gave 0. pws is the calling thread's work space
// (null: found by the preamble); the bit stays set for the dispatch that follows.
int32_t sreentryfnc(PWS *pws);
// loadscrfuncs builds the prompt arrays of a record that holds data and copies its fields 3-7
// into scr_funcs; loadpmtfuncs copies element cur_prompt of fields 24-28 into pmt_funcs. Every
// 0xFE becomes 0xFF. Lists longer than the work space holds are cut after the last whole entry
// that fits all five, and the cut is reported: no entry is ever run half.
void loadscrfuncs(memory_module *screen_rec);
void loadpmtfuncs(memory_module *screen_rec);
// When the screen's list 2 is not empty: marks the value changed and runs the screen's lists
// with run type run_type; else 1.
uint16_t _did_it_change();
// Applies the modification record that the work space's current database keeps for screen
// name (its first 30 characters, found in the screen-name index under kind 4096) to the loaded
// screen_rec. The stored definition is never changed; no record, or one that cannot be read,
// changes nothing. name is only read.
void load_screen_mods(const char *name);

// The prompt arrays of the calling thread's work space
// nullscreenarrays builds every prompt record from the screen definition record (null or empty:
// nothing), with the screen's two hidden scroll bars after the last prompt unless a pop-up is
// open or the screen says otherwise. The records come from the work space's private heap and
// are reused by later builds: pointers to them stay valid for the work space's life.
void nullscreenarrays(memory_module *screen_rec);
// Reads the current prompt (cur_prompt) again from the record after its fields were changed.
void pokescreenarrays(memory_module *screen_rec);
// Copies the current prompt's patch and mask cells (56 bytes each); a null pointer skips that
// copy; nothing is copied when there is no current prompt or no record for it.
void peekscreenarrays(prompt_cell *patch_out, prompt_cell *mask_out);
// Forgets the lines the cursor last had on the pages: each page is entered at its first line.
void null_pageline();
// The generation byte of prompt n's record (0 reads prompt 1); 0 when there is no such record.
uint8_t get_pmt_level(uint16_t prompt);
// Puts prompt n on page (its record's page byte); nothing for a prompt without a record.
void set_prompt_page(uint16_t prompt, uint8_t page);

// Finding, showing and changing prompts
// The prompt whose label (field 22) is label, cut to 9 characters and taken in upper case; the
// first match counts. Not found: 0, with "?Screen label LABEL not found" unless the work space
// is quiet (pws6_quiet_labels), when the miss is only logged (pmt_label_misses). 0 too without
// a screen record or for an empty label.
uint16_t pmtlbl(const char *label);
// which 0: the own screen; -1: the calling screen (the parent work space). Else 0.
uint16_t pmtlbl_ext(int16_t which, const char *label);
// prompt() does what flags select (pmt_op_*) for prompt n; a number above maxprompt does
// nothing, and so does n = 0 for the operations on one prompt.
void prompt(uint32_t flags, uint16_t n);
void show_prompt(uint16_t n);  // prompt(pmt_op_show, n)
void hide_prompt(uint16_t n);  // prompt(pmt_op_hide, n)
// Hides (state 1) or shows (-1) n and records it in the screen record (fields 102 and 34).
void vanish(uint16_t n, int16_t state);
// Erases n from the window by painting again what lies behind it.
void VanishPrompt(uint16_t n);
void hilite(uint16_t n, uint16_t line);  // the line painted highlighted
void lolite(uint16_t n, uint16_t line);  // the line painted in its normal colours
// n's flags (low half) and flags2 (high half); 0 for a number without a prompt.
uint64_t action(uint16_t n);
// The current prompt's mask x (and cur_line 1 when it was 0); 0 without a current prompt.
uint16_t get_rowcol();
void to_last_prompt();  // to return_prompt and return_line
void menu();            // to the next prompt whose text's first letter is the key just typed
int16_t popscreen();    // ends the running pop-up; the left button's key state
void blankscreen();
void stop_painting();
void start_painting();

// Defaults and required prompts
// n = 0: every prompt whose value is empty gets its default, up to the end mark of the list
// (an element starting "[#" or whose third character is "]"); prompts marked for dates have
// their bracketed lines turned into dates. n > 0: prompt n's default replaces its value.
void load_defaults(uint16_t n);
// Gives prompt n the default text when it has none (in the work space's copy of the screen
// record only). Lines of text (0xFF-separated) are kept as the default's lines.
void store_defaults(uint16_t n, const char *text);
// The first required prompt (from 2 on) that is empty, with every such prompt painted marked,
// the cursor put on the first and "Highlighted field(s) require data" shown; 0 when none.
uint16_t ck_required();
// The page prompt n is on: its page, or for a prompt on several pages the page shown when the
// prompt is on it, else the first page listed. 0 for prompt 0 or a number above maxprompt.
uint16_t ck_whichpage(uint16_t n);

// Line bars and coupled lines
// Shows (1) or takes down (0) the line bar of bar_group at bar_line. A request equal to the
// last one asked does nothing.
void hi_lo_bar(int16_t show, int16_t flags);
// The first shown line of n's coupled group (the group's first prompt's top_line; 1 when 0).
uint16_t get_topline(uint16_t n);
// Makes line the first shown line of n's coupled group; n = 0 does nothing. No repaint.
void put_topline(uint16_t n, uint16_t line);
// Removes row line; the following lines move up.
void DeleteCoupledLine(PWS *pws, uint16_t line);
// Opens an empty row at line: the column's text and 64-bit lists each get an empty element
// there when they reach that far, so the lines from there on move down one.
void CreateCoupledLine(PWS *pws, uint16_t line);
// The same for the calling thread's work space (the script language has no work-space pointer).
void CreateCoupledKDL(uint16_t line);
// Inserts a copy of row line at line; the copied row moves to line + 1.
void DupCoupledLine(PWS *pws, uint16_t line);
// The same for the calling thread's work space.
void DupCoupledKDL(uint16_t line);

// Painting the screen and its prompts
// Paints the prompts of the shown page as mode (ppm_*) says. -> the number of prompts (0 when
// nothing was painted: shutting down, no screen record, the screen ended).
uint16_t scr_disply(uint32_t mode);
// Repaints the whole screen from the first prompt, cur_prompt and cur_line kept; nothing while
// no_repaint is set or the work space only loads screens.
void scrndspl(int16_t mode);
// Repaints the prompts marked in changed_map (1..319), clearing their marks.
void redisplay();
// Replaces prompt n's patch text (screen field 8) and repaints it.
void PutPatch(uint16_t n, const char *text);
// Repaints the current prompt now: 0 when it did, nonzero when it could not.
int32_t force_paint_invalid();
void paint_invalid();  // nothing (kept for callers)
// Paints cur_prompt at cur_line of the calling thread's work space as mode (ppm_*) says.
// -> pp_nothing (no current prompt, no record, a number of 1000 or more, an empty data cell),
// pp_painted, or pp_passed after a ppm_one_pass call. cur_prompt and cur_line are restored when
// other prompts of a coupled row are painted. With ppm_edit the prompt's input follows the
// painting and its outcome stands in pmt_event, last_key, input_buf, entry_value, cur_prompt and
// cur_line.
uint16_t display_prompt(uint16_t mode);
// Paints cell in mode with colour set `colours` (16 slots); caption may be null or empty; prompt
// 0 or above 999 is taken as 1; line is the list line for one-line paints. Takes and releases the
// work space's device-context lock; paints into the background copy as well when the work space
// draws straight into the window.
void DisplayPrompt(uint32_t mode, const prompt_cell *cell, const uint32_t *colours,
                   const char *caption, uint16_t prompt, int32_t line);
// Draws the patch text (field 8) of prompt n in its patch cell with the display patch colours,
// without a box.
void display_patch_text(uint16_t n);
// Repaints every visible prompt that overlaps the rectangle (pixels, edges included), after a
// message window over the screen was removed. cur_prompt, cur_line and the display control
// block are kept.
void paint_under_msg(int16_t top, int16_t bottom, int16_t left, int16_t right);
// Returns the enlarged prompt to its size and repaints what it covered. Nothing when no prompt
// is enlarged or an enlarging is under way.
void shrink_big_prompt();
// After a size change: rebuilds what the rebuild request asks, repaints the screen (prompt(mode
// | 1)) and re-enters the current prompt. Dropped while a resize or a whole-screen paint runs.
// -> 0xFFFE.
uint16_t resize_repaint(uint16_t mode);
// Fits the calling thread's work space's font zoom (font_zoom_pct) to x_scale_pct. -> 0xFFFE.
uint16_t font_adjust();
// One try at w's device-context lock (lockdc_*). A caller that got lockdc_taken gives it back
// with dc_lock_release (screen/paint/draw.h); lockdc_mine gives back nothing.
int32_t lock_DC(PWS *w);

// The mouse and hot spots
// The default mouse handling: reads mouse_code, finds what lies under mouse_x/mouse_y and keeps
// the hover, press and drag state. A negative *prompt forces the looks to be drawn again. Unless
// it returns at once it writes the id it settled on to *prompt and a line to *line. Result:
// mouse_none, mouse_goto (cur_prompt/cur_line already hold a prompt written back),
// mouse_repaint or mouse_asked.
uint16_t standard_mouse(int16_t *prompt, int16_t *line);
// Turns the mouse-over look on (nonzero: for what lies under the mouse) or off (for hot_id;
// pressed_id painted normal again; both cleared).
void mouse_highlight(int16_t on);
// Fills out with the rectangle of line `line` of a prompt of `lines` lines whose mask cell is
// cell (-1 lines: the current prompt's page_lines and the whole cell's x and width). The second
// argument is not read.
void get_display_xywd(uint32_t flags, int32_t unused, const prompt_cell *cell, int16_t lines,
                      uint16_t line, prompt_cell *out);
// What lies under the mouse point (mouse_x, mouse_y of the calling thread's work space): low 16
// bits the id (prompt 1..999, 1000 + button slot, 10000 + x offset in the help window), high 16
// bits the line; 0 when nothing is hit. *out (may be null) gets the part (hit_* of mouse.h), plus
// 0x10 when pws_flags6 has 0x800.
int32_t is_hot_spot(int32_t *out);
// The mouse-over look of a prompt (and its group) or of a button: flags hot_*
// (screen/mouse/hot_spots.h). -> 0xFFFE.
uint16_t prompt_mouse_turnon(uint16_t flags, uint16_t id);
// The frame of cell (a prompt's mask cell) or of one of its lines in the colour set `colours`
// (16 colour slots); flags hso_* (screen/mouse/hot_spots.h). line 0xFFFF with hso_one_line frames
// each line; lines 0 = page_lines.
void hot_spot_onoff(uint16_t flags, const prompt_cell *cell, const uint32_t *colours,
                    uint16_t prompt, int32_t line, int32_t lines);
// Draws the list-box button of the line pressed (down nonzero) or up. -> 0xFFFE.
uint16_t paint_lbx_button(uint16_t down, uint16_t prompt, uint16_t line);
// 1 when the mouse lies on the list-box button of that prompt's line, else 0.
uint16_t touching_lbx_button(uint16_t prompt, uint16_t line);
// Opens the list of the current prompt when it is an automatic list box. -> 0xFFFE.
uint16_t auto_list_box();
// Ends a shown hot bitmap: 0 when none was shown; 1 when its prompt is not shown-only, else 0.
uint16_t unhot_bitmap();
// Frees the cached tile of the hot bitmap when it is the work space's own (tile_owned) and
// forgets it and its prompt.
void zap_bitmap();

// Scroll bars
// The screen's own scroll bar: the last prompt (vertical) or the one before it (horizontal)
// becomes a bar of length and thickness at (x, y), or stops being one (on = 0). The prompt
// number used, 0 when removed.
uint16_t make_scrollbar(uint16_t on, uint16_t horizontal, uint16_t x, uint16_t y, uint16_t length,
                        uint16_t thickness);
// The range is the highest position (a range of 0 is stored as 1). For a backward bar the
// stored position is range minus the place the thumb shows.
void set_scrollbar_range(uint16_t bar, int32_t range);  // only when the prompt is a scroll bar
int32_t get_thumb_range(uint16_t bar);                  // 0 for bar 0 or no prompt record
int32_t get_thumb_position(uint16_t bar);               // 0 for bar 0 or no prompt record
// Sets, clamps into [0, range] and repaints: position -1 keeps it; range -1 keeps it, -2 keeps
// it and does not repaint. Does nothing while another thread paints the work space (it does not
// wait), for a prompt that is no scroll bar, and for the bar being dragged while the button is
// held. -> 0xFFFE.
uint16_t set_thumb_position(uint16_t bar, int32_t position, int32_t range);
// Turns a press on a region (sbar_*) into its scroll event in pmt_event; sbar_thumb runs a drag
// step, sbar_cancel cancels the drag. -> 0xFFFE.
uint16_t do_scrollbar(uint16_t bar, int32_t region);
// One step of a thumb drag: the thumb follows the mouse along the track while the left button
// is down, and the position follows the thumb. -> 0xFFFE.
uint16_t drag_thumb(uint16_t bar);
// Handler of a vertical bar's scroll events (the bar of the last press, in the current
// group): moves the cursor's line with the thumb. -> 0xFFFE.
uint16_t vert_scrollbar_block();
// The current group's vertical bars (not the free ones) take its longest column's line count
// as range and the cursor's line as position.
void connect_scrollbar();

// Lines and rectangles, in the calling thread's work space's drawing context
// Two-pixel 3-D lines in the display patch colour set's light (slot 5) and dark (slot 6) edge
// colours: the line (x1, y1)-(x2, y2) in the first, the same line one pixel to the right (vertical)
// or one pixel lower (horizontal) in the second. line3d_raised: light first.
void v_3d_line(uint32_t flags, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void h_3d_line(uint32_t flags, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// A solid line of the selected brush: the rectangle from (min x, min y) that is |x1 - x2| wide
// (the width when 0) and |y1 - y2| high (the width when 0). It covers its start point but not
// its end point; its thickness grows to the right of a vertical line and below a horizontal one.
void draw_line(int16_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// A translucent line of the given width: alpha 0 (transparent) to 255 (opaque) of the COLORREF
// colour, blended over what is there. A horizontal line's band lies below y (rows y .. y +
// width - 1), a vertical line's right of x.
void draw_line_transparent(int32_t width, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           int32_t alpha, uint32_t colour);
// A translucent filled rectangle (x .. x + width - 1, y .. y + height - 1).
void draw_rect_transparent(int32_t x, int32_t y, int32_t width, int32_t height, int32_t alpha,
                           uint32_t colour);

// Pens, brushes and fonts (their constants: screen/paint/pens_fonts.h)
// A pen of colour and width 0..255 (compared as its low byte); width 0 gives a vertical-hatch
// brush of the colour, selected as the brush. The handle (a gfx_pen, or that gfx_brush).
void *want_pen(uint32_t colour, int32_t width);
// A solid brush of colour; colour_null_brush the null brush; a negative colour a checkerboard
// of the negated colour and White.
gfx_brush *want_brush(int32_t colour);
// Selects a font into dc (null: the drawing context) and sets the text colour: selector 0..251
// names font_names[selector], or a font_sel_*; attributes font_* bits; size in points (0: the
// face's own); baseline_key > 0 re-reads the baseline offset when it changes. The font's logical
// height; 0 when there is no context.
int16_t want_font(gfx_dc *dc, uint32_t colour, int32_t selector, uint32_t attributes, int32_t size,
                  int32_t baseline_key);
// Forgets the current pen, brush and window font; the text colour becomes colour_forgotten.
void zap_current_pen();
// flag 0 keeps the current pen, brush, window font, text colour, font slot and baseline key;
// nonzero selects them again: the font's height, 0 when the font is no longer cached.
int16_t save_current_pen(int32_t flag);
// The index of name in the work space's font_names, added at the first empty entry when absent;
// 0 for an empty name, and 0 with "Only 64 fonts may be used at once." when the table is full.
int32_t add_font(const char *name);
// Keeps the current font (slot, attributes, size, escapement) and text colour / selects them
// again: the font's height.
void save_font();
int16_t restore_font();
// Hands the window's font to the outside text output (global_block::outtrm_font).
void set_outtrm_font();
// The current font: its face name (name_out holds 40 bytes), slot, attribute bits, the size last
// asked for and the current text colour. Any out pointer may be null.
void get_font_info(char *name_out, int32_t *index, uint32_t *attributes, int32_t *size,
                   uint32_t *colour);
// Finds or makes the work space; nothing else.
void test_font_size();

// Colours and colour schemes
// A colour name (table of the named colours and colour-set colours; anything else Black),
// "RGB(r,g,b)" (palette-relative) or "PAL(n)" / "PAL(n,r,g,b)" (palette entry n); a leading "_"
// is skipped and letter case does not count. A COLORREF.
uint32_t trans_color(const char *text);
// Colour c lightened (amount 1..100) or darkened (-100..-1) channel by channel; the high byte is
// cleared. Amounts beyond +-100 count as +-100.
uint32_t rgb_adjust(uint32_t colour, int32_t amount);
// The default scheme into the global colour sets, and into the work space's own four sets
// while they are empty: 0. 1 (nothing done) while a rebuild runs or the work space's display
// patch set is filled already.
int32_t color_scheme();
// Builds the default scheme, applies scheme name (may be empty or null), prepares the gradients
// and the two background brushes. mode: nonzero while the colour-scheme screen is open. The
// getcolor result (1 when no scheme was applied).
int32_t set_system_colors(const char *name, int32_t mode);
// On the colour-choice screen: applies the requested scheme (global scheme_request) by name, or
// runs the "Color Palette" pick list of the schemes matching the typed text. 0 done, 1 nothing.
int32_t getcolor();
// The current colour of each element named in prompt 10 of the running screen, with its
// shades derived again: its name into prompt 11, its sample line into prompt 13.
void load_current_colors();
// The 26 element names into elements 1..26 of field.
void load_screen_features(memory_module *rec, int16_t field);
// Applies element colours: line 0 every line from 1 up to the first empty colour text. rec: the
// element names in field 1 and the colour texts in field 2, element = line; null (slot 0): the
// running screen's prompts 10 and 11, and the screen is painted again afterwards.
void put_color(int32_t line, memory_module *rec);

// Buttons and the work space's drawing tools
// Creates (handle 0) or redraws a button: the new id (1000 + slot), the button's code on a
// redraw, 0 on failure ("Out of BUTTON handles", "Invalid handle sent to BUTTON").
uint16_t button(const button_request *request);
// Redraws a button in style 1, 2 or 3 (unless btn_no_redraw).
void display_button(uint16_t id, uint16_t style);
// The button record of id, null when the slot is free or the id is not a button's (ids below
// 1000 answer slot 0's record).
button_rec *get_button_xyz(uint16_t id);
// Destroys a button ("Invalid handle sent to KILL_BUTTON" below 1000).
void kill_button(uint16_t id);
// Frees the drawing resources, prompt records and buttons of the calling thread's work space.
void release_prompt_tools();

// Bitmaps and wallpaper
// Loads the three bitmaps of every prompt of the screen definition record. -> 0xFFFE.
uint16_t setup_bitmaps(memory_module *screen_rec);
// The current prompt's bitmap_x, bitmap_y from the record's offsets: the new bitmap_y.
int16_t pokebitmaparrays(memory_module *screen_rec);
// Draws bitmap slot which & 0xEFFF of a prompt (lower slots when that one is empty); bit 0x1000
// draws it one pixel right and down. -> 0xFFFE.
uint16_t display_bitmap(uint16_t prompt, uint16_t which);
// flags 0: wallpaper 1 over prompt's patch cell (else 2 over its mask cell); 1: wallpaper 2 over
// the mask cell (else 1 over the patch cell); 8: erase with wallpaper 2 over both whole cells.
// -> 0xFFFE.
uint16_t display_wallpaper(uint16_t prompt, uint16_t flags);
// Draws a bitmap by name at (x, y): flags 4 natural size, 0x10 (centring) sizes are
// percentages, 3 sizes in 1/10000 inch. The width drawn, 0 when nothing was drawn.
uint16_t paint_bitmap(const char *name, int32_t x, int32_t y, int32_t width, int32_t height,
                      int32_t flags);
// Draws a bitmap into the host's frame context: the width given, 0 when nothing was found.
uint16_t paint_frame_bitmap(const char *name, int32_t x, int32_t y, int32_t width, int32_t height);
// Lets the host paint its background and draws a bitmap over it: width + 1, 0 when nothing
// could be drawn.
uint16_t paint_background_bitmap(const char *name, int32_t x, int32_t y, int32_t width,
                                 int32_t height);
// Resolves a bitmap (type 0 taken as 1) and gives its natural size (0, 0 when not found); the
// outs may be null.
bitmap_entry *bitmap_wd(const char *name, int32_t kind, int32_t type, uint32_t *width,
                        uint32_t *height);
// Makes e's scaled_image of w x h (0 taken as 1) from its picture: area averaging when it is a
// reduction, a halftone stretch otherwise, translucent with an alpha level.
void scale_bitmap(bitmap_entry *e, int32_t w, int32_t h);
// Frees the bitmaps of the calling thread's work space and its prompts' references. -> 0xFFFE.
uint16_t release_bitmaps();

// Driving a screen from another thread
// A driver (a background automation, or a screen that runs a report program and types into it)
// holds the driven screen's work space with scr_drive_take until scr_drive_give_back: its use
// count stays raised and its questions take the driver's answer. Each wait ends at the hold's
// deadline with a result that says what did not happen; keys go through the work space's
// automatic-keystroke queue; a handler called by name runs under the work space's handler lock,
// never at the same time as the screen's own handlers or its idle task.

// What did not happen (scr_drive_text gives the words).
enum scr_drive_result : int32_t {
  drive_ok = 0,
  drive_no_target = 1,    // no work space to drive, or it is going away
  drive_no_window = 2,    // the window did not open
  drive_no_key_wait = 3,  // the screen did not come to its key wait
  drive_no_flag = 4,      // the flag bits did not come (or go)
  drive_not_started = 5,  // the report program's screen did not start
  drive_locked = 6,       // the screen's handlers did not let go of its handler lock
  drive_no_handler = 7,   // the library or the handler is not there
  drive_keys_left = 8,    // the screen did not take every key
  drive_not_closed = 9,   // the screen's window did not close
};

constexpr uint32_t scr_drive_default_ms = 10000;  // deadline of a wait when the hold names none

// One hold of a driven work space. Fill it with scr_drive_take; it is the caller's, and must
// stay alive until it is given back.
struct scr_drive {
  PWS *target;          // the work space driven; null when nothing is held
  PWS *home;            // the driver's own work space, registered again after every call
  uint32_t timeout_ms;  // deadline of each wait, from the wait's start
  char answer[8];       // what the driven work space's questions get
};

// Holding a work space
// Raises target's use count, puts its questions under the answer (null: "N") and keeps the
// calling thread's work space as home. timeout_ms 0 is scr_drive_default_ms. drive_no_target
// (nothing held) for a null or destroyed work space.
int32_t scr_drive_take(scr_drive *d, PWS *target, const char *answer, uint32_t timeout_ms);
// Gives the work space back: its questions are asked again, its use count is lowered and the
// calling thread has home as its work space. Nothing when nothing is held.
void scr_drive_give_back(scr_drive *d);

// Waiting, each at most d->timeout_ms
int32_t scr_drive_wait_window(scr_drive *d);  // drive_no_window
int32_t scr_drive_wait_key(scr_drive *d);     // the key wait is waiting; drive_no_key_wait
int32_t scr_drive_wait_closed(scr_drive *d);  // the window is gone; drive_not_closed
// Flag word `word` (1 .. 14 for pws_flags1 .. pws_flags14) has every one of bits set (set
// nonzero) or clear (set 0); drive_no_flag.
int32_t scr_drive_wait_flag(scr_drive *d, int32_t word, uint32_t bits, int32_t set);
// The parent's child work space running screen_name (letter case ignored) with its window, held
// in child (answer and deadline as the parent's). drive_not_started when it did not come.
int32_t scr_drive_child(scr_drive *parent, const char *screen_name, scr_drive *child);

// Typing into the screen
// A text, or one key or cursor request (1024 + prompt, 2048 + line), through the automatic
// queue; the call returns once the screen took it. drive_keys_left when it did not.
int32_t scr_drive_type(scr_drive *d, const char *text);
int32_t scr_drive_key(scr_drive *d, uint16_t code);

// Calling a handler by name
// Puts input (may be null: input_buf stays) into the target's input_buf and calls handler of
// the program library (loaded by name as any call by name loads it) on the calling thread, with
// the target as its work space, under the target's handler lock. *result (may be null) gets
// the handler's result. drive_locked when the lock did not come by the deadline,
// drive_no_handler when the library or handler is not there.
int32_t scr_drive_call(scr_drive *d, const char *library, const char *handler, const char *input,
                       int32_t *result);

// Running a report program
// From the calling thread's work space (its own screen): runs program by name (the run service,
// modal) and holds its screen, screen_name, in child once that has its window. At the deadline
// (timeout_ms, 0: the default) says "Report program <program> did not start." and gives
// drive_not_started.
int32_t scr_drive_run_program(const char *program, const char *screen_name, const char *answer,
                              uint32_t timeout_ms, scr_drive *child);

// The words of a result: "the report program did not start", ...
const char *scr_drive_text(int32_t result);

// The handler lock of a work space
// Recursive on the thread that holds it. Taken around every handler run and idle task of the
// work space; the key wait lets go of all of it and takes it back before it returns, so a driver
// can call a handler while the screen waits for a key. Lock: 1 taken, 0 not by the deadline
// (pws_wait_forever, common/pws_atomic.h: none) or no work space.
int32_t scr_handler_lock(PWS *w, uint32_t timeout_ms);
void scr_handler_unlock(PWS *w);
// Lets go of every level the calling thread holds: the levels, 0 when it holds none.
uint32_t scr_handler_let_go(PWS *w);
// Takes back levels let go (0: nothing), waiting as long as it takes.
void scr_handler_take_back(PWS *w, uint32_t levels);

}  // extern "C"
