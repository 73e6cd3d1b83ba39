// The journal file of each database: entries appended under the file's lock and addressed by
// their byte position, the list of where entries start, and the posting, voiding, deleting and
// rewriting of entries.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "bytes.h"
#include "platform/win/file.h"
#include "platform/win/thread.h"
#include "rt/database.h"
#include "rt/error.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "transact_internal.h"

namespace {

constexpr char file_magic[4] = {'V', 'T', 'J', '1'};
constexpr char entry_magic[4] = {'T', 'J', 'E', '1'};
constexpr uint32_t file_version = 1;
constexpr int64_t file_header = 16;
constexpr int64_t entry_header = 48;
constexpr int64_t line_bytes = 56;
// The writers' lock: one byte far past any journal's end, so that readers are never blocked.
constexpr int64_t lock_byte = int64_t{1} << 60;

// Offsets inside an entry.
constexpr int at_length = 4, at_state = 8, at_flags = 10, at_date = 12, at_type = 14, at_name = 16,
              at_document = 24, at_link = 32, at_lines = 40, at_file = 44;

struct journal {
  std::string path;
  win_file *file = nullptr;
  std::vector<int64_t> starts;  // where each entry starts, in order
  int64_t scanned = 0;          // the list covers the file up to here
};

std::mutex lock;  // one thread at a time in any journal of this process
journal journals[db_highest + 1];

// Holds the writers' lock of a journal file while it lives.
class writer_lock {
 public:
  explicit writer_lock(win_file *f) : f_(f) {
    for (int tries = 0; tries < 30000; ++tries) {
      if (win_file_lock(f_, lock_byte, 1, 1) == win_ok) {
        held_ = true;
        return;
      }
      win_sleep(1);
    }
  }
  ~writer_lock() {
    if (held_) win_file_unlock(f_, lock_byte, 1);
  }
  bool held() const { return held_; }

 private:
  win_file *f_;
  bool held_ = false;
};

bool read_at(win_file *f, int64_t pos, void *buf, size_t n) {
  size_t got = 0;
  return win_file_read_at(f, pos, buf, n, &got) == win_ok && got == n;
}

// Extends the list of entry starts over what was appended since (by any process). An entry
// that does not end within the file (a write cut short) ends the list there.
bool rescan(journal &j) {
  int64_t size = 0;
  if (win_file_size(j.file, &size) != win_ok) return false;
  if (j.scanned == 0) {
    uint8_t head[file_header];
    if (size == 0) return true;
    if (size < file_header || !read_at(j.file, 0, head, sizeof head) ||
        std::memcmp(head, file_magic, 4) != 0)
      return false;
    j.scanned = file_header;
  }
  while (j.scanned + entry_header <= size) {
    uint8_t head[entry_header];
    if (!read_at(j.file, j.scanned, head, sizeof head)) return false;
    uint32_t length = get_u32le(head + at_length);
    uint32_t lines = get_u32le(head + at_lines);
    if (std::memcmp(head, entry_magic, 4) != 0 ||
        length != entry_header + int64_t{lines} * line_bytes || j.scanned + length > size)
      break;
    j.starts.push_back(j.scanned);
    j.scanned += length;
  }
  return true;
}

// The journal of db, opened on first use (again when its folder changed) and rescanned.
journal *journal_of(int32_t db) {
  if (db < 0 || db > db_highest) return nullptr;
  char folder[300];
  if (!db_folder(db, folder, sizeof folder - 1)) return nullptr;
  std::string path = std::string(folder) + "/" + trn_file_name;
  journal &j = journals[db];
  if (j.file && j.path != path) {
    win_file_close(j.file);
    j = journal{};
  }
  if (!j.file) {
    int err = 0;
    j.file = win_file_open(path.c_str(), win_open_read | win_open_write | win_open_create, &err);
    if (!j.file) return nullptr;
    j.path = path;
  }
  return rescan(j) ? &j : nullptr;
}

bool is_entry(const journal &j, int64_t entry) {
  auto it = std::lower_bound(j.starts.begin(), j.starts.end(), entry);
  return it != j.starts.end() && *it == entry;
}

struct header {
  uint16_t state, flags, date, type;
  int64_t name, document, link;
  uint32_t lines;
  uint16_t file_no;
};

bool read_header(const journal &j, int64_t entry, header *h) {
  uint8_t b[entry_header];
  if (!is_entry(j, entry) || !read_at(j.file, entry, b, sizeof b)) return false;
  *h = header{get_u16le(b + at_state), get_u16le(b + at_flags), get_u16le(b + at_date),
              get_u16le(b + at_type),  get_i64le(b + at_name),  get_i64le(b + at_document),
              get_i64le(b + at_link),  get_u32le(b + at_lines), get_u16le(b + at_file)};
  return true;
}

void encode_line(uint8_t *p, const trn_line &l) {
  put_i64le(p, l.amount);
  put_i64le(p + 8, l.account);
  for (int k = 0; k < 4; ++k) put_i64le(p + 16 + 8 * k, l.center[k]);
  put_i64le(p + 48, l.job);
}

trn_line decode_line(const uint8_t *p) {
  trn_line l;
  l.amount = get_i64le(p);
  l.account = get_i64le(p + 8);
  for (int k = 0; k < 4; ++k) l.center[k] = get_i64le(p + 16 + 8 * k);
  l.job = get_i64le(p + 48);
  return l;
}

bool read_lines(const journal &j, int64_t entry, uint32_t count, std::vector<trn_line> *out) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * line_bytes);
  if (count && !read_at(j.file, entry + entry_header, bytes.data(), bytes.size())) return false;
  out->clear();
  for (uint32_t i = 0; i < count; ++i) out->push_back(decode_line(&bytes[i * line_bytes]));
  return true;
}

