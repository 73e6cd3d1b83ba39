// Sectioned key=value files: read, escaped, and rewritten whole through a temporary file that
// is renamed over the old one, under a lock file shared by every process that writes them.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "platform/win/file.h"
#include "platform/win/thread.h"
#include "rt/string.h"
#include "rt/userprefs.h"

namespace {

// The folded key under which an entry is stored finds it whatever the case, while key keeps the
// spelling that is written back to the file.
struct entry {
  std::string key;    // as first written
  std::string value;  // unescaped
};
struct section {
  std::string name;                      // as first written
  std::map<std::string, entry> entries;  // by folded key
};
using content = std::map<std::string, section>;  // by folded name

// Two names are the same section or key when their folds are equal. The folds serve only as map
// keys and are not written out.
std::string fold(const char *s) {
  std::string f;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; ++p)
    f += static_cast<char>(str_upper_char(*p));
  return f;
}

// Keeps each name, key or value on one line and makes it read back unchanged through unescape.
// With special '=', the key a=b becomes a\=b.
std::string escape(const std::string &s, char special) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == special) {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// Reads an escaped text up to the first unescaped stop (0 = to the end); *rest after it.
std::string unescape(const std::string &s, size_t from, char stop, size_t *rest) {
  std::string out;
  size_t i = from;
  for (; i < s.size(); ++i) {
    char c = s[i];
    // A backslash takes the next character with it, so an escaped stop does not end the text: in
    // a\=b=c with stop '=', the result is a=b and *rest is 4, the second '='. A lone backslash at
    // the end of the text stands for itself.
    if (c == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else if (stop && c == stop) {
      break;
    } else {
      out += c;
    }
  }
  // When no stop was found this is s.size(), which parse takes as a missing ']' or '='.
  if (rest) *rest = i;
  return out;
}

// A null value removes the entry, and the section with its last entry. Otherwise the entry is made
// or its value replaced, so of duplicate lines in a file the last value wins under the first
// spelling.
void put(content &c, const std::string &sec, const std::string &key, const std::string *value) {
  std::string fs = fold(sec.c_str()), fk = fold(key.c_str());
  if (!value) {
    auto it = c.find(fs);
    if (it == c.end()) return;
    it->second.entries.erase(fk);
    if (it->second.entries.empty()) c.erase(it);
    return;
  }
  section &s = c[fs];
  if (s.name.empty()) s.name = sec;
  entry &e = s.entries[fk];
  if (e.key.empty()) e.key = key;
  e.value = *value;
}

// Comments, lines without '=' and sections without entries are not kept in the content, so the
// next rewrite of the file drops them. Entries ahead of the first header go to the section named
// "".
content parse(const std::string &text) {
  content c;
  std::string sec;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // Strips only a CRLF line end; a carriage return belonging to a value was written as \r by
    // escape.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t close = 0;
      std::string name = unescape(line, 1, ']', &close);
      if (close < line.size()) sec = name;
      continue;
    }
    size_t eq = 0;
    std::string key = unescape(line, 0, '=', &eq);
    if (eq >= line.size() || key.empty()) continue;  // no '=': not an entry
    std::string value = unescape(line, eq + 1, 0, nullptr);
    put(c, sec, key, &value);
  }
  return c;
}

std::string render(const content &c) {
  std::string out;
  for (const auto &[fs, s] : c) {
    out += "[" + escape(s.name, ']') + "]\n";
    for (const auto &[fk, e] : s.entries) {
      // A key must not read back as a comment or a section header.
      std::string key = escape(e.key, '=');
      if (key[0] == '#' || key[0] == '[') key.insert(0, 1, '\\');
      out += key + "=" + escape(e.value, 0) + "\n";
    }
  }
  return out;
}

// 1 = read (a missing file reads as empty), 0 = the file is there and could not be read.
int read_file(const std::string &path, std::string *text) {
  text->clear();
  FILE *f = std::fopen(path.c_str(), "rb");
  // Only a missing file counts as empty. Were another failure taken so, up_file_set would write
  // back a store holding nothing but its one new entry.
  if (!f) return errno == ENOENT ? 1 : 0;
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok ? 1 : 0;
}

