// Sequential files (`seqfiles`): text files read line by line, such as the journal's import
// files. Plain reads of the file named: no shell, no program and no pattern ever reads the name.
#pragma once
#include <cstdint>

constexpr int32_t seq_line_max = 4999;  // characters of one line a read gives
constexpr int32_t seq_files_max = 32;   // files open at once in the process

// Results of seq_read_line below 0.
constexpr int32_t seq_end = -1;         // the end of the file: no line read
constexpr int32_t seq_too_long = -2;    // the line is longer than max: passed over, "" in buf
constexpr int32_t seq_bad_handle = -3;  // not an open file (or no buffer)
constexpr int32_t seq_read_error = -4;  // the file could not be read

extern "C" {

// Opens the file for reading: a handle (0 or more), or -1 when it cannot be opened (missing,
// not a regular file, no right to read it, too many open).
int32_t seq_open(const char *path);
// The next line into buf without its line end ("\r\n" or "\n"; a last line without one is a
// line too), at most max characters (seq_line_max when max is 0 or more than that) and a NUL:
// its length, or one of the results above. A line longer than max is not cut: the read says
// seq_too_long and the next read gives the line after it.
int32_t seq_read_line(int32_t handle, char *buf, int32_t max);
// Closes the file: 0, or seq_bad_handle.
int32_t seq_close(int32_t handle);
// Back to the file's first line: 0, or seq_bad_handle (seq_read_error when it cannot seek).
int32_t seq_rewind(int32_t handle);
// 1 when path names a regular file that can be read (what seq_open would open), else 0.
int32_t seq_exists(const char *path);

}  // extern "C"
