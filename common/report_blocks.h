// State blocks of the report run time (rpt_state and the report program's page environment
// pg_env) and of the printers library (printer_state) as they lie in a work space's data-block
// slots. The screen, input and record libraries, the report programs and the screen programs
// read fields of them, so their layouts are an interface. Byte offsets in comments are the
// documented places of the fields that other libraries reach; the structs need not match them.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct PWS;
struct memory_module;
struct printer_conn;  // an open printer of the printers library
struct ptr_driver;    // a printer driver of the printers library (report/printers/device.h)
struct rpt_state;
struct rpt_spooler;  // the page-printer thread's hand-over (rptrun)

// One limit for the page everywhere: every page buffer is sized from it, and a page that would
// not fit is refused with a message.
constexpr uint16_t rpt_max_lines = 100;     // lines per page
constexpr uint16_t rpt_max_columns = 4000;  // characters per line
constexpr int rpt_export_columns = 100;     // export column table entries 1 to 100
constexpr int rpt_visited_max = 2000;

// Report programs written in C++ run their page sections through this hook (the `run` library's
// run_page_section); section 0 page header, 1 page footer, 2 report end.
using rpt_section_fn = void (*)(rpt_state *state, int32_t section, void *data);

// What an output-file pop-up ("printtofile", "printtoexcel", "printtoword") leaves for the
// destination set-up of the report that opened it: its prompts' values as the screen ends.
struct rpt_popup {
  char path[260];  // prompt 3: the file path
  char flag;       // prompt 4's first letter: the page-length choice (or the export option)
  char csv;        // prompt 5's first letter: 'Y' = comma-separated values
  char answer;     // prompt 8's first letter: 'Q' = give up
  uint8_t esc;     // the pop-up was left with Esc
  uint8_t done;    // the pop-up ended and filled this
};

