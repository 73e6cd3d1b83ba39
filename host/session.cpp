// The session harness: a company folder opened by the host in the caller's process, screens
// opened in screen threads, their input given as steps or keys, the wait until a screen waits
// for input, and the values, questions, pictures and shutdown around it.
#include "host/session.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/record.h"
#include "common/screen.h"
#include "draw/colours.h"
#include "global_block.h"
#include "host/host_window.h"
#include "input/auto_keys.h"
#include "input/key_wait.h"
#include "platform/gfx/text_record.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/window.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "pws.h"
#include "record/page_cache.h"
#include "record/record.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "screen/defs/screen_source.h"
#include "screen/nav/nav_loop.h"
#include "screen/run/open_screen.h"
#include "screen/run/screen_library.h"

namespace fs = std::filesystem;

struct session {
  session_options options{};
  PWS *main = nullptr;             // the host's main work space: every screen's parent
  std::vector<int16_t> databases;  // opened by the session, closed at its end
  std::vector<PWS *> screens;      // opened by the session, each held (use count) until the end
  bool installed_input = false;    // the session's prompt input is the loop's
  nav_input_fn previous_input = nullptr;
};

namespace {

constexpr uint16_t ev_enter = 1, ev_esc = 6, ev_key = 14;

struct step {
  uint16_t event, key;
  bool has_text;
  std::string text;
};

// What the session's prompt input knows of each screen (under lock).
struct screen_input {
  std::deque<step> steps;  // given and not taken yet
  bool waiting = false;    // the screen waits in the session's prompt input now
  std::string line;        // keys typed since the last step (steps mode)
  bool typed = false;      // line holds something typed
};

std::mutex seen_lock;
std::condition_variable changed;
std::map<PWS *, screen_input> inputs;
session *current = nullptr;  // the running session (one per process)

bool shutting_down() {
  return globals_block()->run_state.load() == gb_shutting_down;
}

std::string one_line(const char *t) {
  std::string s;
  for (; t && *t && static_cast<unsigned char>(*t) != text_sep_element; ++t) s += *t;
  return s;
}

// The session's prompt input (a nav_input_fn): each screen takes its own steps and waits for
// the next one while it has none, until the run state says the process is ending.
int32_t session_input(PWS *w, uint16_t) {
  if (!w) return 0;
  step s{};
  {
    std::unique_lock<std::mutex> g(seen_lock);
    screen_input &in = inputs[w];
    in.waiting = true;
    changed.notify_all();
    // In slices: the end of the run is said by the run state, which wakes nobody.
    while (in.steps.empty() && !shutting_down()) changed.wait_for(g, std::chrono::milliseconds(20));
    in.waiting = false;
    if (in.steps.empty()) {
      w->pws_flags3 |= pws3_quit_now;  // the host is shutting down: the screen ends now
      w->pmt_ctl.exit_code = 0;
      return 0;
    }
    s = in.steps.front();
    in.steps.pop_front();
  }
  w->pmt_ctl.exit_code = s.event;
  w->pmt_ctl.end_key = s.key;
  if (!s.has_text) return 1;
  const int16_t prompt = static_cast<int16_t>(w->cur_prompt);
  const int16_t line = static_cast<int16_t>(std::max<uint16_t>(w->cur_line, 1));
  const std::string was =
      w->screen_data && prompt ? one_line(fld_text(w->screen_data, prompt, line)) : "";
  const size_t n = std::min(s.text.size(), sizeof w->input_buf - 1);
  std::memcpy(w->input_buf, s.text.data(), n);
  w->input_buf[n] = 0;
  if (s.text == was) return 1;
  // As the editor does when it leaves a field: the changed value goes into the line it edited.
  if (w->screen_data && prompt) fld_put_copy(w->screen_data, prompt, line, w->input_buf);
  w->pws_flags1 |= pws1_value_changed;
  return 1;
}

void give_step(PWS *w, uint16_t event, uint16_t key, const char *text) {
  std::lock_guard<std::mutex> g(seen_lock);
  inputs[w].steps.push_back(step{event, key, text != nullptr, text ? one_line(text) : ""});
  changed.notify_all();
}

// One key in steps mode, as the user types it into the field.
void key_as_step(PWS *w, uint16_t code) {
  std::unique_lock<std::mutex> g(seen_lock);
  screen_input &in = inputs[w];
  auto end_input = [&](uint16_t event, uint16_t key) {
    in.steps.push_back(step{event, key, in.typed, in.line});
    in.line.clear();
    in.typed = false;
    changed.notify_all();
  };
  if (code == ui_key_enter || code == '\n') {
    end_input(ev_enter, ui_key_enter);
  } else if (code == ui_key_tab) {
    end_input(ev_enter, ui_key_tab);
  } else if (code == ui_key_escape) {
    in.line.clear();
    in.typed = false;
    in.steps.push_back(step{ev_esc, ui_key_escape, false, ""});
    changed.notify_all();
  } else if (code == ui_key_backspace) {
    if (!in.line.empty()) in.line.pop_back();
  } else if (code >= 32 && code <= 255 && code != 127) {
    in.line += static_cast<char>(code);
    in.typed = true;
  } else if (code >= ui_mouse_first && code <= ui_mouse_last) {
    // Mouse codes need the prompt editor; a scripted step says what a click does.
  } else {
    end_input(ev_key, code);
  }
}

// A screen window's keys in steps mode (the host's key hook), for a person at the window.
int32_t window_key(PWS *w, uint16_t code, uint16_t, int32_t, int32_t) {
  session *s = current;
  if (!s || s->options.input != session_input_steps) return 0;
  key_as_step(w, code);
  return 1;  // the key wait does not run in steps mode: the key queue stays out of it
}

bool held(session *s, PWS *w) {
  return s && w && std::find(s->screens.begin(), s->screens.end(), w) != s->screens.end();
}

// Ended: the loop is over and the host has closed the screen's window.
bool ended(PWS *w) {
  return (w->pws_flags10 & pws10_screen_ended) != 0 && w->hwnd == nullptr;
}

bool idle_now(session *s, PWS *w) {
  if (s->options.input == session_input_steps) {
    std::lock_guard<std::mutex> g(seen_lock);
    auto it = inputs.find(w);
    return it != inputs.end() && it->second.waiting && it->second.steps.empty();
  }
  // Keys: the key wait waits with nothing left in the window, the key queue or the automatic
  // queue. A key moves window -> host thread -> key queue -> key wait, and each step puts it in
  // the next place before it leaves the last (the wait stops waiting before it takes a key), so
  // looking along that way, the wait last, never misses a key on its way.
  // A handler may queue a key for itself and take it in a key wait of its own (the box
  // invoice's line opening), and then wait again: the wait is read before the queues as well as
  // after, with the count of waits begun, so that a queue read before such a key was put and a
  // wait read inside a later inner wait never make a screen at work look at rest.
  const uint32_t waits = inp_key_waits_begun(w);
  if (__atomic_load_n(&w->key_waiting, __ATOMIC_SEQ_CST) != 1) return false;
  if (host_input_pending(w) > 0) return false;
  if (inp_queue_count(w) > 0) return false;
  if (auto_queue_count(w) > 0) return false;
  return __atomic_load_n(&w->key_waiting, __ATOMIC_SEQ_CST) == 1 && inp_key_waits_begun(w) == waits;
}

// The first file of the folder with that name, letter case ignored; "" when none.
std::string file_in(const std::string &folder, const char *name) {
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return {};
  for (const auto &e : fs::directory_iterator(folder, ec))
    if (str_compare_nocase(e.path().filename().string().c_str(), name) == 0)
      return e.path().string();
  return {};
}

// The folder of the product and system libraries that goes with a program or shared library in
// dir: installed, <prefix>/share/vanta/lib beside <prefix>/bin and <prefix>/lib; in the build
// tree, <build>/data/lib beside <build>/host. "" when neither holds both libraries.
std::string libraries_beside(const fs::path &dir) {
  for (const char *rel : {"../share/vanta/lib", "../data/lib"}) {
    const std::string folder = (dir / rel).lexically_normal().string();
    if (!file_in(folder, "QUINTERA.LIB").empty() && !file_in(folder, "RVXWIN.LIB").empty())
      return folder;
  }
  return {};
}

// Where the libraries are found when nobody says: beside the running program, else beside this
// library (a test program elsewhere in the build tree). Nothing is baked in at build time, so a
// tree that is installed, copied or moved finds its own.
std::string default_libraries() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::string found = libraries_beside(exe.parent_path());
    if (!found.empty()) return found;
  }
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void *>(&session_start), &info) && info.dli_fname) {
    const fs::path lib = fs::weakly_canonical(info.dli_fname, ec);
    if (!ec) return libraries_beside(lib.parent_path());
  }
  return {};
}

