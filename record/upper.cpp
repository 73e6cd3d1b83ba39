// The entries of the libraries above the engine, as they filled them when they loaded.
#include "record/upper.h"

#include <mutex>

namespace {

std::mutex entries_lock;
rec_index_entries index_entries{};
rec_input_entries input_entries{};

}  // namespace

extern "C" {

void rec_set_index_entries(const rec_index_entries *e) {
  std::lock_guard<std::mutex> hold(entries_lock);
  index_entries = e ? *e : rec_index_entries{};
}

rec_index_entries rec_index_entries_now() {
  std::lock_guard<std::mutex> hold(entries_lock);
  return index_entries;
}

void rec_set_input_entries(const rec_input_entries *e) {
  std::lock_guard<std::mutex> hold(entries_lock);
  input_entries = e ? *e : rec_input_entries{};
}

rec_input_entries rec_input_entries_now() {
  std::lock_guard<std::mutex> hold(entries_lock);
  return input_entries;
}

}  // extern "C"
