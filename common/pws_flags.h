// Work-space flag bits: the one name of every bit of the flag words pws_flags1 .. pws_flags14 of
// a work space (PWS), grouped by word, and the masks of several bits that code tests at once.
// A bit is named here and nowhere else; code tests, sets and clears the words through these names
// only (tools/check_flags.py, run as a test, keeps it so).
#pragma once
#include <cstdint>

// pws_flags1 (work-space byte 35956)
constexpr uint32_t pws1_repaint = 0x1;      // repaint the screen before the next step
constexpr uint32_t pws1_end_screen = 0x10;  // end this screen
constexpr uint32_t pws1_stay = 0x20;        // stay on the current prompt
constexpr uint32_t pws1_keep_line = 0x40;   // a click keeps the current line
constexpr uint32_t pws1_moved = 0x80;       // the cursor moved: a 0x10000 prompt may be next
constexpr uint32_t pws1_run_again = 0x100;  // run the same function entry once more
constexpr uint32_t pws1_overtype = 0x400;   // the user chose overtype
constexpr uint32_t pws1_system_db_at_end = 0x1000;  // system library current when it ends
constexpr uint32_t pws1_first_paint_bare = 0x8000;  // first paint without the background
constexpr uint32_t pws1_help_up = 0x20000;          // a help window is up; cleared when it goes
constexpr uint32_t pws1_skip_turn = 0x40000;        // take the next turn at once
constexpr uint32_t pws1_caret_at_mark = 0x80000;    // the editor starts at the kept caret
constexpr uint32_t pws1_new_record = 0x100000;      // rcalc made a record: its first write locks it
constexpr uint32_t pws1_page_mode = 0x400000;       // page keys move between pages
constexpr uint32_t pws1_large = 0x2000000;  // the next rcalc or read gets a field-position cache
constexpr uint32_t pws1_adding_name = 0x8000000;  // a lookup's add screen runs ("add it now")
constexpr uint32_t pws1_refreshing = 0x10000000;  // rcwrt refreshes an existing before-image
constexpr uint32_t pws1_quiet = 0x20000000;  // quiet mark of reads (also while screen mods apply)
constexpr uint32_t pws1_value_changed = 0x80000000;  // the current value was changed
// A click: the value counts as changed and the cursor stays.
constexpr uint32_t pws1_clicked_stay = pws1_stay | pws1_value_changed;
// A tab step may land on a 0x10000 prompt.
constexpr uint32_t pws1_tab_skip = pws1_stay | pws1_moved;
// The caller's rcalc marks, kept aside by a library's own reads.
constexpr uint32_t pws1_record_marks = pws1_new_record | pws1_large;
// Stay, and keep the clicked line.
constexpr uint32_t pws1_stay_back = pws1_stay | pws1_keep_line;

