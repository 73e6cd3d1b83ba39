// The process's printer list: its re-entrant lock, built from the printer back-end, sorted by
// name with every field of an entry carried, and its entries found by index or serial.
#include "printer_list.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "backend.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/trace_frame.h"
#include "device.h"

namespace {

// A re-entrant lock whose holder can let go of all its holds for a wait and take them back.
struct list_lock {
  // Guards owner and holds only while they are read or changed. The list itself counts as locked
  // while holds is above zero, so this mutex is not kept during work on the list.
  std::mutex m;
  std::condition_variable free;
  std::thread::id owner;
  int holds = 0;

  void take(int n) {
    std::unique_lock<std::mutex> g(m);
    const auto me = std::this_thread::get_id();
    // The owner adds to its count instead of waiting; without this branch a nested guard would
    // wait for its own thread for ever.
    if (holds && owner == me) {
      holds += n;
      return;
    }
    free.wait(g, [&] { return holds == 0; });
    owner = me;
    // Sets the whole count at once, so a thread that let go of 3 nested holds gets all 3 back and
    // its 3 guards can still unwind one by one.
    holds = n;
  }
  void give() {
    std::lock_guard<std::mutex> g(m);
    if (--holds == 0) {
      owner = std::thread::id();
      free.notify_one();
    }
  }
  int give_all() {
    std::lock_guard<std::mutex> g(m);
    // A thread that holds nothing gets 0 and leaves another thread's holds alone.
    if (!holds || owner != std::this_thread::get_id()) return 0;
    const int n = holds;
    holds = 0;
    owner = std::thread::id();
    free.notify_one();
    return n;
  }
};

list_lock the_lock;
printer_list list;

// Cuts src to fit and ends it with a zero: 250 characters into a 200-byte field leave 199. room
// must be at least 1, since room - 1 would wrap round at 0.
void copy(char *dst, size_t room, const std::string &src) {
  const size_t n = std::min(src.size(), room - 1);
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

std::string upper(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

}  // namespace

ptr_list_guard::ptr_list_guard() {
  the_lock.take(1);
}

ptr_list_guard::~ptr_list_guard() {
  the_lock.give();
}

int ptr_list_release_all() {
  return the_lock.give_all();
}

// Must run before the guards that were in force at the release end, because each of them still
// gives back one hold. A count of 0 takes nothing.
void ptr_list_retake(int holds) {
  if (holds > 0) the_lock.take(holds);
}

// The reference stays good across a drop and rebuild, as the list object itself is never replaced;
// pointers to its entries do not.
printer_list &ptr_list_now() {
  if (!list.built) ptr_list_build();
  return list;
}

// next_serial is left running, so a serial remembered from before the drop matches no entry of the
// rebuilt list.
void ptr_list_drop() {
  list.entries.clear();
  list.cur_printer = 0;
  list.sorted = 0;
  list.built = 0;
}

namespace {

// "DEFAULT PRINTER" of the station, else the user's default entry (fields 40 user, 41 id, 42
// station) of the definition record.
int32_t station_default(memory_module *defs) {
  char text[201] = "";
  acc_station_get("DEFAULT PRINTER", text, 200);
  // Text that is empty or not a number gives 0 and falls through to the record's user entries.
  if (const int32_t id = int32_t(std::atol(text))) return id;
  if (!defs) return 0;
  const global_block *g = globals_block();
  // The first blank user ends the search, so entries after a gap are not seen. Stopping below
  // 32767 keeps the int16_t counter from overflowing.
  for (int16_t k = 1; k < 32767; ++k) {
    const std::string user = ptr_field_text(defs, 40, k);
    if (user.empty()) break;
    if (user == g->user_name && ptr_field_text(defs, 42, k) == g->station_id)
      return ptr_field_number(defs, 41, k);
  }
  return 0;
}

bool hidden(const std::string &hide_list, const std::string &name) {
  // The bars on both sides make only whole names match: "|LASER|PDF|" hides "Laser" but not "Las".
  // The first and last names in the list need their outer bars too.
  return upper(hide_list).find("|" + upper(ptr_without_session(name)) + "|") != std::string::npos;
}

}  // namespace

void ptr_list_build() {
  std::vector<ptr_backend_printer> found;
  ptr_current_backend().printers(&found);
  // The current printer stays on its entry when it is listed again.
  std::string cur_device, cur_description;
  // Copied as strings because clearing the entries below destroys what e points to.
  if (const printer_entry *e = ptr_entry(list.cur_printer)) {
    cur_device = e->device;
    cur_description = e->description;
  }
  list.entries.clear();
  list.cur_printer = 0;
  list.sorted = 0;
  // Set even when no printer is found, so an empty list is not built again on each use.
  list.built = 1;
  memory_module *defs = ptr_one_of_a_kind(trace_current_pws(), ptr_definitions_slot);
  list.default_printer_id = station_default(defs);
  std::vector<bool> defined(found.size());
  const std::string station = globals_block()->station_id;
  for (int16_t k = 1; defs && k < 32767; ++k) {
    const std::string windows_name = ptr_field_text(defs, 10, k);
    if (windows_name.empty()) break;
    const std::string its_station = ptr_field_text(defs, 15, k);
    if (!its_station.empty() && upper(its_station) != upper(station)) continue;
    for (size_t i = 0; i < found.size(); ++i) {
      // The first match takes the definition. With "Laser (from A)" and "Laser (from B)" found, a
      // definition for "Laser" goes to the first; the second is left for the pass over undefined
      // printers.
      if (upper(ptr_without_session(found[i].name)) != upper(windows_name)) continue;
      printer_entry e = ptr_definition_entry(defs, k);
      copy(e.name, sizeof e.name, found[i].name);
      copy(e.device, sizeof e.device, found[i].device.empty() ? found[i].name : found[i].device);
      e.exists = 1;
      ptr_list_add(e);
      defined[i] = true;
      break;
    }
  }
  if (defs) sb_free_module(defs);
  char hide_list[201] = "";
  acc_station_get("HIDE PRINTERS", hide_list, 200);
  for (size_t i = 0; i < found.size(); ++i) {
    const ptr_backend_printer &p = found[i];
    if (defined[i] || hidden(hide_list, p.name)) continue;
    printer_entry e{};
    copy(e.description, sizeof e.description, p.description);
    copy(e.name, sizeof e.name, p.name);
    copy(e.device, sizeof e.device, p.device.empty() ? p.name : p.device);
    copy(e.station_id, sizeof e.station_id, p.station_id);
    e.attributes = p.attributes;
    e.definition_id = p.definition_id;
    e.saved = p.description.empty() && !p.definition_id ? 0 : 1;
    e.exists = -1;
    ptr_list_add(e);
  }
  for (size_t i = 0; i < list.entries.size(); ++i) {
    const printer_entry &e = list.entries[i];
    // Device and description must both agree, since several definitions may share one device. With
    // no match the current printer stays 0.
    if (!cur_device.empty() && cur_device == e.device && cur_description == e.description)
      list.cur_printer = uint16_t(i + 1);
  }
}

memory_module *ptr_one_of_a_kind(PWS *w, int16_t slot) {
  if (!w) return nullptr;
  const uint16_t db = w->db_number;
  // The range test comes first so that db_handle is not read past its end.
  const bool open = db < gb_databases && globals_block()->db_handle[db];
  return open ? rcone(int16_t(db), slot) : nullptr;
}

std::string ptr_field_text(memory_module *r, int16_t field, int16_t element) {
  char buf[300];
  str_copy(fld_text(r, field, element), buf, sizeof buf - 1);
  return buf;
}

int32_t ptr_field_number(memory_module *r, int16_t field, int16_t element) {
  return int32_t(std::atol(ptr_field_text(r, field, element).c_str()));
}

// defs must not be null. exists is left for the caller, which knows whether the printer was found.
printer_entry ptr_definition_entry(memory_module *defs, int16_t k) {
  printer_entry e{};
  const std::string windows_name = ptr_field_text(defs, 10, k);
  copy(e.name, sizeof e.name, windows_name);
  copy(e.device, sizeof e.device, windows_name);
  copy(e.description, sizeof e.description, ptr_field_text(defs, 14, k));
  copy(e.station_id, sizeof e.station_id, ptr_field_text(defs, 15, k));
  // Read as unsigned because the top flag bit, 2147483648, does not fit a signed 32-bit long.
  e.attributes = uint32_t(std::strtoul(ptr_field_text(defs, 11, k).c_str(), nullptr, 10));
  e.margin_top = int16_t(ptr_field_number(defs, 12, k));
  e.margin_left = int16_t(ptr_field_number(defs, 13, k));
  e.margin_bottom = int16_t(ptr_field_number(defs, 27, k));
  e.margin_right = int16_t(ptr_field_number(defs, 28, k));
  e.copies = int16_t(ptr_field_number(defs, 16, k));
  e.paper_length = uint16_t(ptr_field_number(defs, 17, k));
  e.paper_width = uint16_t(ptr_field_number(defs, 18, k));
  copy(e.paper_bin, sizeof e.paper_bin, ptr_field_text(defs, 19, k));
  copy(e.font, sizeof e.font, ptr_field_text(defs, 20, k));
  e.font_size = uint16_t(ptr_field_number(defs, 21, k));
  e.lines_per_inch = uint16_t(ptr_field_number(defs, 22, k));
  e.pitch = uint16_t(ptr_field_number(defs, 23, k));
  e.definition_id = ptr_field_number(defs, 24, k);
  e.font_quality = uint16_t(ptr_field_number(defs, 29, k));
  e.font_width = uint16_t(ptr_field_number(defs, 30, k));
  e.font_weight = uint16_t(ptr_field_number(defs, 31, k));
  e.saved = 1;
  return e;
}

void ptr_list_sort() {
  const printer_entry *cur = ptr_entry(list.cur_printer);
  // The serial is read before sorting, since cur points to a position that may hold another entry
  // afterwards.
  const uint32_t cur_serial = cur ? cur->serial : 0;
  std::stable_sort(list.entries.begin(), list.entries.end(),
                   [](const printer_entry &a, const printer_entry &b) {
                     return str_compare_nocase(a.name, b.name) < 0;
                   });
  if (cur_serial) list.cur_printer = uint16_t(ptr_index_of_serial(cur_serial));
  list.sorted = 1;
}

int ptr_list_add(const printer_entry &e) {
  // Appending may move the entries in memory, so pointers from ptr_entry must be fetched again
  // after an add.
  list.entries.push_back(e);
  // Counting up before storing keeps the number apart from 0, which the sort takes as no current
  // printer.
  list.entries.back().serial = ++list.next_serial;
  return int(list.entries.size());
}

printer_entry *ptr_entry(int index) {
  if (index < 1 || size_t(index) > list.entries.size()) return nullptr;
  return &list.entries[size_t(index) - 1];
}

int ptr_index_of_serial(uint32_t serial) {
  for (size_t i = 0; i < list.entries.size(); ++i)
    if (list.entries[i].serial == serial) return int(i) + 1;
  return 0;
}

std::string ptr_without_session(const std::string &name) {
  // Upper-casing changes letters one for one, so a position in u is the same in name. "Laser (from
  // PC7)" is cut at 5, giving "Laser"; a suffix not found gives npos, which min ignores.
  const std::string u = upper(name);
  size_t cut = name.size();
  for (const char *suffix : {" (FROM ", " IN SESSION", "/SESSION ", " (REDIRECTED "})
    cut = std::min(cut, u.find(suffix));
  return name.substr(0, cut);
}

namespace {

// The device side's view of the list (device.h). None of these builds the list: a report that
// changes its page before any selection finds no list.
int16_t access_current() {
  ptr_list_guard g;
  return int16_t(list.cur_printer);
}

int32_t access_paper(int16_t index, int32_t *length, int32_t *width) {
  ptr_list_guard g;
  // On a 0 result length and width are left untouched.
  const printer_entry *e = list.built ? ptr_entry(index) : nullptr;
  if (!e) return 0;
  *length = e->paper_length;
  *width = e->paper_width;
  return 1;
}

// Changes only the entry in memory; a rebuild reads the margins from the definition again.
void access_store_margins(int16_t index, int16_t top, int16_t bottom, int16_t left, int16_t right) {
  ptr_list_guard g;
  printer_entry *e = ptr_entry(index);
  if (!e) return;
  e->margin_top = top;
  e->margin_bottom = bottom;
  e->margin_left = left;
  e->margin_right = right;
}

struct list_access_at_load {
  list_access_at_load() {
    const ptr_list_access own{access_current, access_paper, access_store_margins};
    ptr_set_list_access(&own);
  }
  ~list_access_at_load() { ptr_set_list_access(nullptr); }
};
// Defined after the lock and the list, so it is destroyed before them and the device side loses
// these calls while both still exist.
const list_access_at_load at_load;

}  // namespace
