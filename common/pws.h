// Work spaces (PWS): the per-thread state of the whole system, one per running screen or worker
// thread, found through the global block's thread table. Every export of every deliverable
// starts with pws_preamble(), which finds the calling thread's work space or creates one.
#pragma once
#include <atomic>
#include <cstdint>

#include "input_block.h"
#include "pws_flags.h"
#include "rt/database.h"

struct PWS;
struct prompt_rec;
struct prompt_cell;
struct memory_module;
struct win_heap;
struct win_event;

// Data-block slots: one per library or screen program, each pointing to that module's state
// block for the work space (null until made). Index = (original offset - 13680) / 4.
constexpr int lib_slots = 112;
constexpr int lib_slot_at(int offset) {
  return (offset - 13680) / 4;
}
namespace lib_slot {
constexpr int database = lib_slot_at(13680);     // outside database library, 100 bytes
constexpr int error = lib_slot_at(13712);        // outside error library, 204 bytes
constexpr int withhold = lib_slot_at(13720);     // outside payroll-tax library
constexpr int get = lib_slot_at(13732);          // lookups, 192 bytes
constexpr int journal = lib_slot_at(13736);      // 2016 bytes
constexpr int ledger = lib_slot_at(13740);       // outside ledger library, 1920 bytes
constexpr int index = lib_slot_at(13744);        // outside index library, 444 bytes
constexpr int input = lib_slot_at(13748);        // 5912 bytes
constexpr int job = lib_slot_at(13760);          // 2848 bytes
constexpr int purchinv = lib_slot_at(13788);     // 3136 bytes
constexpr int payroll = lib_slot_at(13792);      // 4408 bytes
constexpr int paybatch = lib_slot_at(13796);     // 16800 bytes
constexpr int purchord = lib_slot_at(13800);     // 2496 bytes
constexpr int printers = lib_slot_at(13808);     // printer_state (report_blocks.h)
constexpr int purbatch = lib_slot_at(13812);     // 736 bytes
constexpr int ordbatch = lib_slot_at(13816);     // 936 bytes
constexpr int quote = lib_slot_at(13820);        // 2312 bytes
constexpr int record = lib_slot_at(13828);       // 556 bytes
constexpr int billing = lib_slot_at(13856);      // billing and _boxinv share it, 3592 bytes
constexpr int seqfiles = lib_slot_at(13872);     // outside sequential-file library, 1504 bytes
constexpr int ordering = lib_slot_at(13876);     // 2624 bytes
constexpr int tooltip = lib_slot_at(13888);      // outside tooltip library
constexpr int transact = lib_slot_at(13892);     // outside transact library, 744 bytes
constexpr int timecard = lib_slot_at(13896);     // 2392 bytes
constexpr int rpt_state = lib_slot_at(13904);    // report state of rptrun (report_blocks.h)
constexpr int seedget = lib_slot_at(13912);      // outside seed lookups, 1896 bytes
constexpr int seedpur = lib_slot_at(13928);      // 4256 bytes
constexpr int seedord = lib_slot_at(13932);      // 9352 bytes
constexpr int seedinv = lib_slot_at(13936);      // 9704 bytes
constexpr int seedcnd = lib_slot_at(13944);      // _SEEDCND, 6320 bytes
constexpr int seedmix = lib_slot_at(13948);      // _SEEDMIX, 4288 bytes
constexpr int finrpt = lib_slot_at(13968);       // financial-report side: the statement block
constexpr int agronomy = lib_slot_at(14060);     // 2168 bytes
constexpr int deferred_fn = lib_slot_at(14124);  // a code pointer of the nursery link
}  // namespace lib_slot

// The current prompt's five function lists (sizes with the terminator).
struct pmt_func_lists {
  char list1[40];   // 2953
  char list2[50];   // 2993
  char list3[60];   // 3043
  char list4[100];  // 3103
  char list5[160];  // 3203
};
// The screen's five function lists.
struct scr_func_lists {
  char list1[500];   // 3363
  char list2[800];   // 3863
  char list3[1200];  // 4663
  char list4[1000];  // 5863
  char list5[1400];  // 6863
};

constexpr int pws_prompts = 512;  // prompt-record slots (a screen has at most 510 prompts)
constexpr int pws_fonts = 64;     // font-name table entries

