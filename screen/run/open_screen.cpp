// Opening a screen: finding the definition record in the databases' screen indexes, preparing it,
// running it in the calling work space or in a child work space of its own (what a pooled screen
// thread does with each screen), finishing after it, and the screens' overlay stack.
#include "screen/run/open_screen.h"
#include "screen/defs/defaults.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bytes.h"
#include "common/record.h"
#include "draw/draw.h"
#include "global_block.h"
#include "host.h"
#include "platform/rt/workspace/workspace.h"
#include "platform/win/process.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "pws.h"
#include "record/index_key.h"
#include "record/index_search.h"
#include "record/reads.h"
#include "record_image.h"
#include "rt/database.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/memory_module.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "screen/defs/screen_source.h"
#include "screen/mouse/hot_spots_internal.h"
#include "screen/nav/nav_loop.h"
#include "screen/run/functions.h"
#include "screen/run/module.h"
#include "screen/upper.h"
#include "trace_frame.h"

namespace {

constexpr uint32_t cmd_screen_ended = 202;
constexpr uint32_t cmd_activate = 206;

constexpr uint32_t lib_hold_bit = 0x8;  // the library word's bit that screen threads take

// Bits of the host's flag word that opening waits on.
constexpr uint32_t host_menu_started = gb_host_menu_started;
constexpr uint32_t host_window_ready = gb_host_window_ready;

constexpr uint16_t record_started = 0x1000;  // memory-module flag: the screen was started
constexpr size_t key_room = 300;             // any element of the screen indexes, with room
constexpr int typed_name_max = 159;
constexpr int record_name_max = 39;
constexpr int missing_max = 79;

win_owned_spin open_lock;
std::atomic<uint32_t> lib_word{0};

std::mutex config_lock;
std::vector<std::pair<std::string, std::string>> programs;
scr_services services{};

scr_services current_services() {
  std::lock_guard<std::mutex> g(config_lock);
  return services;
}

// The hand-over to a pooled screen thread, one at a time under the screen-open lock.
scr_handover pool_handover{};

// Work spaces whose screen runs on this thread now, innermost last.
thread_local std::vector<PWS *> running_here;
thread_local bool merging_custom_menu = false;

bool runs_here(const PWS *w) {
  return std::find(running_here.begin(), running_here.end(), w) != running_here.end();
}

struct running_scope {
  explicit running_scope(PWS *w) { running_here.push_back(w); }
  ~running_scope() { running_here.pop_back(); }
};

// Records that ended screens leave behind: the parent's slot 1 reads the data record of the
// screen that ran last, so it lives until the parent opens another or is released itself.
struct kept_modules {
  PWS *owner;
  memory_module *record;
  memory_module *data;
};
std::mutex kept_lock;
std::vector<kept_modules> kept;

void free_module(memory_module *m) {
  if (m) sb_free_module(m);
}
void release_kept(PWS *owner) {
  std::vector<kept_modules> gone;
  {
    std::lock_guard<std::mutex> g(kept_lock);
    for (auto it = kept.begin(); it != kept.end();) {
      if (it->owner == owner) {
        gone.push_back(*it);
        it = kept.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const kept_modules &k : gone) {
    free_module(k.record);
    free_module(k.data);
  }
}
void keep_for(PWS *owner, memory_module *record, memory_module *data) {
  release_kept(owner);
  std::lock_guard<std::mutex> g(kept_lock);
  kept.push_back({owner, record, data});
}

// The running screen's prompt values for the field library's screen slots.
bool same_nocase(const char *a, const char *b) {
  return str_compare_nocase(a, b) == 0;
}
// Names compared without letter case and blanks: "CUSTOM MENU" and "custommenu" are one.
bool same_name_loose(const char *a, const char *b) {
  std::string x, y;
  for (; *a; ++a)
    if (*a != ' ') x += static_cast<char>(str_upper_char(static_cast<unsigned char>(*a)));
  for (; *b; ++b)
    if (*b != ' ') y += static_cast<char>(str_upper_char(static_cast<unsigned char>(*b)));
  return x == y;
}
bool is_menu_name(const std::string &n) {
  return same_nocase(n.c_str(), "ACCOUNTINGMENU") || same_nocase(n.c_str(), "VARMENU");
}

std::string element(memory_module *r, int16_t field, int16_t el, size_t max) {
  const char *t = fld_text(r, field, el);
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != text_sep_element && n < max) ++n;
  return std::string(t, n);
}
std::string trimmed(std::string s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}
std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}
int64_t number_of(memory_module *r, int16_t field, int16_t el) {
  return sb_text_to_int64(element(r, field, el, 40).c_str());
}
uint16_t screen_flag_word(memory_module *r) {
  return static_cast<uint16_t>(fld_dint(r, scr_field::screen_flags_item, 2));
}
bool holds_data(memory_module *r) {
  return r && sb_module_check(r) == mmd_ok &&
         rec_size(r->record) > static_cast<int32_t>(rec_empty_size);
}

void copy_name(char *dst, size_t size, const std::string &src) {
  const size_t n = std::min(src.size(), size - 1);
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

// Keys of the screen indexes. The name part is made as the record writer makes the keys it
// files: blanks take no key byte, letters go in upper case.
using index_key = std::array<uint8_t, key_room>;
index_key name_key(const std::string &name, uint16_t kind) {
  index_key k{};
  size_t n = 0;
  for (size_t i = 0; i < name.size() && n < static_cast<size_t>(scr_name_max); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == ' ') continue;
    k[n++] = static_cast<uint8_t>(str_upper_char(str_key_char(c)));
  }
  put_u16le(k.data() + scr_key_kind_at, kind);
  return k;
}
index_key number_key(uint16_t number) {
  index_key k{};
  put_u32le(k.data(), 1);
  put_u16le(k.data() + 4, number);
  return k;
}
memory_module *name_index(int16_t d) {
  return static_cast<memory_module *>(globals_block()->dd_name_index[d]);
}
memory_module *number_index(int16_t d) {
  return static_cast<memory_module *>(globals_block()->dd_number_index[d]);
}

// The next open database at or after first; 0 when there is none.
int16_t next_database(int first) {
  const global_block *gb = globals_block();
  for (int d = std::max(first, 1); d <= gb_databases - 1 && d <= 25; ++d)
    if (gb->db_handle[d]) return static_cast<int16_t>(d);
  return 0;
}

// Steps through the name index from the name's first element of kind 1 while the elements
// name it, reading each record until its own name is the name.
memory_module *find_by_name(int16_t d, const std::string &name, int64_t *mldma) {
  memory_module *h = name_index(d);
  if (!h) return nullptr;
  index_key key = name_key(name, scr_kind_screen);
  const index_key want = key;
  int64_t ml = ixbest(d, h, key.data());
  for (int guard = 0; ml && guard < 1000; ++guard) {
    if (get_u16le(key.data() + scr_key_kind_at) != scr_kind_screen ||
        std::memcmp(key.data(), want.data(), scr_name_max) != 0)
      break;
    memory_module *r = rcred(d, static_cast<uint32_t>(ml), static_cast<uint32_t>(ml >> 32));
    // The key drops blanks: "INVENTORY AUX" and "InventoryAux" name one screen.
    if (r && same_name_loose(trimmed(element(r, scr_field::name, 1, record_name_max)).c_str(),
                             name.c_str())) {
      *mldma = ml;
      return r;
    }
    free_module(r);
    ml = ixstep(d, h, key.data(), 1);
  }
  return nullptr;
}

bool find_by_number(int16_t d, uint16_t number, int64_t *mldma) {
  memory_module *h = number_index(d);
  if (!h) return false;
  index_key key = number_key(number);
  ix_outcome out{};
  const int64_t ml = ixbest_ex(d, h, key.data(), &out);
  if (!ml || !out.exact) return false;
  *mldma = ml;
  return true;
}

// Splits a command line into words; a double-quoted part may hold blanks.
std::vector<std::string> words_of(const std::string &line) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (any) out.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) out.push_back(cur);
  return out;
}

