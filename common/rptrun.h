// The report run time's exports (`rptrun`): the report frame (page size, font, buffers, text
// width), line output into the page buffer with its sections, and the calls a report program
// written in C++ makes in place of the script library's statements. Every export works on the
// calling work space's report state (rpt_state, report_blocks.h); without one it does nothing
// or gives the documented default.
#pragma once
#include <cstdint>

#include "report_blocks.h"

struct PWS;

// Font metrics the frame measures with. Null entries take the input library's measuring and
// the drawing device context; tests put fixed metrics in so that widths are exact.
struct rpt_metrics {
  // Width in pixels of a markup text in that font (mode 1 screen, 2 printer).
  int32_t (*measure)(int32_t mode, const char *text, const char *font, int32_t size);
  int32_t dpi_x;        // horizontal pixels per inch; 0 = ask the device context
  int32_t line_height;  // screen pixels per line; 0 = ask the device context
};

// Where an ended page goes. Spooling, the page printer, the preview and the exports take pages
// through this interface; until they exist the page is handed to the sink in force (none: the
// page is counted and dropped). text is rows rows of width characters, row r at r x width.
struct rpt_page_sink {
  void (*page)(void *context, PWS *pws, const rpt_state *state, const char *text, int32_t rows,
               int32_t width);
  void *context;
};

// Runs an output-file pop-up screen for the destination set-up and gives its answers. The
// default opens the screen by name, modally, over the calling screen; tests put their own in.
// answer comes with the path the pop-up starts from and is filled as the screen leaves it.
typedef void (*rpt_popup_fn)(PWS *pws, const char *screen_name, rpt_popup *answer);