// pws_flags2 (work-space byte 35960)
// The item lookups read 0x200 as the directory's box view and 0x400000 as its case view.
constexpr uint32_t pws2_keep_across_open = 0x2;  // kept over a screen opened by an entry
constexpr uint32_t pws2_open_in_place = 0x4;     // at the end open the screen in func_arg
constexpr uint32_t pws2_f1_again = 0x10;         // F1 pressed in the window
constexpr uint32_t pws2_no_add_name = 0x20;      // a lookup offers no "add it now" (showname)
constexpr uint32_t pws2_show_dormant = 0x40;     // name lookups show dormant names without comment
constexpr uint32_t pws2_screen_cleared = 0x80;   // rcclr emptied screen slot 0
constexpr uint32_t pws2_input_mark = 0x200;      // an input mark; cleared at the end of an input
constexpr uint32_t pws2_input_mark2 = 0x400;  // a second input mark; cleared at the end of an input
constexpr uint32_t pws2_reentry_run = 0x800;  // a re-entry run is in progress
constexpr uint32_t pws2_lookup = 0x2000;      // while the name is looked up
constexpr uint32_t pws2_disk_full = 0x4000;   // growing a file failed
constexpr uint32_t pws2_no_start_repaint = 0x8000;   // do not repaint when the screen starts
constexpr uint32_t pws2_esc_ends_help = 0x10000;     // Esc ends, also with help up
constexpr uint32_t pws2_caret_moved = 0x20000;       // the caret moved or value changed
constexpr uint32_t pws2_no_task_box = 0x40000;       // the Task-box key is ignored
constexpr uint32_t pws2_skip_enter = 0x80000;        // skip the next entering step
constexpr uint32_t pws2_skip_funcs_once = 0x100000;  // skip the prompt's functions once
constexpr uint32_t pws2_blank = 0x400000;            // blankscreen was asked for
constexpr uint32_t pws2_payroll_batch = 0x800000;    // the batch paycheck screen set itself up
constexpr uint32_t pws2_no_caret = 0x1000000;        // the caret is not shown again
constexpr uint32_t pws2_stop_list = 0x2000000;       // stop running the current list
constexpr uint32_t pws2_no_idle = 0x4000000;   // a link lit or the report clip lifted: no idle runs
constexpr uint32_t pws2_removing = 0x8000000;  // a tip is being removed; a program refused to start
constexpr uint32_t pws2_no_restart = 0x10000000;  // restarting is refused
constexpr uint32_t pws2_wait_shown = 0x20000000;  // the wait message is up
constexpr uint32_t pws2_displaying = 0x40000000;  // cleared when display_prompt ends
// Set while the Task box takes input.
constexpr uint32_t pws2_task_input = pws2_f1_again | pws2_lookup | pws2_esc_ends_help;
// Inventory adjustments: costs are worked out and nothing is written (0x8); a nonzero cost
// passed in is the cost given back (0x80000000).
constexpr uint32_t pws2_cost_only = 0x8;
constexpr uint32_t pws2_keep_cost_in = 0x80000000;

// pws_flags3 (work-space byte 35964)
constexpr uint32_t pws3_input_changed = 0x1;         // the input changed the value
constexpr uint32_t pws3_recheck = 0x2;               // run the key-373 entries once
constexpr uint32_t pws3_caller_item = 0x8;           // an item lookup's '.' part: the caller's item
constexpr uint32_t pws3_lib_write = 0x10;            // may write a library, once
constexpr uint32_t pws3_help_shown = 0x40;           // a help window is up
constexpr uint32_t pws3_press_other = 0x80;          // repainting another prompt
constexpr uint32_t pws3_press_held = 0x100;          // repainting pressed_id pressed
constexpr uint32_t pws3_sel_repaint = 0x200;         // a selection is repainted
constexpr uint32_t pws3_no_paint = 0x800;            // painting is suspended
constexpr uint32_t pws3_hold_clicks = 0x1000;        // double clicks as clicks
constexpr uint32_t pws3_no_box = 0x2000;             // fields are painted without their box
constexpr uint32_t pws3_quit_now = 0x4000;           // quit at once
constexpr uint32_t pws3_restart = 0x8000;            // the screens end for a restart
constexpr uint32_t pws3_driven_busy = 0x10000;       // a driver's call runs: the handler clears it
constexpr uint32_t pws3_home_end_exit = 0x20000;     // Home, End end the input
constexpr uint32_t pws3_window_made = 0x40000;       // host_cmd_make_window: the window is there
constexpr uint32_t pws3_link_declined = 0x80000;     // the link service declined
constexpr uint32_t pws3_row_current = 0x100000;      // painting the current row
constexpr uint32_t pws3_no_member_cells = 0x200000;  // coupled members' cells are not painted
constexpr uint32_t pws3_report_view = 0x400000;      // the work space shows report pages
constexpr uint32_t pws3_button_only = 0x800000;      // only buttons answer the mouse
constexpr uint32_t pws3_measuring = 0x1000000;   // a measuring or quiet call runs: nothing is drawn
constexpr uint32_t pws3_link_armed = 0x2000000;  // a link is armed under the mouse
constexpr uint32_t pws3_quiet_not_found = 0x4000000;   // no message when a screen is missing
constexpr uint32_t pws3_popup_computed = 0x8000000;    // pop-up geometry computed
constexpr uint32_t pws3_normal_end = 0x10000000;       // end the screen through the normal end
constexpr uint32_t pws3_event39 = 0x20000000;          // the run ends with event 39
constexpr uint32_t pws3_funcs_suspended = 0x40000000;  // function entries suspended
constexpr uint32_t pws3_no_caret = 0x80000000;         // cleared when a screen starts
// Faces are plain fills.
constexpr uint32_t pws3_plain_face = pws3_sel_repaint | pws3_row_current;
// Pressed looks of one call (the input then takes its full path).
constexpr uint32_t pws3_press_bits = pws3_press_other | pws3_press_held;
// Either bit: wait_for_key does not wait.
constexpr uint32_t pws3_no_wait = pws3_quit_now | pws3_normal_end;
// The screens end for a restart.
constexpr uint32_t pws3_restart_end = pws3_quit_now | pws3_restart;

