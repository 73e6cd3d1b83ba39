// The CUPS side of print jobs: the server's destinations and the submission of documents.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "print_job.h"

namespace prn {

// The server's destinations; false when no server answers.
bool cups_destinations(std::vector<prn_printer> *out);
// Sends a document (format "application/pdf" or "application/vnd.cups-raw") to the queue ->
// the job number, or minus a prn_err_* code.
// options: the job's (copies, orientation, tray) and its paper in hundredths of a point,
// upright; null or a paper side of 0 sends none.
int cups_submit(const char *queue, const char *title, const char *format, const void *data,
                size_t size, const prn_job_options *options = nullptr, int32_t width_pt100 = 0,
                int32_t length_pt100 = 0);
// The queue's trays ("media-source-supported"); empty when it names none or no server answers.
std::vector<std::string> cups_media_sources(const char *queue);

// The calling thread's last failure text (prn_last_error).
void set_last_error(const std::string &why);
// "the print server ... does not answer", naming the server asked.
std::string no_server_text();
std::string &last_error();

// The server set with prn_set_server ("" = CUPS's own choice).
std::string server();
void set_server(const char *server);

}  // namespace prn
