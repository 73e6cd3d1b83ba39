// Starting the program that shows a finished report file (spreadsheet, word processor, PDF
// reader): the configured command, else the desktop's opener, started with an argument vector,
// never through a shell, and never by looking for programs that are already running.
#pragma once
#include <string>
#include <vector>

namespace rpt {

// The words of a configured command: split at blanks, a double-quoted part kept whole (quotes
// dropped), so a program path with blanks can be named.
std::vector<std::string> viewer_words(const std::string &command);

// The program file command would start (empty: "xdg-open"), found as viewer_start finds it: a
// path as it is, a bare name on PATH. "" when there is no such runnable file.
std::string viewer_program(const std::string &command);

// Starts command (empty: "xdg-open"; the path of a program file as it is, else its words) with
// path as its last argument, in the caller's folder and
// environment, inheriting no open file but the standard three. The child is reaped by a thread
// of its own. -> 0 when it started, else the errno of the failure (its text in *why when given).
int viewer_start(const std::string &command, const std::string &path, std::string *why = nullptr);

}  // namespace rpt
