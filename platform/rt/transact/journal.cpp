// The journal of each database as records of its "TRANSACT" table: posting entries, finding
// an entry by its address through the table's index, and voiding, re-applying, deleting and
// rewriting entries through locked reads of their records.
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "platform/rt/userprefs/work_space_marks.h"
#include "record/format.h"
#include "record/index_key.h"
#include "record/index_search.h"
#include "record/record.h"
#include "record/writes.h"
#include "rt/error.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "transact_internal.h"

namespace {

struct module_free {
  void operator()(memory_module *m) const { sb_free_module(m); }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

constexpr uint32_t element_bytes = rec_key_buffer_bytes;  // a key element with a search's room

// One thread of the process at a time: the record locks of a process are shared by its
// threads, so they keep other workstations off an entry but not the process's other threads.
std::mutex journal_mutex;
// The handle each database's journal group holds that this library made (freed when replaced).
memory_module *group_handles[rec_db_highest + 1];

// An entry as its record holds it.
struct header {
  uint16_t state = 0, flags = 0, date = 0, type = 0;
  int64_t name = 0, document = 0, link = 0;
  uint32_t lines = 0;
  uint16_t file_no = 0;
  std::vector<int64_t> amounts;  // one per line, as read back
};

// The journal of one database for one call: the table's file number and a handle of its index
// of its own (a search moves a handle's path, so handles are not shared between threads).
struct journal {
  int16_t db = 0;
  uint16_t file = 0;
  module_ptr index;
};

// The journal's group of the standard-file cache names the table's file in db, with its index
// as the one handle: callers take the journal's file number from it, and the record writer
// keeps the index through it. A group that already says so is left as it is.
void keep_group(int16_t db, uint16_t file, memory_module *fresh) {
  std_file_group &s = globals_block()->std_files[gb_std_journal];
  auto *h = static_cast<memory_module *>(s.index[0][db]);
  bool right = s.file_no[db] == file && h && ix_handle_open(h) &&
               ix_desc_same_index(ix_handle_desc(h), ix_handle_desc(fresh));
  for (int k = 1; k < gb_std_max_indexes && right; ++k) right = s.index[k][db] == nullptr;
  if (right) return;
  memory_module *mine = idx_open(db, static_cast<int16_t>(file), 1);
  if (!mine) return;
  // Only a handle made here is freed (whether the group still names it or closing the database
  // dropped it): another library's stays its own. The group changes only when another company
  // was opened under the number, when no write may use the old handle.
  sb_free_module(group_handles[db]);
  s.file_no[db] = file;
  s.index[0][db] = mine;
  for (int k = 1; k < gb_std_max_indexes; ++k) s.index[k][db] = nullptr;
  group_handles[db] = mine;
}

bool open_journal(int32_t db, journal *j) {
  if (db < rec_db_first_data || db > rec_db_last_data) return false;
  j->db = static_cast<int16_t>(db);
  j->file = dadfil(j->db, trn_table_name);
  if (!j->file) return false;
  j->index.reset(idx_open(j->db, static_cast<int16_t>(j->file), 1));
  const uint8_t *d = j->index ? ix_handle_desc(j->index.get()) : nullptr;
  if (!d || ix_desc_root_dma(d) == 0 || ix_desc_key_length(d) != 8) return false;
  keep_group(j->db, j->file, j->index.get());
  return true;
}

// True when the index holds entry as an entry's address: only then is it read as a record.
bool is_entry(const journal &j, int64_t entry) {
  if (entry < db_header_bytes || (entry & 1)) return false;
  uint8_t e[element_bytes] = {};
  put_i64le(e, entry);
  put_i64le(e + 8, entry);
  ix_outcome o{};
  return ixexac_ex(j.db, j.index.get(), e, &o) == entry && o.status == ix_status_ok;
}

// A 64-bit element, or for a raw item (field <= 0) its value at its width.
int64_t value(memory_module *m, int16_t field, int16_t element = 1) {
  return fld_dint(m, field, element);
}

bool put(memory_module *m, int16_t field, int16_t element, int64_t v) {
  return fld_put_dint(m, field, element, low_word(v), high_word(v)) == fld_ok;
}

int64_t item(memory_module *m, int16_t item) {
  return value(m, item, trn_item_width);
}

bool put_item(memory_module *m, int16_t item, uint16_t v) {
  return put(m, item, trn_item_width, v);
}

// The amount texts of the lines as one put of the whole field: one element per line.
bool put_amounts(memory_module *m, const trn_line *lines, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (i) text += '\xFF';
    text += std::to_string(lines[i].amount);
  }
  return fld_put(m, trn_fld_amounts, 0, text.c_str()) == fld_ok;
}

// The amounts of the first count lines, read in one walk over the field's elements; false when
// one is missing or is no whole number.
bool decode_amounts(memory_module *m, uint32_t count, std::vector<int64_t> *out) {
  out->clear();
  if (count == 0) return true;
  if (fld_text_count(m, trn_fld_amounts) < static_cast<int32_t>(count)) return false;
  out->reserve(count);
  const char *p = fld_text(m, trn_fld_amounts, 1);
  for (uint32_t i = 0; i < count; ++i) {
    const char *end = p;
    while (*end && *end != '\xFF') ++end;
    int64_t v = 0;
    const auto [stop, ec] = std::from_chars(p, end, v);
    if (ec != std::errc() || stop != end || end == p) return false;
    out->push_back(v);
    if (!*end && i + 1 < count) return false;
    p = end + 1;
  }
  return true;
}

// The entry's header from its record; false when the record is no sound entry of that address.
bool decode_header(memory_module *m, int64_t entry, header *h) {
  if (value(m, trn_fld_address) != entry) return false;
  const int64_t lines = value(m, trn_fld_line_count);
  if (lines < 0 || lines > trn_max_lines) return false;
  for (int16_t f = trn_fld_accounts; f <= trn_fld_jobs; ++f) {
    if (fld_dint_count(m, f) < lines) return false;
  }
  if (!decode_amounts(m, static_cast<uint32_t>(lines), &h->amounts)) return false;
  h->state = static_cast<uint16_t>(item(m, trn_item_state));
  h->flags = static_cast<uint16_t>(value(m, trn_fld_flags));
  h->date = static_cast<uint16_t>(item(m, trn_item_date));
  h->type = static_cast<uint16_t>(item(m, trn_item_type));
  h->name = value(m, trn_fld_name);
  h->document = value(m, trn_fld_document);
  h->link = value(m, trn_fld_link);
  h->lines = static_cast<uint32_t>(lines);
  h->file_no = static_cast<uint16_t>(value(m, trn_fld_journal_file));
  return true;
}

trn_line decode_line(memory_module *m, const header &h, uint32_t i) {
  const int16_t e = static_cast<int16_t>(i + 1);
  trn_line l;
  l.amount = h.amounts[i];
  l.account = value(m, trn_fld_accounts, e);
  for (int16_t k = 0; k < 4; ++k) l.center[k] = value(m, trn_fld_centers + k, e);
  l.job = value(m, trn_fld_jobs, e);
  return l;
}

bool encode_state(memory_module *m, uint16_t state, int64_t link) {
  return put_item(m, trn_item_state, state) && put(m, trn_fld_link, 1, link);
}

// The record of an entry: read (locked when asked) and checked to be that entry.
memory_module *read_entry(const journal &j, int64_t entry, bool locked, header *h) {
  if (!is_entry(j, entry)) return nullptr;
  memory_module *m = locked ? rcredlf(j.db, low_word(entry), high_word(entry), j.file)
                            : rcredf(j.db, low_word(entry), high_word(entry), j.file);
  if (m && !decode_header(m, entry, h)) {
    sb_free_module(m);
    return nullptr;
  }
  return m;
}

// Writes a new entry; its address, 0 when it could not be written. The record is written once to
// get its mlDMA and once more with it as its address (same size, so in place), and only then
// is it found as an entry.
int64_t append(const journal &j, const header &h, const std::vector<trn_line> &lines) {
  memory_module *m = rcalc(j.db, j.file);
  if (!m) return 0;
  bool ok = put(m, trn_fld_address, 1, 0) && put(m, trn_fld_name, 1, h.name) &&
            put(m, trn_fld_document, 1, h.document) && put(m, trn_fld_link, 1, h.link) &&
            put(m, trn_fld_flags, 1, h.flags) && put_item(m, trn_item_date, h.date) &&
            put_item(m, trn_item_type, h.type) && put_item(m, trn_item_state, h.state) &&
            put(m, trn_fld_journal_file, 1, h.file_no) &&
            put(m, trn_fld_line_count, 1, static_cast<int64_t>(lines.size())) &&
            put_amounts(m, lines.data(), lines.size());
  for (size_t i = 0; i < lines.size() && ok; ++i) {
    const int16_t e = static_cast<int16_t>(i + 1);
    const trn_line &l = lines[i];
    ok = put(m, trn_fld_accounts, e, l.account) && put(m, trn_fld_jobs, e, l.job);
    for (int16_t k = 0; k < 4 && ok; ++k) ok = put(m, trn_fld_centers + k, e, l.center[k]);
  }
  const int64_t entry = ok ? rcwrt(j.db, m) : 0;
  if (!entry || !put(m, trn_fld_address, 1, entry)) {
    // A record left without its address is no entry: nothing finds it.
    sb_free_module(m);
    return 0;
  }
  return rcwrtd(j.db, m) == entry ? entry : 0;
}

std::vector<trn_line> all_lines(memory_module *m, const header &h) {
  std::vector<trn_line> lines;
  lines.reserve(h.lines);
  for (uint32_t i = 0; i < h.lines; ++i) lines.push_back(decode_line(m, h, i));
  return lines;
}

void say(const char *text) {
  msg_show(4, text);
}

// True when the amounts add up to zero without passing the 64-bit range on the way.
bool sums_to_zero(const trn_line *lines, size_t count) {
  int64_t sum = 0;
  for (size_t i = 0; i < count; ++i) {
    if (__builtin_add_overflow(sum, lines[i].amount, &sum)) return false;
  }
  return sum == 0;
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
  if (!sums_to_zero(lines.data(), lines.size())) {
    say("Transaction not posted: its debits and credits do not balance.");
    return 0;
  }
  header h;
  h.flags = block->flags;
  h.date = block->date;
  h.type = block->type;
  h.name = block->name;
  h.document = block->document;
  h.lines = static_cast<uint32_t>(lines.size());
  h.file_no = static_cast<uint16_t>(journal_file);
  int64_t entry = 0;
  {
    std::lock_guard<std::mutex> g(journal_mutex);
    up_work_space_marks marks;
    journal j;
    if (open_journal(db, &j)) entry = append(j, h, lines);
  }
  if (!entry) {
    say("Transaction not posted: the transaction journal could not be written.");
    return 0;
  }
  trn_note_posting(db, entry);
  return entry;
}

int32_t trn_update(int32_t db, int64_t entry, int32_t) {
  std::lock_guard<std::mutex> g(journal_mutex);
  up_work_space_marks marks;
  journal j;
  header h;
  memory_module *m = open_journal(db, &j) ? read_entry(j, entry, true, &h) : nullptr;
  if (!m) return 1;
  if (h.state & trn_state_deleted) {
    sb_free_module(m);
    return 1;
  }
  if (!(h.state & trn_state_voided)) {
    sb_free_module(m);
    return 0;
  }
  if (!encode_state(m, static_cast<uint16_t>(h.state & ~trn_state_voided), 0)) {
    sb_free_module(m);
    return 1;
  }
  return rcwrtd(j.db, m) ? 0 : 1;
}

int32_t trn_rewrite(int32_t db, int64_t entry, const trn_block *block) {
  if (!block || !block->lines) return 1;
  std::lock_guard<std::mutex> g(journal_mutex);
  up_work_space_marks marks;
  journal j;
  header h;
  module_ptr m(open_journal(db, &j) ? read_entry(j, entry, true, &h) : nullptr);
  if (!m || (h.state & trn_state_deleted)) return 1;
  for (uint32_t i = 0; i <= h.lines; ++i) {
    const trn_line &l = block->lines[i];
    if (i == h.lines) {
      if (l.account != trn_end_of_lines) return 1;  // more lines than the entry has
      break;
    }
    const trn_line old = decode_line(m.get(), h, i);
    if (l.account == trn_end_of_lines || l.account != old.account || l.job != old.job ||
        std::memcmp(l.center, old.center, sizeof l.center) != 0)
      return 1;
  }
  if (!sums_to_zero(block->lines, h.lines)) return 1;
  if (!put_amounts(m.get(), block->lines, h.lines)) return 1;
  return rcwrtd(j.db, m.release()) ? 0 : 1;
}

int64_t trn_void(int32_t db, int64_t entry) {
  std::lock_guard<std::mutex> g(journal_mutex);
  up_work_space_marks marks;
  journal j;
  header h;
  // The entry's lock is held from reading its state to writing it: two workstations cannot
  // void it twice.
  module_ptr m(open_journal(db, &j) ? read_entry(j, entry, true, &h) : nullptr);
  if (!m || (h.state & (trn_state_deleted | trn_state_voided | trn_state_voiding))) return 0;
  std::vector<trn_line> lines = all_lines(m.get(), h);
  for (auto &l : lines) l.amount = -l.amount;
  header v = h;
  v.state = trn_state_voiding;
  v.link = entry;
  const int64_t voiding = append(j, v, lines);
  if (!voiding) return 0;
  if (encode_state(m.get(), static_cast<uint16_t>(h.state | trn_state_voided), voiding) &&
      rcwrtd(j.db, m.release()))
    return voiding;
  // The entry stays as it was: the voiding entry voids nothing and goes.
  header vh;
  if (memory_module *w = read_entry(j, voiding, true, &vh)) {
    if (encode_state(w, static_cast<uint16_t>(vh.state | trn_state_deleted), vh.link))
      rcwrtd(j.db, w);
    else
      sb_free_module(w);
  }
  return 0;
}

int32_t trn_delete(int32_t db, int64_t entry) {
  std::lock_guard<std::mutex> g(journal_mutex);
  up_work_space_marks marks;
  journal j;
  header h;
  module_ptr m(open_journal(db, &j) ? read_entry(j, entry, true, &h) : nullptr);
  if (!m || (h.state & trn_state_deleted)) return 1;
  if (!encode_state(m.get(), static_cast<uint16_t>(h.state | trn_state_deleted), h.link)) return 1;
  return rcwrtd(j.db, m.release()) ? 0 : 1;
}

int32_t trn_read(int32_t db, int64_t entry, trn_entry *out, trn_line *lines, int32_t max_lines) {
  std::lock_guard<std::mutex> g(journal_mutex);
  up_work_space_marks marks;
  journal j;
  header h;
  module_ptr m(open_journal(db, &j) ? read_entry(j, entry, false, &h) : nullptr);
  if (!m) return 1;
  if (out) {
    *out = trn_entry{h.name,   h.document, h.flags, h.date,
                     h.type,   h.state,    h.link,  static_cast<int32_t>(h.lines),
                     h.file_no};
  }
  for (uint32_t i = 0; lines && max_lines > 0 && i < h.lines && i < uint32_t(max_lines); ++i)
    lines[i] = decode_line(m.get(), h, i);
  return 0;
}

int32_t trn_balance(int32_t db, int64_t account, int64_t *balance) {
  if (!balance) return 1;
  std::lock_guard<std::mutex> g(journal_mutex);
  up_work_space_marks marks;
  journal j;
  if (!open_journal(db, &j)) return 1;
  int64_t sum = 0;
  for (int64_t ml = mlfirst(j.db, static_cast<int16_t>(j.file)); ml; ml = mlget(j.db, ml, 1)) {
    header h;
    module_ptr m(read_entry(j, ml, false, &h));
    if (!m || (h.state & (trn_state_voided | trn_state_voiding | trn_state_deleted))) continue;
    for (uint32_t i = 0; i < h.lines; ++i) {
      const int16_t e = static_cast<int16_t>(i + 1);
      if (value(m.get(), trn_fld_accounts, e) == account) sum += h.amounts[i];
    }
  }
  *balance = sum;
  return 0;
}

}  // extern "C"
