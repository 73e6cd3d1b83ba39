// The pending-card log: "CARDPEND.LOG" of the company's folder, one line per state a charge
// reaches, each appended in a single write and synced before the charge goes on (before the
// processor is asked, before the user is told it is kept). A charge's lines share its key: the
// register id, the invoice number and the processor's sequence.
#include "card_pending.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <tuple>

#include "common/global_block.h"
#include "rt/database.h"
#include "rt/error.h"

namespace {

constexpr size_t field_max = 60;    // characters kept of one text
constexpr int old_field_count = 7;  // a log of before states: kept charges only
constexpr int field_count = 11;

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
  msg_show(msg_refusal, text.c_str());
}

// This station and process, as the log names the owner of a charge.
std::string this_owner() {
  return clean(globals_block()->station_id) + ":" + std::to_string(getpid());
}

// The owner names this station and a process that is no longer running.
bool owner_gone(const std::string &owner) {
  const size_t colon = owner.rfind(':');
  if (colon == std::string::npos) return false;
  if (owner.substr(0, colon) != clean(globals_block()->station_id)) return false;
  char *end = nullptr;
  const long pid = std::strtol(owner.c_str() + colon + 1, &end, 10);
  if (!end || *end || pid <= 0 || pid == getpid()) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::string line_of(const card_pending_entry &e) {
  return time_text(e.time) + '\t' + e.register_id + '\t' + e.invoice + '\t' + e.reference + '\t' +
         e.amount + '\t' + e.card_type + '\t' + e.last_four + '\t' + e.state + '\t' +
         e.transaction + '\t' + std::to_string(e.sequence) + '\t' + e.owner + '\n';
}

// Writes the entry's state as its newest line in the log of database db.
bool write_state(int32_t db, card_pending_entry e) {
  if (!e.time) e.time = static_cast<int64_t>(std::time(nullptr));
  const std::string path = card_pending_path(db);
  return !path.empty() && append(path, line_of(e));
}

bool settled(const std::string &state) {
  return state == card_state_filed || state == card_state_refused ||
         state == card_state_not_charged;
}

// Every charge of the log as its last line has it, oldest first. False when unreadable.
bool read_charges(int32_t db, std::vector<card_pending_entry> *out) {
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
  std::map<std::tuple<std::string, std::string, uint32_t>, size_t> by_key;
  // Only whole lines: a line cut short by a crash while it was written is not an entry.
  size_t at = 0;
  for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
    const std::string line = text.substr(at, nl - at);
    std::vector<std::string> f;
    for (size_t s = 0;;) {
      const size_t tab = line.find('\t', s);
      f.push_back(line.substr(s, tab == std::string::npos ? std::string::npos : tab - s));
      if (tab == std::string::npos) break;
      s = tab + 1;
    }
    card_pending_entry e;
    if ((f.size() != old_field_count && f.size() != field_count) || !parse_time(f[0], &e.time))
      continue;
    e.register_id = f[1];
    e.invoice = f[2];
    e.reference = f[3];
    e.amount = f[4];
    e.card_type = f[5];
    e.last_four = f[6];
    e.state = card_state_kept;
    if (f.size() == field_count) {
      e.state = f[7];
      e.transaction = f[8];
      e.sequence = static_cast<uint32_t>(std::strtoul(f[9].c_str(), nullptr, 10));
      e.owner = f[10];
    }
    if (!e.sequence) {
      out->push_back(std::move(e));
      continue;
    }
    const auto key = std::make_tuple(e.register_id, e.invoice, e.sequence);
    const auto found = by_key.find(key);
    if (found == by_key.end()) {
      by_key.emplace(key, out->size());
      out->push_back(std::move(e));
      continue;
    }
    card_pending_entry &was = (*out)[found->second];
    for (auto [to, from] : {std::pair{&was.reference, &e.reference},
                            {&was.amount, &e.amount},
                            {&was.card_type, &e.card_type},
                            {&was.last_four, &e.last_four},
                            {&was.transaction, &e.transaction},
                            {&was.owner, &e.owner}})
      if (!from->empty()) *to = *from;
    was.state = e.state;
    was.time = e.time;
  }
  return true;
}

// Recovery runs one at a time in the process: two screens starting together ask once.
std::mutex recovery_lock;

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
                      int64_t time, uint32_t sequence) {
  card_pending_entry e;
  e.time = time ? time : static_cast<int64_t>(std::time(nullptr));
  e.register_id = clean(register_id);
  e.invoice = clean(invoice);
  e.reference = clean(reference);
  e.amount = clean(amount);
  e.card_type = clean(card_type);
  e.last_four = last_four_of(card_number);
  e.state = card_state_kept;
  e.sequence = sequence;
  e.owner = this_owner();
  const bool kept = write_state(db_current(), e);
  tell(e, kept);
  return kept;
}

bool card_pending_read(int32_t db, std::vector<card_pending_entry> *out) {
  if (!out) return false;
  std::vector<card_pending_entry> all;
  const bool read = read_charges(db, &all);
  out->clear();
  for (card_pending_entry &e : all)
    if (!settled(e.state)) out->push_back(std::move(e));
  return read;
}

// The watch