// Report state of a work space (slot lib_slot::rpt_state; null = no report runs there). A child
// screen may share its parent's block (pws_share_report_state). Fields marked run belong to the
// report program's side (the `run` library); render ones to the page renderer and the preview.
struct rpt_state {
  uint16_t pages_printed;       // render: pages rendered
  uint16_t preview_ready;       // render: the preview has shown its first page
  uint16_t hscroll_col;         // render: horizontal scroll column; cleared at report start
  uint16_t preview_line;        // render: remembered line of the preview list
  uint16_t first_page_pending;  // 1 from report start until a page has been read back
  uint16_t print_mode;          // run: rpt_mode_* bits of the current print item
  uint16_t preview_row;         // render: rows of the preview list filled
  uint16_t goto_page;           // render: page wanted by a page list
  uint16_t hscroll_step;        // columns per horizontal scroll step (8)
  uint16_t orig_page_length;    // page length before any change (66 when a default is needed)
  uint16_t orig_page_width;     // page width before any change
  uint16_t orig_body_lines;     // body lines before any change (56 when a default is needed)
  uint16_t footer_lines;        // lines below the body, used when body_lines is 0
  uint16_t dest_mask;           // destination bits of the destination set-up
  uint16_t header_end_row;      // row where the page header ended; cleared after each call
  uint16_t cancel_button;       // handle of the Cancel Printing button, 0 when none
  uint16_t list_prompt;         // 110: the "@r" prompt showing the report's lines, 0 none
  uint16_t title_prompt;        // 112: the "@s" title prompt of the preview, 0 none
  uint16_t page_length;         // lines per page (at most rpt_max_lines)
  uint16_t page_width;          // characters per line (at most rpt_max_columns)
  uint16_t body_lines;          // first row of the footer area
  uint16_t lines_per_inch;      // 118: 6, 8 or 10
  uint16_t dpi_x;               // horizontal pixels per inch of the output device
  uint16_t cpi;                 // characters per inch: 10, 12, 15 or 17
  uint16_t area_columns;        // width of the "@r" area x 100 / unit_x
  uint16_t too_long_shown;      // "Report line too long for page buffer!" said for this report
  uint16_t pos_point_size;      // point size scaling positions in file output (at least 12)
  uint16_t file_row0, file_col0, file_left;      // render: text-file start row, column, offset
  uint16_t screen_line_height;                   // pixels per line on the screen
  uint16_t line_height;                          // 134: device pixels per line, 0 until measured
  uint16_t fit_to_page;                          // 1 = the page is scaled to the paper
  uint16_t fit_requested;                        // value given to set_fit_to_page
  uint16_t print_opt_4000;                       // copy of print option 0x4000 (renderer)
  uint16_t zoom_pct;                             // preview zoom percent (78 by default)
  uint16_t to_printer;                           // 0 none; 1 to 5 the printer kind
  uint16_t to_screen;                            // output goes to the screen preview
  uint16_t saved_page_length, saved_page_width;  // render: copies at each rendering call
  uint16_t answer_key;                           // render: answer of a renderer question
  uint16_t search_back;                          // render: preview search direction
  uint16_t device_lines;                         // lines in the printer's printable height
  uint16_t button1, button2, button3;            // render: the preview's destination buttons
  uint32_t locked_titles;                        // 160: nonzero while titles are locked
  uint16_t title_geometry[6];                    // render: locked-title geometry
  uint16_t page_setup_done;                      // the report's first page is set up
  uint16_t line_busy;                            // 1 while a line is being placed
  uint16_t pages_busy;                           // 410: a screen ending waits for 0
  uint16_t page_begun;                           // a page was begun
  uint16_t page_open;                            // the buffer holds the current page
  uint16_t in_section;                           // 1 while a page section runs
  uint16_t spool_open;                           // the spool was reset for this report
  std::atomic<uint16_t> printer_page_open;       // render: a printer page is open
  std::atomic<uint16_t> thread_alive;            // the page-printer thread runs
  uint16_t to_spreadsheet;                       // export to the spreadsheet program
  int16_t col_pos[rpt_export_columns + 2];       // export columns 1-100: position + 1, 0 free
  int16_t col_start[rpt_export_columns + 2];     // render: working column starts
  int16_t col_width[rpt_export_columns + 2];     // export columns 1-100: width
  uint16_t cols_done;                            // the export column table is complete
  uint16_t visited_count;                        // 1042: entries of the visited-link list
  uint16_t to_wordproc;                          // export to the word processor
  uint16_t to_mail;                              // send the result by mail
  uint16_t to_csv;                               // CSV export
  uint16_t html_cells;                           // lines become rows with cell marks
  uint16_t page_break_mark;                      // the next cell mark carries "P"
  uint16_t to_pdf;                               // PDF through the PDF printer
  uint16_t rerun_bits;                           // render: flag word
  uint16_t keep_status;                          // run: 0 = the status lines clear at the end
  uint16_t end_busy;                             // 1 while end_print waits for the pages
  uint16_t row_pixel_offset;                     // render: preview pixel offset
  uint16_t spool_depth;                          // nesting count of the spooler
  uint16_t csv_col_start[rpt_export_columns];    // render: CSV field starts
  uint16_t csv_col_width[rpt_export_columns];    // render: CSV field widths
  uint16_t blank_page;                           // render: fill white, write no lines (CSV)
  uint16_t pdf_wait;                             // 1 while mail waits for the PDF file
  char output_name[64];                          // the output as the user sees it named
  uint8_t title_lines;                           // render: locked title lines of the preview
  uint8_t rerun;                                 // the report is to be run again
  uint8_t header_done;                           // the page header ran on this page
  uint8_t footer_done;                           // the page footer ran on this page
  uint8_t preview_fill;                          // render: rows of the preview page filled
  uint8_t landscape_set;                         // a landscape switch is in force
  uint8_t run_flag;                              // run: cleared while page sections run
  uint8_t doc_started;                           // a print document was started
  uint8_t page_started;                          // a printer page was started
  uint8_t preview_rows;                          // render: visible rows of the preview area
  uint8_t tight_text;                            // render: text-spacing flag
  uint8_t scroll_dir;                            // render: one-line scroll direction
  uint8_t item_placed;                           // the current print call placed its item
  uint8_t fixed_font;                            // fixed pitch: rows stay character grids
  uint8_t section_running;                       // a page section runs (they do not nest)
  uint8_t printing;                              // not 0 while the report still prints
  char *page_text;                     // page buffer: page_length rows of page_width from byte 1
  char *spool_page_text;               // page read back from the spool
  char out_path[130];                  // export or print-to-file path
  uint8_t to_file;                     // output is converted to a file
  std::atomic<uint8_t> report_ending;  // the report's last page is being made
  char font_face[40];                  // face used for the page
  char length_mode;                    // 'Y', 'X' or other: where the body ends (rm_rprint)
  char dest_letters[4];                // destination letters offered as buttons
  char page_list[40];                  // render: pages to print
  char search_key[64];                 // render: preview search text
  char printer_caption[64];            // run: shown in "!P" instead of output_name when set
  uint8_t col_order[rpt_export_columns + 2];  // render: export column order
  uint8_t col_flags[rpt_export_columns + 2];  // export column kinds (rpt_col_*)
  uint8_t col_extra[rpt_export_columns + 2];  // cleared at report start
  int16_t markup_y_offset;                    // 2206: added to an absolute markup y
  std::atomic<uint16_t> use_count;            // 2208: changed only under the use-count lock
  char spool_path[260];                       // spool file path
  char thread_status[60];                     // status text of the page-printer thread
  char thread_status2[20];                    // second status text of it
  char doc_name[130];                         // print job document name; empty = default
  memory_module *pg_env_module;               // run: holds the page environment (pg_env)
  memory_module *page_text_module;            // the page buffer
  memory_module *spool_page_module;           // the page read back from the spool
  memory_module *line_work_module;            // work copy of the line being placed
  memory_module *line_work2_module;           // second line-work buffer
  uint16_t in_footer;                         // a footer or report-end section runs
  uint16_t section_mark;                      // 100 in a section, 1000 after the last page
  std::atomic<int8_t> print_error;            // 1 output error, 3 cancelled: no further output
  int32_t *line_table;                        // run: pg_env offsets of each print statement's text
  int32_t line_index;                         // run: next entry of line_table
  int32_t match_line;                         // render: line of the last search match
  uint32_t env_flags_copy;                    // copy of pg_env env_flags
  int32_t pages_shown;                        // last page number shown in the status line
  int32_t printer_x0, printer_y0;             // printer offsets in pixels
  int32_t search_pos;                         // render
  int32_t restart_mark;                       // 1 at report start and when the last page begins
  int32_t match_row;                          // render
  int32_t printer_y_ratio;                    // printer / screen vertical resolution x 100
  std::atomic<int32_t> pages_queued;          // pages spooled and not yet printed
  int32_t run_stack[128];                     // run: each page section pops one entry
  int32_t pos_table[64];                      // run: pg_env offsets of positioned items' values
  int32_t run_stack_depth;                    // run: depth of run_stack
  int32_t pos_index;                          // run: next entry of pos_table
  int32_t top_line, window_first;             // render: preview window
  int32_t lines_spooled;                      // lines spooled for this report
  int32_t search_line, line_off;              // render
  std::atomic<uint32_t> dc_lock;              // spin lock (bit 0) around ending printer pages
  int32_t thread_id;                          // the page-printer thread
  int32_t out_file;                           // export or text file handle, -1 closed
  void *page_done_event;                      // set by the page-printer thread
  void *page_ready_event;                     // set for the page-printer thread
  int32_t spool_write, spool_read;            // spool file handles
  int32_t title_rect[4], body_rect[4];        // render: preview areas
  uint32_t keep_mask_face;                    // 22168: nonzero keeps the mask face from White
  int32_t unit_x, unit_y;                     // position units of the page (set at page set-up)
  uint16_t end_waiting;                       // the spooler waits for the last page of this report
  uint16_t last_page_rows;                    // page length of the last page read back
  rpt_section_fn run_page_section;            // run: runs a page section of the report program
  void *run_data;                             // run: the report program's own data
  void *run_side;                             // run: the statements' own bookkeeping
  uint64_t visited[rpt_visited_max];          // 23376: record addresses or "DO" link ids
  // The print job: the printer's device context the report draws on and the thread that
  // renders the spooled pages.
  void *hdc_printer;       // printer device context (a gfx_dc of the print-job layer); null none
  int32_t paper_width;     // the paper the report asks for, tenths of a millimetre; 0 the
  int32_t paper_length;    // printer's own (rpt_set_paper; every report starts with 0)
  int32_t text_y;          // y of the text set by set_txt_y
  uint8_t print_job_byte;  // set outside the report run time; cleared when a job ends
  rpt_spooler *spooler;    // the page-printer thread's hand-over; null until the first page
  std::mutex layout_lock;  // the page's layout values: set by the report, read by rendering
  uint16_t fit_saved;      // fit to page remembered cpi, unit_x and default cpi (first page)
  uint16_t fit_cpi, fit_default_cpi;
  int32_t fit_unit_x;
  // The destination set-up.
  rpt_popup popup;          // answers of the output-file pop-up last run
  uint16_t button_cleanup;  // set by the answer box when the buttons it asked for are to go
  char port_name[8];        // the port printed on ("LPT1" .. "COM2"), empty for none
  // render: the locked title lines of the preview (title_lines of them): the page header's rows
  // of the report's first page, taken while titles are locked; under layout_lock.
  std::vector<std::string> title_texts;
};

