// The global block: one process-wide record shared by every deliverable, the host and the outside
// libraries (thread table, work-space list, per-database tables, flag words, locks). Fields keep
// the documented order; the trailing numbers are the byte offsets of the 32-bit original.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

struct PWS;
struct trace_frame;
struct memory_module;
struct win_heap;
struct win_event;
struct win_file;
struct font_entry;  // an entry of the font cache (screen/paint/pens_fonts.h)

// Table sizes
constexpr int gb_databases = 26;         // per-database tables, indexed by database number 0..25
constexpr int gb_threads = 500;          // thread table slots
constexpr int gb_trace_slots = 100;      // registry of thread routines' trace frames
constexpr int gb_lock_entries = 100;     // record engine's lock table
constexpr int gb_screen_threads = 100;   // pooled screen threads
constexpr int gb_instances = 98;         // instance table slots (16284-16672)
constexpr int gb_colour_set = 16;        // colours of one colour set
constexpr int gb_std_groups = 39;        // standard-file cache groups
constexpr int gb_std_max_indexes = 11;   // most indexes of one standard file
constexpr int gb_cache_batch_max = 799;  // page numbers in the page cache's batch list

// The thread table's end mark: the first slot with this id ends the used part.
constexpr uint32_t gb_thread_end = 0xFFFFFFFF;

// Instance table slots (offset - 16284) / 4.
constexpr int gb_instance_record = (16436 - 16284) / 4;
constexpr int gb_instance_screen = (16472 - 16284) / 4;
constexpr int gb_instance_seedinv = (16424 - 16284) / 4;
constexpr int gb_instance_ordbatch = (16420 - 16284) / 4;
constexpr int gb_instance_billing = (16400 - 16284) / 4;  // the sales invoice, and its box build
constexpr int gb_instance_ordering = (16404 - 16284) / 4;
constexpr int gb_instance_quote = (16408 - 16284) / 4;

// One entry of the record engine's lock table (40 bytes in the original).
struct lock_entry {
  int16_t db;           // 0: database number
  uint8_t unused2[6];   // 2: not read
  int64_t key;          // 8: lock key; lock_key_end ends the used entries, lock_key_free is free
  PWS *pws;             // 16: work space that took (or last released) the entry
  int16_t holds;        // 20: hold count; the lock length for LockWait / UnlockWait entries
  int16_t deferred;     // 22: 0 in use; 1 record lock released but held; 2 index lock the same
  uint32_t flags;       // 24: bit 0 = taken again by another screen while held
  uint8_t unused28[4];  // 28: not read
  uint32_t made_ms;     // 32: time the entry was made (win_time_ms)
  uint32_t registered;  // 36: 1 once entered in the lock registry
};
constexpr int64_t lock_key_end = -1;   // all bits set
constexpr int64_t lock_key_free = -2;  // low word -2, high word -1

// One group of the standard-file cache: a file number per database and the index handles of
// that file's indexes per database (filled outside; read by the record engine's index upkeep).
struct std_file_group {
  uint16_t file_no[gb_databases];                 // +0: file number of the file in database n
  void *index[gb_std_max_indexes][gb_databases];  // +152 + 100·(k-1) + 4·n: index k of database n
};

// The groups in the order the index upkeep tries them: original offset and index count.
struct std_file_group_place {
  uint16_t offset;  // offset of the group's file-number table in the original
  uint8_t indexes;  // indexes kept for the file
};
constexpr std_file_group_place gb_std_group_places[gb_std_groups] = {
    {29928, 2}, {41920, 11}, {32188, 2}, {30280, 4}, {30832, 2}, {31184, 3}, {31636, 4}, {38260, 9},
    {39964, 5}, {32540, 2},  {32892, 1}, {33144, 1}, {34148, 6}, {34900, 1}, {36004, 5}, {36656, 4},
    {37208, 9}, {33396, 6},  {35152, 7}, {39312, 5}, {40616, 5}, {41268, 5}, {43172, 1}, {43424, 4},
    {43976, 3}, {44428, 6},  {45180, 3}, {45632, 1}, {45884, 1}, {46136, 3}, {46588, 1}, {46840, 3},
    {47292, 1}, {47544, 3},  {47996, 2}, {48348, 2}, {48700, 4}, {49252, 4}, {49804, 1}};