// Starts a program a screen record names, only from the configured list: the line's first
// word picks the program, the rest are its arguments, and no shell reads any of it.
void start_program(const std::string &line) {
  const std::vector<std::string> words = words_of(line);
  if (words.empty()) return;
  std::string path;
  {
    std::lock_guard<std::mutex> g(config_lock);
    for (const auto &[name, file] : programs)
      if (same_nocase(name.c_str(), words[0].c_str())) path = file;
  }
  if (path.empty()) {
    msg_show(msg_query | msg_caution, ("?Can't start program " + words[0] +
                                       ": it is not among the programs screens may start")
                                          .c_str());
    return;
  }
  std::vector<const char *> argv{path.c_str()};
  for (size_t i = 1; i < words.size(); ++i) argv.push_back(words[i].c_str());
  argv.push_back(nullptr);
  int pid = 0;
  if (win_spawn(argv.data(), &pid) != win_ok) {
    msg_show(msg_query | msg_caution, ("?Can't start program " + words[0]).c_str());
    return;
  }
  // Started to be shown, not waited for; its end is collected so that nothing lingers.
  std::thread([pid] {
    int status = 0;
    win_process_wait(pid, 0xFFFFFFFF, &status);
  }).detach();
}

// The libraries a screen lists after "DLL: " that are missing or standard builds.
void check_libraries(memory_module *r) {
  const std::string list = element(r, scr_field::name, 2, 400);
  if (list.compare(0, 5, "DLL: ") != 0) return;
  global_block *gb = globals_block();
  std::string missing;
  size_t at = 5;
  while (at <= list.size()) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    const std::string name = trimmed(list.substr(at, end - at));
    at = end + 1;
    if (name.empty()) continue;
    gb->build_answer = 0;
    // Only our own deliverables are ever asked; a name that is none of them is missing.
    const bool ours = sb_library_by_name(name.c_str()) != nullptr;
    if (!ours || sb_call_export(name.c_str(), "version_info", "") != sb_ok ||
        !(gb->build_answer & 0x2)) {
      const std::string more = "\r" + name + ".DLL";
      if (missing.size() + more.size() <= static_cast<size_t>(missing_max)) missing += more;
    }
  }
  if (missing.empty()) return;
  const std::string text =
      "This installation of Quintera requires one or more\rcustomized .DLL programs. A search of "
      "your computer\rfound only standard (uncustomized) .DLL files. You\rshould exit now and "
      "reinstall your custom programs.\rThe following file(s) should be installed:" +
      missing;
  msg_show(msg_query | msg_caution, text.substr(0, 399).c_str());
}