// print_mode bits.
constexpr uint16_t rpt_mode_kind = 0x07;      // position kind (rpt_kind_*)
constexpr uint16_t rpt_mode_pos_text = 0x08;  // the item's text comes from pos_table
constexpr uint16_t rpt_mode_stay = 0x10;      // stay on the row after printing
constexpr uint16_t rpt_mode_raw = 0x20;       // fixed length, no markup
constexpr uint16_t rpt_kind_col = 1;          // column given
constexpr uint16_t rpt_kind_row_col = 2;      // row and column given
constexpr uint16_t rpt_kind_row_centre = 3;   // row given, centred
constexpr uint16_t rpt_kind_centre = 4;       // centred

// Export column kinds (col_flags).
constexpr uint8_t rpt_col_section = 0x01;  // a column of a page section
constexpr uint8_t rpt_col_left = 0x02;
constexpr uint8_t rpt_col_right = 0x04;
constexpr uint8_t rpt_col_centre = 0x08;
constexpr uint8_t rpt_col_number = 0x20;  // with 0x04: right-aligned with a decimal point

// The report program's page environment (data of pg_env_module); the program's variables, the
// texts that line_table and pos_table point at among them, follow it in the same module.
struct pg_env {
  uint16_t cur_row;          // current line on the page, from 0
  uint16_t cur_col;          // column where the next item starts
  uint16_t left_margin;      // columns added to every item's column
  uint32_t page_no;          // 1 at report start and after the last page, +1 per page
  uint8_t last_page;         // the report is ending
  uint16_t centre_col;       // centre position of centred items
  uint16_t env_page_length;  // mirror of page_length
  uint16_t env_body_lines;   // mirror of body_lines
  uint16_t env_page_width;   // mirror of page_width
  int32_t header_section;    // line_table index where the page header starts; 0 none
  int32_t footer_section;    // start of the page footer; 0 none
  int32_t final_section;     // start of the report-end section; 0 none
  uint32_t env_flags;        // env_* bits
  char env_font_name[32];    // report font, upper case ("ARIAL")
  uint16_t env_font_size;    // point size (12)
  uint16_t zoom_setting;     // preview zoom asked for (0 = 78)
  uint16_t export_flag;      // 1 while the spreadsheet export is chosen
};

