// Damage met while running: one report per damaged block, and the count the host ends with.
#include "record/damage.h"

#include <mutex>
#include <set>
#include <utility>

#include "common/rt/error.h"
#include "record/record.h"

namespace {

// Guards told and count, which change together. A report holds it only while it records the block.
std::mutex damage_mutex;
std::set<std::pair<int16_t, int64_t>> told;  // (database, block) already reported
int32_t count = 0;

}  // namespace

bool rec_damage_report(int16_t db, int64_t dma, const std::string &what,
                       const std::string &detail) {
  {
    std::lock_guard<std::mutex> g(damage_mutex);
    // insert gives false for a pair already in the set, so a repeated report ends here, uncounted
    // and with no message.
    if (!told.insert({db, dma}).second) return false;
    ++count;
  }
  // The lock is released by now, so showing the message doesn't hold up threads that report or
  // read the count.
  const std::string path = rec_db_path(db);
  msg_show(msg_damage, ("The database " + (path.empty() ? "number " + std::to_string(db) : path) +
                        " is damaged: " + what +
                        " can't be read. Restore the database from a backup, or run the "
                        "integrity check on it." +
                        (detail.empty() ? "" : " (" + detail + ")"))
                           .c_str());
  return true;
}

void rec_damage_forget(int16_t db) {
  std::lock_guard<std::mutex> g(damage_mutex);
  // erase returns the iterator after the removed element, which keeps the loop valid. count is
  // left alone: a block reported again after this counts a second time.
  for (auto i = told.begin(); i != told.end();) i = i->first == db ? told.erase(i) : std::next(i);
}

extern "C" {

int32_t rec_damage_count() {
  std::lock_guard<std::mutex> g(damage_mutex);
  return count;
}

void rec_damage_reset() {
  std::lock_guard<std::mutex> g(damage_mutex);
  told.clear();
  count = 0;
}

}  // extern "C"
