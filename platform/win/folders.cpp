// The special folders the run time asks for (documents, application data, settings, temporary
// files, home), from the XDG variables with their usual fallbacks.
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/process.h"

namespace {

// A variable's value when it holds an absolute path; XDG says to ignore relative ones.
bool absolute_env(const char *name, std::string *out) {
  const char *v = getenv(name);
  if (!v || v[0] != '/') return false;
  *out = v;
  return true;
}

std::string home_folder() {
  const char *h = getenv("HOME");
  if (h && *h) return h;
  long n = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(n > 0 ? static_cast<size_t>(n) : 16384);
  passwd pw;
  passwd *found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "/";
}

std::string config_folder() {
  std::string s;
  return absolute_env("XDG_CONFIG_HOME", &s) ? s : home_folder() + "/.config";
}

// The documents folder named in user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/..." or an absolute
// path in double quotes.
bool user_dirs_documents(std::string *out) {
  std::string path = config_folder() + "/user-dirs.dirs";
  FILE *f = fopen(path.c_str(), "re");
  if (!f) return false;
  const char key[] = "XDG_DOCUMENTS_DIR=";
  char line[4096];
  bool found = false;
  while (!found && fgets(line, sizeof line, f)) {
    if (strncmp(line, key, sizeof key - 1) != 0) continue;
    std::string v = line + sizeof key - 1;
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') continue;
    v = v.substr(1, v.size() - 2);
    if (v.compare(0, 5, "$HOME") == 0 && (v.size() == 5 || v[5] == '/')) {
      v = home_folder() + v.substr(5);
    }
    if (v.empty() || v[0] != '/') continue;
    *out = v;
    found = true;
  }
  fclose(f);
  return found;
}

}  // namespace

extern "C" {

int win_special_folder(win_folder which, char *out, size_t size) {
  if (!out || !size) return win_err_invalid;
  out[0] = 0;
  std::string path;
  switch (which) {
    case win_folder_documents:
      if (!absolute_env("XDG_DOCUMENTS_DIR", &path) && !user_dirs_documents(&path))
        path = home_folder() + "/Documents";
      break;
    case win_folder_app_data:
      if (!absolute_env("XDG_DATA_HOME", &path)) path = home_folder() + "/.local/share";
      break;
    case win_folder_config:
      path = config_folder();
      break;
    case win_folder_temp:
      if (!absolute_env("TMPDIR", &path)) path = "/tmp";
      break;
    case win_folder_home:
      path = home_folder();
      break;
    default:
      return win_err_invalid;
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.size() >= size) return win_err_invalid;
  memcpy(out, path.c_str(), path.size() + 1);
  return win_ok;
}

}  // extern "C"