// pws_flags4 (work-space byte 35968)
constexpr uint32_t pws4_row = 0x1;                  // a row is painted as current
constexpr uint32_t pws4_selecting = 0x4;            // a selection is being dragged
constexpr uint32_t pws4_keep_prompts = 0x8;         // prompt records are kept
constexpr uint32_t pws4_category_arg = 0x20;        // the item directory lists func_arg's category
constexpr uint32_t pws4_no_wait = 0x40;             // wait_for_key does not wait
constexpr uint32_t pws4_reload_names = 0x100;       // add_font reloads 0, 1
constexpr uint32_t pws4_drill_cursor = 0x400;       // a drill-down set the arrow cursor
constexpr uint32_t pws4_arrows_out = 0x1000;        // arrow keys end the input as keys of their own
constexpr uint32_t pws4_keep_list = 0x800;          // a list stays; Cancel Printing is up
constexpr uint32_t pws4_abort = 0x2000;             // abort at the next key
constexpr uint32_t pws4_leave_lookup = 0x4000;      // leaving keys still run the name lookup
constexpr uint32_t pws4_in_prompt = 0x8000;         // prompt() is painting
constexpr uint32_t pws4_one_shot = 0x10000;         // one-shot input colours and display
constexpr uint32_t pws4_key_wait_seen = 0x40000;    // cleared at each wait
constexpr uint32_t pws4_no_shrink = 0x80000;        // keep the enlarged prompt
constexpr uint32_t pws4_bar_paint = 0x100000;       // a scroll bar's own repaint: no arrows
constexpr uint32_t pws4_enlarge = 0x400000;         // enlarge whatever is entered
constexpr uint32_t pws4_lbx_down = 0x800000;        // the list-box button is drawn down
constexpr uint32_t pws4_lbx_only = 0x1000000;       // repaint only one list-box button
constexpr uint32_t pws4_no_frames = 0x2000000;      // no hot-spot frames are drawn
constexpr uint32_t pws4_auto_list = 0x4000000;      // an automatic list box is to open
constexpr uint32_t pws4_no_click_mark = 0x8000000;  // a click does not set pws4_clicked
constexpr uint32_t pws4_clicked = 0x10000000;       // a click chose the prompt: the mouse end skips
constexpr uint32_t pws4_list_box = 0x20000000;      // list-box painting
constexpr uint32_t pws4_no_date_check = 0x40000000;  // 8-digit dates go unchecked
constexpr uint32_t pws4_markup_view = 0x80000000;    // markup view on
// The baseline is not read again.
constexpr uint32_t pws4_keep_baseline = pws4_in_prompt | pws4_list_box;