// env_flags bits.
constexpr uint32_t env_keep_blanks = 0x1;           // keep trailing blanks when a page is spooled
constexpr uint32_t env_no_output_name = 0x2;        // do not show the output name
constexpr uint32_t env_ask_on_preview = 0x8;        // open the destination choice when previewed
constexpr uint32_t env_ask_style = 0x10;            // destination question style
constexpr uint32_t env_inch_units = 0x80;           // positions in hundredths of an inch
constexpr uint32_t env_metric_units = 0x100;        // metric positions
constexpr uint32_t env_vertical_units = 0x200;      // rows in the same unit; past the page length
constexpr uint32_t env_fixed_pitch = 0x400;         // fixed-pitch output
constexpr uint32_t env_no_col0_code = 0x800;        // an item at column 0 gets no position code
constexpr uint32_t env_keep_printer_flag = 0x1000;  // keep printer flag 0x100 while printing
constexpr uint32_t env_caret_blank = 0x2000;        // "^" in a spooled line becomes a blank
constexpr uint32_t env_export_option = 0x8000;      // export option of the destination set-up

// Device settings of a printer: our own block in place of the platform's device mode. Sizes in
// tenths of a millimetre. fields says which members the driver takes (ptr_dm_* bits).
struct ptr_devmode {
  uint32_t fields;         // ptr_dm_* bits
  int16_t orientation;     // 1 portrait, 2 landscape
  int16_t paper_code;      // paper code (1 Letter, ... 256 a size of the user's own)
  int16_t paper_length;    // tenths of a millimetre
  int16_t paper_width;     // tenths of a millimetre
  int16_t copies;          // copies the driver prints
  int16_t default_source;  // paper tray (bin) number; 7 = automatic
  int16_t print_quality;   // -1 draft .. -4 high
  int16_t collate;         // 1 = collate copies
  int16_t y_resolution;    // dots per inch down; 0 = the driver's
};

