// The spool file: each ended page appended as its image (rows of page_width bytes, trailing
// blanks ended by a NUL, "^" blanked when the report asks), in a private folder of the user's,
// and the hand-over to the page-printer thread; the last page waits until all were printed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "global_block.h"
#include "input.h"
#include "preview.h"
#include "pws.h"
#include "rptrun_internal.h"
#include "rt/error.h"
#include "spooler.h"

namespace {

constexpr int write_tries = 50;   // a page write is tried this often before the disk counts full
constexpr int create_tries = 20;  // new names tried in each folder

// A folder of the user's own for spool files: made 0700 when missing; an existing one must be
// a real folder (no link) of this user that nobody else may enter.
bool private_folder(const std::string &path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  return (st.st_mode & 077) == 0;
}

// The folders tried in order: the run-time folder, the temporary folder, the data folder.
std::vector<std::string> spool_folders() {
  std::vector<std::string> out;
  const std::string user = std::to_string(geteuid());
  if (const char *run = getenv("XDG_RUNTIME_DIR"); run && *run)
    out.push_back(std::string(run) + "/vanta_spool");
  const char *tmp = getenv("TMPDIR");
  out.push_back(std::string(tmp && *tmp ? tmp : "/tmp") + "/vanta_spool_" + user);
  if (const char *data = globals_block()->data_dir; *data)
    out.push_back(std::string(data) + "/vanta_spool_" + user);
  return out;
}

// Creates a new spool file (never an existing one, never through a link) and opens it twice.
bool create_spool(rpt_state *rs) {
  static thread_local std::mt19937 numbers{std::random_device{}()};
  for (const std::string &folder : spool_folders()) {
    if (!private_folder(folder)) continue;
    for (int i = 0; i < create_tries; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "vanta_vuz_%05u.tor", unsigned(numbers() % 100000));
      const std::string path = folder + "/" + name;
      const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        break;  // this folder takes no file: the next one
      }
      const int rd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (rd < 0) {
        close(fd);
        unlink(path.c_str());
        break;
      }
      std::snprintf(rs->spool_path, sizeof rs->spool_path, "%s", path.c_str());
      rs->spool_write = fd;
      rs->spool_read = rd;
      return true;
    }
  }
  return false;
}

// The page image: each row's trailing blanks end at a NUL unless the report keeps them.
std::string page_image(const rpt_state *rs, const pg_env *e) {
  const int32_t rows = rs->page_length, width = rs->page_width;
  std::string image(static_cast<size_t>(rows) * width, ' ');
  for (int32_t r = 0; r < rows; ++r) {
    char *dst = image.data() + static_cast<size_t>(r) * width;
    std::memcpy(dst, rs->page_text + 1 + static_cast<size_t>(r) * width, width);
    if (e->env_flags & env_caret_blank) std::replace(dst, dst + width, '^', ' ');
    if (!(e->env_flags & env_keep_blanks)) {
      int32_t end = width;
      // Four blanks at a time first, then byte by byte.
      while (end >= 4 && std::memcmp(dst + end - 4, "    ", 4) == 0) end -= 4;
      while (end > 0 && dst[end - 1] == ' ') --end;
      if (end < width) dst[end] = 0;
    }
  }
  return image;
}

bool write_page(rpt_state *rs, const std::string &image) {
  const off_t at = off_t(rs->lines_spooled) * rs->page_width;
  for (int i = 0; i < write_tries; ++i) {
    const ssize_t n = pwrite(rs->spool_write, image.data(), image.size(), at);
    if (n == ssize_t(image.size())) return true;
  }
  return false;
}

void disk_full(rpt_state *rs) {
  rpt::say(msg_engine_fault, "?Disk full spooling report printer file");
  rs->print_error = 1;
}

// The hold of the preview's re-output on a report state and the report's work scopes open on it.
struct work_gate {
  int32_t working = 0;  // threads inside a report_work scope
  bool held = false;
  std::thread::id holder;
};
std::mutex gates_lock;
std::condition_variable gates_cv;
std::map<const rpt_state *, work_gate> gates;
// The states this thread is inside a report_work scope of, innermost last.
thread_local std::vector<const rpt_state *> entered;

bool last_spooled(rpt_state *rs) {
  rpt_spooler *s = rs->spooler;
  if (!s) return true;
  std::lock_guard<std::mutex> g(s->m);
  return s->last_spooled || s->closing;
}

}  // namespace

