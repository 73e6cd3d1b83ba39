// The pole display's serial port: opened only when the name is a character device (never a
// link, never as the controlling terminal), held exclusively, and set to the line settings of
// the preferences' "PDS=" item.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/printers.h"
#include "pos_line.h"
#include "rt/error.h"
#include "rt/string.h"

namespace {

constexpr int close_wait_ms = 200;  // what a port let go waits at most for its last bytes

// The ports this process opened, so that a second set-up of the same device (another work
// space of the same station) shares the handle that holds the device exclusively.
struct held_port {
  int fd;
  dev_t rdev;
  int users;  // the set-ups holding it; closed when the last lets go
};
std::mutex held_lock;
std::vector<held_port> held;

bool still_that_device(int fd, dev_t rdev) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == rdev;
}

void refuse(const std::string &name, const char *why) {
  msg_show(
      msg_notice,
      ("The pole display port " + name + " " + why + ": the pole display is not used.").c_str());
}

speed_t speed_of(int32_t baud) {
  switch (baud) {
    case 110:
      return B110;
    case 300:
      return B300;
    case 600:
      return B600;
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

std::vector<std::string> items_of(const char *text) {
  std::vector<std::string> out(1);
  for (const char *p = text; *p; ++p) {
    if (static_cast<unsigned char>(*p) == 0xFE)
      out.emplace_back();
    else
      out.back() += *p;
  }
  return out;
}

}  // namespace

extern "C" {

intptr_t pos_open_pole_port(const char *name) {
  const std::string n(name ? name : "");
  if (n.empty()) return -1;
  struct stat st;
  if (lstat(n.c_str(), &st) != 0) {
    refuse(n, "cannot be found");
    return -1;
  }
  if (S_ISLNK(st.st_mode) || !S_ISCHR(st.st_mode)) {
    refuse(n, "is not a serial device");
    return -1;
  }
  {
    std::lock_guard<std::mutex> g(held_lock);
    for (size_t i = 0; i < held.size(); ++i) {
      if (held[i].rdev != st.st_rdev) continue;
      if (still_that_device(held[i].fd, st.st_rdev)) {
        ++held[i].users;
        return held[i].fd;
      }
      held.erase(held.begin() + long(i));  // closed by its user since
      break;
    }
  }
  // Non-blocking only while opening: a serial line without carrier would hold the open.
  const int fd = open(n.c_str(), O_RDWR | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    refuse(n, "cannot be opened");
    return -1;
  }
  // The name may have been changed between the look and the open: the open file decides.
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    close(fd);
    refuse(n, "is not a serial device");
    return -1;
  }
  if (ioctl(fd, TIOCEXCL) != 0) {
    close(fd);
    refuse(n, "cannot be held for this station");
    return -1;
  }
  const int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  // A serial port passes the bytes as they are, whatever its line: the display's control bytes
  // go out unchanged even without "PDS=".
  termios t;
  if (tcgetattr(fd, &t) == 0) {
    const tcflag_t line = t.c_cflag;
    cfmakeraw(&t);
    t.c_cflag = line | CLOCAL | CREAD;
    tcsetattr(fd, TCSANOW, &t);
  }
  std::lock_guard<std::mutex> g(held_lock);
  // A handle of that number held before was closed by its user since: the number is this one's.
  std::erase_if(held, [&](const held_port &h) { return h.fd == fd; });
  held.push_back({fd, st.st_rdev, 1});
  return fd;
}

void pos_close_pole_port(intptr_t port) {
  std::lock_guard<std::mutex> g(held_lock);
  const auto at =
      std::find_if(held.begin(), held.end(), [&](const held_port &h) { return h.fd == port; });
  if (at == held.end() || --at->users > 0) return;
  const int fd = at->fd;
  held.erase(at);
  // The last bytes (the idle message) get a moment to leave; a line that does not take them
  // would hold the close for as long as the driver waits, so what is left then is dropped.
  int queued = 0;
  for (int waited = 0; waited < close_wait_ms; waited += 10) {
    if (ioctl(fd, TIOCOUTQ, &queued) != 0) queued = 0;
    if (queued <= 0) break;
    usleep(10000);
  }
  if (queued > 0) tcflush(fd, TCOFLUSH);
  close(fd);
}

}  // extern "C"

void pos_line_settings(termios *tp, const char *settings) {
  termios &t = *tp;
  const tcflag_t own_size = t.c_cflag & CSIZE;
  // A serial port passes the bytes as they are: no line editing, echo or output changes.
  cfmakeraw(&t);
  t.c_cflag = (t.c_cflag & ~CSIZE) | own_size;
  t.c_cflag |= CLOCAL | CREAD;
  const std::vector<std::string> it = items_of(settings);
  auto item = [&](size_t i) { return i < it.size() ? it[i] : std::string(); };
  const speed_t speed = speed_of(str_to_int(item(0).c_str()));
  if (speed != B0) {
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
  } else if (!item(0).empty()) {
    msg_status(("Pole display: no baud rate " + item(0) + ", the port keeps its own").c_str(), 0, 0,
               0);
  }
  const std::string parity = item(1);
  const char p = parity.empty() ? 'N' : parity[0];
  if (p == 'N') {
    t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    t.c_iflag &= ~INPCK;
  } else {
    t.c_cflag |= PARENB;
    t.c_iflag |= INPCK;
    if (p == 'E') t.c_cflag &= ~(PARODD | CMSPAR);
    if (p == 'O') t.c_cflag = (t.c_cflag & ~CMSPAR) | PARODD;
    if (p == 'M') t.c_cflag |= CMSPAR | PARODD;
    if (p == 'S') t.c_cflag = (t.c_cflag & ~PARODD) | CMSPAR;
  }
  static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  const int32_t bits = str_to_int(item(2).c_str());
  if (bits >= 5 && bits <= 8) t.c_cflag = (t.c_cflag & ~CSIZE) | sizes[bits - 5];
  const std::string stop = item(3);
  if (stop.rfind("1.", 0) == 0) {
    // A serial line here has one or two stop bits; one and a half is sent as two.
    t.c_cflag |= CSTOPB;
    msg_status("Pole display: 1.5 stop bits are not available, 2 are used", 0, 0, 0);
  } else if (!stop.empty() && stop[0] == '1') {
    t.c_cflag &= ~CSTOPB;
  } else {
    t.c_cflag |= CSTOPB;
  }
}

extern "C" int32_t pos_set_serial(intptr_t port, const char *settings) {
  if (port < 0 || !settings) return 0;
  const int fd = int(port);
  termios t;
  if (tcgetattr(fd, &t) != 0) return 0;
  pos_line_settings(&t, settings);
  return tcsetattr(fd, TCSANOW, &t) == 0 ? 1 : 0;
}