// pws_flags5 (work-space byte 35972)
constexpr uint32_t pws5_help_up = 0x1;             // help window cut from the clip
constexpr uint32_t pws5_whole_db = 0x2;            // holds the whole database
constexpr uint32_t pws5_hold_request = 0x4;        // carried into the screen as 0x8
constexpr uint32_t pws5_hold_carried = 0x8;        // the hold request, carried into the screen
constexpr uint32_t pws5_border_colours = 0x10;     // cells take the background border colour set
constexpr uint32_t pws5_veneer_colours = 0x20;     // cells take the veneer colour set
constexpr uint32_t pws5_hot_bitmap = 0x40;         // the hot bitmap is being painted
constexpr uint32_t pws5_no_entry_select = 0x80;    // entering a field selects nothing
constexpr uint32_t pws5_release_mark = 0x100;      // texts stand at their own y, not centred
constexpr uint32_t pws5_printer = 0x200;           // output is the printer's
constexpr uint32_t pws5_aux_serials = 0x400;       // the item directory lists serial records,
constexpr uint32_t pws5_aux_lots = 0x800;          //   lot records,
constexpr uint32_t pws5_aux_locations = 0x1000;    //   location records only
constexpr uint32_t pws5_no_run_gap = 0x8000;       // printer runs start without the 1.00 gap
constexpr uint32_t pws5_link_print = 0x20000;      // a drill-down link is being printed
constexpr uint32_t pws5_show_again = 0x80000;      // show again without a text
constexpr uint32_t pws5_new_prompt = 0x100000;     // the prompt differs from the one entered last
constexpr uint32_t pws5_pixels = 0x200000;         // requested sizes are pixels
constexpr uint32_t pws5_hot_lines = 0x800000;      // the markup just painted has hot lines
constexpr uint32_t pws5_skip_bitmaps = 0x1000000;  // markup bitmaps are not painted
constexpr uint32_t pws5_special_card = 0x2000000;  // the item card of a special-price notice
constexpr uint32_t pws5_no_wait = 0x8000000;       // refuse at once, never wait
constexpr uint32_t pws5_refused = 0x10000000;      // refused without waiting
constexpr uint32_t pws5_opened = 0x20000000;       // toropen ran in this space

// pws_flags6 (work-space byte 35976)
constexpr uint32_t pws6_no_growth = 0x1;        // fields do not grow
constexpr uint32_t pws6_dadname = 0x4;          // dadname is running in the work space
constexpr uint32_t pws6_first = 0x8;            // the next search goes to the first element
constexpr uint32_t pws6_last = 0x10;            // the next search goes to the last element
constexpr uint32_t pws6_wild_skip = 0x80;       // a wildcard mismatch steps on instead of ending
constexpr uint32_t pws6_test_compile = 0x200;   // the report designer test-compiles a line
constexpr uint32_t pws6_new_space = 0x400;      // rcwrt puts an existing record into new space
constexpr uint32_t pws6_hit_mark = 0x800;       // a big-prompt hit is reported with 0x10
constexpr uint32_t pws6_pointer_kept = 0x1000;  // the mouse pointer is kept as it is
constexpr uint32_t pws6_stay_quiet = 0x2000;    // a stay on the line leaves pws1_moved alone once
constexpr uint32_t pws6_fast = 0x8000;          // set by the _fast writes for their duration
constexpr uint32_t pws6_yes_no_release = 0x10000;   // a double click as a release
constexpr uint32_t pws6_no_help_hits = 0x20000;     // the help window does not take mouse hits
constexpr uint32_t pws6_keep_clip = 0x40000;        // clip regions stay selected
constexpr uint32_t pws6_no_auto_list = 0x80000;     // no automatic list box this once
constexpr uint32_t pws6_mark_prompt1 = 0x100000;    // the unrun mark goes to prompt 1
constexpr uint32_t pws6_queue_paste = 0x200000;     // Ctrl-V is queued, not pasted
constexpr uint32_t pws6_alt_pending = 0x400000;     // an Alt letter waits for the pop-up's handler
constexpr uint32_t pws6_unhelp_on_move = 0x800000;  // a move removes the help window
constexpr uint32_t pws6_pressed = 0x2000000;        // a press went to a bar
constexpr uint32_t pws6_zoom_mark = 0x4000000;      // cleared when a zoom ends
constexpr uint32_t pws6_zoom_mark2 = 0x8000000;     // cleared when a zoom ends
constexpr uint32_t pws6_no_face = 0x10000000;       // fixed pitch, no face name
constexpr uint32_t pws6_quiet_labels = 0x40000000;  // label lookups say nothing

