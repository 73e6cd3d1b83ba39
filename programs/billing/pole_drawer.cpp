// Point of sale: the customer pole display on the station's serial port (the current line, the
// tax and the amount due or the change, the idle message) and the cash drawer, opened by a raw job
// on the receipt printer.
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "billing.h"
#include "common/printers.h"
#include "common/pws.h"
#include "common/report_blocks.h"
#include "global_block.h"
#include "platform/print/print_job.h"
#include "rt/error.h"
#include "rt/using.h"
#include "si_prompt.h"

namespace {

constexpr int pole_wait_ms = 200;  // what one update waits at most for a line that is slow

constexpr char money_mask[] = "$$###,###,###^##";
constexpr char price4_mask[] = "$$#########^####";  // two of its decimals are dropped

// Ports whose last update the line did not take whole. Their next update is sent whatever the
// lines kept say (the display may show a part of the last one) and waits for nothing until the
// line takes one whole again, so that a display that does not read costs the screen no time.
std::mutex port_lock;
std::vector<int> behind;

bool is_behind(int fd) {
  std::lock_guard<std::mutex> g(port_lock);
  return std::find(behind.begin(), behind.end(), fd) != behind.end();
}

// Writes the bytes to the port without holding the screen. The descriptor is the printers
// library's, shared by the station's work spaces and blocking there: it is non-blocking for
// this write only, under the lock every pole write takes -> true when every byte was written.
bool pole_write(int fd, const std::string &bytes) {
  std::lock_guard<std::mutex> g(port_lock);
  const auto at = std::find(behind.begin(), behind.end(), fd);
  const bool was_behind = at != behind.end();
  const int fl = fcntl(fd, F_GETFL);
  if (fl < 0) return false;
  if (!(fl & O_NONBLOCK) && fcntl(fd, F_SETFL, fl | O_NONBLOCK) != 0) return false;
  using clock = std::chrono::steady_clock;
  const clock::time_point until =
      clock::now() + std::chrono::milliseconds(was_behind ? 0 : pole_wait_ms);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLOUT, 0};
    const int r = poll(&p, 1, int(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) break;
  }
  if (!(fl & O_NONBLOCK)) fcntl(fd, F_SETFL, fl);
  const bool whole = done == bytes.size();
  if (whole && was_behind) behind.erase(at);
  if (!whole && !was_behind) behind.push_back(fd);
  return whole;
}

std::string trimmed(const std::string &s) {
  const size_t from = s.find_first_not_of(' ');
  if (from == std::string::npos) return "";
  return s.substr(from, s.find_last_not_of(' ') - from + 1);
}

std::string through_mask(const char *mask, const std::string &value) {
  char out[64];
  using_format(int(sizeof out - 1), mask, out, value.c_str(), static_cast<const char *>(nullptr));
  return out;
}

// An amount in hundredths as the display shows it ("$1,234.56"); "" for an empty value.
std::string money(const std::string &value) {
  return value.empty() ? "" : trimmed(through_mask(money_mask, value));
}

// A unit price as the display shows it: two decimals, the further ones of a four-decimal price
// dropped, not rounded.
std::string unit_price(const si_block *b, const std::string &value) {
  if (b->up_mode == 2) return trimmed(through_mask(money_mask, value));
  return pole_price4_text(value);
}

// A whole-number text of hundredths above zero ("000" and "" are not).
bool positive(const std::string &value) {
  char *end = nullptr;
  const long long v = std::strtoll(value.c_str(), &end, 10);
  return end != value.c_str() && v > 0;
}

std::string cut(std::string s, size_t width) {
  if (s.size() > width) s.resize(width);
  return s;
}

// Right-aligned in width: blanks before it, none when it is longer (then it is cut).
std::string right_aligned(const std::string &s, size_t width) {
  return cut(s.size() < width ? std::string(width - s.size(), ' ') + s : s, width);
}

