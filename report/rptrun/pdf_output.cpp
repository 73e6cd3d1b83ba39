// PDF output: the PDF file's name, the PDF printer's settings file pointed at it and put back,
// the wait for the finished PDF, and the end of a PDF report with its mail step.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "pdf_output.h"
#include "platform/win/process.h"
#include "rptrun_internal.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/userprefs.h"
#include "viewer.h"

namespace {

constexpr char reader_key[] = "ACROBAT PATH";
constexpr char section[] = "Parameters";
constexpr char station_key[] = "PDF995 PATH";

// Module-wide: two PDF reports at once in one process share the printer's settings file.
std::mutex driver_lock;
std::string ini_path;      // the settings file pointed at the report's PDF ("" = none)
std::string saved_output;  // its "Output File" before that
bool saved = false;        // saved_output is to be put back

std::string setting(const char *key) {
  char v[260] = {};
  up_setting(nullptr, -1, key, v, sizeof v);
  return v;
}

// The built-in printer's own settings file.
std::string own_ini() {
  char cfg[4096];
  if (win_special_folder(win_folder_config, cfg, sizeof cfg) != win_ok) return "";
  const std::string dir = std::string(cfg) + "/vanta";
  mkdir(cfg, 0700);
  mkdir(dir.c_str(), 0700);
  return dir + "/pdf_printer.ini";
}

bool openable(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// The settings file in force: the station's, else the built-in printer's own.
std::string settings_file() {
  char v[260] = {};
  acc_station_get(station_key, v, sizeof v);
  std::string p = v;
  if (!p.empty() && !openable(p)) {
    acc_station_set(station_key, "");  // a file that is not there is forgotten
    p.clear();
  }
  return p.empty() ? own_ini() : p;
}

void sleep_ms(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

namespace rpt {

bool ini_read(const std::string &path, const char *sect, const char *key, std::string *out) {
  up_file *f = up_file_open(path.c_str());
  if (!f) return false;
  const char *v = up_file_get(f, sect, key);
  if (v) *out = v;
  up_file_close(f);
  return v != nullptr;
}

bool ini_write(const std::string &path, const char *sect, const char *key,
               const std::string &value) {
  up_file *f = up_file_open(path.c_str());
  if (!f) return false;
  const int r = up_file_set(f, sect, key, value.c_str());
  up_file_close(f);
  return r == up_ok;
}

std::string pdf_folder() {
  std::string f = setting("PDF FOLDER");
  std::string u = f;
  for (char &c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (f.empty() || u.find("MY DOCUMENTS") != std::string::npos ||
      u.find("MY_DOCUMENTS") != std::string::npos || u.find("MYDOCUMENTS") != std::string::npos) {
    char docs[4096];
    f = win_special_folder(win_folder_documents, docs, sizeof docs) == win_ok ? docs : ".";
  }
  if (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
  return f;
}

std::string pdf_new_name(const std::string &folder) {
  char name[32];
  for (int n = 1; n <= 99999; ++n) {
    std::snprintf(name, sizeof name, "/vanta_pdf_%05d.pdf", n);
    const std::string path = folder + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      close(fd);
      return path;
    }
    // A folder where nothing can be made yields no name, not a long search.
    if (errno != EEXIST) return "";
  }
  return "";
}

bool pdf_point_driver(const std::string &path) {
  const std::string off = setting("PDF995 INI FILE");
  if (!off.empty() && (off[0] == 'N' || off[0] == 'n')) return true;
  std::lock_guard<std::mutex> g(driver_lock);
  const std::string ini = settings_file();
  if (ini.empty()) return false;
  std::string before;
  ini_read(ini, section, "Output File", &before);
  if (!ini_write(ini, section, "Output File", path) || !ini_write(ini, section, "User File", path))
    return false;
  // The value of the first report pointing it is the one to put back.
  if (!saved || ini != ini_path) saved_output = before;
  ini_path = ini;
  saved = true;
  return true;
}

void pdf_restore_driver() {
  std::lock_guard<std::mutex> g(driver_lock);
  if (!saved) return;
  ini_write(ini_path, section, "Output File", saved_output);
  saved = false;
}

bool pdf_wait_for(const std::string &path, int polls) {
  off_t last = 0;
  for (int i = 0; i < polls; ++i) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      if (st.st_size != 0 && st.st_size == last) return true;
      last = st.st_size;
    }
    sleep_ms(100);
  }
  return false;
}

void pdf_drop(rpt_state *rs) {
  if (!rs->to_pdf) return;
  pdf_restore_driver();
  rs->to_pdf = rs->to_mail = 0;
}

bool pdf_show(const std::string &path) {
  char v[260] = {};
  acc_station_get(reader_key, v, sizeof v);
  std::string reader = v;
  // A reader that is not there (uninstalled, moved) gives way to the desktop's opener.
  if (!reader.empty() && viewer_program(reader).empty()) reader.clear();
  bool started = false;
  if (!reader.empty() || !viewer_program("").empty()) started = viewer_start(reader, path) == 0;
  if (started) return true;
  // The PDF is made: a reader that is not there or would not start takes nothing from it. The
  // user is told where it is, and the reader set (if any) is forgotten.
  if (v[0]) acc_station_set(reader_key, "");
  status(("Report Done: the PDF is " + path +
          " (no program to show it: set one in the station setting \"ACROBAT PATH\")")
             .c_str());
  return true;
}

bool pdf_finish(PWS *w, rpt_state *rs, bool *shown) {
  if (shown) *shown = false;
  pdf_restore_driver();
  const std::string path = rs->out_path;
  const bool mail = rs->to_mail != 0;
  rs->to_pdf = 0;
  bool ok = true;
  if (rs->print_error) {
    // A report that was cancelled or failed is neither checked nor mailed.
    ok = false;
  } else {
    rs->pdf_wait = 1;
    // The built-in printer renames the finished file into place: a complete file is there now.
    // An outside printer may still be writing it: Retry waits again.
    while (!pdf_wait_for(path, 100)) {
      const size_t slash = path.find_last_of("/\\");
      const std::string q =
          "Vanta email is waiting for a PDF file to be created, but can't\rfind it. Your PDF "
          "printer must create the PDF in this folder:\r" +
          path.substr(0, slash == std::string::npos ? 0 : slash) +
          "\rIf the PDF is waiting for a response from you, please save it\rto continue to the "
          "email page.\rWait for it again?";
      // Without mail there is no one to wait for: the PDF printer failed.
      if (!mail || !msg_ask(0, q.c_str(), 0, 0)) {
        say(msg_plain, ("The PDF file " + path + " was not made.").c_str());
        ok = false;
        break;
      }
    }
    if (ok && mail) {
      ok = mail_report(w, rs, path);
    } else if (ok) {
      ok = pdf_show(path);
      if (shown) *shown = ok;
    }
    rs->pdf_wait = 0;
  }
  rs->to_mail = 0;
  return ok;
}

}  // namespace rpt