// Pop-up geometry: the window's size from the prompts' cells, centred on the calling window.
void popup_geometry(PWS *w, memory_module *r, const scr_services &s) {
  global_block *gb = globals_block();
  std::memset(w->popup_rect, 0, sizeof w->popup_rect);
  w->is_popup = 0;
  w->popup_style = 0;
  const int64_t f9 = number_of(r, 9, 2), f10 = number_of(r, 10, 2), f14 = number_of(r, 14, 2),
                f15 = number_of(r, 15, 2), f48 = number_of(r, 48, 2), f49 = number_of(r, 49, 2),
                f60 = number_of(r, 60, 2), f61 = number_of(r, 61, 2);
  int64_t width = std::max(f48 + f10, f60 + f15) - std::min(f10, f15);
  int64_t height = std::max(f49 + f9, f61 + f14) - std::min(f9, f14);
  width = width * (w->x_scale_pct ? w->x_scale_pct : 100) / 100;
  height = height * (w->y_scale_pct ? w->y_scale_pct : 100) / 100;
  int32_t area[4] = {0, 0, 0, 0};
  bool have = false;
  if (w->parent_pws && w->hwnd && s.client_rect) have = s.client_rect(w->hwnd, area) != 0;
  if (!have && s.client_rect && gb->main_client && s.client_rect(gb->main_client, area)) {
    int32_t pane[4] = {0, 0, 0, 0};
    if (gb->panes[3] && s.client_rect(gb->panes[3], pane)) area[2] -= pane[2] - pane[0];
    have = true;
  }
  int64_t left = have ? area[0] + (area[2] - area[0] - width) / 2 : 0;
  int64_t top = have ? area[1] + (area[3] - area[1] - height) / 2 : 0;
  if (have && !w->parent_pws && gb->panes[3] && s.client_rect) {
    int32_t pane[4] = {0, 0, 0, 0};
    if (s.client_rect(gb->panes[3], pane)) left += pane[2] - pane[0];
  }
  w->popup_rect[0] = static_cast<int32_t>(left);
  w->popup_rect[1] = static_cast<int32_t>(top);
  w->popup_rect[2] = static_cast<int32_t>(left + width);
  w->popup_rect[3] = static_cast<int32_t>(top + height);
  w->popup_style = gb->popup_style & 0xff30ffff;
  w->is_popup = 1;
  w->pws_flags9 |= pws9_next_popup;
}

// The custom menu's entries go into the main menu: element j (from 2) of each field of the
// custom menu record is inserted at the same place of the menu's field.
void merge_custom_menu(memory_module *menu, memory_module *custom) {
  const int32_t n = fld_text_count(custom, scr_field::patch_text);
  for (int16_t f = 1; f <= 98; ++f)
    for (int16_t j = 2; j <= n; ++j) {
      const std::string t = element(custom, f, j, 4096);
      fld_ins_text(menu, f, j, t.c_str());
    }
}

// The screen library's initialiser readies the work space for opening.
void library_init(PWS *) {
  ini_G_screen();
}

// Waits in 1 ms steps while cond holds, as long as the process runs normally.
template <typename Cond>
void wait_while(Cond cond) {
  while (cond() && globals_block()->run_state.load() == gb_running) win_sleep(1);
}

// The window work at a screen's end: the host is told and closes the window.
void close_window(PWS *w, const scr_services &s) {
  if (s.end_task) s.end_task();
  if (w->hwnd) {
    void *was = w->hwnd;
    host_send(w->hwnd, w, host_msg_command, cmd_screen_ended, reinterpret_cast<intptr_t>(w));
    wait_while([&] { return w->hwnd == was; });
  }
  if (w->parent_waits) {
    w->parent_waits = 0;
    if (w->parent_pws) w->parent_pws->modal_wait = 0;
  }
}

// What one call of screen() keeps between its steps.
struct open_call {
  PWS *w;
  uint16_t flags;
  int16_t data_first;
  uint32_t number;
  std::string name;       // as the caller gave it
  memory_module *given;   // a record handed in memory (scr_open_record), not found
  int64_t prior_dma = 0;  // screen_dma of the work space before this call's search
  bool locked = false;    // this call holds the screen-open lock
  void lock() {
    if (!locked) win_owned_lock(&open_lock);
    locked = true;
  }
  void unlock() {
    if (locked) win_owned_unlock(&open_lock);
    locked = false;
  }
};

// The screen record with a field-position cache: every paint reads its texts prompt by prompt,
// and without the cache each read walks the record from its first field. A record read without
// one is copied into a module that has it (the read one let go); null when memory runs out.
memory_module *with_field_cache(memory_module *r) {
  if (!r || r->cache) return r;
  const int32_t size = rec_size(r->record);
  memory_module *m =
      sb_alloc_module_cached(static_cast<int32_t>(mmd_cache_size) + size + rec_read_slack);
  if (!m) {
    free_module(r);
    return nullptr;
  }
  std::memcpy(m->record, r->record, static_cast<size_t>(size));
  m->db = r->db;
  free_module(r);
  return m;
}

// Step 4 and 5: the record, read; null when there is none (said unless quiet).
memory_module *find_record(open_call &c) {
  PWS *w = c.w;
  global_block *gb = globals_block();
  const bool quiet = w->pws_flags3 & pws3_quiet_not_found;
  if (c.given) {
    memory_module *m = sb_alloc_module_cached(static_cast<int32_t>(mmd_cache_size) +
                                              rec_size(c.given->record) + rec_read_slack);
    if (m) std::memcpy(m->record, c.given->record, static_cast<size_t>(rec_size(c.given->record)));
    w->screen_dma = 0;
    if (!m) msg_show(msg_query | msg_caution, ("?Can't read screen " + c.name).c_str());
    return m;
  }
  std::string typed = upper(trimmed(c.name.substr(0, typed_name_max)));
  bool data_first = c.data_first != 0;
  int first = data_first ? 1 : (gb->product_lib_db ? gb->product_lib_db : rec_db_product);
  for (;;) {
    const int16_t d = next_database(first);
    if (d == 0) return nullptr;
    if (d >= rec_db_product) data_first = false;
    first = d + 1;
    int64_t ml = 0;
    memory_module *r = nullptr;
    if (c.flags & scr_open_by_name) {
      r = find_by_name(d, typed, &ml);
      if (!r) {
        if (data_first || d != gb->system_lib_db) continue;
        if (!quiet) msg_show(msg_query | msg_caution, ("?Can't find screen " + c.name).c_str());
        return nullptr;
      }
    } else if (c.flags & scr_open_by_number) {
      if (!find_by_number(d, static_cast<uint16_t>(c.number), &ml)) {
        if (data_first || d != gb->system_lib_db) continue;
        if (!quiet)
          msg_show(msg_query | msg_caution,
                   ("?Can't find screen " + std::to_string(c.number & 0xFFFF) + " in db " +
                    std::to_string(d))
                       .c_str());
        return nullptr;
      }
    } else if (c.flags & scr_open_by_address) {
      ml = c.number;
    } else if (c.flags & scr_open_program) {
      start_program(trimmed(c.name.substr(0, typed_name_max)));
      return nullptr;
    } else {
      return nullptr;
    }
    w->screen_dma = ml;
    if (!r) r = rcred(d, static_cast<uint32_t>(ml), static_cast<uint32_t>(ml >> 32));
    if (!r || !holds_data(r)) {
      free_module(r);
      w->screen_dma = 0;
      if (!quiet) {
        const std::string what = c.name.empty() ? std::to_string(c.number) : c.name;
        msg_show(msg_query | msg_caution, ("?Can't read screen " + what).c_str());
      }
      return nullptr;
    }
    r = with_field_cache(r);
    if (!r) {
      w->screen_dma = 0;
      if (!quiet) msg_show(msg_query | msg_caution, ("?Can't read screen " + c.name).c_str());
    }
    return r;
  }
}

