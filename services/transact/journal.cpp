// The journal of each database as records of its "TRANSACT" table: posting entries, finding
// an entry by its address or its day through the table's indexes, voiding, re-applying,
// deleting and rewriting entries through locked reads of their records, and the G/L balances
// every change moves in the same record-engine operation.
#include <atomic>
#include <charconv>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/record_image.h"
#include "common/rt/database.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/repost.h"
#include "platform/rt/userprefs/work_space_marks.h"
#include "record/format.h"
#include "record/index_key.h"
#include "record/index_search.h"
#include "record/journal.h"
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
// The handles each database's journal group holds that this library made (freed when replaced).
memory_module *group_handles[rec_db_highest + 1][2];
// Test hook: the balance write that fails (counting down), 0 = none.
int32_t fail_balance_write = 0;
// Changes this process made to any journal: a balance-mode run's sums are made again after one.
std::atomic<uint64_t> journal_changes{0};

// An entry as its record holds it.
struct header {
  uint16_t state = 0, flags = 0, date = 0, type = 0;
  int64_t name = 0, document = 0, link = 0;
  uint32_t lines = 0;
  uint16_t file_no = 0;
  std::string reference;         // the block's reference text, "" when none
  std::vector<int64_t> amounts;  // one per line, as read back
};

// The journal of one database for one call: the table's file number, handles of its indexes of
// its own (a search moves a handle's path, so handles are not shared between threads), and the
// G/L file whose balances the postings keep (0 = none in this company).
struct journal {
  int16_t db = 0;
  uint16_t file = 0;
  uint16_t gl_file = 0;
  module_ptr index;
  module_ptr day_index;
};

bool same_index(void *held, memory_module *fresh) {
  auto *h = static_cast<memory_module *>(held);
  return h && ix_handle_open(h) && ix_desc_same_index(ix_handle_desc(h), ix_handle_desc(fresh));
}

// The journal's group of the standard-file cache names the table's file in db, with its two
// indexes as handles 1 and 2: callers take the journal's file number from it, and the record
// writer keeps the indexes through it. A group that already says so is left as it is.
void keep_group(const journal &j) {
  std_file_group &s = globals_block()->std_files[gb_std_journal];
  const int16_t db = j.db;
  const bool days = j.day_index != nullptr;
  bool right = s.file_no[db] == j.file && same_index(s.index[0][db], j.index.get()) &&
               (days ? same_index(s.index[1][db], j.day_index.get()) : !s.index[1][db]);
  for (int k = 2; k < gb_std_max_indexes && right; ++k) right = s.index[k][db] == nullptr;
  if (right) return;
  memory_module *mine[2] = {
      idx_open(db, static_cast<int16_t>(j.file), trn_ix_address),
      days ? idx_open(db, static_cast<int16_t>(j.file), trn_ix_day) : nullptr};
  if (!mine[0] || (days && !mine[1])) {
    sb_free_module(mine[0]);
    sb_free_module(mine[1]);
    return;
  }
  // Only a handle made here is freed (whether the group still names it or closing the database
  // dropped it): another library's stays its own. The group changes only when another company
  // was opened under the number, or the day index was added, when no write may use the old one.
  for (int k = 0; k < 2; ++k) {
    sb_free_module(group_handles[db][k]);
    group_handles[db][k] = mine[k];
    s.index[k][db] = mine[k];
  }
  s.file_no[db] = j.file;
  for (int k = 2; k < gb_std_max_indexes; ++k) s.index[k][db] = nullptr;
}

bool describes(memory_module *definition, int16_t k, const char *layout) {
  const char *t = fld_text(definition, idx_def_field, k);
  const size_t n = std::strlen(layout);
  return std::strncmp(t, layout, n) == 0 && (t[n] == 0 || static_cast<unsigned char>(t[n]) == 0xFF);
}

// A journal made before the day index gets it here, built from the entries it holds. The
// definition's lock keeps two workstations from adding it at once.
bool add_day_index(int16_t db, uint16_t file) {
  module_ptr found(dadfilEX(db, trn_table_name, nullptr));
  if (!found) return false;
  if (describes(found.get(), trn_ix_day, trn_day_index_layout)) return true;
  const int64_t at = rec_mldma(found->record);
  module_ptr d(at ? rcredl(db, low_word(at), high_word(at)) : nullptr);
  if (!d) return false;
  if (describes(d.get(), trn_ix_day, trn_day_index_layout)) return true;
  if (!idx_describe(d.get(), trn_ix_day, trn_day_index_layout) ||
      idx_setup(db, file, d.get(), trn_ix_day, trn_table_name) != idx_ok)
    return false;
  return rcwrtd(db, d.release()) != 0;
}

