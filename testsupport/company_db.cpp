// Test support for the run-time stores: the company's integrity, its records, its opening, and
// the second workstation's process.
#include "testsupport/company_db.h"

#include "common/bytes.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record_image.h"
#include "common/rt/exchange.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "record/format.h"
#include "record/reads.h"
#include "record/writes.h"

::testing::AssertionResult store_integrity_sound(int16_t db) {
  // The report's text is copied into the failure result, so the report can go when this returns.
  auto r = std::make_unique<rec_integrity_report>();
  if (rec_check_integrity(db, r.get()) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << r->problems << " problem(s):\n" << r->text;
}

// An unknown table gives an empty list. The limit of 100000 ends the walk on a chain that loops
// back on itself.
std::vector<int64_t> table_records(int16_t db, const char *name) {
  std::vector<int64_t> out;
  const uint16_t file = dadfil(db, name);
  for (int64_t ml = file ? mlfirst(db, static_cast<int16_t>(file)) : 0; ml && out.size() < 100000;
       ml = mlget(db, ml, 1))
    out.push_back(ml);
  return out;
}

int16_t open_company(const std::string &path) {
  const int16_t db = toropen(path.c_str());
  if (db > 0) tordad(db);
  return db;
}

bool put_system_default(int16_t db, int16_t element, const char *text) {
  if (memory_module *d = rconel(db, rec_slot_defaults)) {
    fld_put(d, 2, element, text);
    return rcwrtd(db, d) != 0;
  }
  memory_module *m = rcalc(db, static_cast<uint16_t>(db_slot_file_base + rec_slot_defaults));
  if (!m) return false;
  // Empty settings up to a size the writer takes for a whole record.
  for (int16_t e = 1; e <= 60 || rec_size(m->record) < rec_defaults_min_size; ++e)
    fld_put(m, 2, e, "");
  fld_put(m, 2, element, text);
  // Taken after the last fld_put, so address and size are those of the finished record.
  uint8_t *rec = m->record;
  rec_set_mldma(rec, rec_slot_defaults);
  const int32_t size = rec_size(rec);
  // An address of 0 means no space was allocated, and nothing is written then.
  const int64_t dma = dbalc(db, 0, size);
  bool ok =
      dma != 0 && torout(db, low_word(dma), high_word(dma), static_cast<uint32_t>(size), rec) == 1;
  sb_free_module(m);
  uint8_t word[8];
  // The header slot is pointed at the record after the record itself is written, so a failed write
  // leaves the slot as it was.
  put_i64le(word, dma);
  pws_preamble()->pws_flags10 |= pws10_header_write;
  return ok && torout(db, low_word(hdr_slot(rec_slot_defaults)), 0, sizeof word, word) == 1;
}

// Stops at the first step that fails; earlier steps stay stored. A rate of 1.25 home units is
// passed as 1250000.
bool bill_in_currency(int16_t db, const char *home, int64_t name, const char *currency,
                      uint16_t day, int64_t rate) {
  return put_system_default(db, xch_home_setting, home) && xch_define_table(db) == xch_ok &&
         xch_store_rate(db, currency, day, rate) == xch_ok &&
         xch_set_name_currency(db, name, currency) == xch_ok;
}

store_peer::store_peer(const char *variable, const std::string &value, const std::string &log)
    : log_(log) {
  std::vector<std::string> env_text{std::string(variable) + "=" + value};
  const size_t n = std::strlen(variable);
  // Drops an inherited setting of the same variable. The test for '=' keeps longer names: PEER
  // replaces PEER=1 but not PEER_LOG=x.
  for (char **e = environ; *e; ++e)
    if (std::strncmp(*e, variable, n) != 0 || (*e)[n] != '=') env_text.push_back(*e);
  // Pointers are taken once env_text is complete, since its growth could move the strings.
  std::vector<char *> envp;
  for (auto &e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char *argv[] = {self, nullptr};
  if (posix_spawn(&pid_, self, nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
}

// Neither marker file is deleted here, so each peer needs a log path of its own.
bool store_peer::wait_ready() {
  for (int i = 0; i < 30000; ++i) {
    if (std::ifstream(log_ + ".ready")) {
      std::ofstream(log_ + ".go").put('1');
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Polls 100 times a second: 3 seconds are 300 polls, and 0 goes straight to the kill, as the
// destructor wants. Death by a signal also gives -1.
int store_peer::finish(int seconds) {
  if (pid_ <= 0) return -1;
  int st = 0;
  for (int waited = 0; waited < seconds * 100; ++waited) {
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  // Reaps the killed child; clearing pid_ then keeps the destructor from signalling a reused
  // process number.
  waitpid(pid_, &st, 0);
  pid_ = -1;
  return -1;
}

// The work space is static so that it outlives this call. Ready is reported even when opening
// failed, which spares the parent the full wait, so the caller must check the number.
int16_t peer_open_company(const std::string &path, const std::string &log) {
  static ThreadPws pws;
  const int16_t db = open_company(path);
  if (db > 0) pws->db_number = static_cast<uint16_t>(db);
  std::ofstream(log + ".ready").put('1');
  for (int i = 0; i < 30000 && !std::ifstream(log + ".go"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return db;
}