// Step 6: the custom menu merged into the main menu.
void custom_menu(open_call &c, memory_module *rec, const std::string &name) {
  PWS *w = c.w;
  if (merging_custom_menu || same_name_loose(name.c_str(), "CUSTOMMENU")) return;
  if (!is_menu_name(name) && !(screen_flag_word(rec) & scr_flag_custom_menu)) return;
  merging_custom_menu = true;
  c.flags |= scr_open_main_menu;
  w->pws_flags3 |= pws3_quiet_not_found;
  PWS *child = CreatePWS(w);
  if (child) {
    screen(scr_open_by_name | scr_open_load_only, 1, 0, "custom menu");
    PutPWS(w);
    memory_module *custom = child->screen_rec;
    if (same_nocase(name.c_str(), "ACCOUNTINGMENU") && custom &&
        trimmed(element(custom, scr_field::name, 1, 59)) == "CUSTOM MENU" &&
        element(custom, scr_field::page, 2, 20) == "1")
      merge_custom_menu(rec, custom);
    // The child only held the custom menu for the merge.
    child->screen_rec = nullptr;
    free_module(custom);
  }
  w->pws_flags3 &= ~pws3_quiet_not_found;
  merging_custom_menu = false;
}

// Step 13, in the calling work space.
void run_in_caller(open_call &c, memory_module *rec, const std::string &name,
                   const scr_services &s) {
  PWS *w = c.w;
  w->pws_flags8 &= ~pws8_run_in_caller;
  PutPWS(w);
  close_window(w, s);

  // A screen running in this work space now is put back as it was once the new one ends.
  const bool nested = runs_here(w);
  memory_module *old_rec = w->screen_rec, *old_data = w->screen_data;
  char old_name[sizeof w->screen_name];
  std::memcpy(old_name, w->screen_name, sizeof old_name);
  const uint16_t old_flags = w->screen_flags, old_prompt = w->cur_prompt, old_line = w->cur_line,
                 old_last[2] = {w->last_prompt, w->last_line},
                 old_return[2] = {w->return_prompt, w->return_line};
  const uint8_t old_page = w->cur_page;
  const int64_t old_dma = c.prior_dma;

  if (nested || !w->screen_data) {
    w->screen_data = rctmp();
  } else {
    rcclr(w->screen_data);
  }
  if (!nested && old_rec && old_rec != rec) free_module(old_rec);
  w->hwnd_copy = w->hwnd;
  w->popup_style = globals_block()->popup_style;
  w->screen_rec = rec;
  copy_name(w->screen_name, sizeof w->screen_name, name.substr(0, scr_name_chars));
  w->screen_flags = c.flags;
  c.unlock();
  pws_use(w, +1);
  char mods_name[100] = {};
  copy_name(mods_name, sizeof mods_name, name);
  load_screen_mods(mods_name);
  if (globals_block()->run_state.load() == gb_running) {
    running_scope running(w);
    scrnexec();
  }
  close_window(w, s);
  if (s.screen_note) s.screen_note(1, w);
  pws_use(w, -1);
  std::memcpy(w->end_copy, globals_block()->end_copy, sizeof w->end_copy);
  // The prompts' saved strips are the hot spots' own tiles: they go back to it.
  for (int n = 1; n <= pws_prompts && w->prompt_recs[n]; ++n) hot_tiles_drop_all(w->prompt_recs[n]);

  if (nested) {
    free_module(w->screen_rec);
    free_module(w->screen_data);
    w->screen_rec = old_rec;
    w->screen_data = old_data;
    std::memcpy(w->screen_name, old_name, sizeof old_name);
    w->screen_flags = old_flags;
    w->screen_dma = old_dma;
    w->pws_flags10 &= ~pws10_screen_ended;
    loadscrfuncs(old_rec);
    w->cur_prompt = old_prompt;
    w->cur_line = old_line;
    w->cur_page = old_page;
    w->last_prompt = old_last[0];
    w->last_line = old_last[1];
    w->return_prompt = old_return[0];
    w->return_line = old_return[1];
    loadpmtfuncs(old_rec);
  }
}

// What the child screen is handed, pending until it has taken its copies.
void fill_handover(scr_handover *h, PWS *parent, uint16_t flags, memory_module *rec,
                   const std::string &name) {
  h->parent = parent;
  h->thread_flags = flags;
  h->screen_flags = flags;
  h->record = rec;
  copy_name(h->name, sizeof h->name, name);
  h->pending.store(1);
}