namespace {

// What the watch knows of the request it saw go out: the texts the later states repeat.
struct watched {
  card_pending_entry entry;
};
thread_local watched last_sent;

}  // namespace

card_pending_watch::card_pending_watch() {
  card_set_send_hook(&card_pending_watch::on_send, this);
}

card_pending_watch::~card_pending_watch() {
  card_set_send_hook(nullptr, nullptr);
}

bool card_pending_watch::on_send(void *context, const card_request *block, uint32_t sequence) {
  auto *self = static_cast<card_pending_watch *>(context);
  card_pending_entry &e = last_sent.entry;
  e = card_pending_entry{};
  e.register_id = clean(card_get(block, card_register_id).c_str());
  e.invoice = clean(card_get(block, card_invoice).c_str());
  e.reference = clean(card_get(block, card_reference).c_str());
  e.amount = clean(card_get(block, card_amount_text).c_str());
  e.card_type = clean(card_get(block, card_type).c_str());
  e.last_four = last_four_of(card_get(block, card_number).c_str());
  e.transaction = clean(card_get(block, card_transaction).c_str());
  // Setting the terminal up moves no money: there is nothing to keep.
  if (e.transaction == "SETUP") return true;
  e.state = card_state_asked;
  e.sequence = sequence;
  e.owner = this_owner();
  // Not written, not asked: a charge the log does not hold could be lost with the station.
  if (!write_state(db_current(), e)) {
    msg_show(msg_refusal, "The pending card log could not be written: the card was not charged.");
    return false;
  }
  self->sequence_ = sequence;
  return true;
}

void card_pending_watch::answered(const card_request *block) {
  if (!sequence_) return;
  card_pending_entry e = last_sent.entry;
  e.time = 0;
  const std::string status = card_get(block, card_status);
  if (card_approved(block)) {
    e.state = card_state_approved;
    e.reference = clean(card_get(block, card_reference).c_str());
    if (const std::string a = card_get(block, card_amount_text); !a.empty())
      e.amount = clean(a.c_str());
  } else if (status == "TIMED OUT" || status == "NO LINK") {
    e.state = card_state_not_charged;  // it never reached the processor
  } else if (status == "NO ANSWER") {
    e.state = card_state_no_answer;
  } else {
    e.state = card_state_refused;
  }
  last_sent.entry = e;
  write_state(db_current(), e);
}

void card_pending_watch::filed(const card_request *) {
  if (!sequence_) return;
  card_pending_entry e = last_sent.entry;
  e.time = 0;
  e.state = card_state_filed;
  write_state(db_current(), e);
}

// Recovery

void card_pending_recover(int32_t db,
                          bool (*filed_with)(int32_t, const std::string &, const std::string &)) {
  std::lock_guard<std::mutex> g(recovery_lock);
  std::vector<card_pending_entry> all;
  if (!read_charges(db, &all)) return;
  for (card_pending_entry e : all) {
    if (settled(e.state) || e.state == card_state_kept || !e.sequence || !owner_gone(e.owner))
      continue;
    e.time = 0;
    if (e.state == card_state_asked || e.state == card_state_no_answer) {
      // Asked, and the station stopped before the answer: the processor says what it did.
      card_request block{};
      card_put(&block, card_register_id, e.register_id.c_str());
      card_put(&block, card_invoice, e.invoice.c_str());
      const int32_t result = card_outcome(&block, e.sequence);
      const std::string status = card_get(&block, card_status);
      if (result == 0 && card_approved(&block)) {
        e.state = card_state_approved;
        e.reference = clean(card_get(&block, card_reference).c_str());
        if (const std::string a = card_get(&block, card_amount_text); !a.empty())
          e.amount = clean(a.c_str());
      } else if (result == 0) {
        e.state = card_state_refused;
      } else if (status == "TIMED OUT") {
        e.state = card_state_not_charged;
      } else {
        // Still not known: asked again at the next start; the user is told now.
        e.state = card_state_no_answer;
        write_state(db, e);
        msg_show(msg_refusal, ("A card charge of $" + e.amount + " on " + e.card_type + " ending " +
                               e.last_four + " for invoice " + e.invoice +
                               " was not answered before this station stopped, and the card "
                               "processor cannot be asked now.\rIt is asked again when the "
                               "invoice screen is next opened.")
                                  .c_str());
        card_wipe(&block);
        continue;
      }
      card_wipe(&block);
      write_state(db, e);
      if (e.state != card_state_approved) continue;
    }
    // Approved: filed with its invoice, or kept and shown.
    if (filed_with && filed_with(db, e.invoice, e.reference)) {
      e.state = card_state_filed;
      write_state(db, e);
      continue;
    }
    e.state = card_state_kept;
    const bool kept = write_state(db, e);
    std::string text = "A card charge was not finished before this station stopped: the charge " +
                       e.reference + " of $" + e.amount + " on " + e.card_type + " ending " +
                       e.last_four + " was approved, but invoice " + e.invoice +
                       " was not filed with it.\r";
    text += kept ? "The charge is kept in the pending card log."
                 : "The pending card log could not be written: note this charge now.";
    msg_show(msg_refusal, text.c_str());
  }
}