// Groups that other code reads by name (indexes into global_block::std_files).
constexpr int gb_std_journal = 1;         // 41920: the transaction journal's file per database
constexpr int gb_std_names = 3;           // 30280: name records (AP, AR, EMP)
constexpr int gb_std_purchase_inv = 12;   // 34148: purchase invoices
constexpr int gb_std_sales_inv = 14;      // 36004: sales invoices
constexpr int gb_std_journal_entry = 16;  // 37208: journal entries (index 1 at 37360)
constexpr int gb_std_contracts = 20;      // 40616: contracts

constexpr int32_t gb_trail_max = 64;  // letters the activity trail keeps

struct global_block {
  memory_module *module_table;  // 0: table of memory-module descriptors
  uint16_t system_lib_db;       // 6: system library's database number once open (25)
  uint16_t current_db;          // 8: current database, the default of new work spaces
  uint16_t product_lib_db;      // 10: product library's database number once open (24)
  uint8_t palette_display;      // 16: 1 = palette display
  uint32_t system_flags;        // 28: gb_sys_* bits
  char global_funcs1[90];       // 40: global function list 1 (filled outside)
  char global_funcs2[140];      // 130: list 2; the global lists run only when it is not empty
  char global_funcs3[220];      // 270: list 3
  char global_funcs4[100];      // 490: list 4
  char global_funcs5[514];      // 590: list 5
  int64_t start_arg;            // 1104: argument each new screen thread copies (PWS start_arg)
  uint32_t out_text_colour;     // 1120: text-output colour
  uint32_t out_back_colour;     // 1124: text-output background colour
  void *outtrm_font;            // 1128: window font handle (set_outtrm_font)
  void *frame_brush;            // 1132: frame brush
  uint16_t line_height;         // 1136: line height when a prompt gives none
  uint16_t char_width;          // 1138: pixels per character column (0 counts as 1)
  struct file_handle *wallpaper_file[2];  // 1144, 1148: open bitmap files of wallpapers 1, 2
  uint16_t wallpaper_size[2][2];          // 1152-1158: width and height of wallpapers 1, 2
  uint32_t wallpaper_bytes[2];            // 1160, 1164: bytes of each file after its 14-byte header
  void *wallpaper_bitmap[2];     // 1168, 1172: device bitmaps (gfx_picture), null until loaded
  uint8_t palette_realised;      // 1320: 1 once an 8-bit wallpaper's colours were realised
  uint8_t wallpaper_bpp[2];      // 1321, 1322: bits per pixel; 0 until loaded
  uint8_t wallpaper_erase;       // 1323: wallpaper-erase switch
  uint8_t wallpaper_palette[2];  // 1324, 1325: palette bytes, 0 until realised
  uint32_t bg_border_set[gb_colour_set];      // 1340: background border colours
  uint32_t bg_centre_set[gb_colour_set];      // 1404: background centre colours
  uint32_t button_set[gb_colour_set];         // 1468: button colours
  uint32_t hot_set[gb_colour_set];            // 1532: hot colours
  uint32_t hover_set[gb_colour_set];          // 1596: hover colours
  uint32_t scroll_set[gb_colour_set];         // 1660: scroll-bar colours
  uint32_t veneer_set[gb_colour_set];         // 1724: veneer colours
  uint32_t veneer_centre_set[gb_colour_set];  // 1788: veneer centre colours
  uint32_t named_colours[32];        // 1852: the 30 named colours, then two unnamed (1972, 1976)
  char build_code[10];               // 2012: build code of the customised libraries ("NONE")
  uint16_t build_answer;             // 2022: bit 0 a library answered, bit 1 customised build
  uint16_t client_id;                // 2028: this workstation's client number
  std::atomic<uint16_t> input_seen;  // 2032: 1 after each key, cleared before each wait
  uint8_t writable[gb_databases];    // 2048 + n: 1 when database n is a writable data file
  uint8_t find_data[36];             // 2080: file-search state of find_file / next_file
  char find_name[260];               // 2116: name found by the file search
  void *find_handle;                 // 2376: search handle, null = none
  std::atomic<uint32_t> host_window_thread;  // 2380: id of the host's window (painting) thread
  uint16_t system_request;                   // 2396: system request of the host (key wait loop)
  void *main_client;                         // 2504: host's main client window
  void *start_window;                        // 2508: host window that receives the start-up posts
  void *panes[7];                     // 2512-2536: host panes; [3] (2524) side pane, [6] (2536)
                                      //   the window handed to a new screen thread
  void *frame_dc;                     // 2540: host's frame device context
  void *frame_mem_dc;                 // 2544: host's frame memory context
  void *frame_spare;                  // 2548: taken into 2552 while a frame bitmap is painted
  void *mem_dc;                       // 2552: memory context
  char caption[60];                   // 2592: caption the host shows (59 characters)
  uint32_t end_copy[2];               // 2652, 2656: copied into PWS 14388, 14392 at a screen's end
  uint16_t lib_write_retry;           // 3012: a library may be retried with write access
  uint32_t printers_scratch;          // 3056: nonzero: the printers block keeps a scratch record
  std::atomic<uint16_t> run_state;    // 3064: 0 running, 3 shutting down, else busy
  std::atomic<uint16_t> caret_shown;  // 3066: caret shown; cleared when a screen thread takes one
  uint16_t paint_request;             // 3066: (painter's meaning) hand over painting to the host
  win_heap *process_heap;             // 3072: work spaces, thread trace frames, global copies
  uint16_t key_notify_mode;           // 3076: 2 = the navigation loop calls sb_key_notify
  char last_path[500];                // 3400: path of the file opened last; dadname's result
  void *dd_name_index[gb_databases];  // 3904 + 4·n: name index (screen names) of database n
  void *dd_number_index[gb_databases];  // 4008 + 4·n: number index of database n
  uint16_t loaded_db[gb_databases];     // 4112 + 2·n: n once its header is loaded
  uint16_t fallback_db;     // 4114: fallback default database (copied to 8 when that is 0)
  uint32_t option_word;     // 4164: gb_opt_* bits
  uint32_t option_word2;    // the second option word: gb_opt2_* bits
  uint8_t install_flags;    // 4168: gb_install_* bits
  uint16_t marked_lines;    // 4248: nonzero: order processing takes only lines marked in "#1"
  memory_module *menu_rec;  // 4252: menu record (filled outside)
  uint16_t nav_stop;        // 4420: nonzero stops the navigation loop's entry runs
  uint32_t no_wait_thread;  // 4424: thread on which no lock waits
  win_file *db_handle[gb_databases];        // 4428 + 4·n: file of database n; null = not open
  win_file *db_cache_handle[gb_databases];  // 4532 + 4·n: second handle for the page cache
  uint32_t path_hash[gb_databases];         // 4636 + 4·n: hash of the full path
  int64_t db_pos[gb_databases];             // 4744 + 8·n: believed position of db_handle
  int64_t db_cache_pos[gb_databases];       // 4952 + 8·n: believed position of db_cache_handle
  int64_t high_water[gb_databases];         // 5160 + 8·n: high-water mark as last seen
  uint16_t db_locks_held;                   // 5372: whole-database locks taken by this process
  uint16_t no_read_retry;                   // 5376: nonzero: a failed read is not retried
  char system_dir[260];                     // 10181: system directory
  char data_dir[260];                       // 10441: data directory
  char syslib_text[10];                     // 10701: system library header text (9 characters)
  char user_name[60];                       // 10831: signed-on user
  char station_id[40];                      // 10891: workstation id
  char system_drive[80];                    // 10931: system drive
  char db1_drive[80];                       // 11011: drive of database 1
  uint16_t screen_end_word;    // 11096: a screen thread ending a screen clears it when 10
  font_entry *font_cache[64];  // 11184: the process-wide font cache (under font_cache_lock)
  uint32_t font_use_counter;   // 11440: stamps the font entries' last use
  uint16_t font_slots;         // 11444: font-cache slots in use (entries beyond are empty)
  void *bg_centre_brush;       // 11448: solid brush, background centre face
  void *bg_border_brush;       // 11452: solid brush, background border face
  uint16_t idle_threads;       // 11456: idle screen threads
  uint16_t threads_made;       // 11458: screen threads created (at most 100)
  win_event *thread_events[gb_screen_threads];  // 11460 + 4·i: wake-up event of thread i
  uint16_t thread_idle[gb_screen_threads];      // 11860 + 2·i: 1 while thread i is idle
  uint32_t popup_style;                    // 12260: window style word copied into PWS popup_style
  uint16_t global_idle;                    // 12676: the global entry runs for the idle event
  std::atomic<uint32_t> screen_end_clear;  // 12680: cleared when a screen ends
  uint16_t global_keypress;                // 12684: the global entry runs for the keypress event
  uint16_t screen_take_clear;              // 12686: cleared by a screen thread taking a screen
  uint16_t work_date;                      // 12690: work date (day number)
  int64_t shared_result;  // 12696: bit 30 = the last index search found the key exactly
  int64_t open_arg;       // 12704: argument for the next screen or lookup opened
  std::atomic<uint32_t> task_box_word;    // bit 0x10000 while a Task box is open in any work space
  std::atomic<uint16_t> caret_pending;    // 12828: caret request slot: caret_slot_* (0 free)
  uint16_t rec_locks_taken;               // 12840: record and area locks taken minus released
  uint16_t run_entry_f2;                  // 12844: second function number of the "RUN" entry
  uint16_t run_entry_f3;                  // 12846: third function number of the "RUN" entry
  uint16_t quote_mode;                    // 12854: 1 = quotations are entered on the order screen
  std::atomic<uint16_t> resize_busy;      // 12912: a resize is rebuilding (scr_disply waits)
  std::atomic<uint32_t> font_cache_lock;  // 16068: bit 0 = the font cache's spin lock
  uint16_t paint_options;                 // 16074: bit 0 hide "OCEAN", bit 1 flat cells
  uint16_t default_font_size;             // 16078: default font size in points
  uint16_t default_font_size2;            // base size of the second default font; 0 = the first
  char default_font[32];                  // 16080: default font name
  char default_font2[32];                 // 16112: second default font name
  void *instances[gb_instances];          // 16284-16672: each library's instance handle
  uint16_t screen_word_16948;             // 16948: cleared when a screen is opened
  lock_entry locks[gb_lock_entries];      // 16952: record engine's lock table
  std::atomic<uint32_t> tls_index;        // 20956: TLS index of the threads' trace frames, 0 = none
  std::atomic<trace_frame *> trace_frames[gb_trace_slots];  // 20972: thread routines' frames
  memory_module *pathnames_mmd;  // 21388: PathnamesMMD, field 1 element n = path of database n
  std::atomic<uint32_t> clipboard_lock;  // 21392: bit 0 while any clipboard use runs
  std::atomic<uint32_t> host_flags;      // 21396: gb_host_* bits
  uint32_t bitmap_exchange;              // 21400: bits 0x40000 / 0x80000 exchanged with the host
  std::atomic<uint32_t> privacy_flags;   // 21400: gb_privacy_* bits (the same word, its low bits)
  void *new_thread_dc;                   // 21404: device context handed to a new screen thread
  void *spare_dc;                        // 21408: spare device context (wallpaper)
  std::atomic<int64_t> host_clock;       // 21416: host clock in seconds
  const char *scheme_request;            // 21428: name of the requested colour scheme
  uint32_t display_patch_set[gb_colour_set];  // 21432: global copy, display patch
  uint32_t prompt_patch_set[gb_colour_set];   // 21560: global copy, prompt patch
  uint32_t display_mask_set[gb_colour_set];   // 21624: global copy, display mask
  uint32_t prompt_mask_set[gb_colour_set];    // 21752: global copy, prompt mask
  uint32_t list_row_set[gb_colour_set];       // 21816: list-row colours
  uint32_t help_set[gb_colour_set];           // 21880: help-window colours
  uint32_t take_copy[2];                      // 21944, 21948: copied into PWS 37152, 37156
  PWS *host_pws_a;                            // 21952: work space referred to by the host
  PWS *main_pws;                              // 21956: main work space
  PWS *host_pws_c;                            // 21960: work space referred to by the host
  std::atomic<int16_t> cache_mode;  // 21964: page cache: 0 off, positive on, negative direct
  win_file *inval_file;             // 21968: shared invalidation file
  win_file *batch_lock_file;        // 21972: file holding the batch lock
  uint32_t cache_used;              // 21980: cache entries in use
  uint16_t *cache_hash;             // 21984: 16384 entry numbers
  uint8_t *cache_pages;             // 21988: page memory, entry e at 1024·e
  uint8_t *cache_entries;           // 21996: 16 bytes per entry
  uint32_t cache_use_counter;       // 22204: use stamp counter
  uint32_t cache_refresh_time;      // 22208: last refresh (seconds)
  uint32_t cache_lowest_stamp;      // 22212: lowest use stamp of the last eviction sweep
  std::atomic<uint16_t> cache_batch_state;   // 22216: 0 none, 1 open, 2 announce the list now
  uint32_t cache_write_time;                 // 22220: last cached write (win_time_ms)
  uint32_t cache_batch[gb_cache_batch_max];  // 22224: pages written and not yet announced
  uint16_t cache_batch_count;                // 25424: page numbers in the batch list
  std::atomic<uint16_t> cache_flags;  // 25426: 0x10 explicit batch open, 0x08 deferred release
  uint32_t cache_lookups;             // 25428: page lookups
  uint32_t cache_loads;               // 25432: page loads
  uint16_t fresh_blocks;              // 25436: 1 = a work space without parent gets fresh blocks
  PWS *pws_list;                      // 25440: head of the list of all work spaces
  std::atomic<uint32_t> thread_ids[gb_threads];  // 25444: thread ids; the first -1 ends them
  std::atomic<PWS *> thread_pws[gb_threads];     // 27444: work space of the thread beside it
  std::atomic<uint32_t> thread_table_version;    // odd while a writer changes the thread table
  uint16_t picture_count;                        // 29444: pictures in picture_cache
  struct bitmap_entry *picture_cache[120];       // 29448: pictures from bitmap records
  std_file_group std_files[gb_std_groups];       // 29928-50000: standard-file cache
  PWS *host_held_pws;                            // 50068: work space held by the host: never reaped
  double tax_rate;                               // 50480: default sales-tax rate, 1.0 = 100 %
  std::atomic<uint32_t> use_count_lock;          // 50488: bit 0 held while a use count changes
  std::atomic<uint32_t> screen_open_lock;        // 50488: (input's meaning) the screen-open lock
  std::atomic<uint32_t> refresh_started;         // 50492: 1 once the lock-refresh thread runs
  std::atomic<uint32_t> reap_lock;   // 50508: bit 0 held while the reaper destroys a work space
  uint16_t version_major;            // 50512: version pair tested by bitmap painting
  uint16_t version_minor;            // 50514
  char product_lib_path[200];        // 52566: path of the product library
  char system_lib_path[200];         // 52766: path of the system library
  std::atomic<PWS *> caret_pws;      // 52972: work space of the pending caret request
  std::atomic<uint16_t> caret_show;  // 52976: show code of that request (0 hide)
  std::atomic<int64_t> last_reap;    // 54472: host clock of the last reaping pass
  uint16_t reap_count;               // 54524: work spaces counted by the last reaping pass
  uint16_t location_mode;            // nonzero: stock is kept by location; documents name theirs
  int64_t default_location;          // the location record stock goes to when a document names none
  int64_t default_profit_center;     // G/L record of the station's profit center, 0 = none
  uint16_t xc_state;                 // set by the host; 2 shows the invoice's "XC" prompt again
  uint16_t several_dbs;              // nonzero while the company works with several databases
  uint32_t screen_options;           // gb_scropt_* bits
  // The activity trail of the stock routines: each writes its letter at trail_ptr on entry and
  // moves it on, and moves it back on return ('K' invmod, 'L' invadd, 'M' the stock removal,
  // 'N' compose), so that a fault inside them can tell where it happened. Letters past the
  // buffer are counted, not written.
  std::atomic<char> activity_trail[gb_trail_max];
  std::atomic<int32_t> trail_ptr;
  // A document's weights, worked out by the document that opens its weights screen and taken by
  // that screen when it starts (programs/common/doc_weights.h); bit 0 of the lock is held while
  // either side reads or writes them.
  std::atomic<uint32_t> weights_lock;
  char weights_number[24];  // the document's number
  int32_t weights_lines;    // lines naming an item
  int32_t weights_missing;  // of them, those whose item has no weight
  int64_t weights_total;    // the total weight, four implied decimals
  // The outcome of the last report form compiled or run (run_report_form): 0 when it was
  // compiled (and ran without a fault when it was run), else what went wrong.
  std::atomic<int64_t> run_result;
};

