// The station's scale: a reading asked for on the serial device the station setting "SCALE
// PORT" names ("SCALE SPEED", a baud rate, sets its line; else the line keeps its own). The
// scale is sent "W" and a carriage return and answers one line: the weight, blanks, its unit
// ("12.5 LB").
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <string>

#include "rt/access.h"
#include "rt/error.h"
#include "rt/string.h"

namespace {

constexpr int answer_wait_ms = 1500;  // what a reading waits at most for the scale's line
constexpr size_t line_max = 80;

speed_t speed_of(int32_t baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
  }
  return B0;
}

void say(const std::string &port, const char *why) {
  msg_status(("The scale on " + port + " " + why).c_str(), 0, 0, 0);
}

// The device opened for one reading: a character device only, never a link, never as the
// controlling terminal. -1 when it is none of that.
int open_scale(const std::string &port) {
  struct stat st;
  if (lstat(port.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || !S_ISCHR(st.st_mode)) {
    say(port, "is not a serial device");
    return -1;
  }
  const int fd = open(port.c_str(), O_RDWR | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    if (fd >= 0) close(fd);
    say(port, "cannot be opened");
    return -1;
  }
  termios t;
  if (tcgetattr(fd, &t) == 0) {
    const tcflag_t line = t.c_cflag;
    cfmakeraw(&t);
    t.c_cflag = line | CLOCAL | CREAD;
    char speed[16];
    acc_station_get("SCALE SPEED", speed, sizeof speed - 1);
    if (const speed_t s = speed_of(str_to_int(speed)); s != B0) {
      cfsetispeed(&t, s);
      cfsetospeed(&t, s);
    }
    tcsetattr(fd, TCSANOW, &t);
  }
  // What the scale said before it was asked is no reading of now.
  tcflush(fd, TCIFLUSH);
  return fd;
}

// The scale's answer: one line, without its end; "" when none came in time.
std::string ask(int fd) {
  static const char request[] = "W\r";
  if (write(fd, request, sizeof request - 1) != static_cast<ssize_t>(sizeof request - 1)) return "";
  std::string line;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(answer_wait_ms);
  while (line.size() < line_max) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          until - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return "";
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char c;
    const ssize_t n = read(fd, &c, 1);
    if (n <= 0) continue;
    if (c == '\r' || c == '\n') {
      if (line.empty()) continue;  // the end of a line before ours
      return line;
    }
    line += c;
  }
  return line;
}

void put(const std::string &s, char *out, int32_t max) {
  if (!out || max < 0) return;
  const size_t n = std::min(s.size(), static_cast<size_t>(max));
  std::memcpy(out, s.data(), n);
  out[n] = 0;
}

}  // namespace

extern "C" int32_t acc_get_weight(char *reading, int32_t max, char *unit, int32_t unit_max) {
  put("", reading, max);
  put("", unit, unit_max);
  char port[300];
  acc_station_get("SCALE PORT", port, sizeof port - 1);
  if (!port[0]) return 0;
  const int fd = open_scale(port);
  if (fd < 0) return 0;
  const std::string line = ask(fd);
  close(fd);
  if (line.empty()) {
    say(port, "does not answer");
    return 0;
  }
  // The weight: blanks, then digits and one point; then blanks and the unit's letters.
  size_t at = line.find_first_not_of(' ');
  std::string number, word;
  bool point = false;
  while (at < line.size() &&
         ((line[at] >= '0' && line[at] <= '9') || (line[at] == '.' && !point))) {
    point = point || line[at] == '.';
    number += line[at++];
  }
  if (number.empty() || number == "." || (max >= 0 && number.size() > static_cast<size_t>(max)))
    return 0;
  while (at < line.size() && line[at] == ' ') ++at;
  while (at < line.size() &&
         (std::isalpha(static_cast<unsigned char>(line[at])) || line[at] == '#'))
    word += static_cast<char>(str_upper_char(static_cast<unsigned char>(line[at++])));
  put(number, reading, max);
  put(word, unit, unit_max);
  return 1;
}