extern "C" {

// Frame
//
// Logs the version and clears the report's end waits; a work space start runs it.
void ini_G_rptrun();
// Prepares the calling work space's report state for a new report.
void ini_report();
// Allocates the page buffers from the page environment's size; a size beyond the one limit
// (rpt_max_lines x rpt_max_columns) is refused with a message and the limit used.
void pagesize();
// Sets the page size: length in lines (x100 when below 100; above 30000 ten-thousandths of an
// inch at 6 lines per inch), width in columns (x100 up to 1500). The width never shrinks. A
// page beyond the limit is refused with a message and nothing changes.
void set_pagesize(uint32_t length, uint32_t width);
void get_pagesize(uint32_t *length, uint32_t *width);
void set_orig_pagesize();
void set_report_font(const char *font, uint32_t size, const char *output_name);
// Copies the font (at most 31 characters and a NUL into font) -> its size; "ARIAL", 12 without
// a report.
uint16_t get_report_font(char *font, uint16_t *size);
// 60 bytes: i32 page number, u16 low half of env_flags, u16 font size, the font name.
void get_pg_env_font(uint8_t *record);
// Width of a markup text in the report font, in position units with two decimals.
uint32_t len_text(const char *text);
// Empty exports kept for the report programs that call them.
void align();
void set_printer();
void ptr_test();
void idle_refresh();
void vuz_bmp();

// Line output
//
// Action (low 16 bits of the second argument): 0 print the next item, 1 end the page, 2 end
// the page and begin the next page's header, 3 the report ends, 0xFFFF finish the job; other
// values restart the page.
void rm_rprint(uint32_t unused, uint32_t action);
// Runs a page section: 0 header, 1 footer, 2 report end; from_page_end 1 from an end action.
void pt_header(int32_t section, int32_t from_page_end);
// Blanks the current row.
void clearline();

// Spooling and the page printer
//
// Renders the page the page-printer thread read back (mode 0; -1 asks the preview for its page
// display): lines drawn on the printer's context or written to the text file, each printer page
// printed as many times as copies are wanted; at the report's end it ends the job. -> 0xFFFE.
uint16_t print_page(int32_t unused, int16_t mode, void *cells);
// Cancels the report: nothing more is printed, an open job is dropped, the spool file goes.
void rpt_cancel();
// The work space closes: its page-printer thread is woken to end and the spool file deleted.
void rpt_close_work_space(PWS *pws);

// The print job
//
// Mode 0 starts the document (making the printer's context for the selected printer's device
// name when there is none) and a page; any other mode only refreshes the printer metrics.
int32_t setup_printer(int32_t mode);
// Shows text (empty: the printer caption or the output's name) in the "!P" prompt.
void say_printer(const char *text);
int32_t is_printer_selected();
void noerrormsg_on();
void noerrormsg_off();
// Aborts the job after a printer error and removes the Cancel Printing button.
void kill_print();
// Waits for the spooled pages and ends the job.
void end_print();
// Pixels per character (0), per inch (1) or per millimetre (other modes).
uint16_t get_pix_per_unit(int32_t mode);
uint16_t get_cpi_lpi(uint16_t *cpi, uint16_t *lpi);
// Hot-spot codes ("{{dd=NAME,address}}", "{{ddx=NAME,address,c,d,e}}"), at most 39 characters
// and a NUL into out.
void get_hotspot(char *out, uint32_t low, uint32_t high, const char *name);
void get_hotspot_ex(char *out, uint32_t low, uint32_t high, const char *name, uint16_t c,
                    uint16_t d, uint16_t e);
const char *get_current_printer_name();
void set_txt_y(int32_t y);
// The paper the report is printed on (a receipt's roll), in tenths of a millimetre; 0 and 0 the
// printer's own. Asked before the destination is set up; a report starts on the printer's own.
void rpt_set_paper(int32_t width, int32_t length);
void set_fit_to_page(int32_t on);
// The printers a report may go to (print_job.h); a missing print server is said once.
int32_t rpt_list_printers(struct prn_printer *out, int32_t max);
// Ends the printer's context of the calling work space's report (an open job is dropped).
void rpt_release_printer();

// Destinations
//
// Decides where the report goes from a destination text: one or two letters (P printer, D
// printer without asking, S screen, F text file, X spreadsheet, W word processor, E mail, A PDF,
// 0 file, printer or screen, 1 to 5 the ports LPT1 .. COM2), then options "L;value" (P: the
// printer text, any other letter: the file name). "-" only settles the page size. Asks when
// more than one destination is allowed, runs the output-file pop-ups, opens the output file
// and sets the page metrics. A refused or abandoned destination leaves print_error set.
void rpt_setup(const char *text);
// The same from a prompt function: the text is func_arg (cleared afterwards); "D..." puts up
// a Cancel Printing button first.
void rpt_setup_pf();
// The page metrics for the destination chosen: pitch, line spacing, resolution, units, the
// "@r" and "@s" prompts and the font, as a page's set-up takes them.
void setup_page_metrics(PWS *pws);

// Buttons and the output-file pop-ups
//
// Button callbacks of the answer box: called once to put the buttons up and once, with the
// report state's button_cleanup set, to take them down. -> 0xFFFE (destination_buttons).
void disk_full_buttons();
uint16_t destination_buttons();
// A report program rejects the page it is making (nonzero) or takes that back (0).
void RejectPage(uint16_t flag);
// Handlers of the pop-up screens: the screen's start, leaving the file name, go on, give up,
// the Y or N answer of the go-on prompt, the Alt letters and the screen's end.
void load_disk_report();
void check_dup_filename();
void print_file_continue();
void print_file_quit();
void print_file_answer();
void process_altkeys();
void print_file_end();

// The screen run time's and the field display's calls
void show_locked_title(int16_t mode);
void set_clip_rgn_report(PWS *pws);

// Configuration (copied; null restores the default)
void rpt_set_metrics(const rpt_metrics *metrics);
void rpt_set_page_sink(const rpt_page_sink *sink);
void rpt_set_popup_runner(rpt_popup_fn runner);
// The printers library's calls the preview makes. The printers library is no lower library: the
// library above both (report_programs) fills these when it loads (copied; null removes them);
// an entry left empty does nothing.
struct rpt_printer_calls {
  int32_t (*ptr_setup)();  // the printer set-up screen -> 1 when it was opened
};
void rpt_set_printer_calls(const rpt_printer_calls *calls);

// Report programs written in C++
//
// What the script library does for its statements: a report state and page environment for the
// calling work space (made when missing; its texts room holds text_room bytes), the report begun
// (ini_report, page size, font), each print statement's text put where line_table points, the
// end actions. A program's page sections run through section (may be null; data is its own).
rpt_state *rpt_prog_begin(uint32_t text_room, rpt_section_fn section, void *data);
// Prints one item: kind (rpt_kind_*, 0 none) with row and col where the kind takes them,
// stay on the row (rpt_mode_stay) or raw (rpt_mode_raw: exactly length bytes).
void rpt_prog_print(const char *text, uint16_t mode, uint16_t row, uint16_t col);
void rpt_prog_print_raw(const char *text, uint32_t length);
// Marks the page sections the program has (header, footer, report end; 0 none).
void rpt_prog_sections(int32_t header, int32_t footer, int32_t final_section);
// Ends the report: the last page and the end of the job.
void rpt_prog_end();
// The calling work space's report state and page environment (null when none).
rpt_state *rpt_state_of(PWS *pws);
pg_env *rpt_env_of(rpt_state *state);
// Frees what rpt_prog_begin made for the calling work space: its buffers, the page environment
// and the state itself, and clears the slot.
void rpt_prog_release();

}  // extern "C"
