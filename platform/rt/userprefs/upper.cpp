// The record engine's and the index library's entries, as they filled them when they loaded.
#include <mutex>

#include "platform/rt/userprefs/upper.h"

namespace {

std::mutex entries_lock;
up_engine_entries engine_entries{};
up_index_entries index_entries{};

}  // namespace

extern "C" {

void up_set_engine_entries(const up_engine_entries *e) {
  std::lock_guard<std::mutex> hold(entries_lock);
  engine_entries = e ? *e : up_engine_entries{};
}

up_engine_entries up_engine() {
  std::lock_guard<std::mutex> hold(entries_lock);
  return engine_entries;
}

void up_set_index_entries(const up_index_entries *e) {
  std::lock_guard<std::mutex> hold(entries_lock);
  index_entries = e ? *e : up_index_entries{};
}

up_index_entries up_index() {
  std::lock_guard<std::mutex> hold(entries_lock);
  return index_entries;
}

}  // extern "C"
