// The job screen's smaller handlers: closing and re-opening a job through its flag codes, the
// job's picture or PDF file opened in a viewer, and the double click that opens a listed time
// ticket, journal entry or purchase invoice on its own screen.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "job.h"
#include "platform/ui/keys.h"

// Handles three kinds of events on the job screen: changed flag codes, a file picked or opened
// from a prompt, and a double click on a listed document. job_status accepts code 1 only if
// may_close agrees, which judges by the sub-job links and billed states already on the screen.
// job_graphic collects folders and programs through job_paths_now and leaves the search and the
// start of the viewer to job_open_file, which reports through its result and shows no message
// itself. job_double_click files a job under change before it opens the other screen. The handlers
// share the job block and the prompt state in the PWS.
extern char **environ;

namespace {

constexpr uint32_t sys_ask_refile = 0x800;
constexpr uint16_t ev_exit = 13, ev_double_click = 33, key_double_click = 342;
constexpr size_t path_room = 200;

std::string input_text(PWS *w) {
  // The length is bounded by the buffer, so a full buffer without a terminator is still read
  // correctly.
  return std::string(w->input_buf, strnlen(w->input_buf, sizeof w->input_buf));
}

void put_input(PWS *w, const std::string &t) {
  str_copy(t.c_str(), w->input_buf, sizeof w->input_buf - 1);
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

// The codes of a list without one code (every occurrence).
std::string without(std::string codes, const char *code) {
  std::vector<char> buf(codes.begin(), codes.end());
  buf.push_back('\0');
  buf.resize(buf.size() + 4, '\0');
  // The list is edited in place, so it works on a writable copy with a few spare bytes. Each call
  // that removes something is followed by another, until no occurrence is left.
  while (str_list_remove(buf.data(), code)) {
  }
  return std::string(buf.data());
}

bool holds_code(const std::string &codes, const char *code) {
  return without(codes, code) != codes;
}

// Whether the job may be closed: no open sub-job, and un-billed lines only when the user says
// so. A refusal has been said.
bool may_close(job_block *b, int16_t db) {
  const uint16_t sj = jp(b, "SJ");
  // A screen without the SJ prompt has p 0 and skips the loop. Lines without a link name no
  // sub-job and are passed over.
  for (int line = 1; sj && line <= job_lines(sj); ++line) {
    const int64_t dma = job_link(sj, line);
    if (!dma) continue;
    std::unique_ptr<memory_module, void (*)(memory_module *)> sub(job_read(db, dma),
                                                                  [](memory_module *m) {
                                                                    if (m) sb_free_module(m);
                                                                  });
    if (sub && !(job_flags(sub.get()) & job_flag_closed)) {
      msg_show(msg_refusal, "This job has open sub-jobs. It can't be closed.");
      return false;
    }
  }
  for (const char *label : {"TTB", "GJB", "PIB"}) {
    const uint16_t p = jp(b, label);
    for (int line = 1; p && line <= job_lines(p); ++line) {
      const std::string billed = job_text(p, line);
      // show_sections fills rows without gaps, so the first empty state is the end of the list.
      if (billed.empty()) break;
      // "No" and "Part" both count as un-billed. The question is asked once, at the first such
      // row, and its answer decides for all three sections.
      if (upper(billed) != "YES")
        return msg_ask(msg_default_no | msg_yes_no, "This job has un-billed items. Close anyway",
                       10, 20) != 0;
    }
  }
  return true;
}

// The viewer's start: no shell, the file one argument, no descriptor of ours handed on. The
// child is reaped by a thread of its own so that it is not waited for here.
bool spawn_viewer(const std::string &program, const std::vector<std::string> &args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 0, 1 and 2 stay open for the viewer; everything from 3 up is closed in the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  std::vector<char *> argv;
  // The spawn call wants non-const pointers. They point into program and args, which outlive the
  // call, and the list must end with a null.
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // A bare program name is searched for along PATH, while a name with a slash is used as the path
  // it is.
  const int rc = program.find('/') == std::string::npos
                     ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                     : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  // The thread takes pid by value because this method returns before the child ends. Without the
  // wait, a closed viewer would remain as a zombie process.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

bool exists(const std::string &path) {
  // This tests presence only: a directory passes too, and nothing is said about the right to read.
  return !path.empty() && access(path.c_str(), F_OK) == 0;
}

std::string station(const char *key) {
  char v[path_room + 1] = {};
  acc_station_get(key, v, sizeof v);
  return v;
}

std::string user_setting(const char *key) {
  char v[path_room + 1] = {};
  up_setting(nullptr, -1, key, v, sizeof v);
  return v;
}

void kept_in_room(std::string &s) {
  // Texts of 200 characters or more are cut to 199.
  if (s.size() >= path_room) s.resize(path_room - 1);
}

}  // namespace

job_paths job_paths_now() {
  // base_path and picture_viewer are not set here and keep what job_paths gives them.
  job_paths p;
  p.pdf_program = station("ACROBAT PATH");
  p.pdf_folder = user_setting("PDF FOLDER");
  p.picture_folder = station("PICTURE FOLDER");
  p.system_folder = globals_block()->system_dir;
  for (std::string *s : {&p.pdf_program, &p.pdf_folder, &p.picture_folder, &p.base_path})
    kept_in_room(*s);
  return p;
}

job_open_result job_open_file(const job_paths &paths, const std::string &text) {
  job_open_result r;
  // No text is not an error: the result comes back with no message and nothing started.
  if (text.empty()) return r;
  std::string name = text;
  // A name without any dot is taken for a PDF, so "plan7" becomes "plan7.PDF". The kind is then
  // judged without regard to case.
  if (name.find('.') == std::string::npos) name += ".PDF";
  const bool pdf = upper(name).find(".PDF") != std::string::npos;
  // Each kind prefers its own folder and falls back on the other one when that is not set.
  std::string folder =
      pdf ? (paths.pdf_folder.empty() ? paths.picture_folder : paths.pdf_folder)
          : (paths.picture_folder.empty() ? paths.pdf_folder : paths.picture_folder);
  // A leading backslash marks a full path, and so does a colon below; neither gets a folder in
  // front. This must be tested before backslashes are turned into slashes.
  if (name[0] == '\\') folder.clear();
  if (name.find(':') == std::string::npos && !folder.empty()) {
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    name = folder + name;
  }
  for (char &c : name)
    if (c == '\\') c = '/';
  if (!exists(name)) {
    // The second try looks under the system folder for the text as it was typed, without the added
    // ".PDF".
    std::string other = paths.base_path + paths.system_folder;
    if (!other.empty() && other.back() != '/') other += '/';
    other += text;
    for (char &c : other)
      if (c == '\\') c = '/';
    if (!exists(other)) {
      r.message = "PDF file not found";
      return r;
    }
    name = other;
  }
  r.file = name;
  // Without a PDF program, the picture viewer opens PDF files as well.
  r.program = pdf && !paths.pdf_program.empty() ? paths.pdf_program : paths.picture_viewer;
  r.started = spawn_viewer(r.program, {name});
  if (!r.started)
    r.message = "The program " + r.program + " to show " + name + " could not be started";
  return r;
}

int32_t job_status() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (!b) return 0;
  const uint16_t fl = jp(b, "FL");
  const std::string typed = input_text(w);
  if (holds_code(typed, "1")) {
    const std::string shown(w->entry_value, strnlen(w->entry_value, sizeof w->entry_value));
    // The earlier codes go back into the prompt before the question, so a refusal only has to
    // restore the input buffer and hold the cursor here.
    job_put(fl, shown);
    if (!may_close(b, static_cast<int16_t>(w->db_number))) {
      put_input(w, shown);
      w->pws_flags1 |= pws1_stay;
      return 1;
    }
  }
  // The codes without close and class go to did_it_change, so that a closed job can be opened.
  job_put(fl, without(without(typed, "0"), "1"));
  // The shortened list stands in the prompt for this call alone. Prompt and input buffer then get
  // the typed codes back, 0 and 1 included.
  job_did_it_change();
  job_put(fl, typed);
  put_input(w, typed);
  return 0;
}

int32_t job_graphic() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (!b) return 0;
  const uint16_t p = w->cur_prompt, line = w->cur_line;
  const uint16_t event = w->pmt_ctl.exit_code, key = w->pmt_ctl.end_key;
  job_paths paths = job_paths_now();
  // The "*" key picks a file and stores its name on the current line without opening it; a
  // cancelled pick changes nothing.
  if (event == ev_exit && key == '*') {
    const std::string &start = paths.pdf_folder.empty() ? paths.picture_folder : paths.pdf_folder;
    char picked[path_room + 60] = {};
    if (sb_pick_file(picked, start.c_str(), start.empty() ? 2 : 1, "") && picked[0]) {
      job_put(p, picked, line);
      put_input(w, picked);
    }
    return 0;
  }
  // A double click can arrive as an event or as one of two key codes, and one of them is enough.
  if (event != ev_double_click && key != ui_mouse_left_double && key != key_double_click) return 0;
  const std::string text = job_text(p, line);
  if (text.empty()) return 0;
  const job_open_result r = job_open_file(paths, text);
  if (!r.message.empty()) msg_show(msg_refusal, r.message.c_str());
  return 0;
}