// The folder of the screen-program modules that goes with a program or shared library in dir:
// installed, <prefix>/lib/vanta/modules (from <prefix>/bin or <prefix>/lib); in the build
// tree, <build>/modules beside <build>/host. "" when none is there.
std::string modules_beside(const fs::path &dir) {
  std::error_code ec;
  for (const char *rel : {"../lib/vanta/modules", "vanta/modules", "../modules"}) {
    const fs::path folder = (dir / rel).lexically_normal();
    if (fs::is_directory(folder, ec)) return folder.string();
  }
  return {};
}

// Where the modules are found when nobody says: found as default_libraries finds the
// libraries, beside the running program, else beside this library.
std::string default_modules() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::string found = modules_beside(exe.parent_path());
    if (!found.empty()) return found;
  }
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void *>(&session_start), &info) && info.dli_fname) {
    const fs::path lib = fs::weakly_canonical(info.dli_fname, ec);
    if (!ec) return modules_beside(lib.parent_path());
  }
  return {};
}

std::vector<std::string> databases_in(const std::string &folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(folder, ec)) {
    std::string ext = e.path().extension().string();
    for (char &c : ext) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
    if (e.is_regular_file(ec) && ext == ".DB") found.push_back(e.path().string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Resolves a screen source's handlers through the export registry.
int resolve_by_registry(void *, uint16_t library, const char *handler, uint16_t *ordinal) {
  const int r = sb_export_ordinal(library, handler, ordinal);
  if (r == sb_ok) return 1;
  return r == sb_no_export ? 0 : -1;
}

void close_databases(session *s) {
  for (int16_t d : s->databases)
    if (globals_block()->db_handle[d]) torclose(d);
  s->databases.clear();
}

}  // namespace

extern "C" {

int32_t session_make_company(const char *folder, const char *name, const char *const *sources,
                             uint32_t count) {
  if (!folder || !*folder || !name || !*name) return session_refused;
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string path = std::string(folder) + "/" + name + ".DB";
  if (scr_library_create(path.c_str()) != scr_lib_ok) {
    msg_show(msg_notice, ("?Can't make the company database " + path).c_str());
    return session_no_company;
  }
  if (count == 0) return session_ok;
  const int16_t db = toropen(path.c_str());
  if (db <= 0) return session_no_company;
  scr_output out{};
  scr_output_init(&out);
  int32_t result = session_ok;
  for (uint32_t i = 0; i < count && result == session_ok; ++i) {
    const char *text = sources[i] ? sources[i] : "";
    if (scr_compile_text(&out, "company.scr", text, std::strlen(text), resolve_by_registry,
                         nullptr) != scr_ok)
      result = session_no_company;
  }
  if (result == session_ok && scr_library_write(&out, db) != scr_lib_ok)
    result = session_no_company;
  for (uint32_t i = 0; result != session_ok && i < out.error_count; ++i)
    msg_show(msg_notice, out.errors[i]);
  scr_output_free(&out);
  torclose(db);
  return result;
}

int32_t session_start(const session_options *o, session **out) {
  if (!o || !out || !o->company || current) return session_refused;
  *out = nullptr;
  auto *s = new session{};
  s->options = *o;
  // What the screens draw is kept as text too, so that tests can read what their windows say.
  gfx_text_record_enable(1);
  const std::string company = o->company;
  const std::vector<std::string> dbs = databases_in(company);
  if (dbs.empty()) {
    msg_show(msg_notice, ("?No company database in " + company).c_str());
    delete s;
    return session_no_company;
  }
  std::string libs = o->libraries ? o->libraries : "";
  if (libs.empty()) libs = file_in(company, "QUINTERA.LIB").empty() ? default_libraries() : company;
  const std::string product = file_in(libs, "QUINTERA.LIB");
  const std::string system = file_in(libs, "RVXWIN.LIB");
  if (product.empty() || system.empty()) {
    msg_show(msg_notice, libs.empty()
                             ? "?QUINTERA.LIB and RVXWIN.LIB are not beside the program"
                             : ("?QUINTERA.LIB and RVXWIN.LIB are not both in " + libs).c_str());
    delete s;
    return session_no_library;
  }

  host_window_options h{};
  h.backend = o->backend;
  h.width = o->width;
  h.height = o->height;
  if (host_window_start(&h) != 0) {
    delete s;
    return session_no_host;
  }
  s->main = pws_preamble();
  // The page cache serves the screens of this workstation; the other workstations on the same
  // company learn of its writes through the two shared files beside the databases. Without them
  // (a read-only folder) the session runs uncached.
  const std::string inval = company + "/CACHE.INV", batch = company + "/CACHE.LCK";
  const cache_config cache{inval.c_str(), batch.c_str(), 0, 1};
  cache_start(&cache);
  global_block *gb = globals_block();
  gb->main_pws = s->main;
  gb->host_held_pws = s->main;  // never reaped: it is the parent of every screen

  for (const std::string &p : dbs) {
    const int16_t d = toropen(p.c_str());
    if (d <= 0) {
      cache_stop();
      close_databases(s);
      host_window_stop();
      delete s;
      return session_no_company;
    }
    s->databases.push_back(d);
  }
  for (const std::string &p : {product, system}) {
    const int16_t d = toropen(p.c_str());
    if (d != rec_db_product && d != rec_db_system) {
      cache_stop();
      if (d > 0) torclose(d);
      close_databases(s);
      host_window_stop();
      delete s;
      return session_no_library;
    }
    s->databases.push_back(d);
  }
  if (o->user) up_sign_on(o->user);
  // The id the printer set-up gave this computer: its settings are kept under it.
  acc_load_station_id();
  // Screens name the handlers of screen programs that are loaded when first called.
  const std::string modules = o->modules && *o->modules ? o->modules : default_modules();
  sb_set_module_folder(modules.c_str());
  // The company's first database is the current one of the screens opened.
  gb->current_db = static_cast<uint16_t>(s->databases.front());
  s->main->db_number = gb->current_db;
  // Where the company keeps its documents' weights (its setting "INVOICE WEIGHTS" is Y), the
  // invoice's Shift+F9 opens them.
  char weights[8] = "";
  up_setting(nullptr, 0, "INVOICE WEIGHTS", weights, sizeof weights - 1);
  if (weights[0] == 'Y' || weights[0] == 'y')
    gb->option_word |= gb_opt_invoice_weight;
  else
    gb->option_word &= ~gb_opt_invoice_weight;
  // As the host does at its start: the named colours and the default colour scheme, which
  // every screen's work space copies when it is made.
  named_colours_install();
  set_system_colors("", 0);

  {
    std::lock_guard<std::mutex> g(seen_lock);
    inputs.clear();
    current = s;
  }
  if (o->input == session_input_steps) {
    s->previous_input = nav_current_input();
    nav_set_input(session_input);
    s->installed_input = true;
  }
  host_set_key_hook(window_key);
  *out = s;
  return session_ok;
}

int32_t session_stop(session *s) {
  if (!s || s != current) return 0;
  host_set_key_hook(nullptr);
  changed.notify_all();
  const int32_t stuck = host_window_stop();
  // What each ended screen left is kept for its parent, the main work space, which lets go of
  // the last of them here.
  for (PWS *w : s->screens) pws_use(w, -1);
  scr_release_screen(s->main);
  // The cache's writer goes first: it writes its last batch to the open files and reads their
  // handles, which closing them clears.
  cache_stop();
  close_databases(s);
  if (s->installed_input) nav_set_input(s->previous_input);
  sb_set_module_folder(nullptr);
  if (s->options.user) up_sign_on(nullptr);
  global_block *gb = globals_block();
  if (gb->main_pws == s->main) gb->main_pws = nullptr;
  if (gb->host_held_pws == s->main) gb->host_held_pws = nullptr;
  gb->run_state.store(gb_running);
  {
    std::lock_guard<std::mutex> g(seen_lock);
    inputs.clear();
    current = nullptr;
  }
  delete s;
  return stuck;
}

int32_t session_open(session *s, const char *name, PWS **out) {
  if (out) *out = nullptr;
  if (!s || s != current || !name) return session_refused;
  PWS *before = s->main->child_pws;
  screen(scr_open_by_name, 1, 0, name);
  PutPWS(s->main);
  PWS *w = s->main->child_pws;
  if (!w || w == before) return session_not_found;
  // Held so that no reaping pass takes it while the test still reads it.
  pws_use(w, +1);
  s->screens.push_back(w);
  if (out) *out = w;
  const int32_t r = session_wait(s, w, session_wait_ms);
  return r == session_timeout ? session_timeout : session_ok;
}

int32_t session_wait(session *s, PWS *w, uint32_t ms) {
  if (!held(s, w)) return session_refused;
  const uint32_t start = win_time_ms();
  for (;;) {
    if (ended(w)) return session_ended;
    if (idle_now(s, w)) return session_idle;
    if (win_time_ms() - start >= ms) return session_timeout;
    win_sleep(1);
  }
}

int32_t session_follow(session *s, PWS *w, uint32_t ms, PWS **out) {
  if (out) *out = nullptr;
  if (!held(s, w) || !out) return session_refused;
  const uint32_t start = win_time_ms();
  PWS *child = nullptr;
  for (;;) {
    // Written by the parent's screen thread when it makes the child's work space. A child that
    // was followed before and has ended is the last screen opened, not the next one: its
    // parent keeps the link while the session holds it. One that ended unfollowed is the next
    // one only once the parent is at rest: while the parent still works on the keys that open
    // the next one, it is the one before (a report program its print key ran and closed).
    PWS *c = w->child_pws.load();
    if (c && c != w && !(held(s, c) && ended(c)) && (!ended(c) || idle_now(s, w))) {
      child = c;
      break;
    }
    if (win_time_ms() - start >= ms) return session_timeout;
    win_sleep(1);
  }
  if (!held(s, child)) {
    // Held so that no reaping pass takes it while the caller still reads it.
    pws_use(child, +1);
    s->screens.push_back(child);
  }
  *out = child;
  for (;;) {
    if (ended(child)) return session_ended;
    if (idle_now(s, child)) return session_idle;
    // One that waits on a modal screen of its own which waits for input is at rest too: nothing
    // comes of it until that one is answered (a report program under its output-file pop-up).
    PWS *inner = child->child_pws.load();
    if (child->modal_wait.load() && inner && inner != child && !ended(inner) && idle_now(s, inner))
      return session_idle;
    if (win_time_ms() - start >= ms) return session_timeout;
    win_sleep(1);
  }
}

int32_t session_leave_step(session *s, PWS *first, session_leaving *l) {
  if (!held(s, first) || !l) return session_refused;
  if (ended(first)) return session_ended;
  if (!l->screen || ended(l->screen)) {
    // The screen the user works in: the last one opened that still runs.
    PWS *w = first;
    for (PWS *c = w->child_pws.load(); c && c != w && !ended(c); c = w->child_pws.load()) w = c;
    if (!held(s, w)) {
      pws_use(w, +1);
      s->screens.push_back(w);
    }
    l->screen = w;
    l->sent = 0;
  }
  PWS *w = l->screen;
  if (!l->sent) {
    // Esc once it takes keys, as a person leaves it; it asks what leaving asks.
    if (idle_now(s, w)) {
      session_key(s, w, ui_key_escape);
      l->sent = 1;
    }
    return session_timeout;
  }
  // Waiting for input again: the user kept it (the first screen has nothing to keep: a menu
  // that stays on Esc is left all the same). A question stays up as long as the user takes.
  if (idle_now(s, w)) return w == first ? session_ended : session_idle;
  return session_timeout;
}

int32_t session_leave(session *s, PWS *first, uint32_t ms) {
  session_leaving l;
  const uint32_t start = win_time_ms();
  for (;;) {
    const int32_t r = session_leave_step(s, first, &l);
    if (r != session_timeout) return r;
    // Only a screen that does not come to take the Esc is given up on; a question waits.
    if (!l.sent && win_time_ms() - start >= ms) return session_timeout;
    win_sleep(5);
  }
}

int32_t session_has_ended(session *s, PWS *w) {
  return held(s, w) && ended(w) ? 1 : 0;
}

int32_t session_step(session *s, PWS *w, uint16_t event, uint16_t key, const char *text) {
  if (!held(s, w) || s->options.input != session_input_steps) return session_refused;
  give_step(w, event, key, text);
  return session_ok;
}

int32_t session_key(session *s, PWS *w, uint16_t code) {
  if (!held(s, w)) return session_refused;
  if (s->options.input == session_input_steps) {
    key_as_step(w, code);
    return session_ok;
  }
  if (ui_window *win = host_window_of(w)) return ui_queue_key(win, code, 0) == ui_ok ? 0 : 1;
  return inp_queue_key(w, code, 0) == 0 ? session_ok : session_refused;
}

int32_t session_keys(session *s, PWS *w, const char *text) {
  if (!held(s, w) || !text) return session_refused;
  for (const char *p = text; *p; ++p) {
    uint16_t code = static_cast<unsigned char>(*p);
    if (code == '\n') code = ui_key_enter;
    if (code == '\r' && p[1] == '\n') ++p;
    if (session_key(s, w, code) != session_ok) return session_refused;
  }
  return session_ok;
}

int32_t session_auto_keys(session *s, PWS *w, const char *text) {
  if (!held(s, w) || !text) return session_refused;
  if (put_auto_data(w, text) == ak_full) return session_refused;
  if (w->auto_mode == 0) auto_mode_on(w);
  return session_ok;
}

uint16_t session_prompt(session *s, PWS *w, const char *label) {
  if (!held(s, w) || !label || !w->screen_rec) return 0;
  char want[scr_label_max + 1] = {};
  int len = 0;
  while (len < scr_label_max && label[len] &&
         static_cast<unsigned char>(label[len]) != text_sep_element) {
    want[len] = static_cast<char>(str_upper_char(static_cast<unsigned char>(label[len])));
    ++len;
  }
  if (len == 0) return 0;
  const int32_t n = fld_text_count(w->screen_rec, scr_field::label);
  for (int32_t i = 1; i <= n && i <= pws_prompts; ++i) {
    const char *t = fld_text(w->screen_rec, scr_field::label, static_cast<int16_t>(i));
    if (std::strncmp(t, want, static_cast<size_t>(len)) != 0) continue;
    const unsigned char after = static_cast<unsigned char>(t[len]);
    if (after == 0 || after == text_sep_element) return static_cast<uint16_t>(i);
  }
  return 0;
}

const char *session_value(session *s, PWS *w, uint16_t prompt, uint16_t line, char *out,
                          int32_t max) {
  if (!out || max < 1) return out;
  out[0] = 0;
  if (!held(s, w) || !w->screen_data || prompt == 0) return out;
  const std::string v = one_line(fld_text(w->screen_data, static_cast<int16_t>(prompt),
                                          static_cast<int16_t>(line ? line : 1)));
  const size_t n = std::min(v.size(), static_cast<size_t>(max - 1));
  std::memcpy(out, v.data(), n);
  out[n] = 0;
  return out;
}

memory_module *session_data(session *s, PWS *w) {
  return held(s, w) ? w->screen_data : nullptr;
}

int32_t session_record(session *s, const char *table, const char *const *key, int32_t parts,
                       char *out, int32_t max) {
  if (out && max > 0) out[0] = 0;
  if (!s || s != current || !table || !key || parts < 1 || !out || max < 1) return session_refused;
  const int r = up_keyed_get(s->databases.front(), table, key, parts, out, max);
  if (r == up_ok) return session_ok;
  return r == up_not_found ? session_not_found : session_refused;
}

void session_answer(const char *answer) {
  msg_script_answer(answer ? answer : "");
}

int32_t session_screenshot(session *s, PWS *w, const char *path) {
  if (!s || s != current || !path) return session_refused;
  if (w && !held(s, w)) return session_refused;
  return host_screenshot(w, path) == ui_ok ? session_ok : session_refused;
}

}  // extern "C"
