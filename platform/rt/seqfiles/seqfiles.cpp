// Sequential files: a process-wide table of open text files, each read a line at a time.
#include "rt/seqfiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Hands out table indexes as handles to open files and reads each file line by line into the
// caller's buffer. A null f marks a free slot, so a closed handle's number may be given out again.
// table_lock guards the search for a slot and m the use of its file; seq_close, which holds both,
// takes table_lock first. file_of lets go of table_lock before its caller takes m, so callers look
// at f once more.
struct open_file {
  std::FILE *f = nullptr;
  std::mutex m;  // one read of a file at a time
};

std::mutex table_lock;
open_file files[seq_files_max];

// Closes what a process left open when it ends.
struct closer {
  ~closer() {
    for (open_file &o : files)
      if (o.f) std::fclose(o.f);
  }
} at_exit;

open_file *file_of(int32_t handle) {
  if (handle < 0 || handle >= seq_files_max) return nullptr;
  std::lock_guard<std::mutex> g(table_lock);
  return files[handle].f ? &files[handle] : nullptr;
}

}  // namespace

extern "C" {

int32_t seq_open(const char *path) {
  // On Linux fopen opens a folder for reading too; this check turns it away first.
  if (!seq_exists(path)) return -1;
  std::FILE *f = std::fopen(path, "rb");
  if (!f) return -1;
  std::lock_guard<std::mutex> g(table_lock);
  for (int32_t i = 0; i < seq_files_max; ++i) {
    if (!files[i].f) {
      files[i].f = f;
      return i;
    }
  }
  std::fclose(f);
  return -1;
}

int32_t seq_read_line(int32_t handle, char *buf, int32_t max) {
  open_file *o = file_of(handle);
  if (!o || !buf) return seq_bad_handle;
  // A max of 0 or out of range means seq_line_max, and buf must then hold that many characters and
  // a NUL.
  if (max <= 0 || max > seq_line_max) max = seq_line_max;
  std::lock_guard<std::mutex> g(o->m);
  if (!o->f) return seq_bad_handle;
  buf[0] = 0;
  int32_t n = 0;
  bool any = false, too_long = false;
  for (;;) {
    const int c = std::fgetc(o->f);
    if (c == EOF) {
      if (std::ferror(o->f)) return seq_read_error;
      break;
    }
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      const int next = std::fgetc(o->f);
      if (next == '\n') break;
      if (next != EOF) std::ungetc(next, o->f);
    }
    if (n < max) {
      buf[n++] = static_cast<char>(c);
    } else {
      // The rest of the line is still read, so the next call starts at the following line.
      too_long = true;
    }
  }
  // An empty line has set any through its line end and returns 0; only a read that met no byte at
  // all is the end.
  if (!any) return seq_end;
  if (too_long) {
    buf[0] = 0;
    return seq_too_long;
  }
  buf[n] = 0;
  return n;
}

int32_t seq_rewind(int32_t handle) {
  open_file *o = file_of(handle);
  if (!o) return seq_bad_handle;
  std::lock_guard<std::mutex> g(o->m);
  if (!o->f) return seq_bad_handle;
  if (std::fseek(o->f, 0, SEEK_SET) != 0) return seq_read_error;
  std::clearerr(o->f);
  return 0;
}

int32_t seq_exists(const char *path) {
  if (!path || !*path) return 0;
  struct stat st {};
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return access(path, R_OK) == 0 ? 1 : 0;
}

int32_t seq_close(int32_t handle) {
  if (handle < 0 || handle >= seq_files_max) return seq_bad_handle;
  std::FILE *f = nullptr;
  {
    std::lock_guard<std::mutex> g(table_lock);
    f = files[handle].f;
    if (!f) return seq_bad_handle;
    // A read of this file under way ends before it goes.
    std::lock_guard<std::mutex> r(files[handle].m);
    files[handle].f = nullptr;
  }
  std::fclose(f);
  return 0;
}

}  // extern "C"
