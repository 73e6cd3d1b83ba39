// Work spaces (PWS): the per-thread state of the whole system, one per running screen or worker
// thread, found through the global block's thread table. Every export of every deliverable
// starts with pws_preamble(), which finds the calling thread's work space or creates one.
#pragma once
#include <atomic>
#include <cstdint>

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
constexpr int printers = lib_slot_at(13808);     // printers_data, 1560 bytes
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
  PWS *child_pws;                            // 100: work space of the screen opened from this one
  uint16_t screen_flags;                     // 104: open flags of the running screen
  std::atomic<int16_t> use_count;            // 106: current users; changed under the use-count lock
  int16_t hold_count;                        // 108: reaping passes to survive; 4 at creation
  prompt_rec *prompt_recs[pws_prompts + 1];  // 108 + 4·n: record of prompt n ([0] unused)
  uint16_t screen_ready;                     // 2584: 1 once the screen library's initialiser ran
  uint16_t db_number;                        // 2586: current database of this work space
  uint16_t maxprompt;                        // 2588: prompts of the screen
  uint16_t page_prompt[10];                  // 2590: prompt the cursor last had on page 1..10
  uint16_t page_line[10];                    // 2610: line it had there
  uint16_t funcs_stopped;                    // 2644: while nonzero the function runner runs nothing
  uint16_t return_prompt;                    // 2670: prompt the navigation step returns to
  uint16_t return_line;                      // 2672: line the navigation step returns to
  int16_t run_type;                          // 2674: run type for the prompt's and screen's entries
  uint16_t reopen_line;                      // 2704: line saved when a screen is opened
  uint16_t reopen_prompt;                    // 2716: prompt saved when a screen is opened
  uint16_t run_event;                        // 2722: event the function entries are matched against
  int16_t x_scale_pct;                       // 2744: geometry scale in percent (0 = 100)
  int16_t y_scale_pct;                       // 2746
  uint8_t input_only;                        // 2753: 1 while get_input runs a step, 2 screen opened
  uint8_t idle_prompt;                       // 2755: the prompt's lists may hold idle entries
  uint8_t idle_screen;                       // 2756: the screen's lists may hold idle entries
  uint8_t key_prompt;                        // 2951: the same for the keypress event
  uint8_t key_screen;                        // 2952
  pmt_func_lists pmt_funcs;                  // 2953-3362: the current prompt's function lists
  scr_func_lists scr_funcs;                  // 3363-8262: the screen's function lists
  char font_names[pws_fonts][32];            // 8264: font-name table
  uint16_t patch_font;                       // index in font_names of the patch cells' default
  uint16_t mask_font;                        // index in font_names of the mask cells' default
  uint16_t has_required;                     // 1 when any prompt is required
  uint16_t screen_generation;                // generation word; prompt records keep its low byte
  prompt_cell *first_patch;                  // prompt 1's patch cell
  prompt_cell *first_mask;                   // prompt 1's mask cell
  char func_arg[100];                        // 9298: argument text of the function being run
  int16_t func_num[3];                       // 9404: the three numbers of the function being run
  uint16_t cur_prompt;                       // 9424: current prompt
  uint16_t cur_line;                         // 9426: current line of the current prompt (1-based)
  uint16_t left_prompt;            // 9428: prompt saved while a left prompt's functions run
  uint16_t left_line;              // 9430: its line
  uint16_t last_key;               // 9440: key code that ended the last input
  uint16_t pmt_event;              // 9500: event code of the current step
  char input_buf[2049];            // 9580: text of the current input
  char entry_value[520];           // 11630: value of the prompt when it was entered
  uint8_t changed_map[200];        // 12154: one bit per prompt: its value changed
  uint8_t cur_page;                // 12354: page shown
  uint8_t page_count;              // 12355: pages of the screen
  uint8_t popup_active;            // 12484: a pop-up list is open over the screen
  void *hdc_window;                // 12560: window device context
  void *hdc_draw;                  // 12564: context drawn into
  void *hdc_back;                  // 12568: background copy
  void *hdc_report;                // 12580: report context
  void *host_ref;                  // 12588: work space pointer kept by the host
  uint8_t ovl_depth;               // 12592: depth of the overlay tile stack
  void *auto_keys;                 // 12612: automatic-keystroke queue (private heap)
  uint16_t click_prompt;           // 12678: prompt of the last click (above 999: minus 1000)
  uint16_t click_line;             // 12680: line of the last click
  uint16_t view_x_offset;          // 12706: horizontal offset of the shown report page
  int32_t view_rect[4];            // 12708-12720: report view rectangle
  int32_t report_colours[6];       // 12732-12752: colours left by print_page
  uint32_t ml_size_hint;           // 12840: size hint of the space allocator
  uint16_t wild_key_len;           // key length of the running wildcard index search
  uint8_t wild_key[264];           // its search key, then the element it found
  int32_t launch_prompt;           // 13360: prompt a child screen was launched from
  int32_t launch_line;             // 13364: line of that prompt
  int64_t handoff_dma;             // 13368: record address handed to the next screen
  uint16_t func_busy;              // 13376: 1 while a function selected by an entry runs
  void *lib_data[lib_slots];       // 13680-14127: data-block slots (lib_slot)
  uint32_t report_aux[2];          // 14176, 14180: cleared when no report state is shared
  memory_module *reuse_mmd;        // 14196: buffer the next read refills
  void *hwnd;                      // 14220: window of the screen
  win_event *screen_event;         // 14224: auto-reset event of a screen thread
  int32_t popup_rect[4];           // 14344-14356: left, top, right, bottom of a pop-up
  int16_t modal_wait;              // 14380: 1 while waiting for a modal child screen
  uint32_t popup_style;            // 14384: window style word of a pop-up
  uint32_t end_copy[2];            // 14388, 14392: copied from the global block
  win_heap *priv_heap;             // 14396: private heap: module data, prompt records
  int16_t parent_waits;            // 14400: 1 when the parent waits for this screen
  uint16_t is_popup;               // 14422: 1 for a pop-up screen
  int64_t take_time_ms;            // 27680: ms since 1970 (+ 250) when a thread took it
  int16_t modal_flag;              // 35930: 1 for a modal pop-up
  uint32_t pws_flags1;             // 35956
  uint32_t pws_flags2;             // 35960
  uint32_t pws_flags3;             // 35964
  uint32_t pws_flags4;             // 35968
  uint32_t pws_flags5;             // 35972
  uint32_t pws_flags6;             // 35976
  uint32_t pws_flags7;             // 35980
  uint32_t pws_flags8;             // 35984
  uint32_t pws_flags9;             // 35988
  uint32_t pws_flags10;            // 35992
  uint32_t pws_flags11;            // 35996
  uint32_t pws_flags12;            // 36000
  uint32_t pws_flags13;            // 36004
  uint32_t pws_flags14;            // 36008
  uint32_t no_rec_thread;          // 36028: thread that opened a screen without a record
  int64_t screen_dma;              // 36048: address of the screen definition, 0 = none
  int64_t start_arg;               // 36056: taken from the global block's start_arg
  memory_module *screen_rec;       // 36064: loaded screen definition record
  memory_module *screen_data;      // 36068: the screen's data record (scratch record)
  void *ovl_tiles[256];            // 36072 + 4·n: overlay tile stack
  void *report_clip_rgn;           // 36260: clip region of the report list
  void *dc_fonts[4];               // 36300-36312: fonts selected into the four contexts
  void *hwnd_copy;                 // 36320: copy of hwnd
  int16_t screen_depth;            // 36358: screens nested in this work space; -1 = none
  int16_t date_prompt;             // 37150: prompt number stored by programs' ini
  uint32_t take_copy[2];           // 37152, 37156: copied from the global block
  char last_doc_key[100];          // 37160: key of the last document filed or shown
  char last_doc_key2[100];         // 37260: second key of it
  int16_t last_doc_flag;           // 37360: 1 when last_doc_key holds a document
  uint32_t display_patch_set[16];  // 37372: colours of a prompt's patch, not current
  uint32_t prompt_patch_set[16];   // 37436: patch of the current prompt
  uint32_t display_mask_set[16];   // 37500: data of a prompt, not current
  uint32_t prompt_mask_set[16];    // 37564: data of the current prompt
  std::atomic<uint32_t> dc_lock;   // 37632: device-context lock (bit 0)
  std::atomic<uint32_t> dc_owner;  // 37636: thread holding dc_lock
  uint16_t step_prompt;            // 37664: prompt before the last step that moved
  uint16_t step_line;              // 37666: its line
  const char *prog_name;           // 37716: screen program whose ini ran last
  uint16_t last_prompt;            // 37720: last prompt entered
  uint16_t last_line;              // 37722: its line
  db_pick_block pick_list;         // pick-list block that the outside database library runs
};

