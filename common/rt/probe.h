// Probe log (`probe`): lines a program leaves about a record it changed (a refiled paycheck
// names its employee and year), kept for whoever looks into the process afterwards. The log
// lives in the process: the newest probe_lines_max lines, oldest first.
#pragma once
#include <cstdint>

constexpr int32_t probe_lines_max = 1000;
constexpr int32_t probe_text_max = 200;  // characters of a line's text kept

extern "C" {

// Logs "<record address in decimal> <text>" (text cut to probe_text_max characters; null is
// ""); control characters become blanks, so that a line stays one line.
void probe_log(int64_t record, const char *text);
int32_t probe_log_count();
// Line i (0 = oldest kept) into out (max characters): out, or "" when there is no such line.
char *probe_log_line(int32_t i, char *out, int32_t max);
void probe_log_clear();

}  // extern "C"