// Step 13, in a screen of its own: handed to a pooled thread, or run in a child work space
// here when there is no pool.
void run_in_child(open_call &c, memory_module *rec, const std::string &name,
                  const scr_services &s) {
  PWS *w = c.w;
  dc_lock_let_go(w);
  w->modal_wait = (c.flags & scr_open_modal) ? 1 : 0;
  host_screen_busy(1);
  if (s.start_screen_thread) {
    scr_handover &h = pool_handover;
    fill_handover(&h, w, c.flags, rec, name);
    s.start_screen_thread(&h);
    host_screen_busy(0);
    for (int i = 0;
         i < 99 && h.pending.load() && globals_block()->run_state.load() != gb_shutting_down; ++i)
      win_sleep(1);
    c.unlock();
    w->pws_flags3 &= ~pws3_popup_computed;
    if (c.flags & scr_open_modal) wait_while([&] { return w->modal_wait != 0; });
  } else {
    scr_handover h{};
    fill_handover(&h, w, c.flags, rec, name);
    host_screen_busy(0);
    // The screen runs here: the lock is given up now, as a pooled thread would let it go once it
    // had taken its copies, so that the screen may open screens of its own.
    c.unlock();
    w->pws_flags3 &= ~pws3_popup_computed;
    scr_run_handover(&h);
  }
  wait_while([&] { return (w->pws_flags8 & pws8_screen_waits) != 0; });
}

// What the call does after its screen.
enum class then { finish, reopen, quit };

// Steps 14 and 15 after the screen.
then after_screen(open_call &c, uint16_t flag_word, const scr_services &s, const uint16_t saved[3],
                  uint8_t saved_idle) {
  PWS *w = c.w;
  std::memset(w->dc_fonts, 0, sizeof w->dc_fonts);
  w->pmt_ctl.end_key = 0;
  w->pmt_ctl.exit_code = 0;
  if (w->pws_flags3 & pws3_quit_now) return then::quit;
  const bool carried = w->pws_flags5 & pws5_hold_carried;
  w->pws_flags5 &= ~(pws5_hold_request | pws5_hold_carried | pws5_release_mark);
  if (carried) w->pws_flags5 |= pws5_hold_request;
  w->drag_prompt = 0;
  w->click_prompt = 0;
  if (flag_word & scr_flag_popup) {
    void *&top = w->ovl_tiles[w->ovl_depth];
    if (top && s.tile) s.tile(13, top);
    // A modal pop-up's end closes the pop-up that opened it too; a screen of its own is no
    // pop-up and must not take that for its Esc (the invoice under the serial numbers was
    // abandoned with everything typed on it).
    if ((flag_word & scr_flag_modal) && (w->screen_flags & scr_open_popup)) w->close_popup = 2;
    top = nullptr;
    if (w->ovl_depth > 0) --w->ovl_depth;
    w->pws_flags2 &= pws2_no_start_repaint;
  }
  w->input_buf[0] = 0;

  if (!(w->pws_flags2 & pws2_open_in_place)) return then::finish;
  w->pws_flags2 &= ~pws2_open_in_place;
  --w->screen_generation;
  w->cur_prompt = saved[0];
  w->cur_line = saved[1];
  w->cur_page = static_cast<uint8_t>(saved[2]);
  w->screen_idle_off = saved_idle;
  if (saved_idle) w->reopen_idle_off = 1;
  globals_block()->start_arg = w->start_arg;
  std::string next;
  for (const char *p = w->func_arg;
       *p && static_cast<unsigned char>(*p) != text_sep_element && next.size() < 99; ++p)
    next += *p;
  c.flags = scr_open_by_name;
  c.data_first = 0;
  c.number = 0;
  c.name = next;
  c.given = nullptr;
  return then::reopen;
}

// What one opening of the screen came to.
enum class open_pass { done, again, returned };

// The flags of this opening: modal or load-only as the work space (or its parent) asks.
void opening_flags(open_call &c) {
  PWS *w = c.w;
  c.lock();
  if (w->pws_flags10 & pws10_next_modal) {
    w->pws_flags10 &= ~pws10_next_modal;
    c.flags |= scr_open_modal;
  }
  PWS *parent = w->parent_pws;
  if ((w->pws_flags12 & pws12_load_only) || (parent && (parent->pws_flags12 & pws12_load_only))) {
    c.flags |= scr_open_load_only;
    if (parent && (parent->pws_flags12 & pws12_load_only)) w->pws_flags12 |= pws12_load_only;
  }
  w->func_num[0] = c.data_first;
}

// The prompt flags as stored stay apart from those screen programs change at run time.
void keep_stored_flags(memory_module *rec) {
  const std::string saved_flags(fld_text(rec, scr_field::flags_saved, 0));
  if (!saved_flags.empty()) {
    fld_put(rec, scr_field::flags, 0, saved_flags.c_str());
    fld_put(rec, scr_field::visibility, 0, "");
  } else {
    const std::string flags34(fld_text(rec, scr_field::flags, 0));
    fld_put(rec, scr_field::flags_saved, 0, flags34.c_str());
  }
}

// A screen only loaded: its record and functions taken, nothing run.
void load_only(open_call &c, memory_module *rec) {
  PWS *w = c.w;
  if (w->screen_rec && w->screen_rec != rec) {
    if (runs_here(w))
      keep_for(w, w->screen_rec, nullptr);
    else
      free_module(w->screen_rec);
  }
  w->screen_rec = rec;
  loadscrfuncs(rec);
}