// Bits of global_block::screen_options.
constexpr uint32_t gb_scropt_launch_sample = 0x800;  // a report's launch-screen sample is shown

// The activity trail as it stands: the letters of the routines running, outermost first.
std::string gb_activity_trail();

// Bits of global_block::system_flags.
constexpr uint32_t gb_sys_checks_in_disbursements = 0x8000000;  // paychecks numbered as "cd"
constexpr uint32_t gb_sys_refuse_outside_period = 0x4000000;    // out-of-period documents refused
constexpr uint32_t gb_sys_open_transact = 0x2000000;   // posting programs open the transact screen
constexpr uint32_t gb_sys_no_entry_select = 0x200000;  // no selection of a value on entry

// Bits of global_block::option_word.
constexpr uint32_t gb_opt_ask_outside_period = 0x10000000;  // ask instead of refusing
constexpr uint32_t gb_opt_invoice_weight = 0x40000;  // invoices open "INVOICEWEIGHT" for weights

// Bits of global_block::option_word2.
constexpr uint32_t gb_opt2_split_lines = 0x8000;  // a lowered ordered quantity splits off a line
constexpr uint32_t gb_opt2_sharpening = 0x2000;   // serials are the customers' items, sharpened

// Bits of global_block::install_flags.
constexpr uint8_t gb_install_seed = 0x80;  // seed installation: work spaces get a _seedget block
constexpr uint8_t gb_install_hay = 0x40;   // purchase invoices may be "HAYPI"

// Bits of global_block::host_flags.
constexpr uint32_t gb_host_menu_started = 0x1;        // the main menu has started
constexpr uint32_t gb_host_window_ready = 0x8;        // the main window is ready
constexpr uint32_t gb_host_ready_for_posts = 0x10;    // the host takes the start-up posts
constexpr uint32_t gb_host_lookup_mark = 0x10;        // the same bit, set by every dadfil lookup
constexpr uint32_t gb_host_stop_key_loop = 0x200;     // the key wait loop must stop
constexpr uint32_t gb_host_idle_task = 0x1000000;     // the idle task runs
constexpr uint32_t gb_host_repeat_reap = 0x20000000;  // repeat a pass that found > 100

// Bits of global_block::privacy_flags, set by the host for the signed-on user.
constexpr uint32_t gb_privacy_employees = 0x400;  // employees shown only to whom may see them

// Run states (global_block::run_state).
constexpr uint16_t gb_running = 0;
constexpr uint16_t gb_shutting_down = 3;

extern "C" {

// The process-wide block (made zero-filled on the first call, with the thread table's end mark,
// the lock table's end mark, the process heap and the trace frames' TLS index). Never null.
global_block *globals_block();

}  // extern "C"
