// The batch's work file: paycheck images one after another, no header, in a folder of the
// user's own; and the flag texts of wage lines and deductions.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/rt/access.h"
#include "common/rt/string.h"
#include "paybatch.h"

namespace {

constexpr int name_tries = 100;  // names passed over when taken

// A folder of the user's own: made 0700 when missing; one already there must be a real folder
// (no link) of this user that nobody else may enter.
bool private_folder(const std::string &path) {
  // EEXIST is no failure here: the tests below decide whether what already stands under the name
  // will do.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  // lstat looks at the name itself, so a link fails S_ISDIR even when it points to a proper folder
  // of this user.
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  // 077 covers the group and other bits: mode 0700 leaves 0 and passes, mode 0750 leaves 050 and
  // is refused.
  return (st.st_mode & 077) == 0;
}

// The run-time folder, else the temporary folder.
std::string work_folder() {
  const std::string user = std::to_string(geteuid());
  if (const char *run = getenv("XDG_RUNTIME_DIR"); run && *run) {
    const std::string f = std::string(run) + "/vanta_paybatch";
    if (private_folder(f)) return f;
  }
  const char *tmp = getenv("TMPDIR");
  // The temporary folder is shared between users, so the user number goes into the name: user 1000
  // gets /tmp/vanta_paybatch_1000 when TMPDIR is unset or empty.
  const std::string f = std::string(tmp && *tmp ? tmp : "/tmp") + "/vanta_paybatch_" + user;
  return private_folder(f) ? f : std::string();
}

// pwrite may take fewer bytes than asked, so the loop goes on from where it stopped; a call cut
// short by a signal is repeated.
bool whole_write(int fd, const void *data, size_t n, off_t at) {
  const char *p = static_cast<const char *>(data);
  while (n) {
    const ssize_t w = pwrite(fd, p, n, at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
    at += w;
  }
  return true;
}

}  // namespace

// The handle is overwritten at once, so a block that still holds an open file has to go through
// pb_work_file_remove first.
bool pb_work_file_make(pb_block *b) {
  if (!b) return false;
  b->file_handle = -1;
  const std::string folder = work_folder();
  if (folder.empty()) return false;
  const std::string digits = acc_number_text(8, "00000000", "99999999");
  if (digits.size() != 8) return false;
  // The last of the eight digits is dropped: 12345678 and 12345671 both begin at A1234567.TOR, and
  // the loop below parts them.
  long number = std::strtol(digits.substr(0, 7).c_str(), nullptr, 10);
  for (int i = 0; i < name_tries; ++i, number = (number + 1) % 10000000) {
    char name[sizeof b->file_name];
    std::snprintf(name, sizeof name, "A%07ld.TOR", number);
    const std::string path = folder + "/" + name;
    // A path cut to fit would make pb_work_file_remove unlink some other name, so a long one is
    // refused before anything is created.
    if (path.size() >= sizeof b->file_path) return false;
    // O_EXCL makes testing the name and creating the file one step; a link under the name counts
    // as taken.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    b->file_handle = fd;
    str_copy(name, b->file_name, sizeof b->file_name - 1);
    str_copy(path.c_str(), b->file_path, sizeof b->file_path - 1);
    b->file_position = 0;
    return true;
  }
  return false;
}

// Images count from 1. The result is cleared before reading, so whatever the file doesn't hold
// reads as zeros and still counts as success.
bool pb_image_read(pb_block *b, uint32_t n, pb_image *out) {
  if (!b || !out || n == 0) return false;
  std::memset(out, 0, sizeof *out);
  if (b->file_handle < 0) return false;
  char *p = reinterpret_cast<char *>(out);
  size_t left = sizeof *out;
  off_t at = pb_image_offset(n);
  while (left) {
    const ssize_t r = pread(b->file_handle, p, left, at);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;  // past the end: the rest stays zero
    p += r;
    left -= static_cast<size_t>(r);
    at += r;
  }
  b->file_position = static_cast<uint32_t>(at);
  return true;
}

bool pb_image_write(pb_block *b, uint32_t n, const pb_image &image) {
  if (!b || n == 0 || b->file_handle < 0) return false;
  if (!whole_write(b->file_handle, &image, sizeof image, pb_image_offset(n))) return false;
  b->file_position = static_cast<uint32_t>(pb_image_offset(n + 1));
  return true;
}

bool pb_work_file_empty(pb_block *b) {
  if (!b || b->file_handle < 0) return false;
  b->file_position = 0;
  return ftruncate(b->file_handle, 0) == 0;
}

// Keeps images 1 to count: with 12816 bytes an image, a count of 2 leaves 25632 bytes. A shorter
// file is lengthened with zeros.
bool pb_work_file_cut(pb_block *b, uint32_t count) {
  if (!b || b->file_handle < 0) return false;
  if (b->file_position > pb_image_offset(count + 1))
    b->file_position = static_cast<uint32_t>(pb_image_offset(count + 1));
  return ftruncate(b->file_handle, pb_image_offset(count + 1)) == 0;
}

// The file is closed, then deleted by its stored path. Handle and path are reset, so a second call
// does nothing.
void pb_work_file_remove(pb_block *b) {
  if (!b) return;
  if (b->file_handle >= 0) close(b->file_handle);
  b->file_handle = -1;
  if (b->file_path[0]) unlink(b->file_path);
  b->file_path[0] = 0;
  b->file_name[0] = 0;
  b->file_position = 0;
}

// Commas are dropped from the converted text, one letter or digit standing for each bit: 0x22 has
// bits 1 and 5 and gives "15".
std::string pb_flags_text(uint32_t bits) {
  char buf[40] = {};
  if (!acc_bits_to_flags(bits, buf, sizeof buf - 1)) return "";
  std::string s;
  for (const char *p = buf; *p; ++p)
    if (*p != ',') s += *p;
  return s;
}

uint32_t pb_flags_bits(const char *text) {
  return acc_flags_to_bits(text ? text : "");
}