// pws_flags7 (work-space byte 35980)
constexpr uint32_t pws7_enter_again = 0x4;   // run the entering entries again
constexpr uint32_t pws7_held_restart = 0x8;  // a held button restarts the wait
constexpr uint32_t pws7_field_click = 0x20;  // a click on the field itself: its functions run
constexpr uint32_t pws7_caret_top = 0x40;    // texts and the caret stand at line y + 2, not centred
constexpr uint32_t pws7_lists_twice = 0x400;          // run the prompt's lists a second time
constexpr uint32_t pws7_polling = 0x2000;             // the mouse is being polled
constexpr uint32_t pws7_no_copy = 0x40000;            // a locked read gives no working copy
constexpr uint32_t pws7_centre = 0x80000;             // centre in the mask cell
constexpr uint32_t pws7_unzoomed = 0x200000;          // the screen keeps scale 100
constexpr uint32_t pws7_hook_pending = 0x100000;      // a key hook asked for
constexpr uint32_t pws7_foreign_currency = 0x400000;  // the document is in a foreign currency
constexpr uint32_t pws7_unattended = 0x800000;        // no one answers: lookups ask nothing
constexpr uint32_t pws7_lib_write = 0x1000000;        // may write libraries
constexpr uint32_t pws7_link_hot = 0x2000000;         // a drill-down link is lit
constexpr uint32_t pws7_no_supervisor = 0x8000000;    // no supervisor question now
constexpr uint32_t pws7_keep_no_paint = 0x20000000;   // a whole-screen paint keeps pws3_no_paint
constexpr uint32_t pws7_prompt_op = 0x40000000;       // prompt() runs for the loop
constexpr uint32_t pws7_stay_request = 0x80000000;    // stay on the prompt next turn

// pws_flags8 (work-space byte 35984)
constexpr uint32_t pws8_painting = 0x2;             // scr_disply runs
constexpr uint32_t pws8_get_input = 0x4;            // get_input runs the loop
constexpr uint32_t pws8_group_bar = 0x8;            // the group's line bar is being drawn
constexpr uint32_t pws8_next_tip = 0x10;            // a new tip follows this one
constexpr uint32_t pws8_clear_on_end = 0x20;        // cleared when a tip ends
constexpr uint32_t pws8_keep_attributes = 0x80;     // keep the attribute bytes once
constexpr uint32_t pws8_busy = 0x100;               // a whole-screen paint is under way
constexpr uint32_t pws8_drop_page = 0x10000;        // the report's next ended page is dropped
constexpr uint32_t pws8_keep_report_clip = 0x200;   // report clip region is kept
constexpr uint32_t pws8_screen_waits = 0x400;       // screen waits while set
constexpr uint32_t pws8_reuse = 0x80000;            // the next read refills
constexpr uint32_t pws8_rehire_ok = 0x100000;       // terminated employees may be paid
constexpr uint32_t pws8_run_in_caller = 0x200000;   // run the next screen in the calling thread
constexpr uint32_t pws8_note_rect = 0x400000;       // filled box goes to sb_note_rect
constexpr uint32_t pws8_parent_shared = 0x2000000;  // cleared when a screen thread ends a screen
constexpr uint32_t pws8_markup_off = 0x80000000;    // end the markup view
constexpr uint32_t pws8_quitting = 0x40000000;      // a document program's quit is under way
// Inventory adjustments: stock out costs at the first layer's cost.
constexpr uint32_t pws8_first_entry_cost = 0x40000;