int32_t job_double_click() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (!b) return 0;
  const uint16_t p = w->cur_prompt;
  const char *screen_name = nullptr;
  // The test for zero matters: jp gives 0 for a label the screen lacks, which would otherwise
  // match a current prompt of 0.
  if (p && p == jp(b, "TT")) screen_name = "timeticket";
  if (p && p == jp(b, "GJ")) screen_name = "invjob";
  if (p && p == jp(b, "PI")) screen_name = "pi";
  if (!screen_name) return 0;
  if (w->pmt_ctl.end_key != ui_mouse_left_double && w->pmt_ctl.end_key != key_double_click &&
      w->pmt_ctl.exit_code != ev_double_click)
    return 0;
  if (b->edit_mode) {
    // The changed job is filed quietly first.
    global_block *gb = globals_block();
    const uint32_t kept_flags = gb->system_flags;
    const int64_t kept_dma = b->head.job_dma;
    gb->system_flags &= ~sys_ask_refile;
    job_file();
    // Only the one bit is restored, so other system flags that job_file may have changed keep
    // their new values.
    gb->system_flags = (gb->system_flags & ~sys_ask_refile) | (kept_flags & sys_ask_refile);
    // Filing can leave the block without a job. The old link is put back so that the block still
    // names the job when the other screen opens.
    if (!b->head.job_dma) b->head.job_dma = kept_dma;
  }
  str_copy(screen_name, w->func_arg, sizeof w->func_arg - 1);
  const uint16_t kept_event = w->pmt_ctl.exit_code;
  w->pmt_ctl.exit_code = ev_double_click;  // the help opens on a double click
  shelp_any();
  w->pmt_ctl.exit_code = kept_event;
  return 0;
}
