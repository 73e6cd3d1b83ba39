// The process's printer list: its re-entrant lock, built from the printer back-end, sorted by
// name with every field of an entry carried, and its entries found by index or serial.
#include "printer_list.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "backend.h"
#include "common/rt/string.h"

namespace {

// A re-entrant lock whose holder can let go of all its holds for a wait and take them back.
struct list_lock {
  std::mutex m;
  std::condition_variable free;
  std::thread::id owner;
  int holds = 0;

  void take(int n) {
    std::unique_lock<std::mutex> g(m);
    const auto me = std::this_thread::get_id();
    if (holds && owner == me) {
      holds += n;
      return;
    }
    free.wait(g, [&] { return holds == 0; });
    owner = me;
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
    if (!holds || owner != std::this_thread::get_id()) return 0;
    const int n = holds;
    holds = 0;
    owner = std::thread::id();
    free.notify_one();
    return n;
  }
};

list_lock lock;
printer_list list;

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
  lock.take(1);
}

ptr_list_guard::~ptr_list_guard() {
  lock.give();
}

int ptr_list_release_all() {
  return lock.give_all();
}

void ptr_list_retake(int holds) {
  if (holds > 0) lock.take(holds);
}

printer_list &ptr_list_now() {
  if (!list.built) ptr_list_build();
  return list;
}

void ptr_list_drop() {
  list.entries.clear();
  list.cur_printer = 0;
  list.sorted = 0;
  list.built = 0;
}

void ptr_list_build() {
  std::vector<ptr_backend_printer> found;
  ptr_current_backend().printers(&found);
  // The current printer stays on its entry when it is listed again.
  std::string cur_device, cur_description;
  if (const printer_entry *e = ptr_entry(list.cur_printer)) {
    cur_device = e->device;
    cur_description = e->description;
  }
  list.entries.clear();
  list.cur_printer = 0;
  list.sorted = 0;
  list.built = 1;
  for (const ptr_backend_printer &p : found) {
    printer_entry e{};
    copy(e.description, sizeof e.description, p.description);
    copy(e.name, sizeof e.name, p.name);
    copy(e.device, sizeof e.device, p.device.empty() ? p.name : p.device);
    copy(e.station_id, sizeof e.station_id, p.station_id);
    e.attributes = p.attributes;
    e.definition_id = p.definition_id;
    e.saved = p.description.empty() && !p.definition_id ? 0 : 1;
    e.exists = -1;
    const int at = ptr_list_add(e);
    if (!cur_device.empty() && cur_device == e.device && cur_description == e.description)
      list.cur_printer = uint16_t(at);
  }
}

void ptr_list_sort() {
  const printer_entry *cur = ptr_entry(list.cur_printer);
  const uint32_t cur_serial = cur ? cur->serial : 0;
  std::stable_sort(list.entries.begin(), list.entries.end(),
                   [](const printer_entry &a, const printer_entry &b) {
                     return str_compare_nocase(a.name, b.name) < 0;
                   });
  if (cur_serial) list.cur_printer = uint16_t(ptr_index_of_serial(cur_serial));
  list.sorted = 1;
}

int ptr_list_add(const printer_entry &e) {
  list.entries.push_back(e);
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
  const std::string u = upper(name);
  size_t cut = name.size();
  for (const char *suffix : {" (FROM ", " IN SESSION", "/SESSION ", " (REDIRECTED "})
    cut = std::min(cut, u.find(suffix));
  return name.substr(0, cut);
}
