// The demo company's payroll beyond its employees: the time tickets of the last pay period
// (tickets.txt) read and checked, and filed with the company's wage table ("WAGETABLE") into
// the tables the time ticket and the paychecks read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/demo/demo_company.h"
#include "tools/demo/demo_records.h"

namespace demo {

// One line of tickets.txt (blank and comment lines already dropped): `ticket EMPLOYEE FROM TO`
// or `line DATE | HOURS | RATE | CODE | WAGE CODE | CATEGORY | ACCOUNT | DESCRIPTION` under it
// (data/demo/README.md). where is "file:line". false with the fault's text in *fault.
bool read_ticket_line(company *c, const std::string &where, const std::string &word,
                      const std::string &rest, std::string *fault);

// The checks across sources of the tickets: each names an employee of "EMPLOYEES" (a line
// without a rate one with an HOURLY rate), its lines lie in its period and name a wage code of
// "WAGETABLE", a labor item of "ITEMS" and an account of "GL". Every fault is added to errors
// as "file:line: text"; true when there is none.
bool check_tickets(const company &c, std::vector<std::string> *errors);

// The table a source gives that is filed as one record rather than a record a row.
bool is_wage_table(const table &t);

// Defines the tables of the time tickets and the wage table in db, files the wage table's one
// record and the tickets as the time ticket files them (unpaid, no labor posted). Needs the
// names, items and accounts filed first. true on success; else the fault is in *error.
bool file_payroll(int16_t db, const company &c, const account_map &accounts, std::string *error);

}  // namespace demo
