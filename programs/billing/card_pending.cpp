// The pending-card log: one line per kept charge in "CARDPEND.LOG" of the company's folder,
// appended in a single write and synced before the user is told it is kept.
#include "card_pending.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "rt/database.h"
#include "rt/error.h"

namespace {

constexpr uint32_t show_flags = 68;
constexpr size_t field_max = 60;  // characters kept of one text
constexpr int field_count = 7;

// A text as the log keeps it: no control characters or separators (the fields are tab
// separated, one entry per line), at most field_max characters.
std::string clean(const char *text) {
  std::string s;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : "");
       *p && s.size() < field_max; ++p)
    s += (*p < 0x20 || *p == 0x7F || *p >= 0xFE) ? ' ' : static_cast<char>(*p);
  return s;
}

// The last four digits of a card number, masked or not.
std::string last_four_of(const char *number) {
  std::string digits;
  for (const char *p = number ? number : ""; *p; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  return digits.size() > 4 ? digits.substr(digits.size() - 4) : digits;
}

std::string time_text(int64_t t) {
  const time_t tt = static_cast<time_t>(t);
  struct tm tm {};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

bool parse_time(const std::string &s, int64_t *out) {
  struct tm tm {};
  const char *end = strptime(s.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
  if (!end || *end) return false;
  *out = static_cast<int64_t>(timegm(&tm));
  return true;
}

bool write_all(int fd, const std::string &s) {
  size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Appends line to the log at path: made 0600; an existing log that others could read is
// closed to them first. Links are not followed.
bool append(const std::string &path, const std::string &line) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok && (st.st_mode & 077)) ok = fchmod(fd, 0600) == 0;
  ok = ok && write_all(fd, line) && fsync(fd) == 0;
  return close(fd) == 0 && ok;
}

void tell(const card_pending_entry &e, bool kept) {
  std::string text = "The card charge " + e.reference + " of $" + e.amount + " on " + e.card_type +
                     " ending " + e.last_four + " was approved, but invoice " + e.invoice +
                     " could not be filed.\r";
  text += kept ? "The charge is kept in the pending card log."
               : "The pending card log could not be written: note this charge now.";
  msg_show(show_flags, text.c_str());
}

}  // namespace

std::string card_pending_path(int32_t db) {
  char folder[1024];
  if (!db_folder(db, folder, sizeof folder - 1) || !folder[0]) return "";
  std::string path = folder;
  if (path.back() != '/') path += '/';
  return path + card_pending_file_name;
}

bool card_pending_add(const char *register_id, const char *invoice, const char *reference,
                      const char *amount, const char *card_type, const char *card_number,
                      int64_t time) {
  card_pending_entry e;
  e.time = time ? time : static_cast<int64_t>(std::time(nullptr));
  e.register_id = clean(register_id);
  e.invoice = clean(invoice);
  e.reference = clean(reference);
  e.amount = clean(amount);
  e.card_type = clean(card_type);
  e.last_four = last_four_of(card_number);
  const std::string line = time_text(e.time) + '\t' + e.register_id + '\t' + e.invoice + '\t' +
                           e.reference + '\t' + e.amount + '\t' + e.card_type + '\t' + e.last_four +
                           '\n';
  const std::string path = card_pending_path(db_current());
  const bool kept = !path.empty() && append(path, line);
  tell(e, kept);
  return kept;
}

bool card_pending_read(int32_t db, std::vector<card_pending_entry> *out) {
  if (!out) return false;
  out->clear();
  const std::string path = card_pending_path(db);
  if (path.empty()) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  // Only whole lines: a line cut short by a crash while it was written is not an entry.
  size_t at = 0;
  for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
    const std::string line = text.substr(at, nl - at);
    std::string f[field_count];
    int i = 0;
    for (size_t s = 0; i < field_count; ++i) {
      const size_t tab = line.find('\t', s);
      f[i] = line.substr(s, tab == std::string::npos ? std::string::npos : tab - s);
      if (tab == std::string::npos) break;
      s = tab + 1;
    }
    card_pending_entry e;
    if (i != field_count - 1 || !parse_time(f[0], &e.time)) continue;
    e.register_id = f[1];
    e.invoice = f[2];
    e.reference = f[3];
    e.amount = f[4];
    e.card_type = f[5];
    e.last_four = f[6];
    out->push_back(std::move(e));
  }
  return true;
}