struct PWS {
  char screen_name[80];                      // 0: name of the screen running here
  PWS *next_pws;                             // 92: next work space in the global list
  PWS *parent_pws;                           // 96: work space of the screen that opened this one
  std::atomic<PWS *> child_pws;              // 100: work space of the screen opened from this one
  uint16_t screen_flags;                     // 104: open flags of the running screen
  std::atomic<int16_t> use_count;            // 106: current users; changed under the use-count lock
  int16_t hold_count;                        // 108: reaping passes to survive; 4 at creation
  prompt_rec *prompt_recs[pws_prompts + 1];  // 108 + 4·n: record of prompt n ([0] unused)
  struct bitmap_entry *bitmap_list[30];      // 2320: the work space's bitmap list (bitmaps.h)
  struct button_rec *buttons[40];            // button slots: slot i is button 1000 + i
  input_control display_ctl;                 // 2440: input control block of field displays
  uint16_t screen_ready;                     // 2584: 1 once the screen library's initialiser ran
  uint16_t db_number;                        // 2586: current database of this work space
  uint16_t maxprompt;                        // 2588: prompts of the screen
  uint16_t page_prompt[10];                  // 2590: prompt the cursor last had on page 1..10
  uint16_t page_line[10];                    // 2610: line it had there
  int16_t bar_group;                         // 2630: group whose line bar is shown; <0 take down
  uint16_t bar_line;                         // 2632: line of the shown bar
  uint16_t bar_busy;                         // 2634: the line bar is being drawn
  uint16_t bar_state;                        // 2636: line bar shown (1) or not (0)
  uint16_t handled_line;                     // 2638: line of the last click the edit loop took
  uint16_t funcs_stopped;                    // 2644: while nonzero the function runner runs nothing
  int16_t last_paint_x;              // 2648: mouse_x at the last repaint of a pressed prompt
  uint16_t drag_bar;                 // 2650: scroll bar of the thumb drag in progress
  uint16_t drag_thumb_start;         // 2652: thumb x or y when that drag began
  uint16_t stop_bar;                 // 2654: scroll bar of the last end-of-travel test
  uint16_t thumb_drawn_x;            // 2656: thumb x last drawn
  uint16_t thumb_drawn_y;            // 2658: thumb y last drawn
  int16_t grab_offset;               // 2660: mouse minus thumb coordinate at drag start
  uint16_t bitmap_count;             // 2662: entries in bitmap_list
  uint16_t last_scroll_bar;          // 2664: scroll bar of the last do_scrollbar call
  uint16_t big_prompt;               // 2666: prompt shown enlarged (0 = none)
  uint16_t return_prompt;            // 2670: prompt the navigation step returns to
  uint16_t return_line;              // 2672: line the navigation step returns to
  int16_t run_type;                  // 2674: run type for the prompt's and screen's entries
  uint16_t big_measured;             // 2676: prompt last measured for enlarging
  int16_t drag_started;              // 2678: 1 once the mouse moved 3 pixels from a press
  uint16_t repeat_request;           // 2680: a held scroll press is to be repeated
  uint16_t hot_prompt;               // 2682: protected prompt under the mouse
  int16_t link_x;                    // 2684: left of the drill-down link drawn highlighted
  int16_t link_y;                    // 2686: its top
  int16_t link_width;                // 2688: its width
  uint16_t link_prompt;              // 2690: its prompt
  uint16_t link_line;                // 2692: its line
  uint16_t button_hot_key;           // 2694: hot-key character of the button painted
  uint16_t paint_current;            // 2698: a prompt repainted as current
  uint16_t arrow_painting;           // 2696: 1 while a scroll bar's arrow button is painted
  uint16_t button_pressed;           // 2700: 1 while a button's caption is drawn pressed
  uint16_t hot_button_line;          // 2702: row of a list button under the mouse
  uint16_t reopen_line;              // 2704: line saved when a screen is opened
  uint16_t saved_line;               // current line when this screen last opened a child screen
                                     //   (the line of the list it opened from; read by the child)
  uint16_t hold_override;            // cleared when a screen starts here; nonzero lets a
                                     //   customer hold be passed with a question (no password)
  uint16_t pws_doc_word;             // the programs clear it at every reset and display
  char pws_message[100];             // the text the programs copy into their "#M" prompt
  uint16_t press_line;               // 2704: (mouse) line of cur_prompt when a press began
  uint16_t font_saved_size;          // 2708: point size kept by save_font
  uint16_t font_saved_attr;          // 2712: attribute bits kept by save_font
  int16_t font_size_offset;          // 2714: subtracted from every requested point size
  uint16_t reopen_prompt;            // 2716: prompt saved when a screen is opened
  uint16_t no_repaint;               // 2718: while nonzero scrndspl paints nothing
  uint16_t skip_input;               // 2720: nonzero: the next input is skipped
  uint16_t run_event;                // 2722: event the function entries are matched against
  uint16_t thumb_prompt;             // 2724: scroll bar whose thumb is being dragged
  uint16_t cancelled_bar;            // 2726: scroll bar whose drag was cancelled last
  uint16_t bar_prompt;               // 2728: scroll-bar prompt of a coupled group
  uint16_t font_index;               // 2730: font-cache slot of the current font
  uint16_t font_saved_index;         // 2732: slot kept by save_font (font selector 252)
  uint16_t font_index_copy;          // 2734: copy of font_index
  uint16_t font_last_size;           // 2736: point size last asked of want_font
  int16_t baseline_key;              // 2738: baseline key of the last want_font
  int16_t pen_saved_baseline_key;    // 2740: baseline key kept by save_current_pen
  uint16_t pen_saved_font_index;     // 2742: font slot kept by save_current_pen
  int16_t x_scale_pct;               // 2744: geometry scale in percent (0 = 100)
  int16_t y_scale_pct;               // 2746
  int16_t paint_done;                // 2748: 0 while a whole-screen paint runs, 1 after
  uint8_t funcs_loaded;              // 2752: the screen's lists are loaded already
  uint8_t input_only;                // 2753: 1 while get_input runs a step, 2 screen opened
  uint8_t list_stopped;              // 2754: a function stopped its list (pws2_stop_list)
  uint8_t idle_prompt;               // 2755: the prompt's lists may hold idle entries
  uint8_t idle_screen;               // 2756: the screen's lists may hold idle entries
  uint8_t asking_supervisor;         // 2758: the supervisor password is being asked
  uint8_t enlarging;                 // 2759: the painter is enlarging a prompt
  uint8_t repeat_guard;              // 2760: the held-press repeat was polled
  const char *link_rest;             // 2764: link value after its fourth comma ("" none)
  char link_type[20];                // 2768: document type of the link under the mouse
  char link_value[100];              // 2788: its value text
  char link_text[60];                // 2888: its shown text
  uint8_t reopen_idle_off;           // 2949: screen_idle_off saved for a re-open
  uint8_t reopen_page;               // 2950: cur_page saved when a screen is opened
  uint8_t key_prompt;                // 2951: the same for the keypress event
  uint8_t key_screen;                // 2952
  pmt_func_lists pmt_funcs;          // 2953-3362: the current prompt's function lists
  scr_func_lists scr_funcs;          // 3363-8262: the screen's function lists
  uint8_t scroll_stop;               // 8263: scroll_stop_* of screen/mouse/scroll_bars.h
  char font_names[pws_fonts][32];    // 8264: font-name table
  uint16_t patch_font;               // index in font_names of the patch cells' default
  uint16_t mask_font;                // index in font_names of the mask cells' default
  uint16_t has_required;             // 1 when any prompt is required
  uint16_t screen_generation;        // generation word; prompt records keep its low byte
  prompt_cell *first_patch;          // prompt 1's patch cell
  prompt_cell *first_mask;           // prompt 1's mask cell
  char func_arg[100];                // 9298: argument text of the function being run
  int16_t func_num[3];               // 9404: the three numbers of the function being run
  uint16_t field_clip_word;          // 9410: with pws3_help_shown the key wait removes the clip
  void *back_bitmap;                 // 9416: the background copy the screen made (its own)
  void *back_replaced;               // 9420: the bitmap it replaced there
  std::atomic<uint16_t> cur_prompt;  // 9424: current prompt
  std::atomic<uint16_t> cur_line;    // 9426: current line of the current prompt (1-based)
  uint16_t left_prompt;              // 9428: prompt saved while a left prompt's functions run
  uint16_t left_line;                // 9430: its line
  uint16_t help_prompt;              // 9432: prompt whose help window is up
  // 9440: the current prompt's input control block; its end_key is the key that ended the last
  // input (last_key) and its exit_code the event code of the current step (pmt_event).
  input_control pmt_ctl;
  uint32_t kbd_owner;            // 9576: thread that owns this work space's keyboard (0 none)
  char input_buf[2049];          // 9580: text of the current input
  char entry_value[520];         // 11630: value of the prompt when it was entered
  uint16_t fit_width;            // 12150: width limit of a growing field
  uint8_t changed_map[200];      // 12154: one bit per prompt: its value changed
  uint8_t cur_page;              // 12354: page shown
  uint8_t page_count;            // 12355: pages of the screen
  uint16_t help_shown;           // 12356: a help window is up
  memory_module *help_window;    // 12356: that window (msg_help_window in its data); null none
  void *help_dc;                 // the help window's own context: pens and fonts go there too
  uint8_t alt_held;              // 12360: Alt was held with the last key
  char alt_keys[40];             // the Alt letters the running screen's Alt-letter entry takes
  uint8_t ctrl_held;             // 12361: Ctrl was held with the last key
  uint8_t shift_held;            // 12362: Shift was held with the last key
  uint8_t input_aborted;         // 12363: the last input was aborted (exit code 51)
  uint8_t first_key_seen;        // 12364: set at the first key of the work space
  int32_t help_rect[4];          // 12368-12380: the help window's left, top, width, height
  int16_t text_angle;            // 12400: tenths of a degree for the fonts chosen next
  uint16_t list_top;             // 12402: first list line shown
  uint16_t drag_line;            // 12404: line where a drag started
  uint16_t group_hit;            // 12406: display mode of the prompt painter
  uint16_t keep_hot_prompt;      // 12408: a second prompt that keeps the mouse-over look
  uint16_t painted_group;        // 12410: group whose row is painted as current (0 none)
  uint8_t button_held;           // 12481: the left mouse button is held
  uint8_t host_mouse_flag;       // 12482: set by the host: no hot bitmaps, no link hover
  uint8_t input_skipped;         // 12483: the last input was skipped
  uint8_t popup_active;          // 12484: a pop-up list is open over the screen
  uint8_t popup_level;           // 12485: nesting of pop-up screens over a pop-up list
  uint8_t screen_idle_off;       // 12486: the idle function does nothing while nonzero
  uint8_t sel_extend;            // 12487: Shift with a move extends the selection
  uint8_t mouse_mode;            // 12490: key wait's mouse handling: 0 on, 1 left out, 2 hot spots
  uint8_t display_refresh;       // 12491: the field display is being refreshed (font known)
  uint8_t abort_input;           // 12492: abort the input at the next key
  uint8_t display_refresh2;      // 12493: a second refresh marker of the field display
  uint16_t hot_id;               // 12494: id under the mouse at the last evaluation (0 none)
  uint16_t pressed_id;           // 12496: id that holds the press (marked: + 1000 or 10000)
  uint16_t lbx_line;             // 12500: line of lbx_prompt whose list is open
  uint16_t scroll_repeat;        // 12502: repeat code of a held scroll-bar press
  uint8_t hot_spot_lit;          // 12504: prompt highlighted as the hot spot under the mouse
  std::atomic<int16_t> mouse_x;  // 12506: mouse position in window pixels
  std::atomic<int16_t> mouse_y;  // 12508
  int16_t press_x;               // 12510: mouse position at the last press (host)
  int16_t press_y;               // 12512
  uint8_t help_keep[40];         // 12514: kept around a help window shown by the editor
  uint16_t edit_state;           // 12532: edit state the field editor left
  uint16_t shown_length;         // 12534: value length less fixed positions, of the last display
  uint16_t caret_pos;            // 12536: caret kept between inputs (1-based)
  uint16_t mouse_code;           // 12538: last key or mouse code of the input library
  uint8_t field_fill;            // 12542: fill character of the field being displayed
  uint8_t char_to_type;          // 12543: character the editor types next
  char last_date[10];            // 12544: last date typed (MMDDYY or MMDDYYYY), base of the next
  uint8_t current_cell;          // 12555: 1 while the cell painted is the current one
  void *hdc_window;              // 12560: window device context
  void *hdc_draw;                // 12564: context drawn into
  void *hdc_back;                // 12568: background copy
  void *hdc_report;              // 12580: report context
  void *host_ref;                // 12588: work space pointer kept by the host
  uint32_t printer_font_flags;   // 12604: printer font rules (pfont_* of screen/paint/pens_fonts.h)
  uint8_t ovl_depth;             // 12592: depth of the overlay tile stack
  uint8_t close_popup;           // 12593: a press on nothing asks a pop-up to close
  void (*msg_callback)();        // 12596: question box's painter of extra controls; wheel scroll
  int16_t wheel_x;               // mouse_x at the last wheel code of a list (its base)
  int16_t wheel_total;           // wheel movement gathered since the last scroll
  uint8_t wheel_armed;           // wheel_x holds a reading of the list wheel
  std::atomic<uint8_t> auto_mode;    // 12608: automatic keystrokes: 0 off, else playing
  std::atomic<void *> auto_keys;     // 12612: automatic-keystroke queue (private heap)
  uint16_t hot_bitmap_prompt;        // 12618: prompt whose hot bitmap is shown (0 = none)
  uint8_t default_answer;            // 12620: set when a yes/no question's default is yes
  uint16_t print_prompts[2];         // 12622, 12624: prompts of the report list (printer fonts)
  uint16_t drag_prompt;              // 12630: prompt that holds the selection (0 = none)
  uint16_t button_width_total;       // 12632: widths of the buttons made, added up
  uint16_t right_margin;             // 12634: pixels the field box is drawn in on the right
  std::atomic<uint16_t> caret_x;     // 12636: caret x in pixels
  std::atomic<uint16_t> caret_y;     // 12638: caret y in pixels
  uint16_t sel_start_col;            // 12648: selection start column (0 = no selection)
  uint16_t sel_end_col;              // 12650: selection end column
  uint16_t sel_start_line;           // 12652: selection start line
  uint16_t sel_end_line;             // 12654: selection end line
  uint16_t lbx_prompt;               // 12676: list-box prompt whose list is open; 0 none
  uint16_t click_prompt;             // 12678: prompt of the last click (above 999: minus 1000)
  uint16_t click_line;               // 12680: line of the last click
  uint32_t auto_key_time;            // 12684: ms time of the last automatic key + 250 (32 bits)
  int32_t print_factor_x;            // 12688: printer units per design unit x 100 across; 0 none
  int32_t print_factor_y;            // 12692: the same down
  uint16_t view_x_offset;            // 12706: horizontal offset of the shown report page
  int32_t view_rect[4];              // 12708-12720: report view rectangle
  int32_t report_colours[6];         // 12732-12752: colours left by print_page
  uint16_t font_width_pct;           // 12766: width percentage want_font applies (0 = 100)
  uint16_t font_height_pct;          // 12768: height percentage want_font applies (0 = 100)
  uint16_t mouse_top_band;           // 12770: set while the mouse is held on the top band
  uint16_t mouse_row;                // 12772: mouse row word of the top-band test
  uint16_t lbx_closed_prompt;        // 12778: list-box prompt whose list was closed last
  uint16_t lbx_closed_line;          // 12780: its line
  uint16_t link_char;                // 12796: character shown for the link marker (input/markup.h)
  int16_t hot_link_x;                // 12798: x of the hot link under the mouse
  int16_t hot_link_y;                // 12800: its y
  memory_module *link_block;         // 12804: text of that hot link; null = none
  double calc_acc;                   // 12808: keypad calculator accumulator
  memory_module *calc_saved;         // 12816: the field's value before the calculation
  uint16_t fit_prompt;               // 12830: prompt fit_width applies to
  uint16_t printer_lpi;              // 12834: printer lines per inch (0 = 6)
  uint16_t printer_cpi;              // 12836: printer characters per inch (0 = 10)
  uint32_t ml_size_hint;             // 12840: size hint of the space allocator
  uint16_t wild_key_len;             // key length of the running wildcard index search
  uint8_t wild_key[264];             // its search key, then the element it found
  uint16_t interrupt_code;           // 13130: interrupt code left by other code (0 = none)
  int16_t field_clip_override[4];    // 13136-13142: field clip rectangle x, y, width, height
  uint16_t press_part;               // 13184: part code of the last press (hit_* of mouse.h)
  int32_t pointer_shape;             // pointer shape last asked of the host (ui_cursor_*; 0 none)
  int16_t font_zoom_pct;             // 13348: screen text scale in percent (0 = 100)
  int16_t font_w_pct;                // 13350: screen font width percentage (0 = 100)
  int16_t font_h_pct;                // 13352: screen font height percentage (0 = 100)
  int16_t char_extra;                // 13354: character extra spacing in pixels (0 = none)
  uint16_t resizing;                 // 13356: 1 while resize_repaint works
  int16_t caret_height;              // 13358: caret height (negative: no caret)
  struct inp_save_stack *inp_saves;  // nested saves of pmt_ctl (push_inp_vals); private heap
  int32_t launch_prompt;             // 13360: prompt a child screen was launched from
  int32_t launch_line;               // 13364: line of that prompt
  int64_t handoff_dma;               // 13368: record address handed to the next screen
  std::atomic<uint16_t> func_busy;   // 13376: 1 while a function selected by an entry runs
  int32_t func_result;               // result of the last function an entry ran (its handler's)
  uint16_t last_hot_id;              // 13378: last id below 10000 under the mouse
  uint16_t last_hot_line;            // 13380: its line
  int32_t resize_word1;              // 13388: set to 1 when 0 after a resize
  int32_t resize_word2;              // 13392: the same
  int32_t zoom_ref_width;            // 13396: width of the zoom reference text at scale 100
  int32_t zoom_ref_height;           // 13400: its height
  uint16_t rebuild_request;          // 13404: resize_repaint rebuilds the prompt array
  void *lib_data[lib_slots];         // 13680-14127: data-block slots (lib_slot)
  uint32_t text_colour_override;     // 14120: replaces the colour want_font sets; 0 = none
  uint16_t tooltip_prompt;           // 14158: prompt under the mouse at the last tooltip request
  uint16_t tooltip_line;             // 14160: its line
  uint32_t report_aux[2];            // 14176, 14180: cleared when no report state is shared
  memory_module *reuse_mmd;          // 14196: buffer the next read refills
  uint16_t patch_width;              // 14204: patch cell width - 4 while a patch text is drawn
  const char *patch_text;            // 14208: that patch text (null otherwise)
  std::atomic<void *> hwnd;          // 14220: window of the screen (set by the host's thread)
  win_event *screen_event;           // 14224: auto-reset event of a screen thread
  uint16_t key_code;                 // 14232: last key or mouse code taken
  std::atomic<uint16_t> key_mods;    // 14236: modifiers of the key: 1 Ctrl 2 Shift 4 Alt 0x20 F-key
  uint16_t pending_char;             // 14238: a pending plain character (input_kbhit)
  uint16_t key_queue[24];            // 14244: pending key codes, head first
  uint16_t key_queue_mods[24];       // 14292: modifier words parallel to key_queue
  int16_t key_count;                 // 14340: keys in key_queue
  int32_t popup_rect[4];             // 14344-14356: left, top, right, bottom of a pop-up
  int32_t exclude_rect[4];           // 14364-14376: last painted button; right 0 = none
  std::atomic<int16_t> modal_wait;   // 14380: 1 while waiting for a modal child screen
  uint32_t popup_style;              // 14384: window style word of a pop-up
  uint32_t end_copy[2];              // 14388, 14392: copied from the global block
  win_heap *priv_heap;               // 14396: private heap: module data, prompt records
  int16_t parent_waits;              // 14400: 1 when the parent waits for this screen
  uint16_t is_popup;                 // 14422: 1 for a pop-up screen
  int16_t scroll_done;               // 14428: 1 when a release ended a scroll-bar action
  char tip_program[48];              // 17640: program whose tooltip function a child calls
  int64_t take_time_ms;              // 27680: ms since 1970 (+ 250) when a thread took it
  uint16_t field_clipped;            // 27684: 1 while the field's clip rectangle is selected
  uint32_t kbd_owner2;               // 27688: a second thread that owns the keyboard (0 none)
  void *hdc_measure;                 // 35896: screen measuring context (second printer context)
  void *hdc_print_measure;           // 35900: printer measuring context (preview context)
  uint16_t lbx_position[2];          // 35910, 35912: prompt and line of the last list box
  uint16_t paint_saved_prompt;       // 35916: cursor prompt when scrndspl began
  uint16_t paint_saved_line;         // 35918: its line
  uint16_t resize_caret_shown;       // 35920: while 0 the caret is hidden during a resize
  uint16_t lbx_held;                 // 35922: list-box button held
  int16_t modal_flag;                // 35930: 1 for a modal pop-up
  uint16_t key_waiting;              // 35934: 1 while waiting for a key
  int16_t font_height;               // 35936: logical height of the current font
  std::atomic<uint32_t> link_print_lock;  // 35940: bit 0 while a link print runs
  uint16_t invalid_word;                  // 35954: cleared by force_paint_invalid
  // The flag words are set and read from more than one thread (the screen's own, the host's,
  // the key wait's idle task): each is one atomic word.
  std::atomic<uint32_t> pws_flags1;   // 35956
  std::atomic<uint32_t> pws_flags2;   // 35960
  std::atomic<uint32_t> pws_flags3;   // 35964
  std::atomic<uint32_t> pws_flags4;   // 35968
  std::atomic<uint32_t> pws_flags5;   // 35972
  std::atomic<uint32_t> pws_flags6;   // 35976
  std::atomic<uint32_t> pws_flags7;   // 35980
  std::atomic<uint32_t> pws_flags8;   // 35984
  std::atomic<uint32_t> pws_flags9;   // 35988
  std::atomic<uint32_t> pws_flags10;  // 35992
  std::atomic<uint32_t> pws_flags11;  // 35996
  std::atomic<uint32_t> pws_flags12;  // 36000
  std::atomic<uint32_t> pws_flags13;  // 36004
  std::atomic<uint32_t> pws_flags14;  // 36008
  int32_t bar_range;                  // 36016: range of the scroll bar in use
  int32_t bar_position;               // 36020: position of the scroll bar in use
  int32_t drag_start_position;        // 36024: shown position when the thumb drag began
  uint32_t no_rec_thread;             // 36028: thread that opened a screen without a record
  int64_t screen_dma;                 // 36048: address of the screen definition, 0 = none
  int64_t start_arg;                  // 36056: taken from the global block's start_arg
  memory_module *screen_rec;          // 36064: loaded screen definition record
  memory_module *screen_data;         // 36068: the screen's data record (scratch record)
  void *ovl_tiles[256];               // 36072 + 4·n: overlay tile stack
  void *big_tile_data;                // 36112: saved screen under the enlarged mask
  void *big_tile_patch;               // 36116: saved screen under the enlarged patch
  memory_module *bar_tile;            // 36120: tile under a thumb; only ever released here
  memory_module *hot_bitmap_tile;     // 36124: saved screen under the hot bitmap (sysbase tile)
  memory_module *host_bitmap_mmd;     // 36128: set by the host, freed by release_bitmaps
  uint8_t big_save_data[56];          // 36136: normal mask cell of the enlarged prompt
  uint8_t big_save_patch[56];         // 36192: its normal patch cell
  void *report_clip_rgn;              // 36260: clip region of the report list
  uint32_t font_saved_colour;         // 36264: text colour kept by save_font
  uint32_t pen_saved_colour;          // 36268: text colour kept by save_current_pen
  uint32_t text_colour;               // 36272: current text colour (1 = forgotten)
  void *cur_pen;                      // 36276: pen (or hatch brush) want_pen selected last
  void *pen_replaced;                 // 36280: object it replaced in the drawing context
  void *pen_saved;                    // 36284: pen kept by save_current_pen
  void *cur_brush;                    // 36288: brush want_brush selected last
  void *brush_replaced;               // 36292: object it replaced in the drawing context
  void *brush_saved;                  // 36296: brush kept by save_current_pen
  void *dc_fonts[4];                  // 36300-36312: fonts selected into the four contexts
  void *font_saved;                   // 36316: window font kept by save_current_pen
  void *hwnd_copy;                    // 36320: copy of hwnd
  uint16_t turnon_word;               // 36348: 1 when the last mouse-over look asked for list sets
  uint16_t pen_count;                 // 36350: pens cached (0..20)
  uint16_t brush_count;               // 36352: brushes cached (0..60)
  uint16_t scheme_rebuilding;         // 36354: put_color is rebuilding gradients (no scheme run)
  uint16_t scheme_mode;               // 36356: the colour-scheme screen is open (its prompts fill)
  int16_t screen_depth;               // 36358: screens nested in this work space; -1 = none
  void *pattern_bits;                 // 36364: packed DIB of the checkered brush (process heap)
  void *pens[20];                     // 36368: cached pens (a hatch brush for width 0)
  uint32_t brush_colours[60];         // 36448: colours of the cached brushes
  void *brushes[60];                  // 36688: cached brushes
  uint32_t pen_colours[20];           // 37016: colours of the cached pens
  uint8_t pen_widths[20];             // 37096: widths of the cached pens
  int16_t date_prompt;                // 37150: prompt number stored by programs' ini
  uint32_t take_copy[2];              // 37152, 37156: copied from the global block
  char last_doc_key[100];             // 37160: key of the last document filed or shown
  char last_doc_key2[100];            // 37260: second key of it
  int16_t last_doc_flag;              // 37360: 1 when last_doc_key holds a document
  uint32_t display_patch_set[16];     // 37372: colours of a prompt's patch, not current
  uint32_t prompt_patch_set[16];      // 37436: patch of the current prompt
  uint32_t display_mask_set[16];      // 37500: data of a prompt, not current
  uint32_t prompt_mask_set[16];       // 37564: data of the current prompt
  std::atomic<uint32_t> dc_lock;      // 37632: device-context lock (bit 0)
  std::atomic<uint32_t> dc_owner;     // 37636: thread holding dc_lock
  uint32_t dc_depth;                  // times the holder has taken dc_lock (its holder alone)
  int32_t clip_rect[4];               // left, top, right, bottom painting keeps to; 0 = no limit
  uint16_t help_excluded;             // 1 once the help window was cut out of the clip area
  std::atomic<int32_t> nav_depth;     // navigation steps of this work space under way
  int32_t overlay_alpha;              // 37656: translucent overlay of the next DisplayPrompt
  uint32_t overlay_colour;            // 37660: its colour (0 = none)
  uint16_t step_prompt;               // 37664: prompt before the last step that moved
  uint16_t step_line;                 // 37666: its line
  uint16_t list_top_saved;            // 37680: list_top kept while a clicked prompt's entry runs
  uint16_t caret_x_kept;              // 37682: caret x kept for up and down moves
  const char *prog_name;              // 37716: screen program whose ini ran last
  uint16_t last_prompt;               // 37720: last prompt entered
  uint16_t last_line;                 // 37722: its line
  uint16_t key_prompt_save;           // cursor prompt kept while keypress entries run
  uint16_t key_line_save;             // its line; a handler may change both to move the cursor
  db_pick_block pick_list;            // pick-list block that the outside database library runs
  // The exchange of the withholding library with the program computing a paycheck: the address
  // of the values area it asks for, or a result's selector (low 16 bits) and its value in cents.
  // Kept per work space, so that two screens computing at once keep their own.
  int64_t run_result;
  int32_t run_value;
  // The handler lock: this work space's handlers and its idle task run under it, on whatever
  // thread (scr_handler_lock in common/screen.h); its key wait lets it go.
  std::atomic<uint32_t> handler_owner;  // thread holding it; 0 = free
  uint32_t handler_depth;               // times the holder has taken it (its holder alone)
};