bool open_journal(int32_t db, journal *j) {
  if (db < rec_db_first_data || db > rec_db_last_data) return false;
  j->db = static_cast<int16_t>(db);
  j->file = dadfil(j->db, trn_table_name);
  if (!j->file) return false;
  j->index.reset(idx_open(j->db, static_cast<int16_t>(j->file), trn_ix_address));
  const uint8_t *d = j->index ? ix_handle_desc(j->index.get()) : nullptr;
  if (!d || ix_desc_root_dma(d) == 0 || ix_desc_key_length(d) != 8) return false;
  j->day_index.reset(idx_open(j->db, static_cast<int16_t>(j->file), trn_ix_day));
  if (!j->day_index && add_day_index(j->db, j->file))
    j->day_index.reset(idx_open(j->db, static_cast<int16_t>(j->file), trn_ix_day));
  // A journal that cannot be given its day index now (a company opened read-only) is read and
  // written all the same: the index is built from its entries once it is added.
  d = j->day_index ? ix_handle_desc(j->day_index.get()) : nullptr;
  if (d && ix_desc_root_dma(d) == 0) j->day_index.reset();
  j->gl_file = dadfil(j->db, trn_gl_table_name);
  keep_group(*j);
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
  const char *r = fld_text(m, trn_fld_reference, 1);
  size_t n = 0;
  while (n + 1 < trn_reference_size && r[n] && r[n] != '\xFF') ++n;
  h->reference.assign(r, n);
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
  bool ok =
      put(m, trn_fld_address, 1, 0) && put(m, trn_fld_name, 1, h.name) &&
      put(m, trn_fld_document, 1, h.document) && put(m, trn_fld_link, 1, h.link) &&
      put(m, trn_fld_flags, 1, h.flags) && put_item(m, trn_item_date, h.date) &&
      put_item(m, trn_item_type, h.type) && put_item(m, trn_item_state, h.state) &&
      put(m, trn_fld_journal_file, 1, h.file_no) &&
      put(m, trn_fld_line_count, 1, static_cast<int64_t>(lines.size())) &&
      put_amounts(m, lines.data(), lines.size()) &&
      (h.reference.empty() || fld_put(m, trn_fld_reference, 1, h.reference.c_str()) == fld_ok);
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
  msg_show(msg_notice, text);
}

// True when the amounts add up to zero without passing the 64-bit range on the way, and each
// can be negated (a void negates every line).
bool sums_to_zero(const trn_line *lines, size_t count) {
  int64_t sum = 0;
  for (size_t i = 0; i < count; ++i) {
    if (lines[i].amount == INT64_MIN) return false;
    if (__builtin_add_overflow(sum, lines[i].amount, &sum)) return false;
  }
  return sum == 0;
}

// What a change does to the balances: per account, the amount its balance moves.
using moves = std::map<int64_t, int64_t>;

// Adds the lines to the moves, times sign (1 or -1); false when a sum passes the 64-bit range.
bool add_moves(moves *m, const std::vector<trn_line> &lines, int sign) {
  for (const trn_line &l : lines) {
    int64_t &v = (*m)[l.account];
    if (__builtin_add_overflow(v, sign * l.amount, &v)) return false;
  }
  return true;
}

// Whether an entry in that state counts in the balances.
bool counts(uint16_t state) {
  return (state & (trn_state_voided | trn_state_voiding)) == 0;
}

// Moves the balance item of each G/L account by its amount. An address that is no record of
// the G/L file has no balance to keep and is passed over; an account that cannot be locked or
// written, or whose balance would pass the range, fails the whole change. Within the caller's
// record-engine operation, which puts back what was written when this fails.
bool move_balances(const journal &j, const moves &m) {
  if (!j.gl_file) return true;
  for (const auto &[account, amount] : m) {
    if (!amount || account < db_header_bytes || (account & 1)) continue;
    module_ptr seen(rcredf(j.db, low_word(account), high_word(account), j.gl_file));
    if (!seen) continue;
    seen.reset();
    module_ptr r(rcredlf(j.db, low_word(account), high_word(account), j.gl_file));
    if (!r) return false;
    int64_t balance = fld_dint(r.get(), trn_gl_item_balance, trn_gl_balance_width);
    if (__builtin_add_overflow(balance, amount, &balance)) {
      say("Transaction not posted: an account's balance would pass its range.");
      return false;
    }
    if (fail_balance_write > 0 && --fail_balance_write == 0) return false;
    if (fld_put_dint(r.get(), trn_gl_item_balance, trn_gl_balance_width, low_word(balance),
                     high_word(balance)) != fld_ok ||
        rcwrtd(j.db, r.release()) == 0)
      return false;
  }
  return true;
}

// Removes an entry read with its lock (m, handed over): its lines leave the balances when it
// counted in them, and its record goes with its index elements.
bool remove_entry(const journal &j, memory_module *m, const header &h) {
  module_ptr held(m);
  moves mv;
  if (counts(h.state) && (!add_moves(&mv, all_lines(m, h), -1) || !move_balances(j, mv)))
    return false;
  return rcdel(j.db, held.release()) == 1;
}