// Before the screen runs: the host told, pop-up geometry, the libraries, the function state,
// the hold request and the cursor. -> the screen's flag word.
uint16_t ready_to_run(open_call &c, memory_module *rec, const std::string &rec_name,
                      const scr_services &s, const nav_services &ns) {
  PWS *w = c.w;
  if (s.screen_note && !is_menu_name(rec_name)) s.screen_note(0, rec_name.c_str());
  if (w->screen_idle_off == 0xFF) {
    w->screen_idle_off = 1;
    w->reopen_idle_off = 1;
  } else {
    w->screen_idle_off = 0;
  }
  const uint16_t flag_word = screen_flag_word(rec);
  if (flag_word & scr_flag_popup) {
    c.flags |= scr_open_popup;
    if ((flag_word & scr_flag_modal) && !(c.flags & scr_open_no_modal_flag)) {
      w->modal_flag = 1;
      c.flags |= scr_open_popup | scr_open_main_menu;
    }
    w->pws_flags3 |= pws3_popup_computed;
    popup_geometry(w, rec, s);
  }
  check_libraries(rec);

  w->funcs_loaded = 0;
  if (ns.unhelp) ns.unhelp();
  rec->flags |= record_started;
  w->pws_flags3 &= ~pws3_funcs_suspended;
  if (w->pws_flags5 & pws5_hold_request) {
    w->pws_flags5 = (w->pws_flags5 & ~pws5_hold_request) | pws5_hold_carried;
    lib_word.fetch_or(lib_hold_bit);
  } else {
    lib_word.fetch_and(~lib_hold_bit);
  }
  if (!(flag_word & scr_flag_popup) && ns.set_cursor) ns.set_cursor(1);
  if (w->input_only) w->input_only = 2;
  w->pws_flags3 &= ~pws3_no_caret;
  return flag_word;
}

// The main menu runs in the host's own loop; this thread only waits for it to start, tells
// the host's windows and gives the work space up.
void start_main_menu(open_call &c, memory_module *rec, const scr_services &s) {
  PWS *w = c.w;
  global_block *gb = globals_block();
  if (w->screen_rec && w->screen_rec != rec && !runs_here(w)) free_module(w->screen_rec);
  w->screen_rec = rec;
  w->pws_flags9 |= pws9_main_menu;
  loadscrfuncs(rec);
  s.menu_start_main();
  dc_lock_let_go(w);
  c.unlock();
  gb->host_flags.fetch_or(host_menu_started);
  while (!(gb->host_flags.load() & gb_host_ready_for_posts) && gb->run_state.load() == gb_running)
    win_sleep(100);
  for (void *pane : {gb->panes[5], gb->panes[4], gb->panes[0], gb->panes[1], gb->panes[2],
                     gb->panes[3], gb->panes[6]}) {
    w->hwnd = pane;
    host_post(gb->start_window, w, host_msg_command, cmd_screen_ended, w);
  }
  gb->host_flags.fetch_and(~gb_host_ready_for_posts);
  pws_use(w, -1);
  CleanupPWS();
  PutPWS(w);
  c.unlock();
}

// One opening: find the record, run the screen (here or in a thread of its own) and take its
// end. -> again when the screen is to be opened again.
open_pass open_once(open_call &c, const scr_services &s, const nav_services &ns, then *after) {
  PWS *w = c.w;
  global_block *gb = globals_block();
  opening_flags(c);
  PWS *parent = w->parent_pws;
  c.prior_dma = w->screen_dma;
  memory_module *rec = find_record(c);
  if (!rec) return open_pass::done;
  const std::string rec_name = element(rec, scr_field::name, 1, 59);
  const std::string opened = rec_name.substr(0, scr_name_chars);
  custom_menu(c, rec, rec_name);
  if (w->screen_dma == 0) w->no_rec_thread = win_thread_id();

  const uint16_t saved[3] = {w->cur_prompt, w->cur_line, w->cur_page};
  const uint8_t saved_idle = w->screen_idle_off;
  w->reopen_prompt = saved[0];
  w->reopen_line = saved[1];
  // The line of the list the new screen opens from, for that screen to read here.
  w->saved_line = saved[1];
  w->reopen_page = static_cast<uint8_t>(saved[2]);
  keep_stored_flags(rec);
  const bool parent_loads = parent && (parent->pws_flags12 & pws12_load_only);
  if ((c.flags & scr_open_load_only) && !(w->pws_flags12 & pws12_load_only) && !parent_loads) {
    load_only(c, rec);
    return open_pass::done;
  }
  const uint16_t flag_word = ready_to_run(c, rec, rec_name, s, ns);
  if ((c.flags & scr_open_main_menu) && !(gb->host_flags.load() & host_menu_started) &&
      s.menu_start_main) {
    start_main_menu(c, rec, s);
    return open_pass::returned;
  }
  if ((gb->host_flags.load() & host_menu_started) && !(gb->host_flags.load() & host_window_ready))
    wait_while([&] { return !(gb->host_flags.load() & host_window_ready); });

  if (w->pws_flags8 & pws8_run_in_caller)
    run_in_caller(c, rec, opened, s);
  else
    run_in_child(c, rec, opened, s);

  *after = after_screen(c, flag_word, s, saved, saved_idle);
  return *after == then::reopen ? open_pass::again : open_pass::done;
}

void open_screen(PWS *w, uint16_t flags, int16_t data_first, uint32_t number, const char *name,
                 memory_module *given) {
  global_block *gb = globals_block();
  const scr_services s = current_services();
  const nav_services ns = nav_current_services();
  open_call c{w, flags, data_first, number, name ? std::string(name) : std::string(), given};

  pws_use(w, +1);
  if (!w->screen_ready) library_init(w);
  gb->screen_word_16948 = 0;
  if (w->db_number == 0) w->db_number = gb->current_db;
  fld_set_slot_resolver(scr_value_slot);
  fld_set_slot_listener(scr_value_changed);

  // Nesting without end would run the thread out of stack: a screen that opens itself stops
  // at the same limit as screens nested in one work space.
  then after = then::finish;
  const int depth = std::max<int>(w->screen_depth, static_cast<int>(running_here.size()) - 1);
  if (depth + 1 >= scr_max_depth) {
    msg_show(msg_query | msg_caution, "Maximum number of screens already open");
  } else {
    for (;;) {
      const open_pass r = open_once(c, s, ns, &after);
      if (r == open_pass::returned) return;
      if (r != open_pass::again) break;
    }
  }

  if (after != then::quit) {
    if (w->pws_flags1 & pws1_system_db_at_end) db_set_current(gb->system_lib_db);
    if (ns.set_cursor) ns.set_cursor(0);
  }
  pws_use(w, -1);
  CleanupPWS();
  PutPWS(w);
  c.unlock();
}

}  // namespace

