// The probe log: a bounded list of lines under one lock.
#include "rt/probe.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace {

std::mutex lock;
std::deque<std::string> lines;

}  // namespace

extern "C" {

void probe_log(int64_t record, const char *text) {
  std::string line = std::to_string(record) + ' ';
  const char *t = text ? text : "";
  for (int32_t i = 0; t[i] && i < probe_text_max; ++i) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    line += (c < 0x20 || c == 0x7F || c == 0xFE || c == 0xFF) ? ' ' : static_cast<char>(c);
  }
  std::lock_guard<std::mutex> g(lock);
  lines.push_back(std::move(line));
  while (lines.size() > static_cast<size_t>(probe_lines_max)) lines.pop_front();
}

int32_t probe_log_count() {
  std::lock_guard<std::mutex> g(lock);
  return static_cast<int32_t>(lines.size());
}

char *probe_log_line(int32_t i, char *out, int32_t max) {
  if (!out || max < 0) return out;
  out[0] = 0;
  std::lock_guard<std::mutex> g(lock);
  if (i < 0 || static_cast<size_t>(i) >= lines.size()) return out;
  const std::string &l = lines[static_cast<size_t>(i)];
  const size_t n = l.size() < static_cast<size_t>(max) ? l.size() : static_cast<size_t>(max);
  std::memcpy(out, l.data(), n);
  out[n] = 0;
  return out;
}

void probe_log_clear() {
  std::lock_guard<std::mutex> g(lock);
  lines.clear();
}

}  // extern "C"
