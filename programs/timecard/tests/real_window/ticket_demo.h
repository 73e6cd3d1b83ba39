// The start the time ticket's fixture programs of typed lines share (timecard_entry_demo and
// timecard_filing_demo): the company and the session as testsupport/demo_start.h makes them, the
// clerk with the ticket's rights, the screen "TIMETICKET" with its clock set, the employees of
// their companies, and the commands both take besides demo_command_loop's.
#pragma once
#include <cstdint>
#include <string>

#include "common/pws.h"
#include "common/record.h"
#include "testsupport/demo_start.h"

// The timecard's handlers registered with demo_clock among them, then demo_begin; in a window
// the questions asked in boxes; the tables, the clerk signed on with the ticket's access and
// the rights `rights`, and the work date 12/28/2026. Answers as demo_begin.
int ticket_demo_begin(int argc, char **argv, const char *name, uint32_t rights, demo_start *d);

// Opens "TIMETICKET", sets its clock, waits for it and prints "open"; false, said on the
// standard error, when the screen did not open or its clock was not set.
bool ticket_demo_open(session *s, PWS **w);

// The commands "clock" (the screen's clock set to 09:00 and the screen painted whole), "where"
// and "click" (demo_where_or_click) on the screen of w: true when command is one of them.
bool ticket_demo_command(session *s, PWS *w, const std::string &command, const std::string &what,
                         int32_t *rc);

// The record r written into db and freed: its address, 0 when r is null or was not written.
int64_t ticket_demo_write(memory_module *r, int16_t db);
// An employee: the payroll record (hourly rate in cents; the burden over it, when given, as the
// screen takes it, "+5.00") and the name record linking it. The name record's address, or 0.
int64_t ticket_demo_employee(int16_t db, const char *id, const char *name, int32_t rate,
                             const char *burden = nullptr);