extern "C" {

void screen(uint16_t flags, int16_t data_first, uint32_t number, const char *name) {
  PWS *w = pws_preamble();
  if (!w) return;
  trace_scope trace(trace_id::screen);
  open_screen(w, flags, data_first, number, name, nullptr);
}

void scr_open_record(uint16_t flags, memory_module *record) {
  PWS *w = pws_preamble();
  if (!w) return;
  trace_scope trace(trace_id::screen);
  if (!holds_data(record)) return;
  const uint16_t finding =
      scr_open_by_name | scr_open_by_number | scr_open_by_address | scr_open_program;
  open_screen(w, static_cast<uint16_t>(flags & ~finding), 0, 0,
              element(record, scr_field::name, 1, 59).c_str(), record);
}

void screen_kdl(uint16_t flags, int16_t second, uint32_t third, const char *name) {
  PWS *w = pws_preamble();
  if (!w) return;
  pws_use(w, +1);
  const uint32_t flags8 = w->pws_flags8;
  w->pws_flags9 |= pws9_share_report;
  screen(static_cast<uint16_t>(flags | scr_open_modal | scr_open_keep_report), second, third, name);
  PutPWS(w);
  if (flags8 & pws8_run_in_caller) {
    global_block *gb = globals_block();
    if (gb->run_state.load() == gb_running) {
      host_sync();
      wait_while([&] { return (w->pws_flags9 & pws9_host_sync) != 0; });
    }
    const scr_services s = current_services();
    if (s.end_task) s.end_task();
    if (w->hwnd) host_post(w->hwnd, w, host_msg_command, cmd_screen_ended, w);
    scr_activate_next(w);
    gb->screen_end_clear = 0;
  }
  pws_use(w, -1);
}

void launch(const char *name, int16_t kind, int16_t modal) {
  PWS *w = pws_preamble();
  if (!w) return;
  if (kind == 0) {
    screen(modal ? scr_open_modal | scr_open_by_name : scr_open_by_name, 1, 0, name);
    return;
  }
  copy_name(w->func_arg, sizeof w->func_arg, name ? name : "");
  w->modal_flag = modal ? 0 : 1;
  const scr_services s = current_services();
  if (s.run_program)
    s.run_program();
  else
    msg_show(msg_query | msg_caution, (std::string("?Can't run ") + (name ? name : "")).c_str());
}

void push_ovl_screen(void *tile) {
  PWS *w = pws_preamble();
  if (!w) return;
  // The stack holds 256 tiles; one more would overwrite its bottom.
  if (w->ovl_depth >= sizeof w->ovl_tiles / sizeof w->ovl_tiles[0] - 1) return;
  ++w->ovl_depth;
  w->ovl_tiles[w->ovl_depth] = tile;
}

int16_t pop_ovl_screen() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  void *&top = w->ovl_tiles[w->ovl_depth];
  const scr_services s = current_services();
  if (top && s.tile) s.tile(13, top);
  top = nullptr;
  if (w->ovl_depth >= 2) --w->ovl_depth;
  return w->ovl_depth;
}

void scr_activate_next(PWS *w) {
  if (!w) return;
  trace_scope trace(trace_id::activate_next);
  global_block *gb = globals_block();
  constexpr int steps_max = 1000;  // a damaged chain must not hold the thread for ever
  PWS *chosen = nullptr;
  void *window = nullptr;
  {
    // Other screens' threads make and reap work spaces meanwhile: the links are walked under
    // the work-space lock.
    pws_links_guard links;
    int n = 0;
    for (PWS *c = w->child_pws; c && !chosen && n < steps_max; c = c->child_pws, ++n)
      if (c->hwnd) chosen = c;
    if (!chosen && w->parent_pws)
      for (PWS *p = w->next_pws; p && !chosen && n < steps_max; p = p->next_pws, ++n)
        if (p->parent_pws == w->parent_pws && p->hwnd) chosen = p;
    for (PWS *a = w->parent_pws; a && !chosen && n < steps_max; a = a->parent_pws, ++n)
      if (a->hwnd) chosen = a;
    if (!chosen || !chosen->screen_name[0]) chosen = gb->main_pws;
    if (!chosen) return;
    chosen->pws_flags11 &= ~pws11_painted;
    window = chosen->hwnd;
  }
  host_post(window, chosen, host_msg_command, cmd_activate, chosen);
}