// Prompt records by number: any slot (1 to pws_prompts), or only the running screen's prompts
// (1 to maxprompt). Null outside them, for a null work space and for an empty slot.
inline prompt_rec *pws_prompt_slot(PWS *w, uint32_t n) {
  if (!w || n == 0 || n > static_cast<uint32_t>(pws_prompts)) return nullptr;
  return w->prompt_recs[n];
}
inline prompt_rec *pws_prompt_of(PWS *w, uint32_t n) {
  return w && n <= w->maxprompt ? pws_prompt_slot(w, n) : nullptr;
}

// Limits and texts of the life cycle.
constexpr int pws_hold_passes = 4;      // reaping passes a new work space survives
constexpr int pws_live_limit = 100;     // more live work spaces than this are reported
constexpr int16_t pws_use_limit = 100;  // a use count above this is taken as damaged

// Services whose state blocks every new work space gets, in the order they are made.
enum pws_service : int {
  pws_svc_database,
  pws_svc_get,
  pws_svc_input,
  pws_svc_index,
  pws_svc_printers,
  pws_svc_record,
  pws_svc_seqfiles,
  pws_svc_transact,
  pws_svc_ledger,
  pws_svc_error,
  pws_svc_seedget,  // only in a seed installation
  pws_svc_count,
};
typedef void (*pws_init_fn)();

