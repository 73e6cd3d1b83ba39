// The directory opened from outside a lookup: from a screen's function entry with the text of
// the prompt after the current one, and by a program that feeds it as a word search.
#include <map>
#include <mutex>
#include <string>

#include "common/get.h"
#include "common/rt/database.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "get/item_dir.h"

namespace {

// The work space has no word for the directory's request value: it is kept here per work
// space, under its own lock, until the work space asks again.
std::mutex request_lock;
std::map<const PWS *, int32_t> requests;

constexpr uint32_t pick_request_ended = 0x200;  // pick-list flag make_dir_record sets

}  // namespace

int32_t get_dir_request(PWS *w) {
  std::lock_guard<std::mutex> g(request_lock);
  const auto it = requests.find(w);
  return it == requests.end() ? 0 : it->second;
}

extern "C" {

void world_inventory_dir() {
  PWS *w = pws_preamble();
  if (!w) return;
  trace_scope t(get_trace::world_dir);
  const auto next = static_cast<int16_t>(w->cur_prompt.load() + 1);
  std::string text = get_element(nullptr, next, static_cast<int16_t>(w->cur_line.load()));
  const size_t b = text.find_first_not_of(' ');
  text = b == std::string::npos ? "" : text.substr(b);
  get_inventory_dir(static_cast<int16_t>(w->db_number), 1, text.c_str());
}

void make_dir_record(int32_t request, const char *text, int32_t mode) {
  PWS *w = pws_preamble();
  if (!w) return;
  trace_scope t(get_trace::world_dir);
  if (w->db_number == 0) w->db_number = 1;
  w->pws_flags11 |= pws11_dir_words;
  {
    std::lock_guard<std::mutex> g(request_lock);
    if (request) {
      requests[w] = request;
    } else {
      requests.erase(w);
    }
  }
  if (mode == 1) get_inventory_dir(static_cast<int16_t>(w->db_number), 0, text ? text : "");
  w->pick_list.flags |= pick_request_ended;
  db_list_refresh();  // the list's event: its windows look at the block again
  sb_sleep(10);
  w->pws_flags11 &= ~pws11_dir_words;
}

}  // extern "C"