void scr_run_handover(scr_handover *h) {
  if (!h || !h->parent) return;
  global_block *gb = globals_block();
  trace_scope trace(trace_id::screen_thread);
  PWS *parent = h->parent;
  PWS *w = CreatePWS(parent);
  if (!w) {
    free_module(h->record);
    h->pending.store(0);
    return;
  }
  pws_use(w, +1);
  const uint16_t flags = h->thread_flags;
  if (!(gb->host_flags.load() & host_menu_started)) {
    if (gb->panes[6]) w->hwnd = gb->panes[6];
    if (!w->hdc_draw && gb->new_thread_dc) w->hdc_window = w->hdc_draw = gb->new_thread_dc;
  }
  release_kept(parent);  // the screen that ran before this one is no longer the last
  w->screen_rec = h->record;
  copy_name(w->screen_name, sizeof w->screen_name, h->name);
  w->screen_flags = h->screen_flags;
  std::memcpy(w->take_copy, gb->take_copy, sizeof w->take_copy);
  if (w->screen_flags & scr_open_popup) {
    std::memcpy(w->popup_rect, parent->popup_rect, sizeof w->popup_rect);
    w->popup_style = parent->popup_style;
    w->modal_flag = 1;
  }
  pws_share_report_state(w, parent);
  w->parent_waits = parent->modal_wait ? 1 : 0;
  w->auto_keys = nullptr;
  h->pending.store(0);  // from here the call that opened the screen may return

  w->start_arg = gb->start_arg;
  w->popup_active = 0;
  w->drag_prompt = 0;
  w->click_prompt = 0;
  if (parent->pws_flags9 & pws9_next_popup) {
    w->pws_flags9 |= pws9_child_popup;
    parent->pws_flags9 &= ~pws9_next_popup;
  } else {
    w->pws_flags9 &= ~pws9_child_popup;
  }
  w->screen_data = rctmp();
  w->hwnd_copy = w->hwnd;
  if (!(flags & scr_open_keep_report)) w->lib_data[lib_slot::rpt_state] = nullptr;
  gb->caret_shown = 0;
  w->pws_flags1 &= ~(pws1_stay | pws1_keep_line | pws1_page_mode);
  w->pws_flags2 &= ~pws2_no_start_repaint;
  w->pws_flags3 &= ~(pws3_hold_clicks | pws3_quit_now | pws3_home_end_exit | pws3_report_view |
                     pws3_quiet_not_found);
  w->pws_flags4 &= ~pws4_list_box;
  w->pws_flags8 &= ~(pws8_screen_waits | pws8_run_in_caller);
  w->pws_flags9 &= ~(pws9_main_menu | pws9_host_painting);
  w->pws_flags10 &= ~pws10_screen_ended;
  if (parent->pws_flags12 & pws12_load_only) w->pws_flags12 |= pws12_load_only;
  if (parent->pws_flags14 & pws14_child_deferred_fn)
    w->lib_data[lib_slot::deferred_fn] = parent->lib_data[lib_slot::deferred_fn];
  if (lib_word.load() & lib_hold_bit) w->pws_flags5 |= pws5_hold_carried;
  if (gb->panes[3]) w->hwnd = nullptr;
  gb->screen_take_clear = 0;
  if (gb->current_db == 0) gb->current_db = gb->fallback_db;
  if (w->db_number == 0) w->db_number = gb->current_db;
  db_set_current(w->db_number);
  w->take_time_ms = win_unix_seconds() * 1000 + 250;
  if (w->screen_name[0]) {
    char mods_name[100] = {};
    copy_name(mods_name, sizeof mods_name, w->screen_name);
    load_screen_mods(mods_name);
  }
  if (gb->run_state.load() == gb_running) {
    running_scope running(w);
    pws_use(w, +1);
    try {
      scrnexec();
    } catch (...) {
      // A fault inside a screen program ends that screen, never the thread or the process.
      msg_exception(0xE06D7363, nullptr);
    }
    pws_use(w, -1);
  }

  const scr_services s = current_services();
  const nav_services ns = nav_current_services();
  w->pws_flags10 |= pws10_screen_ended;
  // A report of this screen's own ends with it: a page printer waiting for its next page is
  // woken to end and the spool file goes. A report shared with the parent goes on there.
  if (void *report = w->lib_data[lib_slot::rpt_state];
      report && report != parent->lib_data[lib_slot::rpt_state])
    scr_report().close_work_space(w);
  // What this thread still holds of the lock goes with the screen; a hold of another thread
  // (painting meanwhile) stays its own.
  dc_lock_let_go(w);
  host_sync();
  wait_while([&] { return (w->pws_flags9 & pws9_host_sync) != 0; });
  if (ns.unhelp) ns.unhelp();
  wait_while([&] { return (w->pws_flags9 & pws9_host_painting) != 0; });
  close_window(w, s);
  gb->screen_end_clear = 0;
  w->pws_flags8 &= ~pws8_parent_shared;
  if (gb->screen_end_word == 10) gb->screen_end_word = 0;
  scr_activate_next(w);
  if (s.screen_note) s.screen_note(1, w);
  // What the screen leaves stays readable by the parent (slot 1) until it opens another.
  release_kept(w);
  keep_for(parent, w->screen_rec, w->screen_data);
  pws_use(w, -1);
  CleanupPWS();
  PutPWS(parent);
}

void scr_release_screen(PWS *w) {
  if (!w) return;
  release_kept(w);
  if (runs_here(w)) return;
  free_module(w->screen_rec);
  free_module(w->screen_data);
  w->screen_rec = nullptr;
  w->screen_data = nullptr;
}

void scr_set_programs(const scr_program *list, uint32_t count) {
  std::lock_guard<std::mutex> g(config_lock);
  programs.clear();
  for (uint32_t i = 0; list && i < count; ++i)
    if (list[i].name && list[i].path && *list[i].name && *list[i].path)
      programs.emplace_back(list[i].name, list[i].path);
}

void scr_set_services(const scr_services *s) {
  std::lock_guard<std::mutex> g(config_lock);
  services = s ? *s : scr_services{};
}

void scr_install_runner_services() {
  fn_services s{};
  s.open_screen = [](uint16_t flags, int16_t data_first, uint16_t number, const char *name) {
    screen(flags, data_first, number, name);
  };
  fn_set_services(&s);
}

int32_t scr_find_run_entry(uint16_t *f2) {
  const global_block *gb = globals_block();
  const int16_t sys = static_cast<int16_t>(gb->system_lib_db);
  if (!sys || !gb->db_handle[sys]) return 0;
  memory_module *h = name_index(sys);
  if (!h) return 0;
  index_key key = name_key("RUN", scr_kind_run);
  const index_key want = key;
  if (!ixbest(sys, h, key.data())) return 0;
  if (std::memcmp(key.data(), want.data(), scr_key_kind_at + 2) != 0) return 0;
  if (f2) *f2 = get_u16le(key.data() + scr_key_run_f2_at);
  return 1;
}

}  // extern "C"

namespace {
// The function runner opens screens through screen() as soon as the library is loaded.
const bool runner_services_installed = (scr_install_runner_services(), true);
}  // namespace