extern "C" {

// The export preamble: the calling thread's work space, created (without parent) when it has
// none; also stored in the thread's trace frame. Null only when the work space cannot be made
// (thread table full: "PWS thread array full"; out of memory): the export must then give up.
PWS *pws_preamble();

// Life cycle
//
// CreatePWS makes a zero-filled work space with its private heap, registers it for the calling
// thread, links it under parent (or gives it fresh state blocks when parent is null) and puts
// it at the head of the list. Null, with the message, when the thread cannot be registered.
PWS *CreatePWS(PWS *parent);
// Registers pws for the calling thread (null or -1 registers nothing) and stores it (or null)
// in the thread's trace frame.
void PutPWS(PWS *pws);
// Destroys pws unless it is in use. Nonzero = destroyed or still in use; 0 = not destroyed
// (not a live work space, or its memory could not be released). The calling thread has no
// work space registered afterwards.
int DestroyPWS(PWS *pws, PWS *previous);
// One reaping pass: destroys idle work spaces that have survived their hold passes.
void CleanupPWS();
// Asks the host to show the work space's window now.
void force_display(PWS *pws);

// State blocks
//
// A library whose initialiser the screen library cannot call by name registers it when it
// loads; block_bytes (0 = the documented size) is what a child's copy of its block takes.
void pws_register_service(int service, pws_init_fn init, uint32_t block_bytes);
// Copies the parent's state blocks into the child (from the child's heap) or makes fresh ones.
void pws_copy_blocks(PWS *child, PWS *parent);
// A child takes the parent's report state when the parent asked for it (pws9_share_report,
// cleared then); otherwise the child has none.
void pws_share_report_state(PWS *child, PWS *parent);
// Raises (+1) or lowers (-1) a use count under the global use-count lock.
void pws_use(PWS *pws, int delta);

// Test support: the "More than 100 active PWS structs" notice may be shown again.
void pws_rearm_live_notice();

}  // extern "C"