// Exactly width bytes: filled up with blanks or cut.
std::string filled(const std::string &s, size_t width) {
  std::string out = cut(s, width);
  out.resize(width, ' ');
  return out;
}

void keep(char *dst, size_t room, const std::string &s) {
  const size_t n = std::min(s.size(), room - 1);
  std::memcpy(dst, s.data(), n);
  dst[n] = 0;
}

printer_state *printers_of(PWS *w) {
  return w ? static_cast<printer_state *>(w->lib_data[lib_slot::printers]) : nullptr;
}

// The two lines of a display of that type -> false when this type shows nothing now.
bool pole_lines_of(PWS *w, const si_block *b, const printer_state *ps, int16_t type, size_t width,
                   std::string *line1, std::string *line2) {
  switch (type) {
    case 1: {
      // Only after the user changed the prompt just left, and only for a line with a text.
      if (globals_block()->shared_result == 0) return false;
      const auto line = static_cast<int16_t>(w->cur_line.load());
      const std::string description = si_text(b, si_DS, line);
      if (description.empty()) return false;
      *line1 = filled(description, width);
      const std::string qty = si_text(b, si_QS, line), price = si_text(b, si_UP, line);
      std::string text = qty.empty() ? "" : qty + " @ ";
      if (!price.empty()) text += unit_price(b, price);
      *line2 = right_aligned(text, width);
      return true;
    }
    case 2: {
      // The change, once the tenders cover the total and leave some; else the tax and what is
      // due: the amount left to pay, or the whole total when the tenders took it (a card
      // charged, an amount tendered exactly), never a "Total" without an amount.
      const std::string total = si_text(b, si_GT), change = si_text(b, si_CD);
      if (positive(change)) {
        *line1 = right_aligned("Total " + money(total), width);
        *line2 = right_aligned("Change " + money(change), width);
        return true;
      }
      const std::string due = si_text(b, si_TT);
      *line1 = right_aligned("Sales Tax " + money(si_text(b, si_TA)), width);
      *line2 = right_aligned("Total " + money(positive(due) ? due : total), width);
      return true;
    }
    case 3:
      *line1 = cut(ps->pole_idle1, width);
      *line2 = cut(ps->pole_idle2, width);
      return true;
  }
  return false;
}

bool same_name(const char *a, const char *b) {
  return a && b && *a && strcasecmp(a, b) == 0;
}

// The work space's printer is the station's receipt printer, open: by the name of its
// definition or of its device, as the selection finds it by name.
bool on_receipt_printer(const printer_state *ps) {
  if (!ps->printer_handle || !same_name(printer_name(ps->printer_handle), ps->device_name))
    return false;
  return same_name(ps->receipt_printer, ps->description) ||
         same_name(ps->receipt_printer, ps->device_name);
}

void drawer_not_opened(const printer_state *ps, const char *why) {
  msg_show(msg_notice, (std::string("The cash drawer was not opened: the receipt printer ") +
                        ps->receipt_printer + " " + why + ".")
                           .c_str());
}

}  // namespace

size_t pole_line_width(PWS *w) {
  printer_state *ps = printers_of(w);
  if (!ps || ps->pole_port == -1 || ps->pole_port == 0) return 0;
  // One limit for every line: the width set up, at most what the lines kept hold, so a line
  // kept always compares equal to the same line built again.
  return size_t(std::clamp<int16_t>(ps->pole_width, 0, pos_pole_width_max));
}