// Appends an entry under the writers' lock (held by the caller); 0 when it could not be written.
int64_t append(journal &j, const header &h, const std::vector<trn_line> &lines) {
  int64_t size = 0;
  if (win_file_size(j.file, &size) != win_ok) return 0;
  if (size == 0) {
    uint8_t head[file_header] = {};
    std::memcpy(head, file_magic, 4);
    put_u32le(head + 4, file_version);
    if (win_file_write_at(j.file, 0, head, sizeof head) != win_ok) return 0;
    size = file_header;
    j.scanned = file_header;
  }
  if (!rescan(j)) return 0;
  if (size != j.scanned) {
    // A write cut short before: the bytes past the last sound entry go.
    if (win_file_set_size(j.file, j.scanned) != win_ok) return 0;
    size = j.scanned;
  }
  std::vector<uint8_t> b(entry_header + lines.size() * line_bytes);
  std::memcpy(b.data(), entry_magic, 4);
  put_u32le(&b[at_length], static_cast<uint32_t>(b.size()));
  put_u16le(&b[at_state], h.state);
  put_u16le(&b[at_flags], h.flags);
  put_u16le(&b[at_date], h.date);
  put_u16le(&b[at_type], h.type);
  put_i64le(&b[at_name], h.name);
  put_i64le(&b[at_document], h.document);
  put_i64le(&b[at_link], h.link);
  put_u32le(&b[at_lines], static_cast<uint32_t>(lines.size()));
  put_u16le(&b[at_file], h.file_no);
  for (size_t i = 0; i < lines.size(); ++i)
    encode_line(&b[entry_header + i * line_bytes], lines[i]);
  if (win_file_write_at(j.file, size, b.data(), b.size()) != win_ok ||
      win_file_flush(j.file) != win_ok)
    return 0;
  j.starts.push_back(size);
  j.scanned = size + static_cast<int64_t>(b.size());
  return size;
}

bool write_state(journal &j, int64_t entry, uint16_t state, int64_t link) {
  uint8_t b[2 + 8];
  put_u16le(b, state);
  if (win_file_write_at(j.file, entry + at_state, b, 2) != win_ok) return false;
  put_i64le(b + 2, link);
  return win_file_write_at(j.file, entry + at_link, b + 2, 8) == win_ok &&
         win_file_flush(j.file) == win_ok;
}

void say(const char *text) {
  msg_show(4, text);
}

}  // namespace