namespace rpt {

report_work::report_work(rpt_state *rs) : rs_(rs) {
  if (!rs) return;
  const bool nested = std::find(entered.begin(), entered.end(), rs) != entered.end();
  entered.push_back(rs);
  if (nested) return;
  std::unique_lock<std::mutex> l(gates_lock);
  // The hold's entry goes when it is released: it is looked up again at each wake-up.
  gates_cv.wait(l, [&] {
    auto it = gates.find(rs);
    return it == gates.end() || !it->second.held || it->second.holder == std::this_thread::get_id();
  });
  ++gates[rs].working;
}

report_work::~report_work() {
  if (!rs_) return;
  entered.pop_back();
  if (std::find(entered.begin(), entered.end(), rs_) != entered.end()) return;
  {
    std::lock_guard<std::mutex> l(gates_lock);
    auto it = gates.find(rs_);
    if (it != gates.end() && --it->second.working <= 0 && !it->second.held) gates.erase(it);
  }
  gates_cv.notify_all();
}

void hold_report(rpt_state *rs) {
  std::unique_lock<std::mutex> l(gates_lock);
  work_gate &g = gates[rs];
  g.held = true;
  g.holder = std::this_thread::get_id();
  // The report's thread waiting in its last page for the page printer touches the state no
  // more; the spooler's flag is looked at now and then, as its changes are not told here.
  while (g.working > 0 && !last_spooled(rs)) gates_cv.wait_for(l, std::chrono::milliseconds(5));
}

void release_report(rpt_state *rs) {
  {
    std::lock_guard<std::mutex> l(gates_lock);
    auto it = gates.find(rs);
    if (it != gates.end()) {
      it->second.held = false;
      if (it->second.working <= 0) gates.erase(it);
    }
  }
  gates_cv.notify_all();
}

void spool_page(PWS *w, rpt_state *rs, pg_env *e) {
  pws_use(w, +1);
  ++rs->spool_depth;
  w->pws_flags11 &= ~pws11_input;
  const bool last = e->last_page != 0;
  bool spooled = false;
  if (rs->print_error || !rs->page_text || rs->page_length <= 0 || rs->page_width <= 0) {
    // Nothing more is spooled after an error or a cancel.
  } else if (!rs->spooler && !(rs->spool_write > 0 || create_spool(rs))) {
    disk_full(rs);
  } else if (!rs->spooler && !start_page_printer(w, rs)) {
    disk_full(rs);
  } else if (w->pws_flags8 & pws8_drop_page) {
    w->pws_flags8 &= ~pws8_drop_page;
    rs->page_open = 0;
    rs->header_done = rs->footer_done = 0;
    e->page_no += 1;
    e->cur_row = 0;
    spooled = true;
  } else {
    const std::string image = page_image(rs, e);
    if (!write_page(rs, image)) {
      disk_full(rs);
    } else {
      if (rpt_page_sink s = page_sink(); s.page)
        s.page(s.context, w, rs, image.data(), rs->page_length, rs->page_width);
      rs->page_open = 0;
      rs->header_done = rs->footer_done = 0;
      rs->pages_shown = rs->lines_spooled / rs->page_length + 1;
      char n[16];
      std::snprintf(n, sizeof n, "%d", rs->pages_shown);
      status2(n);
      e->page_no += 1;
      e->cur_row = 0;
      rs->lines_spooled += rs->page_length;
      // A page still being placed when the report ended is not printed.
      if (!(last && rs->line_busy)) rs->pages_queued.fetch_add(1);
      spooled = true;
    }
  }
  if (spooled || (last && rs->spooler)) {
    if (last) rs->end_waiting = 1;
    {
      std::lock_guard<std::mutex> g(rs->spooler->m);
      if (last) rs->spooler->last_spooled = true;
    }
    if (last) preview_report_spooled(rs);
    wake_page_printer(rs);
    // A key of the preview that only this thread may run is run between pages.
    if (!last) take_report_errand(rs);
    if (last) {
      wait_page_printer(rs);
      rs->end_waiting = 0;
      reset_ctrlc();
      rs->section_mark = 1000;
      rs->spool_open = 0;
      rs->printer_page_open = 0;
    }
  }
  w->pws_flags11 &= ~pws11_input;
  --rs->spool_depth;
  pws_use(w, -1);
}

void spool_close(rpt_state *rs) {
  if (!rs) return;
  if (rpt_spooler *s = rs->spooler) {
    {
      std::lock_guard<std::mutex> g(s->m);
      s->closing = true;
    }
    s->cv.notify_all();
    if (s->thread.joinable()) s->thread.join();
    delete s;
    rs->spooler = nullptr;
  }
  if (rs->spool_write > 0) close(rs->spool_write);
  if (rs->spool_read > 0) close(rs->spool_read);
  rs->spool_write = rs->spool_read = -1;
  if (rs->spool_path[0]) unlink(rs->spool_path);
  rs->spool_path[0] = 0;
  rs->page_ready_event = nullptr;
}

}  // namespace rpt