// pws_flags9 (work-space byte 35988)
constexpr uint32_t pws9_editing = 0x1;                // the field editor runs
constexpr uint32_t pws9_child_popup = 0x2;            // this screen opens as a pop-up
constexpr uint32_t pws9_next_popup = 0x8;             // the next screen opens as a pop-up
constexpr uint32_t pws9_request_key = 0x10;           // queue a request key
constexpr uint32_t pws9_shift_page_select = 0x20;     // Shift-page keys as 458, 459
constexpr uint32_t pws9_host_sync = 0x80;             // the host is finishing window work
constexpr uint32_t pws9_swallow = 0x100;              // the next set_thumb_position does nothing
constexpr uint32_t pws9_no_bars = 0x200;              // line bars are not painted
constexpr uint32_t pws9_resize = 0x400;               // a resize is under way
constexpr uint32_t pws9_main_menu = 0x1000;           // the main menu is being started
constexpr uint32_t pws9_no_unlit_print = 0x10000;     // an unhighlighted link is not printed again
constexpr uint32_t pws9_host_painting = 0x80000;      // the host is painting this window
constexpr uint32_t pws9_time_colon = 0x100000;        // ":" typed in a time field
constexpr uint32_t pws9_time_point = 0x200000;        // "." typed as ":"
constexpr uint32_t pws9_no_link_hover = 0x400000;     // links do not light under the mouse
constexpr uint32_t pws9_force_changed = 0x2000000;    // the input counts as a changed Enter
constexpr uint32_t pws9_mouse_idle = 0x4000000;       // 525 gives 54
constexpr uint32_t pws9_share_report = 0x8000000;     // the next child shares the report state
constexpr uint32_t pws9_paste_no_store = 0x20000000;  // the paste only rebuilds
constexpr uint32_t pws9_keep_search = 0x40000000;     // the next clear keeps the browse search
constexpr uint32_t pws9_no_aux = 0x80000000;          // nothing into the help window
// Either bit: a quit mark does not apply.
constexpr uint32_t pws9_no_quit = pws9_no_link_hover | pws9_paste_no_store;

// pws_flags10 (work-space byte 35992)
constexpr uint32_t pws10_try_403 = 0x2;  // a key-403 entry was tried
constexpr uint32_t pws10_run_403 = 0x4;  // key-403 entries pass the condition test
constexpr uint32_t pws10_fitting = 0x8;  // a run is being fitted: measure with the printer context
constexpr uint32_t pws10_row_members = 0x10;      // coupled members are painted
constexpr uint32_t pws10_extra_lines = 0x20;      // two empty lines below the last filled one, once
constexpr uint32_t pws10_header_write = 0x100;    // may write below 4096
constexpr uint32_t pws10_screen_ended = 0x200;    // the screen has ended
constexpr uint32_t pws10_big_busy = 0x400;        // an enlarging is under way
constexpr uint32_t pws10_pointer_kept = 0x1000;   // the mouse pointer is kept as it is
constexpr uint32_t pws10_inherit_idle = 0x4000;   // children take the idle task
constexpr uint32_t pws10_reload_dibs = 0x8000;    // cached DIBs load again
constexpr uint32_t pws10_keep_cursor = 0x10000;   // scrndspl keeps cur_prompt
constexpr uint32_t pws10_painted = 0x20000;       // painted at least once
constexpr uint32_t pws10_row_pass = 0x40000;      // a row pass runs
constexpr uint32_t pws10_erase_mark = 0x80000;    // an erase is painted
constexpr uint32_t pws10_erase_mark2 = 0x100000;  // an erase is painted (second mark)
constexpr uint32_t pws10_shrinking = 0x200000;    // a shrink repaints
constexpr uint32_t pws10_no_clip = 0x400000;      // clip_rect is not applied
constexpr uint32_t pws10_keep_stored = 0x800000;  // repaint only, store nothing
constexpr uint32_t pws10_next_modal = 0x1000000;  // open the next screen modally
constexpr uint32_t pws10_no_files = 0x4000000;    // paint_bitmap skips files
constexpr uint32_t pws10_stop = 0x8000000;        // another thread asks to stop
constexpr uint32_t pws10_next_bare = 0x10000000;  // the next whole-screen paint adds 4 (once)
constexpr uint32_t pws10_no_groups = 0x40000000;  // no coupled-group handling
constexpr uint32_t pws10_no_paint = 0x80000000;   // nothing is painted
// Painting an erase.
constexpr uint32_t pws10_erasing = pws10_erase_mark | pws10_erase_mark2;