extern "C" {

int64_t trn_post(int32_t db, int32_t journal_file, trn_block *block) {
  if (!block) return 0;
  if (block->previous) {  // handed over, posted or not
    sb_free_module(block->previous);
    block->previous = nullptr;
  }
  std::vector<trn_line> lines;
  if (block->lines) {
    for (int32_t i = 0; block->lines[i].account != trn_end_of_lines; ++i) {
      if (i == trn_max_lines) {
        say("Transaction not posted: its account lines have no end.");
        return 0;
      }
      lines.push_back(block->lines[i]);
    }
  }
  header h{0,
           block->flags,
           block->date,
           block->type,
           block->name,
           block->document,
           0,
           static_cast<uint32_t>(lines.size()),
           static_cast<uint16_t>(journal_file)};
  int64_t entry = 0;
  {
    std::lock_guard<std::mutex> g(lock);
    journal *j = journal_of(db);
    if (j) {
      writer_lock w(j->file);
      if (w.held()) entry = append(*j, h, lines);
    }
  }
  if (!entry) {
    say("Transaction not posted: the transaction journal could not be written.");
    return 0;
  }
  trn_note_posting(db, entry);
  return entry;
}

int32_t trn_update(int32_t db, int64_t entry, int32_t) {
  std::lock_guard<std::mutex> g(lock);
  journal *j = journal_of(db);
  if (!j) return 1;
  writer_lock w(j->file);
  header h;
  if (!w.held() || !read_header(*j, entry, &h) || (h.state & trn_state_deleted)) return 1;
  if (!(h.state & trn_state_voided)) return 0;
  return write_state(*j, entry, static_cast<uint16_t>(h.state & ~trn_state_voided), 0) ? 0 : 1;
}

int32_t trn_rewrite(int32_t db, int64_t entry, const trn_block *block) {
  if (!block || !block->lines) return 1;
  std::lock_guard<std::mutex> g(lock);
  journal *j = journal_of(db);
  header h;
  if (!j || !read_header(*j, entry, &h) || (h.state & trn_state_deleted)) return 1;
  std::vector<trn_line> old;
  if (!read_lines(*j, entry, h.lines, &old)) return 1;
  for (uint32_t i = 0; i <= h.lines; ++i) {
    const trn_line &l = block->lines[i];
    if (i == h.lines) {
      if (l.account != trn_end_of_lines) return 1;  // more lines than the entry has
      break;
    }
    if (l.account == trn_end_of_lines || l.account != old[i].account || l.job != old[i].job ||
        std::memcmp(l.center, old[i].center, sizeof l.center) != 0)
      return 1;
  }
  writer_lock w(j->file);
  if (!w.held()) return 1;
  for (uint32_t i = 0; i < h.lines; ++i) {
    uint8_t b[8];
    put_i64le(b, block->lines[i].amount);
    if (win_file_write_at(j->file, entry + entry_header + i * line_bytes, b, 8) != win_ok) return 1;
  }
  return win_file_flush(j->file) == win_ok ? 0 : 1;
}

int64_t trn_void(int32_t db, int64_t entry) {
  std::lock_guard<std::mutex> g(lock);
  journal *j = journal_of(db);
  header h;
  if (!j) return 0;
  writer_lock w(j->file);
  // The state is read under the writers' lock: two workstations cannot void it twice.
  if (!w.held() || !read_header(*j, entry, &h) ||
      (h.state & (trn_state_deleted | trn_state_voided | trn_state_voiding)))
    return 0;
  std::vector<trn_line> lines;
  if (!read_lines(*j, entry, h.lines, &lines)) return 0;
  for (auto &l : lines) l.amount = -l.amount;
  header v = h;
  v.state = trn_state_voiding;
  v.link = entry;
  int64_t voiding = append(*j, v, lines);
  if (!voiding) return 0;
  if (!write_state(*j, entry, static_cast<uint16_t>(h.state | trn_state_voided), voiding)) return 0;
  return voiding;
}

int32_t trn_delete(int32_t db, int64_t entry) {
  std::lock_guard<std::mutex> g(lock);
  journal *j = journal_of(db);
  header h;
  if (!j) return 1;
  writer_lock w(j->file);
  if (!w.held() || !read_header(*j, entry, &h) || (h.state & trn_state_deleted)) return 1;
  return write_state(*j, entry, static_cast<uint16_t>(h.state | trn_state_deleted), h.link) ? 0 : 1;
}

int32_t trn_read(int32_t db, int64_t entry, trn_entry *out, trn_line *lines, int32_t max_lines) {
  std::lock_guard<std::mutex> g(lock);
  journal *j = journal_of(db);
  header h;
  if (!j || !read_header(*j, entry, &h)) return 1;
  if (out) {
    *out = trn_entry{h.name,   h.document, h.flags, h.date,
                     h.type,   h.state,    h.link,  static_cast<int32_t>(h.lines),
                     h.file_no};
  }
  if (lines && max_lines > 0) {
    std::vector<trn_line> all;
    if (!read_lines(*j, entry, h.lines, &all)) return 1;
    for (size_t i = 0; i < all.size() && i < static_cast<size_t>(max_lines); ++i) lines[i] = all[i];
  }
  return 0;
}

}  // extern "C"