// ptr_devmode::fields bits (the device mode's field bits).
constexpr uint32_t ptr_dm_orientation = 0x1;
constexpr uint32_t ptr_dm_paper_code = 0x2;
constexpr uint32_t ptr_dm_paper_length = 0x4;
constexpr uint32_t ptr_dm_paper_width = 0x8;
constexpr uint32_t ptr_dm_copies = 0x100;
constexpr uint32_t ptr_dm_default_source = 0x200;
constexpr uint32_t ptr_dm_print_quality = 0x400;

// The printers library's state block of a work space (slot lib_slot::printers). Read directly
// by the invoice programs (point-of-sale fields), the report run time and the screen run time.
struct printer_state {
  memory_module *info_buffer;    // 4: printer information of the open printer; a child's copy
                                 // starts without it
  memory_module *page_record;    // 8: page settings of the selected printer (scratch record)
  int16_t new_definition;        // set-up screen: cleared for a new definition
  int16_t want_dc;               // 1 = open the selected printer and make its device context
  int16_t setup_loaded;          // the set-up screen holds the current printer
  int16_t keep_screen;           // set-up screen: reload without taking the printer from the list
  uint16_t hot_button;           // set-up screen: highlighted button's prompt, 0 none
  int16_t key_toggle;            // set-up screen: space acts on the highlighted button
  int16_t copies;                // copies to print
  int16_t in_setup_screen;       // the running screen is the set-up screen "PRINTERS"
  int16_t busy;                  // 1 while ptr_select works
  uint16_t paper_length;         // hundredths of an inch
  uint16_t paper_width;          // hundredths of an inch
  int16_t pick_for_lookup;       // the pick list only returns the picked printer
  int16_t offset_top;            // unprintable top offset, hundredths of an inch
  int16_t offset_left;           // unprintable left offset, hundredths of an inch
  uint16_t device_flags;         // 0x1 300 dpi or more; 0x8 landscape in effect
  uint16_t font_size;            // points, 0 = default
  uint16_t default_font_size;    // System Defaults field 2 element 51; 12 when 0
  int16_t force_landscape;       // landscape asked for by set_landscape
  uint16_t lines_per_inch;       // 6, 8 or 10
  uint16_t pitch;                // characters per inch: 10, 12, 15 or 17
  int16_t default_index;         // 1-based index of the station's default printer, 0 none
  int16_t pick_windows;          // set-up screen: WINDIR asks for the pick list
  int16_t selected_index;        // printer last selected in this work space
  int16_t show_all;              // the Show All Printers list is in force
  uint16_t font_quality;         // 1 to 4, default 3
  uint16_t font_width;           // 94: 1 to 9, 5 normal (want_font sets 0 to 5)
  uint16_t font_weight;          // 96: 1 to 9, 5 normal
  char printer_name[260];        // the selected printer as the list shows it
  char device_name[260];         // device name used to open the printer
  char description[40];          // description of the printer definition
  char station_id[12];           // station id of the printer definition
  char paper_bin[60];            // a bin name, optionally "[[" number "]]"
  char font_name[40];            // font of the printer definition
  uint32_t attributes;           // attribute bits of the printer definition (ptr_attr_*)
  uint32_t screen_total;         // change-detection total of the set-up screen
  uint32_t page_lines;           // printable lines per page x 100
  uint32_t page_columns;         // printable characters per line x 100
  uint32_t setup_page_lines;     // page_lines as last computed on the set-up screen
  printer_conn *printer_handle;  // the selected printer, open; a child's copy starts without
  void *printer_info;            // printer information inside info_buffer
  // Point-of-sale devices of the station
  intptr_t pole_port;       // serial port of the pole display; -1 none
  int16_t pole_width;       // characters per pole-display line
  int16_t pole_lines;       // pole-display lines
  int16_t receipt_invoice;  // 1044: "IS=S": the point-of-sale invoice prints a receipt
  uint16_t drawer_len;      // bytes in drawer_codes
  uint16_t pole_seq1_len, pole_seq2_len, pole_seq3_len;  // bytes in pole_seq1..3
  char receipt_printer[40];                              // receipt printer's name ("pos")
  char wedge_lead[2];        // lead-in character of scanner input, then a NUL
  char barcode_prefix[10];   // "BARCODE PREFIX"
  char barcode_suffix[10];   // "BARCODE SUFFIX"
  uint8_t drawer_codes[20];  // bytes that open the cash drawer
  uint8_t pole_seq1[6], pole_seq2[6], pole_seq3[6];  // control bytes before each update
  char pole_idle1[42], pole_idle2[42];               // lines shown while idle
  char pole_shown1[42], pole_shown2[42];             // lines last sent (the invoice keeps them)
  // The card user id, password and merchant id are not kept here: a child's copy of this block
  // would carry them. One holder loads them when a card request needs them (pos_card_load).
  char cc_market_type[4];     // "CC MARKET TYPE"
  char cc_clerk[20];          // "CC CLERK"
  char cash_register_id[10];  // "CASH REGISTER ID", upper case
  char card_amount[20];       // amount in hundredths the next card request charges
  // Page settings of the selected printer that its print job takes.
  int16_t margin_top;      // hundredths of an inch; -1 none, 0 the printer's offset
  int16_t margin_left;     // hundredths of an inch
  int16_t margin_right;    // hundredths of an inch
  int16_t margin_bottom;   // hundredths of an inch
  uint16_t copies_wanted;  // copies of each page; 0 = 1
  uint32_t print_flags;    // the attributes, pitch and line bits following pitch and
                           // lines_per_inch; 0x10 kept from before when the printer has no font
  // Selection bookkeeping
  PWS *busy_pws;  // the work space whose selection set busy; a child's copy made while
                  // its parent selects names the parent, and its busy does not hold
  // The printer as a device (report/printers/device.h): the settings last handed to its
  // driver and the device context made with them.
  ptr_devmode devmode;    // settings of the last device context made; zero before any
  void *hdc_printer;      // device context of the selected printer (the driver's); null none
  const void *hdc_owner;  // work space that made hdc_printer: a child's copy is not its owner
  const ptr_driver *hdc_driver;  // driver that made hdc_printer, which deletes it
  int16_t paper_code;            // paper code the last device context was made with (ptr_paper_*)
  int16_t device_misfit;         // 1 when the device's size still did not fit the printable size
};