// The temporary name is fixed, so callers must hold the file_lock of path. Readers need no lock:
// they find either the old file or the whole new one.
int write_atomically(const std::string &path, const std::string &text) {
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  // The data is flushed before the rename, so that a crash cannot leave the store's name on a file
  // whose contents never reached the disk.
  bool ok = done == text.size() && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return 0;
  }
  return 1;
}

// The lock file beside the store, held (byte 0, exclusive) while a writer reads, changes and
// renames. Locks never block; a writer that finds it taken tries again every millisecond.
class file_lock {
 public:
  explicit file_lock(const std::string &path) {
    int err = 0;
    // A file of its own is locked because the rename replaces the store: a lock on the old file
    // would not stop a writer that opens the new one.
    f_ = win_file_open((path + ".lck").c_str(), win_open_read | win_open_write | win_open_create,
                       &err);
    if (!f_) return;
    // Gives up after 30000 tries, at least about 30 seconds; held() then stays false and nothing
    // may be written.
    for (int tries = 0; tries < 30000; ++tries) {
      if (win_file_lock(f_, 0, 1, 1) == win_ok) {
        held_ = true;
        return;
      }
      win_sleep(1);
    }
  }
  ~file_lock() {
    if (!f_) return;
    if (held_) win_file_unlock(f_, 0, 1);
    win_file_close(f_);
  }
  bool held() const { return held_; }

 private:
  win_file *f_ = nullptr;
  bool held_ = false;
};

}  // namespace

// lock guards data between the threads of this process; file_lock keeps out other processes. path
// does not change after up_file_open.
struct up_file {
  std::mutex lock;
  std::string path;
  content data;
};

extern "C" {

up_file *up_file_open(const char *path) {
  if (!path || !*path) return nullptr;
  std::string text;
  if (!read_file(path, &text)) return nullptr;
  auto *f = new up_file;
  f->path = path;
  f->data = parse(text);
  return f;
}

int up_file_reload(up_file *f) {
  if (!f) return up_bad_argument;
  std::lock_guard<std::mutex> g(f->lock);
  std::string text;
  // A failed read leaves the data loaded before in place.
  if (!read_file(f->path, &text)) return up_io_error;
  f->data = parse(text);
  return up_ok;
}

void up_file_close(up_file *f) {
  delete f;
}

// The returned text belongs to f and is good only until a set, reload or close, so the caller must
// copy it before another thread can make one of these calls.
const char *up_file_get(up_file *f, const char *sec, const char *key) {
  if (!f || !sec || !key) return nullptr;
  std::lock_guard<std::mutex> g(f->lock);
  auto s = f->data.find(fold(sec));
  if (s == f->data.end()) return nullptr;
  auto e = s->second.entries.find(fold(key));
  return e == s->second.entries.end() ? nullptr : e->second.value.c_str();
}

int up_file_set(up_file *f, const char *sec, const char *key, const char *value) {
  if (!f || !sec || !key || !*key) return up_bad_argument;
  std::lock_guard<std::mutex> g(f->lock);
  file_lock held(f->path);
  if (!held.held()) return up_io_error;
  // The file is read again under the lock, so changes other processes made since the last load are
  // kept and become visible here too.
  std::string text;
  if (!read_file(f->path, &text)) return up_io_error;
  content now = parse(text);
  std::string v = value ? value : "";
  put(now, sec, key, value ? &v : nullptr);
  if (!write_atomically(f->path, render(now))) return up_io_error;
  // Memory follows the disk: when the write fails, data still holds the old values.
  f->data = std::move(now);
  return up_ok;
}

void up_file_each(up_file *f, const char *sec,
                  int (*fn)(const char *key, const char *value, void *context), void *context) {
  if (!f || !sec || !fn) return;
  section copy;  // fn may call back into f
  {
    std::lock_guard<std::mutex> g(f->lock);
    auto s = f->data.find(fold(sec));
    if (s == f->data.end()) return;
    copy = s->second;
  }
  for (const auto &[fk, e] : copy.entries) {
    // Entries come in the order of their folded keys, and a nonzero result from fn ends the walk.
    if (fn(e.key.c_str(), e.value.c_str(), context)) break;
  }
}

}  // extern "C"