// pws_flags11 (work-space byte 35996)
// pws11_dir_words has a second reader: the seed unit conversions show no seed-count message
// while it is set.
constexpr uint32_t pws11_dir_words = 0x08;     // the item directory is a word search
constexpr uint32_t pws11_dir_remote = 0x10;    // the item directory lists the remote rows
constexpr uint32_t pws11_input = 0x20;         // a field input runs (lock registry refresh waits)
constexpr uint32_t pws11_no_back_copy = 0x40;  // never copy window to back
constexpr uint32_t pws11_no_target = 0x80;     // no wanted caret x
constexpr uint32_t pws11_no_help_refresh = 0x100;  // help not refreshed
constexpr uint32_t pws11_card_free = 0x200;        // card terms need no supervisor here
// The same bit as the seed invoice reads it: its terms are looked up whatever prompt is current.
constexpr uint32_t pws11_terms_lookup = pws11_card_free;
constexpr uint32_t pws11_testing = 0x800;          // a lock test is running
constexpr uint32_t pws11_zoom_mark = 0x1000;       // cleared when a zoom ends
constexpr uint32_t pws11_bands = 0x2000;           // pictures appear in bands
constexpr uint32_t pws11_key_taken = 0x4000;       // a key (not 510) was taken
constexpr uint32_t pws11_style_box = 0x8000;       // FillStyleBox filled a prompt's form styles
constexpr uint32_t pws11_program_p = 0x10000;      // rpt_setup: its "P" was not typed by the user
constexpr uint32_t pws11_printer_done = 0x20000;   // the report's print job has ended
constexpr uint32_t pws11_painted = 0x40000;        // the screen has been painted
constexpr uint32_t pws11_destroying = 0x100000;    // the work space is being destroyed
constexpr uint32_t pws11_link_press = 0x400000;    // a press on a markup link is being handled
constexpr uint32_t pws11_no_height = 0x800000;     // fonts are made with height 0
constexpr uint32_t pws11_size_zero = 0x1000000;    // fonts are made with size 0
constexpr uint32_t pws11_keep_held = 0x2000000;    // a whole-screen paint keeps button_held
constexpr uint32_t pws11_no_width = 0x4000000;     // fonts are made with width 0
constexpr uint32_t pws11_quarter = 0x8000000;      // fonts are made a quarter of the height
constexpr uint32_t pws11_quick_wait = 0x80000000;  // quick wait for the next request
// Fonts are made with height 0 (size 0).
constexpr uint32_t pws11_no_size = pws11_no_height | pws11_size_zero;

// pws_flags12 (work-space byte 36000)
constexpr uint32_t pws12_load_only = 0x1;        // load screens without running them
constexpr uint32_t pws12_self_queue = 0x8;       // the consumer queues itself
constexpr uint32_t pws12_no_row_repaint = 0x10;  // 0x2 does not repaint the coupled line
constexpr uint32_t pws12_task_input = 0x40;      // set while the box takes input
constexpr uint32_t pws12_goto_prompt = 0x4000;   // set around the prompt call of a go-to
constexpr uint32_t pws12_reentry_key = 0x20000;  // event 39 runs key-375 entries
constexpr uint32_t pws12_no_arrays = 0x100000;   // the arrays are kept as they are
constexpr uint32_t pws12_waiting = 0x40000000;   // the key wait is waiting

// pws_flags13 (work-space byte 36004)
constexpr uint32_t pws13_no_copy_lock = 0x4;   // rccpy does not lock the copy (cleared by rccpy)
constexpr uint32_t pws13_waiting = 0x8;        // waiting for the paint lock
constexpr uint32_t pws13_vanish_patch = 0x40;  // VanishPrompt of the patch
constexpr uint32_t pws13_vanish_mask = 0x80;   // VanishPrompt of the mask
constexpr uint32_t pws13_dc_wait = 0x100;      // waiting for the paint lock to go

// The paycheck asks the user for a next check number.
constexpr uint32_t pws13_asking_number = 0x10;
// A void, un-void or delete takes a paycheck back: its accruals are given back too.
constexpr uint32_t pws13_takeback = 0x20;

// pws_flags14 (work-space byte 36008)
constexpr uint32_t pws14_only_29_30 = 0x4;          // only events 29 and 30 run entries
constexpr uint32_t pws14_handler_done = 0x8;        // the order program's ini or handler is done
constexpr uint32_t pws14_ticket_accrual = 0x10;     // the time ticket's sick-time accrual is due
constexpr uint32_t pws14_keep_description = 0x20;   // the line detail leaves the description alone
constexpr uint32_t pws14_erasing = 0x40;            // VanishPrompt runs
constexpr uint32_t pws14_child_deferred_fn = 0x80;  // a child screen thread takes deferred_fn
