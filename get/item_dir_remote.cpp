// The remote directory: rows another installation sends through the pipe service, one record
// image per request whose fields 1 to 6 hold the columns, element by element. The image comes
// from outside: it is checked whole before it goes into a record buffer.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "common/global_block.h"
#include "common/record.h"
#include "common/record_image.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "get/accounts.h"
#include "get/item_dir.h"
#include "platform/win/heap.h"

namespace {

constexpr int remote_columns = 6;
constexpr int64_t remote_row_dma = 10000;  // every remote row: the choice names no local record
constexpr int32_t most_rows = 32767;

std::mutex service_lock;
get_pipe_service service{};

get_pipe_service current_service() {
  std::lock_guard<std::mutex> g(service_lock);
  return service;
}

void release_reply(void *reply) {
  if (reply && !win_heap_free(globals_block()->process_heap, reply))
    msg_show(msg_notice, "HeapFree memory error.");
}

// The reply as a record buffer of our own (file 0, no address), null when it is not one
// sound record image of exactly the bytes replied.
module_ptr take_image(const void *reply, int32_t bytes) {
  if (!reply || bytes < static_cast<int32_t>(rec_empty_size)) return nullptr;
  const auto *image = static_cast<const uint8_t *>(reply);
  rec_layout lay{};
  if (rec_check(image, static_cast<size_t>(bytes), &lay) != rec_sound) return nullptr;
  if (rec_size(image) != bytes) return nullptr;
  module_ptr tmp(rctmp());
  if (!tmp) return nullptr;
  const int32_t grow = bytes - rcsize(tmp.get());
  if (grow > 0 &&
      !rcxpd(0, tmp.get(), reinterpret_cast<char *>(tmp->record) + rec_header_size, grow, nullptr))
    return nullptr;
  if (rcsize(tmp.get()) != bytes) return nullptr;
  const uint16_t file = rec_file(tmp->record);
  const int64_t mldma = rec_mldma(tmp->record);
  std::memcpy(tmp->record, image, static_cast<size_t>(bytes));
  rec_set_file(tmp->record, file);
  rec_set_mldma(tmp->record, mldma);
  sb_module_cache_clear(tmp.get());
  if (sb_module_check(tmp.get()) != mmd_ok) return nullptr;
  return tmp;
}

}  // namespace

void get_set_pipe_service(const get_pipe_service *s) {
  std::lock_guard<std::mutex> g(service_lock);
  service = s ? *s : get_pipe_service{};
}

bool get_pipe_configured() {
  return current_service().request != nullptr;
}

int32_t get_remote_rows(PWS *w, const std::string &text) {
  trace_scope t(get_trace::item_dir_remote);
  const get_pipe_service s = current_service();
  if (!s.request) return -1;
  void *reply = nullptr;
  int32_t bytes = 0;
  const int32_t taken =
      s.request(get_pipe_directory, text.c_str(), static_cast<int32_t>(text.size() + 1),
                globals_block()->host_clock.load(), &reply, &bytes);
  if (taken) {
    release_reply(reply);
    return -1;
  }
  module_ptr rows = take_image(reply, bytes);
  release_reply(reply);
  if (!rows) {
    msg_show(0, "The remote directory's reply is not a sound record; it was refused.");
    return -1;
  }
  int32_t count = 0;
  for (int16_t f = 1; f <= remote_columns; ++f)
    count = std::max(count, fld_text_count(rows.get(), f));
  int32_t added = 0;
  for (int32_t p = 1; p <= count && p <= most_rows; ++p) {
    std::string cells[remote_columns];
    for (int16_t f = 1; f <= remote_columns; ++f)
      cells[f - 1] = get_element(rows.get(), f, static_cast<int16_t>(p));
    if (!get_pick_row(w, cells, remote_columns, remote_row_dma)) break;
    ++added;
  }
  return added;
}
