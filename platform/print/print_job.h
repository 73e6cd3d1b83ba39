// Print jobs: the stand-in for the print spooler's calls (CreateDC for a printer, StartDoc,
// StartPage, EndPage, EndDoc, AbortDoc) and for raw jobs. A printer's device context is a PDF
// context of the drawing layer, a virtual 600 dpi page of the printer's paper; an ended
// document goes to a CUPS destination as a PDF job, or to a file (the file printer and the PDF
// printer). Printer names, paper and the default printer come from CUPS where a server answers.
#pragma once
#include <cstddef>
#include <cstdint>

struct gfx_dc;

// The printers that are always there, CUPS or not.
constexpr const char *prn_pdf_printer = "Vanta PDF";    // writes each document as a PDF file
constexpr const char *prn_file_printer = "Vanta File";  // writes each job to a file as it is
constexpr int prn_dpi = 600;                            // resolution of every printer context

// Result codes.
constexpr int prn_ok = 0;
constexpr int prn_err_invalid = 1;     // null or unknown context, a call out of order
constexpr int prn_err_no_printer = 2;  // no printer of that name (or no server for it)
constexpr int prn_err_io = 3;          // the document or the output file could not be written
constexpr int prn_err_server = 4;      // the CUPS server refused the job or went away

// One printer of the list.
struct prn_printer {
  char name[128];        // name to open it by (the CUPS queue name)
  char info[128];        // description the server gives, else the name
  int32_t is_default;    // 1 for the server's default printer
  int32_t is_cups;       // 1 for a CUPS destination, 0 for the file and PDF printers
  int32_t width_pt100;   // paper width in hundredths of a point (Letter when unknown)
  int32_t length_pt100;  // paper length in hundredths of a point
};

// What a document's job asks of the printer beside its pages.
struct prn_job_options {
  int32_t copies;         // copies of the document; 0 or 1 = one
  int32_t landscape;      // 1 = the pages lie across the paper (the context is wider than high)
  char media_source[64];  // the tray to take the paper from; "" = the printer's own choice
};

// What a document is called and where a file printer puts it.
struct prn_doc_info {
  const char *name;    // job title; null or "" = "Vanta report"
  const char *output;  // file and PDF printers: the file to write; null = the default output
};

extern "C" {

// Where printing goes
//
// The CUPS server to ask ("host:port", "/path/to/socket"); null or "" = the one the CUPS
// configuration and CUPS_SERVER name. Process-wide; the calls of every thread use it.
void prn_set_server(const char *server);
// The file the file and PDF printers write when a document names none (default
// "vanta_print.pdf" in the working folder).
void prn_set_default_output(const char *path);
// Fills up to max printers: the CUPS destinations, then the PDF and file printers -> how many.
// *no_server (may be null) becomes 1 only on the first call of the process that found no CUPS
// server, so that the caller says it once; otherwise 0.
int32_t prn_list(prn_printer *out, int32_t max, int32_t *no_server);
// The printer of that name (any case for the file and PDF printers) -> prn_ok with *out
// filled, prn_err_no_printer when there is none.
int32_t prn_find(const char *name, prn_printer *out);

// Device contexts and documents (the spooler's calls)
//
// A device context for the named printer, on its paper at prn_dpi; null with *err set when no
// printer has that name. The context is the caller's until prn_delete_dc; draw on it with the
// drawing layer between prn_start_page and prn_end_page.
gfx_dc *prn_create_dc(const char *name, int32_t *err);
// The same on paper of width x length hundredths of a point (a receipt's roll); a side of 0 or
// less keeps the printer's own.
gfx_dc *prn_create_dc_paper(const char *name, int32_t width_pt100, int32_t length_pt100,
                            int32_t *err);
// The same with the job's options: in landscape the context's page is length wide and width
// high. A CUPS job carries the paper ("media", its PWG name), "orientation-requested",
// "copies" and "media-source"; the file and PDF printers write one copy of the pages as drawn.
gfx_dc *prn_create_dc_job(const char *name, int32_t width_pt100, int32_t length_pt100,
                          const prn_job_options *options, int32_t *err);
// What the context's jobs carry (*out zeroed for an unknown context) -> prn_ok or
// prn_err_invalid. width and length (may be null): the paper, upright.
int32_t prn_dc_job_options(const gfx_dc *dc, prn_job_options *out, int32_t *width_pt100,
                           int32_t *length_pt100);
// Nonzero when the printer of the context makes the copies itself (a CUPS destination): each
// page is then drawn once.
int32_t prn_dc_makes_copies(const gfx_dc *dc);
// The trays (media sources) the printer has, their names each up to name_room bytes with the
// NUL, into names[i * name_room] -> how many (at most max); 0 for the file and PDF printers and
// for a printer that names none.
int32_t prn_media_sources(const char *name, char *names, int32_t name_room, int32_t max);
int32_t prn_delete_dc(gfx_dc *dc);  // aborts an open document
// Nonzero when dc is a printer context made here.
int32_t prn_is_printer_dc(const gfx_dc *dc);
// Starts a document -> a job number above 0, or minus a prn_err_* code.
int32_t prn_start_doc(gfx_dc *dc, const prn_doc_info *doc);
int32_t prn_start_page(gfx_dc *dc);
int32_t prn_end_page(gfx_dc *dc);
// Ends the document and hands it over: a PDF job for CUPS, the file for the others.
int32_t prn_end_doc(gfx_dc *dc);
// Drops the document: nothing is printed or written.
int32_t prn_abort_doc(gfx_dc *dc);
// Pages of the open document ended so far.
int32_t prn_doc_pages(const gfx_dc *dc);
// The printer the context prints to ("" for an unknown context).
const char *prn_dc_printer(const gfx_dc *dc);

// Why the calling thread's last call here that failed did: a sentence of the print server's
// or of this layer ("the print server localhost:631 does not answer", "Destination \"x\" is
// not accepting jobs."); "" when it said nothing. Each failing call sets it anew.
const char *prn_last_error();
// Whether the print server answers now (a request for its destinations) -> 1 or 0.
int32_t prn_server_answers();

// Raw jobs: bytes the printer takes as they are (control codes, receipt printers) -> a job
// number above 0, or minus a prn_err_* code. The file printer writes them to doc->output.
int32_t prn_raw_job(const char *name, const prn_doc_info *doc, const void *data, size_t size);

}  // extern "C"