// Printer attribute bits (printer_state::attributes) that the report run time reads.
constexpr uint32_t ptr_attr_pitch12 = 0x20;
constexpr uint32_t ptr_attr_pitch15 = 0x40;
constexpr uint32_t ptr_attr_pitch17 = 0x80;
constexpr uint32_t ptr_attr_lpi8 = 0x200;
constexpr uint32_t ptr_attr_lpi10 = 0x400;
constexpr uint32_t ptr_attr_fit = 0x80000000;
constexpr uint32_t ptr_attr_default = 0x100;    // the station's default printer
constexpr uint32_t ptr_attr_landscape = 0x800;  // landscape

// One printer of the process's printer list: a saved definition of this station or a printer
// the print system has. The numbers after each field are the list's field numbers, which the
// set-up screen and the show-all view use.
struct printer_entry {
  char description[40];     // 1: description of the definition ("" for a plain printer)
  char name[260];           // 2: the printer as listed, maybe with a remote-desktop suffix
  char device[260];         // 3: device name to open it by
  char page_text2[40];      // 4: copied to page_record field 2 on selection
  char page_text3[40];      // 5: copied to page_record field 3 on selection
  char station_id[12];      // 6: station id of the definition
  uint32_t attributes;      // 7: ptr_attr_* and the printer-type bits
  int16_t margin_top;       // 8: hundredths of an inch; -1 none, 0 the printer's offset
  int16_t margin_left;      // 9
  int16_t margin_bottom;    // 10
  int16_t margin_right;     // 11
  int16_t copies;           // 12: 0 = 1
  uint16_t paper_length;    // 13: hundredths of an inch
  uint16_t paper_width;     // 14: hundredths of an inch
  char paper_bin[60];       // 15: a bin name, optionally "[[" number "]]"
  char font[40];            // 16
  uint16_t font_size;       // 17: points, 0 = default
  uint16_t lines_per_inch;  // 18: 0 = 6
  uint16_t pitch;           // 19: 0 = 10
  uint8_t saved;            // 20: 1 = from a saved definition; not 0 also means measured
  char note[40];            // 21: free text of the list's builder
  int8_t exists;            // 22: show-all view: 1 the printer is there, 0 not, -1 not known
  void *cached_dc;          // 23: a device context kept for the entry, null none
  int32_t definition_id;    // 24: id of the printer definition, 0 none
  uint16_t font_quality;    // 25: 1 to 4, 0 = 3
  uint16_t font_width;      // 26: 1 to 9, 0 = 5
  uint16_t font_weight;     // 27: 1 to 9, 0 = 5
  uint32_t serial;          // made by the list: an entry's own number, never reused, so that
                            // a choice made while the list was unlocked finds its entry
};

// The process's printer list and the selection's shared words. One for the process (ptr_list,
// common/printers.h); every read and change holds its lock (ptr_list_guard), which ptr_select
// holds while it selects, re-entrant for its own thread.
struct printer_list {
  std::vector<printer_entry> entries;  // index n of the selection is entries[n - 1]
  uint16_t cur_printer;                // 1-based index of the current printer, 0 none
  int16_t sorted;                      // 1 = sorted by name
  int16_t list_count;                  // the set-up screen's counter of the list
  int32_t default_printer_id;          // id of this station's default printer definition, 0 none
  uint32_t next_serial;                // serial of the next entry added
  int16_t show_all_warned;             // the show-all warning was shown in this process
  int16_t built;                       // 1 once the list was built from the printer back-end
};
