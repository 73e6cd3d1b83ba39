// What the parts of the report run time share: finding the report state and its page
// environment, the metrics in force, the page sink, and the steps one part asks of another.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "common/rptrun.h"

struct PWS;

namespace rpt {

// The page environment of a state (null without its module).
pg_env *env(rpt_state *rs);
// The text at a pg_env offset (an empty text for an offset outside the module).
const char *env_text(rpt_state *rs, int32_t offset);
// The 16-bit variable at a pg_env offset (0 outside the module).
uint16_t env_word(rpt_state *rs, int32_t offset);

// Measuring with the metrics in force.
int32_t measure(int32_t mode, const char *text, const char *font, int32_t size);
int32_t device_dpi_x(PWS *w);
int32_t device_line_height(PWS *w);

// Spooling (spool.cpp): appends the ended page to the report's spool file, wakes the page
// printer and resets the page; the last page waits until every page was printed. The page also
// goes to the page sink in force.
void spool_page(PWS *w, rpt_state *rs, pg_env *e);
// Stops the page-printer thread of the state (waking it when it waits), closes and deletes the
// spool file; the state's buffers may go afterwards.
void spool_close(rpt_state *rs);
// The report's own work on its state (placing items, spooling, sizing the page) against the
// preview's re-output of chosen pages, which sends them elsewhere with the same state while the
// report still spools: a report_work scope waits while the preview holds the state, and the
// preview's hold waits until no report_work scope is open (or the last page is spooled, when the
// report's thread only waits for the preview). Scopes nest on a thread; the holder passes.
class report_work {
 public:
  explicit report_work(rpt_state *rs);
  ~report_work();
  report_work(const report_work &) = delete;
  report_work &operator=(const report_work &) = delete;

 private:
  rpt_state *rs_;
};
void hold_report(rpt_state *rs);
void release_report(rpt_state *rs);
// The page sink in force (frame.cpp).
rpt_page_sink page_sink();

// The page-printer thread (page_printer.cpp): started by the first spooled page.
bool start_page_printer(PWS *w, rpt_state *rs);
// Wakes it for one more page (or for its end).
void wake_page_printer(rpt_state *rs);
// The report ended with no page left to spool: the page printer ends the job and goes.
void spool_end(PWS *w, rpt_state *rs);
// Waits until every spooled page was printed and the thread ended; meanwhile runs the work the
// preview hands over.
void wait_page_printer(rpt_state *rs);
// From the page-printer thread: runs work on the report's own thread and waits until it was
// done. The report's thread takes it between pages or while it waits for its last page; false
// when it did not take it within ms (the work is then withdrawn, not run) or no page printer
// runs.
bool on_report_thread(rpt_state *rs, std::function<void()> work, uint32_t ms);
// On the report's thread: runs the work handed over, if any.
void take_report_errand(rpt_state *rs);

// The print job (print_job.cpp).
// The printer's device context of a report that prints, made for the selected printer when
// there is none yet; null when the report does not print or no printer has that name.
struct gfx_dc *printer_context(PWS *w, rpt_state *rs);
int32_t printer_lpi(PWS *w);  // print_flags, then the default, then 6
int32_t printer_cpi(PWS *w);  // print_flags, then the default, then 10
printer_state *printers_of(PWS *w);
void status(const char *text);               // the first status line
void status2(const char *text);              // the second status line
void say(uint32_t flags, const char *text);  // msg_show, one thread at a time
// A print job that the printer or its server did not take, said with the reason they gave
// ("Print job can't finish - EndDoc() failed" when they gave none); the status line says the
// report was not printed.
void say_job_failed(PWS *w);
// Ends the open page and document of the printer context ("Print job can't finish" when EndDoc
// fails); under dc_lock.
void end_document(PWS *w, rpt_state *rs);

// The page metrics (page_metrics.cpp): pitch, line spacing, resolution, units, the report
// area's prompts and the font; page_start for a page's set-up (the zoom already set).
void page_metrics(PWS *w, rpt_state *rs, pg_env *e, bool page_start);

// The destination set-up (destination.cpp): the pop-up runner in force.
rpt_popup_fn popup_runner();
// The Cancel Printing button at the top right of the work space's window (popups.cpp) -> its
// handle, 0 when it could not be made.
uint16_t cancel_button(PWS *w);
// The question box's painter of the destination question's buttons (the work space's
// msg_callback while it asks): its first call puts them up, the next takes them down.
void destination_box_buttons();

// A value in hundredths as text with two decimals ("12.50"); "0" for 0 when zero_plain.
std::string hundredths(int64_t v, bool zero_plain);

}  // namespace rpt