// pws_flags1
constexpr uint32_t pws1_repaint = 0x1;               // repaint the screen before the next step
constexpr uint32_t pws1_end_screen = 0x10;           // end this screen
constexpr uint32_t pws1_stay = 0x20;                 // stay on the current prompt
constexpr uint32_t pws1_run_again = 0x100;           // run the same function entry once more
constexpr uint32_t pws1_system_db_at_end = 0x1000;   // system library current when it ends
constexpr uint32_t pws1_first_paint_bare = 0x8000;   // first paint without the background
constexpr uint32_t pws1_page_mode = 0x400000;        // page keys move between pages
constexpr uint32_t pws1_mods_applying = 0x20000000;  // screen modifications being applied
constexpr uint32_t pws1_value_changed = 0x80000000;  // the current value was changed
// pws_flags2
constexpr uint32_t pws2_open_in_place = 0x4;         // at the end open the screen in func_arg
constexpr uint32_t pws2_reentry_run = 0x800;         // a re-entry run is in progress
constexpr uint32_t pws2_no_start_repaint = 0x8000;   // do not repaint when the screen starts
constexpr uint32_t pws2_no_task_box = 0x40000;       // the Task-box key is ignored
constexpr uint32_t pws2_skip_enter = 0x80000;        // skip the next entering step
constexpr uint32_t pws2_skip_funcs_once = 0x100000;  // skip the prompt's functions once
constexpr uint32_t pws2_stop_list = 0x2000000;       // stop running the current list
// pws_flags3
constexpr uint32_t pws3_input_changed = 0x1;           // the input changed the value
constexpr uint32_t pws3_quit_now = 0x4000;             // quit at once
constexpr uint32_t pws3_report_view = 0x400000;        // the work space shows report pages
constexpr uint32_t pws3_quiet_not_found = 0x4000000;   // no message when a screen is missing
constexpr uint32_t pws3_popup_computed = 0x8000000;    // pop-up geometry computed
constexpr uint32_t pws3_normal_end = 0x10000000;       // end the screen through the normal end
constexpr uint32_t pws3_funcs_suspended = 0x40000000;  // function entries suspended
// pws_flags8
constexpr uint32_t pws8_screen_waits = 0x400;      // screen waits while set
constexpr uint32_t pws8_run_in_caller = 0x200000;  // run the next screen in the calling thread
// pws_flags9
constexpr uint32_t pws9_next_popup = 0x8;          // the next screen opens as a pop-up
constexpr uint32_t pws9_host_sync = 0x80;          // the host is finishing window work
constexpr uint32_t pws9_host_painting = 0x80000;   // the host is painting this window
constexpr uint32_t pws9_share_report = 0x8000000;  // the next child shares the report state
// pws_flags10
constexpr uint32_t pws10_screen_ended = 0x200;    // the screen has ended
constexpr uint32_t pws10_next_modal = 0x1000000;  // open the next screen modally
// pws_flags11
constexpr uint32_t pws11_painted = 0x40000;      // the screen has been painted
constexpr uint32_t pws11_destroying = 0x100000;  // the work space is being destroyed
// pws_flags12
constexpr uint32_t pws12_load_only = 0x1;  // load screens without running them
// pws_flags14
constexpr uint32_t pws14_child_deferred_fn = 0x80;  // a child screen thread takes deferred_fn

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