// Ends a change: kept when ok, else put back by the record engine (the outermost operation;
// a nested one leaves that to its caller's operation, which fails with it).
bool settle(rec_op_scope &op, bool ok) {
  if (ok)
    journal_changes.fetch_add(1);
  else
    op.fail();
  return ok;
}

int64_t address_of(memory_module *m) {
  if (!m || sb_module_check(m) == mmd_bad_handle || !m->record) return 0;
  return rec_mldma(m->record);
}

// One pass over the entries of index 2 dated up to last_day, in day order (without the index,
// over the file's records): each entry that counts in the balances and reads soundly is handed
// to take with its record.
template <class F>
void walk_to_day(const journal &j, uint16_t last_day, F take) {
  if (!j.day_index) {  // every entry of the file, in no order
    for (int64_t ml = mlfirst(j.db, static_cast<int16_t>(j.file)); ml; ml = mlget(j.db, ml, 1)) {
      header h;
      module_ptr m(read_entry(j, ml, false, &h));
      if (m && counts(h.state) && h.date <= last_day) take(m.get(), h);
    }
    return;
  }
  uint8_t e[element_bytes] = {};
  for (int64_t at = ixbest(j.db, j.day_index.get(), e); at;
       at = ixstep(j.db, j.day_index.get(), e, 1)) {
    if (get_u16le(e) > last_day) break;
    header h;
    module_ptr m(read_entry(j, at, false, &h));
    if (m && counts(h.state)) take(m.get(), h);
  }
}

// The balances a balance-mode run has asked for: the sums of every account up to a day, made
// in one pass at the run's first call and kept until its end call.
struct repost_run {
  int16_t db = 0;
  uint16_t day = 0;
  bool made = false;
  uint64_t changes = 0;  // journal_changes when made
  uint32_t foreign = 0;  // jnl_foreign_changes when made
  std::map<int64_t, int64_t> sums;
};
thread_local repost_run run_now;

}  // namespace

