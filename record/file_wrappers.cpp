// File wrappers that other subsystems use for their own files (report spool files, nursery
// message files): handles with their own file pointer, and the one file search of the process.
#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "platform/win/file.h"
#include "record/record.h"

struct file_handle {
  win_file *file;  // the open file
  // Each read and write passes this offset explicitly, so two handles on one file move
  // independently.
  int64_t pos;     // file pointer
  uint32_t mode;   // win_open_* bits it was opened with (for dup_file)
  bool append;     // every write goes to the end
};

namespace {

// The search that find_file starts and next_file continues: every match, in byte order.
struct file_search {
  std::vector<std::string> names;
  size_t next = 0;
};

// Folds ASCII letters only; bytes of 0x80 and above compare as they are.
unsigned char fold(unsigned char c) {
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// Windows wildcards, case-blind: '*' any run, '?' one character; "*.*" matches every name.
bool wild_match(const char *pat, const char *name) {
  // The general loop would ask for a dot in the name, so README would not match.
  if (!std::strcmp(pat, "*.*")) return true;
  const char *star = nullptr, *resume = nullptr;
  while (*name) {
    if (*pat == '*') {
      // star keeps the latest '*' and resume the place in name where its run ends, at first an
      // empty run. On a mismatch the run takes one more character and the rest of the pattern is
      // tried again: "*ab" on "aab" fails at the second 'a', restarts from there and matches.
      star = pat++;
      resume = name;
    } else if (*pat == '?' || (*pat && fold(static_cast<unsigned char>(*pat)) ==
                                           fold(static_cast<unsigned char>(*name)))) {
      ++pat;
      ++name;
    } else if (star) {
      pat = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pat == '*') ++pat;
  // Trailing stars match an empty run; any other pattern left over means the name was too short.
  return !*pat;
}

void end_search(global_block *g) {
  delete static_cast<file_search *>(g->find_handle);
  g->find_handle = nullptr;
}

// Hands out the next name of the search, or empties name and ends it.
char *next_name(global_block *g, char *name) {
  auto *s = static_cast<file_search *>(g->find_handle);
  if (!s || s->next >= s->names.size()) {
    if (name) name[0] = 0;
    g->find_name[0] = 0;
    // With the handle cleared, further calls come back here and give null again until find_file
    // starts a new search.
    end_search(g);
    return nullptr;
  }
  const std::string &n = s->names[s->next++];
  // Longer names are cut to fit find_name. No buffer size is passed in, so the caller's name needs
  // as much room as find_name.
  const size_t len = std::min(n.size(), sizeof g->find_name - 1);
  std::memcpy(g->find_name, n.data(), len);
  g->find_name[len] = 0;
  if (name) std::memcpy(name, g->find_name, len + 1);
  return name;
}

win_file *open_with(const char *path, uint32_t mode, int *err) {
  return win_file_open(path, mode, err);
}

}  // namespace

extern "C" {

file_handle *open_file(const char *path, uint32_t bits) {
  if (!path || !*path) return nullptr;
  const bool lib = rec_path_is_lib(path);
  bool write = !(bits & rec_open_read_only) && !lib;
  uint32_t extra = 0;
  if (bits & rec_open_create) extra |= win_open_create | win_open_truncate;
  if (bits & rec_open_exclusive) extra |= win_open_exclusive;
  if (bits & rec_open_delete_on_close) extra |= win_open_delete_on_close;
  auto mode_of = [&](bool w) {
    uint32_t m = win_open_read | extra;
    if (w)
      m |= win_open_write;
    else
      m &= ~win_open_truncate;  // nothing to empty without write access
    return m;
  };
  int err = 0;
  uint32_t mode = mode_of(write);
  win_file *f = open_with(path, mode, &err);
  // The second try uses the opposite access: a file that refuses writing is opened for reading,
  // and the other way round. A handle therefore doesn't prove that writing will work. Library
  // paths are never tried with write access.
  if (!f && !lib) {
    write = !write;
    mode = mode_of(write);
    f = open_with(path, mode, &err);
  }
  if (!f) return nullptr;
  return new file_handle{f, 0, mode, (bits & rec_open_append) != 0};
}

uint32_t read_file(file_handle *h, void *buf, uint32_t count) {
  if (!h || !buf) return 0;
  size_t got = 0;
  const int rc = win_file_read_at(h->file, h->pos, buf, count, &got);
  // A short read is a success with fewer bytes: asking for 100 at position 60 of an 80-byte file
  // returns 20 and moves to 80. A return of 0 can mean end of file or failure.
  if (rc != win_ok && rc != win_err_short) return 0;
  if (rc == win_ok) got = count;
  h->pos += static_cast<int64_t>(got);
  return static_cast<uint32_t>(got);
}

uint32_t write_file(file_handle *h, const void *buf, uint32_t count) {
  if (!h || (!buf && count)) return 0;
  // The size is fetched for every write, so an earlier seek doesn't matter and growth through
  // other handles is followed.
  if (h->append && win_file_size(h->file, &h->pos) != win_ok) return 0;
  if (win_file_write_at(h->file, h->pos, buf, count) != win_ok) return 0;
  h->pos += count;
  return count;
}

int64_t lseek_file(file_handle *h, uint32_t off_lo, uint32_t off_hi, int32_t origin) {
  if (!h) return -1;
  // The two halves form one signed offset: 0xFFFFFFF0 and 0xFFFFFFFF make -16, which from the end
  // of a 100-byte file gives 84.
  const int64_t off = join_i64(off_lo, off_hi);
  int64_t base = 0;
  if (origin == rec_seek_cur) {
    base = h->pos;
  } else if (origin != rec_seek_set && win_file_size(h->file, &base) != win_ok) {
    return -1;
  }
  // Tested before adding, as signed overflow is undefined. A refused seek leaves pos unchanged; a
  // position past the end is accepted.
  if ((off > 0 && base > INT64_MAX - off) || base + off < 0) return -1;
  h->pos = base + off;
  return h->pos;
}

int32_t truncate_file(file_handle *h) {
  if (!h) return 0;
  h->pos = 0;
  return win_file_set_size(h->file, 0) == win_ok ? 1 : 0;
}

file_handle *dup_file(file_handle *h) {
  if (!h) return nullptr;
  int err = 0;
  // The copy opens the same path again, so flags that act on opening or closing are dropped:
  // truncate, for one, would empty the file being copied.
  const uint32_t mode = h->mode & ~(win_open_create | win_open_truncate | win_open_exclusive |
                                    win_open_delete_on_close);
  win_file *f = open_with(win_file_path(h->file), mode, &err);
  if (!f) return nullptr;
  return new file_handle{f, h->pos, mode, h->append};
}

int32_t close_handle(file_handle *h) {
  if (!h) return 0;
  const int rc = win_file_close(h->file);
  // Freed even when closing fails, so the handle must not be used again whatever is returned.
  delete h;
  return rc == win_ok ? 1 : 0;
}

int32_t delete_file(const char *path) {
  return path && *path && win_file_delete(path) == win_ok ? 1 : 0;
}

// The file still belongs to the handle; close it through close_handle.
win_file *file_handle_file(file_handle *h) {
  return h ? h->file : nullptr;
}

char *find_file(const char *pattern, char *name) {
  global_block *g = globals_block();
  end_search(g);
  if (!pattern || !*pattern) return next_name(g, name);
  std::string p = pattern;
  for (char &c : p)
    if (c == '\\') c = '/';
  const size_t cut = p.rfind('/');
  const std::string folder = cut == std::string::npos ? "." : (cut == 0 ? "/" : p.substr(0, cut));
  const std::string wild = cut == std::string::npos ? p : p.substr(cut + 1);
  auto *s = new file_search;
  // A folder that can't be opened leaves the list empty, which callers see as no match.
  if (DIR *d = opendir(folder.c_str())) {
    while (dirent *e = readdir(d)) {
      if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
      if (wild_match(wild.c_str(), e->d_name)) s->names.push_back(e->d_name);
    }
    closedir(d);
  }
  // readdir promises no order. The list is complete before the first name goes out, so files
  // created or deleted later don't change it.
  std::sort(s->names.begin(), s->names.end());
  g->find_handle = s;
  return next_name(g, name);
}

// The pattern argument is ignored: the search lives in the global block, and a new find_file
// replaces it.
char *next_file(const char *, char *name) {
  return next_name(globals_block(), name);
}

}  // extern "C"
