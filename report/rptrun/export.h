// Exports of a report to the spreadsheet and the word processor (an HTML table in the office
// programs' dialect) and to CSV: the column layout that turns character positions into table
// columns, the head, each line made a row or a record, the writing and the finishing steps. The
// page renderer calls these for every line of a report whose to_file is set.
#pragma once
#include <string>

#include "common/rptrun.h"

struct PWS;

namespace rpt {

// The export file's name: folder + "/" + stem + five digits + ".htm", the first number whose file
// could be made anew (O_EXCL: a file already there is passed over, never emptied). The empty
// file made stays, holding the number (*made set). When none of 00001 .. 01001 could be made:
// stem + "0001.htm", not made (*made clear: whoever opens it asks before emptying a file there).
std::string export_name(const std::string &folder, const char *stem, bool *made);

// The column layout, once per report (sets cols_done), and the head written right after it:
// -> the head's bytes, the column elements included.
std::string export_head(rpt_state *rs, const pg_env *e);
// A line with cell marks as a table row ("<tr>...</tr>", a page-break division before it when
// marked); the cell texts escaped.
std::string export_row(rpt_state *rs, const std::string &line);
// A line with field markers as a CSV record; learns the field positions.
std::string export_csv(rpt_state *rs, const std::string &line);

// Writes a converted line and, when line_end, "\r\n" after it (nothing while blank_page is set).
// A short write takes the part written back, closes the file and fails the report (said).
// -> false on failure.
bool export_write(rpt_state *rs, const std::string &text, bool line_end = true);

// The file picker's offer to keep the finished export at out_path under another name (when no
// program can open it and "EXCEL TO FILE" is "Y"): a new name gets the file (never over a file
// already there: the name is asked again), the same name or none leaves it where it is.
// -> true unless the file went missing; out_path names where the file is now.
bool export_save_as(rpt_state *rs, const char *extension);

// The end of an exported report: the last line end, the file closed and, unless the destination
// said not to, the spreadsheet or word processor started on it (or, with none to start and
// "EXCEL TO FILE" "Y", export_save_as). -> false when something failed (said); "Report Done" is
// then not shown.
bool export_finish(PWS *w, rpt_state *rs);

}  // namespace rpt
