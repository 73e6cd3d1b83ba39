// Case-blind file names: data copied from Windows names its files in any case, and the run time
// asks for them in its own; these find the real name in a folder.
#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/win/file.h"

namespace {

unsigned char fold(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

bool same_nocase(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (fold(static_cast<unsigned char>(*a)) != fold(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

bool bad_name(const char *name) {
  return !*name || strchr(name, '/') || !strcmp(name, ".") || !strcmp(name, "..");
}

int copy_out(const std::string &s, char *out, size_t size) {
  if (s.size() >= size) {
    out[0] = 0;
    return win_err_invalid;
  }
  memcpy(out, s.c_str(), s.size() + 1);
  return win_ok;
}

// The real name of the entry matching name case-blind, or the win_err_* code.
int find_real(const char *folder, const char *name, std::string *real) {
  DIR *d = opendir(*folder ? folder : ".");
  if (!d) return win_error_from_errno(errno);
  real->clear();
  while (dirent *e = readdir(d)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    if (!same_nocase(e->d_name, name)) continue;
    if (!strcmp(e->d_name, name)) {
      *real = e->d_name;
      break;
    }
    // readdir's order is the file system's; the first in byte order keeps the answer stable.
    if (real->empty() || strcmp(e->d_name, real->c_str()) < 0) *real = e->d_name;
  }
  closedir(d);
  return real->empty() ? win_err_not_found : win_ok;
}

}  // namespace

extern "C" {

int win_find_file_nocase(const char *folder, const char *name, char *out, size_t size) {
  if (!out || !size) return win_err_invalid;
  out[0] = 0;
  if (!folder || !name || bad_name(name)) return win_err_invalid;
  std::string real;
  int rc = find_real(folder, name, &real);
  return rc == win_ok ? copy_out(real, out, size) : rc;
}

int win_resolve_nocase(const char *folder, const char *name, char *out, size_t size) {
  if (!out || !size) return win_err_invalid;
  out[0] = 0;
  if (!folder || !name || bad_name(name)) return win_err_invalid;
  std::string real;
  int rc = find_real(folder, name, &real);
  if (rc == win_err_not_found) {
    real = name;
  } else if (rc != win_ok) {
    return rc;
  }
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += real;
  int out_rc = copy_out(path, out, size);
  return out_rc != win_ok ? out_rc : rc;
}

}  // extern "C"