extern "C" {

int64_t trn_post(int32_t db, int32_t journal_file, trn_block *block) {
  if (!block) return 0;
  // Handed over, posted or not; its address is all that is used of it.
  module_ptr previous(block->previous);
  block->previous = nullptr;
  std::vector<trn_line> lines;
  if (block->lines) {
    for (int32_t i = 0; block->lines[i].account != trn_end_of_lines; ++i) {
      if (i + 1 == trn_max_lines) {
        say("Transaction not posted: its account lines have no end.");
        return 0;
      }
      if (block->lines[i].account == 0) {
        say("Transaction not posted: one of its account lines has no account.");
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
  {
    // At most the field's characters, up to the first NUL; no element separator inside.
    size_t n = 0;
    while (n + 1 < trn_reference_size && block->reference[n] && block->reference[n] != '\xFF') ++n;
    h.reference.assign(block->reference, n);
  }
  int64_t entry = 0;
  {
    std::lock_guard<std::mutex> g(journal_mutex);
    up_work_space_marks marks;
    journal j;
    if (open_journal(db, &j)) {
      rec_op_scope op(j.db);
      entry = append(j, h, lines);
      moves mv;
      bool ok = entry && add_moves(&mv, lines, 1) && move_balances(j, mv);
      // The refiled document's old entry gives way to the new one.
      const int64_t old = address_of(previous.get());
      header oh;
      if (ok && old && old != entry) {
        if (memory_module *m = read_entry(j, old, true, &oh)) ok = remove_entry(j, m, oh);
      }
      if (!settle(op, ok)) entry = 0;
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
  std::lock_guard<std::mutex> g(journal_mutex);
  up_work_space_marks marks;
  journal j;
  header h;
  module_ptr m(open_journal(db, &j) ? read_entry(j, entry, true, &h) : nullptr);
  if (!m || (h.state & trn_state_voiding)) return 1;
  if (counts(h.state)) return 0;
  rec_op_scope op(j.db);
  moves mv;
  const bool ok = encode_state(m.get(), static_cast<uint16_t>(h.state & ~trn_state_voided), 0) &&
                  add_moves(&mv, all_lines(m.get(), h), 1) && rcwrtd(j.db, m.release()) != 0 &&
                  move_balances(j, mv);
  return settle(op, ok) ? 0 : 1;
}

int32_t trn_rewrite(int32_t db, int64_t entry, const trn_block *block) {
  if (!block || !block->lines) return 1;
  std::lock_guard<std::mutex> g(journal_mutex);
  up_work_space_marks marks;
  journal j;
  header h;
  module_ptr m(open_journal(db, &j) ? read_entry(j, entry, true, &h) : nullptr);
  if (!m) return 1;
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
  moves mv;
  if (counts(h.state)) {
    const std::vector<trn_line> now(block->lines, block->lines + h.lines);
    if (!add_moves(&mv, all_lines(m.get(), h), -1) || !add_moves(&mv, now, 1)) return 1;
  }
  rec_op_scope op(j.db);
  const bool ok = put_amounts(m.get(), block->lines, h.lines) && rcwrtd(j.db, m.release()) != 0 &&
                  move_balances(j, mv);
  return settle(op, ok) ? 0 : 1;
}

int64_t trn_void(int32_t db, int64_t entry) {
  std::lock_guard<std::mutex> g(journal_mutex);
  up_work_space_marks marks;
  journal j;
  header h;
  // The entry's lock is held from reading its state to writing it: two workstations cannot
  // void it twice.
  module_ptr m(open_journal(db, &j) ? read_entry(j, entry, true, &h) : nullptr);
  if (!m || !counts(h.state)) return 0;
  std::vector<trn_line> lines = all_lines(m.get(), h);
  moves mv;
  if (!add_moves(&mv, lines, -1)) return 0;
  for (auto &l : lines) l.amount = -l.amount;
  header v = h;
  v.state = trn_state_voided | trn_state_voiding;
  v.link = entry;
  rec_op_scope op(j.db);
  const int64_t voiding = append(j, v, lines);
  const bool ok =
      voiding &&
      encode_state(m.get(), static_cast<uint16_t>(h.state | trn_state_voided), voiding) &&
      rcwrtd(j.db, m.release()) != 0 && move_balances(j, mv);
  return settle(op, ok) ? voiding : 0;
}

int32_t trn_delete(int32_t db, int64_t entry) {
  std::lock_guard<std::mutex> g(journal_mutex);
  up_work_space_marks marks;
  journal j;
  header h;
  memory_module *m = open_journal(db, &j) ? read_entry(j, entry, true, &h) : nullptr;
  if (!m) return 1;
  rec_op_scope op(j.db);
  return settle(op, remove_entry(j, m, h)) ? 0 : 1;
}

int32_t trn_read(int32_t db, int64_t entry, trn_entry *out, trn_line *lines, int32_t max_lines) {
  std::lock_guard<std::mutex> g(journal_mutex);
  up_work_space_marks marks;
  journal j;
  header h;
  module_ptr m(open_journal(db, &j) ? read_entry(j, entry, false, &h) : nullptr);
  if (!m) return 1;
  if (out) {
    *out = trn_entry{h.name,    h.document, h.flags, h.date,
                     h.type,    h.state,    h.link,  static_cast<int32_t>(h.lines),
                     h.file_no, {}};
    std::memcpy(out->reference, h.reference.data(), h.reference.size());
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
  walk_to_day(j, 0xFFFF, [&](memory_module *m, const header &h) {
    for (uint32_t i = 0; i < h.lines; ++i) {
      const int16_t e = static_cast<int16_t>(i + 1);
      if (value(m, trn_fld_accounts, e) == account) sum += h.amounts[i];
    }
  });
  *balance = sum;
  return 0;
}

void trn_test_fail_balance_write(int32_t n) {
  fail_balance_write = n > 0 ? n : 0;
}

int32_t rpst_account_amount(int32_t, int32_t, uint32_t account_lo, uint32_t account_hi, uint32_t,
                            uint32_t, uint16_t day, int64_t *amount, int32_t *flag) {
  if (amount) *amount = 0;
  if (flag) *flag = 0;
  const int64_t account = join_i64(account_lo, account_hi);
  repost_run &r = run_now;
  if (!account && !day) {  // the run's end
    r = repost_run{};
    return 0;
  }
  const int32_t db = db_current();
  if (db < rec_db_first_data || db > rec_db_last_data) return 1;
  const uint64_t changes = journal_changes.load();
  const uint32_t foreign = jnl_foreign_changes(static_cast<int16_t>(db));
  if (!r.made || r.db != db || r.day != day || r.changes != changes || r.foreign != foreign) {
    std::lock_guard<std::mutex> g(journal_mutex);
    up_work_space_marks marks;
    journal j;
    if (!open_journal(db, &j)) return 1;
    r = repost_run{j.db, day, true, changes, foreign, {}};
    walk_to_day(j, day, [&](memory_module *m, const header &h) {
      for (uint32_t i = 0; i < h.lines; ++i) {
        int64_t &v = r.sums[value(m, trn_fld_accounts, static_cast<int16_t>(i + 1))];
        v += h.amounts[i];
      }
    });
  }
  const auto it = r.sums.find(account);
  if (it == r.sums.end()) return 0;
  if (amount) *amount = it->second;
  if (flag) *flag = 1;
  return 0;
}

}  // extern "C"