void pole_send_lines(PWS *w, const std::string &first, const std::string &second) {
  printer_state *ps = printers_of(w);
  const size_t width = pole_line_width(w);
  if (!ps || !width) return;
  const std::string line1 = cut(first, width), line2 = cut(second, width);
  const int fd = int(ps->pole_port);
  if (line1 == ps->pole_shown1 && line2 == ps->pole_shown2 && !is_behind(fd)) return;
  keep(ps->pole_shown1, sizeof ps->pole_shown1, line1);
  keep(ps->pole_shown2, sizeof ps->pole_shown2, line2);

  std::string bytes;
  const auto add_codes = [&](const uint8_t *codes, uint16_t n) {
    bytes.append(reinterpret_cast<const char *>(codes), std::min<size_t>(n, 5));
  };
  add_codes(ps->pole_seq1, ps->pole_seq1_len);
  add_codes(ps->pole_seq2, ps->pole_seq2_len);
  add_codes(ps->pole_seq3, ps->pole_seq3_len);
  bytes += filled(line1, width);
  bytes += filled(line2, width);
  for (int n = 3; n <= ps->pole_lines; ++n) bytes.append(width, ' ');
  // A display that is absent or does not read is not the user's concern at the counter.
  pole_write(fd, bytes);
}

std::string pole_amount_text(const std::string &hundredths) {
  return money(hundredths);
}

std::string pole_price4_text(const std::string &value) {
  std::string s = through_mask(price4_mask, value);
  s.resize(s.size() >= 2 ? s.size() - 2 : 0);
  return trimmed(s);
}

std::string pole_fill(const std::string &s, size_t width) {
  return filled(s, width);
}

std::string pole_right(const std::string &s, size_t width) {
  return right_aligned(s, width);
}

void pole_show(int16_t type) {
  PWS *w = pws_preamble();
  printer_state *ps = printers_of(w);
  const size_t width = pole_line_width(w);
  if (!width) return;
  auto *b = static_cast<si_block *>(w->lib_data[lib_slot::billing]);
  if (!b) return;
  std::string line1, line2;
  if (!pole_lines_of(w, b, ps, type, width, &line1, &line2)) return;
  pole_send_lines(w, line1, line2);
}

void si_pole_message(int16_t which) {
  pole_show(which);
}

void si_pole_close() {
  PWS *w = pws_preamble();
  printer_state *ps = printers_of(w);
  if (!ps || ps->pole_port == -1 || ps->pole_port == 0) return;
  pole_show(3);
  const int fd = int(ps->pole_port);
  {
    std::lock_guard<std::mutex> g(port_lock);
    behind.erase(std::remove(behind.begin(), behind.end(), fd), behind.end());
  }
  pos_close_pole_port(ps->pole_port);
  ps->pole_port = -1;
  // The display may show anything by the next set-up: the next message is sent whatever it is.
  ps->pole_shown1[0] = ps->pole_shown2[0] = 0;
}

extern "C" int16_t OpenDrawer() {
  PWS *w = pws_preamble();
  printer_state *ps = printers_of(w);
  if (!ps) return 0;
  // An empty job opens nothing (and a print server refuses it): the user is told why instead.
  if (!ps->drawer_len) {
    msg_show(msg_notice,
             "The cash drawer was not opened: this station has no drawer codes set up.");
    return 0;
  }
  // Always the receipt printer: whatever the work space printed on last may be another one,
  // and the drawer's codes mean something else there.
  if (!on_receipt_printer(ps)) {
    char text[260];
    keep(text, sizeof text, ps->receipt_printer);
    const int16_t want_dc = ps->want_dc;
    ps->want_dc = 1;  // the printer is opened: the job goes on its handle
    const int32_t chosen = text[0] ? ptr_select(text, ptr_opt_by_name, 0, 0) : 0;
    ps->want_dc = want_dc;
    if (!chosen || !on_receipt_printer(ps)) {
      drawer_not_opened(ps, "could not be selected");
      return 0;
    }
  }
  const prn_doc_info doc{nullptr, nullptr};
  const size_t n = std::min<size_t>(ps->drawer_len, sizeof ps->drawer_codes);
  const int32_t job = prn_raw_job(printer_name(ps->printer_handle), &doc, ps->drawer_codes, n);
  if (job <= 0) {
    drawer_not_opened(ps, "did not take the job");
    return 0;
  }
  return 1;
}
