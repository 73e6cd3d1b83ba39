// The CUPS side of print jobs: a connection to the server named (or CUPS's own choice), its
// destinations with their paper, and jobs made of one document each.
#include "cups_queue.h"

#include <cups/cups.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex server_lock;
std::string server_name;

// Letter, in hundredths of a point.
constexpr int letter_width = 61200, letter_length = 79200;

// A connection to the server; null when none answers. CUPS keeps its server per thread and
// looks destinations up on it even when given a connection: the calling thread's is set too.
http_t *connect() {
  std::string s = prn::server();
  cupsSetServer(s.empty() ? nullptr : s.c_str());
  std::string host = s.empty() ? cupsServer() : s;
  int port = ippPort();
  if (!host.empty() && host[0] != '/') {
    const size_t colon = host.rfind(':');
    if (colon != std::string::npos && host.find(']', colon) == std::string::npos) {
      port = std::atoi(host.c_str() + colon + 1);
      host.resize(colon);
    }
  }
  return httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 3000,
                      nullptr);
}

void copy(char *dst, size_t room, const char *src) {
  std::strncpy(dst, src ? src : "", room - 1);
  dst[room - 1] = 0;
}

// The paper a destination names, Letter when it names none this knows.
void paper_of(cups_dest_t *d, prn_printer *p) {
  p->width_pt100 = letter_width;
  p->length_pt100 = letter_length;
  const char *media = cupsGetOption("media", d->num_options, d->options);
  if (!media) media = cupsGetOption("media-default", d->num_options, d->options);
  if (!media) return;
  pwg_media_t *m = pwgMediaForPWG(media);
  if (!m) m = pwgMediaForLegacy(media);
  if (!m || m->width <= 0 || m->length <= 0) return;
  // PWG sizes are hundredths of a millimetre.
  p->width_pt100 = int32_t(int64_t(m->width) * 7200 / 2540);
  p->length_pt100 = int32_t(int64_t(m->length) * 7200 / 2540);
}

// What the server said of the last request, as a sentence.
std::string server_said(const char *queue) {
  const char *said = cupsLastErrorString();
  std::string t = said && *said ? said : "";
  if (t.empty()) t = std::string("the print server refused the job for ") + queue;
  return t;
}

}  // namespace

namespace prn {

std::string no_server_text() {
  const std::string s = server();
  return "the print server " + (s.empty() ? std::string(cupsServer()) : s) + " does not answer";
}

std::string &last_error() {
  thread_local std::string why;
  return why;
}

void set_last_error(const std::string &why) {
  last_error() = why;
}

std::string server() {
  std::lock_guard<std::mutex> g(server_lock);
  return server_name;
}

void set_server(const char *s) {
  std::lock_guard<std::mutex> g(server_lock);
  server_name = s ? s : "";
}

bool cups_destinations(std::vector<prn_printer> *out) {
  http_t *http = connect();
  if (!http) return false;
  cups_dest_t *dests = nullptr;
  const int n = cupsGetDests2(http, &dests);
  const bool answered = cupsLastError() <= IPP_STATUS_OK_CONFLICTING || n > 0;
  for (int i = 0; i < n; ++i) {
    cups_dest_t *d = &dests[i];
    if (d->instance) continue;  // instances are the same queue again
    prn_printer p{};
    copy(p.name, sizeof p.name, d->name);
    const char *info = cupsGetOption("printer-info", d->num_options, d->options);
    copy(p.info, sizeof p.info, info && *info ? info : d->name);
    p.is_default = d->is_default ? 1 : 0;
    p.is_cups = 1;
    paper_of(d, &p);
    out->push_back(p);
  }
  cupsFreeDests(n, dests);
  httpClose(http);
  return answered;
}

int cups_submit(const char *queue, const char *title, const char *format, const void *data,
                size_t size, const prn_job_options *options, int32_t width_pt100,
                int32_t length_pt100) {
  http_t *http = connect();
  if (!http) {
    set_last_error(no_server_text());
    return -prn_err_no_printer;
  }
  cups_option_t *opts = nullptr;
  int n = 0;
  if (width_pt100 > 0 && length_pt100 > 0) {
    // PWG sizes are hundredths of a millimetre; a size of no standard name gets a custom one.
    const int w = int(int64_t(width_pt100) * 2540 / 7200),
              l = int(int64_t(length_pt100) * 2540 / 7200);
    pwg_media_t *m = pwgMediaForSize(w, l);
    if (m && m->pwg) n = cupsAddOption("media", m->pwg, n, &opts);
  }
  if (options) {
    n = cupsAddOption("orientation-requested", options->landscape ? "4" : "3", n, &opts);
    const int copies = options->copies > 1 ? options->copies : 1;
    n = cupsAddOption("copies", std::to_string(copies).c_str(), n, &opts);
    if (options->media_source[0])
      n = cupsAddOption("media-source", options->media_source, n, &opts);
  }
  const int job = cupsCreateJob(http, queue, title, n, opts);
  cupsFreeOptions(n, opts);
  if (job <= 0) {
    set_last_error(server_said(queue));
    httpClose(http);
    return -prn_err_server;
  }
  int rc = job;
  if (cupsStartDocument(http, queue, job, title, format, 1) != HTTP_STATUS_CONTINUE) {
    rc = -prn_err_server;
  } else {
    const char *p = static_cast<const char *>(data);
    for (size_t done = 0; done < size && rc > 0;) {
      const size_t n = std::min<size_t>(size - done, 65536);
      if (cupsWriteRequestData(http, p + done, n) != HTTP_STATUS_CONTINUE) rc = -prn_err_server;
      done += n;
    }
    if (cupsFinishDocument(http, queue) != IPP_STATUS_OK && rc > 0) rc = -prn_err_server;
  }
  if (rc < 0) set_last_error(server_said(queue));
  if (rc < 0) cupsCancelJob2(http, queue, job, 0);
  httpClose(http);
  return rc;
}

std::vector<std::string> cups_media_sources(const char *queue) {
  std::vector<std::string> out;
  http_t *http = connect();
  if (!http) return out;
  cups_dest_t *dests = nullptr;
  const int n = cupsGetDests2(http, &dests);
  cups_dest_t *d = cupsGetDest(queue, nullptr, n, dests);
  if (cups_dinfo_t *info = d ? cupsCopyDestInfo(http, d) : nullptr) {
    if (ipp_attribute_t *a = cupsFindDestSupported(http, d, info, "media-source")) {
      for (int i = 0; i < ippGetCount(a); ++i)
        if (const char *v = ippGetString(a, i, nullptr)) out.emplace_back(v);
    }
    cupsFreeDestInfo(info);
  }
  cupsFreeDests(n, dests);
  httpClose(http);
  return out;
}

}  // namespace prn
