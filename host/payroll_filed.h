// The payroll records a tour reads back (`filed ticket|check|ytd ...`): the time ticket an
// employee filed for a pay period, a paycheck by its number, an employee's year-to-date figures.
#pragma once
#include <string>

// True when the first word of a `filed` line is one of the kinds below.
bool payroll_filed_kind(const std::string &arg);

// `filed ticket EMPLOYEE START END [CATEGORY HOURS RATE CODES ACCOUNT ...] unpaid|paid CHECK`:
//   the ticket of the employee (his name's code) for the period START to END (MM/DD/YYYY) holds
//   those lines in order and no others (five words each, "-" for an empty one; ACCOUNT the G/L
//   number, "+JOB" after it when the line is charged to a job), and no paycheck used it, or the
//   paycheck CHECK did (the ticket marked paid, linked to the check and the check to it). With no
//   lines given only the marks are compared.
// `filed check NUMBER EMPLOYEE gross AMOUNT net AMOUNT [memo TEXT]`: the paycheck filed under
//   NUMBER pays that employee that gross (its wage lines and the lines of the ticket it paid)
//   and that net (its entry's cash line), and keeps that memo (none when not given).
// `filed ytd EMPLOYEE gross AMOUNT net AMOUNT`: the employee's year-to-date wages and net paid.
// Amounts in dollars and cents as typed ("946.00", "712.5"), hours likewise.
//
// True when the records hold it; else *why says what they hold. When shots is a folder, what
// was read is also written there, "LABEL: value" a line, numbers plain ("6", "712.34"), for the
// tour's test to hold the screens' texts against: "filed-ticket-EMPLOYEE.txt" (NM, SD, ED, per
// line n "DT n", "UN n", "RT n", "CD n", "CA n", "GL n", then TH, TW and CH, the paying check's
// number or empty), "filed-check-NUMBER.txt" (NO, employee, name, gross, net, memo, ticket: the
// ticket's period or empty) and "filed-ytd-EMPLOYEE.txt" (gross, net).
bool payroll_filed_as(const std::string &arg, const std::string &shots, std::string *why);
