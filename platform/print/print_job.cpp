// Print jobs over the drawing layer's PDF contexts: the printer list (CUPS destinations and the
// file and PDF printers), printer device contexts, documents and pages, and raw jobs.
#include "print_job.h"

#include <fcntl.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cups_queue.h"
#include "platform/gfx/pdf_document.h"

namespace {

// A printer's device context and the document it holds.
struct printer_dc {
  prn_printer printer{};      // what it prints to
  std::string scratch;        // the PDF the context draws into
  std::string output;         // file and PDF printers: where the document goes
  std::string title;          // job title
  bool doc_open = false;      // between start_doc and end_doc or abort_doc
  bool page_open = false;     // between start_page and end_page
  int32_t pages = 0;          // pages ended in the open document
  prn_job_options options{};  // what its jobs carry beside the pages
};

// Not recursive: find and scratch_path take no lock themselves and expect their caller to hold it.
// The exported functions do their CUPS requests outside it, so a slow server does not hold up
// threads that are drawing to other contexts.
std::mutex lock;                           // guards everything below
// Entries of a std::map stay where they are when others are added or erased, so a pointer from
// find holds until its own entry is erased.
std::map<const gfx_dc *, printer_dc> dcs;  // the printer contexts made here
std::string default_output = "vanta_print.pdf";
std::string scratch_folder;  // private folder of the scratch documents
unsigned scratch_count = 0;
// Atomic because prn_list tests and sets it without taking the lock.
std::atomic<bool> no_server_said{false};

// A new scratch path in the private folder (made 0700 at the first call); "" when none can be
// made.
std::string scratch_path() {
  // Call with the lock held. The folder name is stored only after mkdtemp succeeds, so a failed
  // call leaves it empty and the next call tries again.
  if (scratch_folder.empty()) {
    const char *tmp = getenv("TMPDIR");
    // mkdtemp replaces the six X characters in place, which is why the pattern is a writable
    // string and holds the real folder name afterwards.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vanta_print_XXXXXX";
    if (!mkdtemp(pattern.data())) return "";
    scratch_folder = pattern;
    // The folder and any document left half drawn go with the process.
    std::atexit([] {
      // With an error_code remove_all reports a failure there instead of throwing; an exception
      // leaving an exit handler would end the process through std::terminate.
      std::error_code ec;
      std::filesystem::remove_all(scratch_folder, ec);
    });
  }
  // The counter only grows, so the old and the next scratch document of a context never share a
  // path: doc1.pdf, doc2.pdf and so on.
  return scratch_folder + "/doc" + std::to_string(++scratch_count) + ".pdf";
}

// Fills *out only on a match. The name is stored in the constant's own spelling, so "vanta pdf"
// comes back as "Vanta PDF". Paper is Letter: 612 x 792 points.
bool local_printer(const char *name, prn_printer *out) {
  for (const char *n : {prn_pdf_printer, prn_file_printer}) {
    if (name && strcasecmp(name, n) == 0) {
      *out = prn_printer{};
      std::snprintf(out->name, sizeof out->name, "%s", n);
      // A comparison of pointers, not of text: n was copied from one of the two constants, so it
      // equals prn_pdf_printer exactly when that entry matched.
      std::snprintf(out->info, sizeof out->info, "%s", n == prn_pdf_printer ? "PDF file" : "File");
      out->width_pt100 = 61200;
      out->length_pt100 = 79200;
      return true;
    }
  }
  return false;
}

// Writes the bytes to path as a new file of the user's (0600) -> prn_ok or prn_err_io.
int write_file(const std::string &path, const void *data, size_t size) {
  // Writes in place instead of renaming, so a path that names a device or a FIFO receives the
  // bytes itself.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return prn_err_io;
  const char *p = static_cast<const char *>(data);
  size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped; done short
  // of size afterwards means failure.
  while (done < size) {
    const ssize_t n = write(fd, p + done, size - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  // close runs first whatever done is, so the descriptor is released on failure too, and an error
  // reported only at close still counts.
  return close(fd) == 0 && done == size ? prn_ok : prn_err_io;
}

// Writes the bytes to a new file beside path and renames it over path, so that whoever waits for
// path sees nothing or the whole document -> prn_ok or prn_err_io (path then unchanged).
int write_file_whole(const std::string &path, const void *data, size_t size) {
  // The temporary name lies in the same folder as path, because rename replaces a file atomically
  // only within one file system.
  std::string temp = path + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return prn_err_io;
  const char *p = static_cast<const char *>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, p + done, size - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  // The order matters: close, check the length, then rename, so a short document never takes the
  // place of path. A failure at any step removes the temporary file.
  if (close(fd) != 0 || done != size || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return prn_err_io;
  }
  return prn_ok;
}

// Appends to *out, which may hold part of the file when a read error makes this return false.
bool read_file(const std::string &path, std::string *out) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  // fread returns 0 both at the end and on an error; ferror tells the two apart and must be asked
  // before fclose.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Null for a context not made here or already deleted, so callers use it to check the handle as
// well. Call with the lock held.
printer_dc *find(const gfx_dc *dc) {
  auto it = dcs.find(dc);
  return it == dcs.end() ? nullptr : &it->second;
}

}  // namespace

extern "C" {

// Needs no lock here, since the name has a mutex of its own. Each request reads it when
// connecting, so a change applies from the next connection on.
void prn_set_server(const char *server) {
  prn::set_server(server);
}

// A document takes this path when it starts, so a change does not move one that is already open.
void prn_set_default_output(const char *path) {
  std::lock_guard<std::mutex> g(lock);
  default_output = path && *path ? path : "vanta_print.pdf";
}

int32_t prn_list(prn_printer *out, int32_t max, int32_t *no_server) {
  std::vector<prn_printer> all;
  const bool answered = prn::cups_destinations(&all);
  // The order of the tests matters: the flag is set only when no server answered and the caller
  // passed no_server, so a call with null does not use up the one report.
  if (no_server) *no_server = !answered && !no_server_said.exchange(true) ? 1 : 0;
  for (const char *n : {prn_pdf_printer, prn_file_printer}) {
    prn_printer p;
    local_printer(n, &p);
    all.push_back(p);
  }
  int32_t count = 0;
  for (const prn_printer &p : all) {
    // With a null out this still counts, up to max.
    if (count >= max) break;
    if (out) out[count] = p;
    ++count;
  }
  return count;
}

// The local printers are tried first, without asking the server, and hide a CUPS queue of the same
// name. Queue names must match in case. A null or empty name fails without setting an error text.
int32_t prn_find(const char *name, prn_printer *out) {
  if (!name || !*name || !out) return prn_err_no_printer;
  if (local_printer(name, out)) return prn_ok;
  std::vector<prn_printer> all;
  const bool answered = prn::cups_destinations(&all);
  for (const prn_printer &p : all) {
    if (std::strcmp(p.name, name) == 0) {
      *out = p;
      return prn_ok;
    }
  }
  prn::set_last_error(answered ? std::string("the print server has no printer ") + name
                               : prn::no_server_text());
  return prn_err_no_printer;
}

// The pointer leads into the calling thread's own string; copy the text if it must outlast the
// next call that sets it.
const char *prn_last_error() {
  return prn::last_error().c_str();
}

int32_t prn_server_answers() {
  std::vector<prn_printer> all;
  return prn::cups_destinations(&all) ? 1 : 0;
}

gfx_dc *prn_create_dc(const char *name, int32_t *err) {
  return prn_create_dc_paper(name, 0, 0, err);
}

gfx_dc *prn_create_dc_paper(const char *name, int32_t width_pt100, int32_t length_pt100,
                            int32_t *err) {
  return prn_create_dc_job(name, width_pt100, length_pt100, nullptr, err);
}

gfx_dc *prn_create_dc_job(const char *name, int32_t width_pt100, int32_t length_pt100,
                          const prn_job_options *options, int32_t *err) {
  prn::set_last_error("");
  prn_printer p;
  // Done before the lock is taken, since it may wait for the server.
  int32_t rc = prn_find(name, &p);
  if (rc != prn_ok) {
    if (err) *err = rc;
    return nullptr;
  }
  // Each side is replaced on its own: 22680 x 0 gives a roll 226.8 points wide with the printer's
  // own length.
  if (width_pt100 > 0) p.width_pt100 = width_pt100;
  if (length_pt100 > 0) p.length_pt100 = length_pt100;
  std::lock_guard<std::mutex> g(lock);
  const std::string path = scratch_path();
  int gerr = 0;
  prn_job_options o = options ? *options : prn_job_options{};
  // The caller's array may be filled to its last byte; ending it here lets later code read it as a
  // string.
  o.media_source[sizeof o.media_source - 1] = 0;
  if (o.copies < 1) o.copies = 1;
  o.landscape = o.landscape ? 1 : 0;
  // Landscape pages are drawn across the paper: the page is as wide as the paper is long.
  const double across = (o.landscape ? p.length_pt100 : p.width_pt100) / 100.0;
  // Only the page is turned. Legal, 61200 x 100800, becomes 1008 points across and 612 down in
  // landscape, while the stored paper stays upright, as cups_submit needs it to look up the media
  // name.
  const double down = (o.landscape ? p.width_pt100 : p.length_pt100) / 100.0;
  gfx_dc *dc =
      path.empty() ? nullptr : gfx_dc_create_pdf(path.c_str(), across, down, prn_dpi, &gerr);
  if (!dc) {
    if (err) *err = prn_err_io;
    return nullptr;
  }
  // Recorded only once the context exists, so a failure leaves no entry behind.
  printer_dc &d = dcs[dc];
  d.printer = p;
  d.options = o;
  d.scratch = path;
  if (err) *err = prn_ok;
  return dc;
}

int32_t prn_delete_dc(gfx_dc *dc) {
  std::string scratch;
  {
    std::lock_guard<std::mutex> g(lock);
    printer_dc *d = find(dc);
    if (!d) return prn_err_invalid;
    // Copied before erase, which destroys the entry d points to.
    scratch = d->scratch;
    dcs.erase(dc);
  }
  // By now the entry is gone, so no other call finds the context while it is destroyed. Its file
  // is removed last, once nothing draws into it.
  gfx_dc_destroy(dc);
  unlink(scratch.c_str());
  return prn_ok;
}

int32_t prn_is_printer_dc(const gfx_dc *dc) {
  std::lock_guard<std::mutex> g(lock);
  return find(dc) ? 1 : 0;
}

int32_t prn_start_doc(gfx_dc *dc, const prn_doc_info *doc) {
  std::lock_guard<std::mutex> g(lock);
  printer_dc *d = find(dc);
  if (!d || d->doc_open) return -prn_err_invalid;
  // Whatever was drawn before the document belongs to none.
  const std::string path = scratch_path();
  // On failure the context keeps its old scratch entry and no document is open; the old file is
  // removed only after the context has moved to the new one.
  if (path.empty() || gfx_dc_pdf_restart(dc, path.c_str()) != 0) return -prn_err_io;
  unlink(d->scratch.c_str());
  d->scratch = path;
  // Title and output are copied, so the caller's strings need not outlive this call.
  d->title = doc && doc->name && *doc->name ? doc->name : "Vanta report";
  d->output = doc && doc->output && *doc->output ? doc->output : default_output;
  d->doc_open = true;
  d->page_open = false;
  d->pages = 0;
  static std::atomic<int32_t> jobs{0};
  // Counts the documents started in this process, from 1. It is not the number CUPS gives the job,
  // which does not exist before prn_end_doc.
  return ++jobs;
}

int32_t prn_start_page(gfx_dc *dc) {
  std::lock_guard<std::mutex> g(lock);
  printer_dc *d = find(dc);
  if (!d || !d->doc_open || d->page_open) return prn_err_invalid;
  // Only the state changes here; the drawing layer hears of a page when it ends.
  d->page_open = true;
  return prn_ok;
}

int32_t prn_end_page(gfx_dc *dc) {
  std::lock_guard<std::mutex> g(lock);
  printer_dc *d = find(dc);
  // No test of doc_open is needed: page_open is set only in an open document and cleared whenever
  // the document ends or is dropped.
  if (!d || !d->page_open) return prn_err_invalid;
  d->page_open = false;
  ++d->pages;
  return gfx_dc_end_page(dc) == 0 ? prn_ok : prn_err_io;
}

int32_t prn_end_doc(gfx_dc *dc) {
  prn::set_last_error("");
  printer_dc job;
  std::string finished, next;
  {
    std::lock_guard<std::mutex> g(lock);
    printer_dc *d = find(dc);
    if (!d || !d->doc_open) return prn_err_invalid;
    // A page left open is ended for the caller, so what was drawn on it is not lost.
    if (d->page_open) {
      gfx_dc_end_page(dc);
      ++d->pages;
      d->page_open = false;
    }
    d->doc_open = false;
    finished = d->scratch;
    next = scratch_path();
    // The finished document is complete once the context draws into the next one.
    if (next.empty() || gfx_dc_pdf_restart(dc, next.c_str()) != 0) return prn_err_io;
    d->scratch = next;
    // A copy, so that reading, writing and sending run without the lock, even if another thread
    // deletes the context meanwhile. The page count stays until the next start or abort.
    job = *d;
  }
  std::string pdf;
  const bool read = read_file(finished, &pdf);
  // The document is in memory from here on, so its scratch file goes whether or not the job
  // succeeds.
  unlink(finished.c_str());
  if (!read) return prn_err_io;
  if (!job.printer.is_cups) {
    const int rc = strcasecmp(job.printer.name, prn_pdf_printer) == 0
                       ? write_file_whole(job.output, pdf.data(), pdf.size())
                       : write_file(job.output, pdf.data(), pdf.size());
    if (rc != prn_ok) prn::set_last_error("the file " + job.output + " cannot be written");
    return rc;
  }
  const int rc =
      prn::cups_submit(job.printer.name, job.title.c_str(), "application/pdf", pdf.data(),
                       pdf.size(), &job.options, job.printer.width_pt100, job.printer.length_pt100);
  // Turns the result round: a CUPS job number such as 57 becomes prn_ok, and -4 becomes
  // prn_err_server.
  return rc > 0 ? prn_ok : -rc;
}

int32_t prn_abort_doc(gfx_dc *dc) {
  std::lock_guard<std::mutex> g(lock);
  printer_dc *d = find(dc);
  if (!d || !d->doc_open) return prn_err_invalid;
  // Cleared before anything can fail, so the document counts as dropped even when prn_err_io is
  // returned. The output path is left alone, since only prn_end_doc writes it.
  d->doc_open = d->page_open = false;
  d->pages = 0;
  const std::string next = scratch_path();
  if (next.empty() || gfx_dc_pdf_restart(dc, next.c_str()) != 0) return prn_err_io;
  unlink(d->scratch.c_str());
  d->scratch = next;
  return prn_ok;
}

int32_t prn_doc_pages(const gfx_dc *dc) {
  std::lock_guard<std::mutex> g(lock);
  const printer_dc *d = find(dc);
  return d ? d->pages : 0;
}

int32_t prn_dc_job_options(const gfx_dc *dc, prn_job_options *out, int32_t *width_pt100,
                           int32_t *length_pt100) {
  std::lock_guard<std::mutex> g(lock);
  const printer_dc *d = find(dc);
  if (out) *out = d ? d->options : prn_job_options{};
  if (width_pt100) *width_pt100 = d ? d->printer.width_pt100 : 0;
  if (length_pt100) *length_pt100 = d ? d->printer.length_pt100 : 0;
  return d ? prn_ok : prn_err_invalid;
}

int32_t prn_dc_makes_copies(const gfx_dc *dc) {
  std::lock_guard<std::mutex> g(lock);
  const printer_dc *d = find(dc);
  return d && d->printer.is_cups ? 1 : 0;
}

int32_t prn_media_sources(const char *name, char *names, int32_t name_room, int32_t max) {
  prn_printer p;
  // max is checked last, so a call with max 0 still looks the printer up and may set the error
  // text.
  if (!name || prn_find(name, &p) != prn_ok || !p.is_cups || max <= 0) return 0;
  const std::vector<std::string> all = prn::cups_media_sources(p.name);
  int32_t n = 0;
  for (const std::string &s : all) {
    if (n >= max) break;
    // Names longer than name_room - 1 bytes are cut. With null names the trays are only counted,
    // up to max.
    if (names && name_room > 0)
      std::snprintf(names + size_t(n) * size_t(name_room), size_t(name_room), "%s", s.c_str());
    ++n;
  }
  return n;
}

const char *prn_dc_printer(const gfx_dc *dc) {
  std::lock_guard<std::mutex> g(lock);
  const printer_dc *d = find(dc);
  return d ? d->printer.name : "";
}

int32_t prn_raw_job(const char *name, const prn_doc_info *doc, const void *data, size_t size) {
  prn::set_last_error("");
  prn_printer p;
  if (prn_find(name, &p) != prn_ok) return -prn_err_no_printer;
  if (!data && size) return -prn_err_invalid;
  const char *title = doc && doc->name && *doc->name ? doc->name : "Vanta report";
  // Sent without options or paper: the defaults of cups_submit add no job attributes.
  if (p.is_cups) return prn::cups_submit(p.name, title, "application/vnd.cups-raw", data, size);
  std::string output;
  {
    std::lock_guard<std::mutex> g(lock);
    output = doc && doc->output && *doc->output ? doc->output : default_output;
  }
  static std::atomic<int32_t> raw_jobs{0};
  // Numbers for jobs written to a file start at 1000001, apart from the counter of prn_start_doc.
  return write_file(output, data, size) == prn_ok ? 1000000 + ++raw_jobs : -prn_err_io;
}

}  // extern "C"
