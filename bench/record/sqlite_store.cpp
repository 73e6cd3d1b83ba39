// SQLite as the benchmark's peer: a table of records with a secondary index over the key, in WAL
// mode with synchronous=OFF (so that, like the record engine, it hands every write to the
// operating system at once and never waits for the disk), or synchronous=FULL against the
// engine with its journal sync on; each statement its own transaction.
#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <string>

#include "bench/record/bench_store.h"

namespace {

// Gives the record's key for messages; the text ends at the NUL after its ten characters, not at
// the array's sixteen.
std::string key_text(const bench_work &w, uint32_t r) {
  return w.keys[r].data();
}

// A prepared statement, finalized with its scope.
class statement {
 public:
  // A failed prepare leaves a null statement rather than throwing, so callers test it before the
  // first bind and take the reason from the connection.
  statement(sqlite3 *db, const char *sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) s_ = nullptr;
  }
  // Finalizing a null statement does nothing, so a failed prepare needs no special case here.
  ~statement() { sqlite3_finalize(s_); }
  // A copy would finalize the same handle a second time.
  statement(const statement &) = delete;
  statement &operator=(const statement &) = delete;
  sqlite3_stmt *get() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }

 private:
  sqlite3_stmt *s_ = nullptr;
};

// The bulk insert stores record r in row r + 1, and look-up, rewrite and remove rely on that:
// record 0 is row 1. Each pass prepares one statement and runs it again for every record, with a
// reset between runs.
class sqlite_store : public bench_store {
 public:
  explicit sqlite_store(bool synced) : synced_(synced) {}
  ~sqlite_store() override { close(); }

  std::string create(const std::string &folder) override {
    close();
    path_ = folder + "/bench.sqlite";
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
      return "cannot open " + path_ + ": " + error();
    // journal_mode answers with the mode it is in: anything else than wal is a refusal.
    {
      // The inner scope finalizes this statement before the set-up below goes on. WAL mode is kept
      // in the database file, so open need not ask for it again.
      statement wal(db_, "PRAGMA journal_mode=WAL");
      if (!wal || sqlite3_step(wal.get()) != SQLITE_ROW ||
          std::strcmp(reinterpret_cast<const char *>(sqlite3_column_text(wal.get(), 0)), "wal"))
        return "WAL mode refused: " + error();
    }
    // A page cache as large as the record engine's (bench_cache_kib).
    const std::string cache = "PRAGMA cache_size=-" + std::to_string(bench_cache_kib);
    // A negative cache_size counts KiB rather than pages. The synchronous setting belongs to the
    // connection, not the file, which is why open sets it too.
    if (!exec(synced_ ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF") ||
        !exec(cache.c_str()) ||
        !exec("CREATE TABLE rec(id INTEGER PRIMARY KEY, key TEXT NOT NULL, payload TEXT NOT "
              "NULL)") ||
        !exec("CREATE INDEX rec_key ON rec(key)"))
      return "cannot set up the table: " + error();
    return "";
  }

  std::string open(const std::string &folder) override {
    close();
    path_ = folder + "/bench.sqlite";
    // Without the create flag, a missing database is an error here instead of a new empty one.
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      return "cannot open " + path_ + ": " + error();
    // Writers of other processes: waited for rather than failed.
    sqlite3_busy_timeout(db_, 30000);
    if (!exec(synced_ ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF"))
      return "cannot set up: " + error();
    return "";
  }

  std::string insert_one(const char *key, const char *payload) override {
    // Prepared once and kept until close, so later calls pay only for bind, step and reset. The id
    // is not given, so SQLite picks it.
    if (!insert_one_)
      insert_one_ =
          std::make_unique<statement>(db_, "INSERT INTO rec(key, payload) VALUES(?1, ?2)");
    sqlite3_stmt *s = insert_one_->get();
    if (!s) return error();
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so key and payload must stay
    // put until the step is done.
    sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 2, payload, -1, SQLITE_STATIC);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE ? "" : "record " + std::string(key) + ": " + error();
  }

  std::string find_one(const char *key, bool *found) override {
    if (!find_one_)
      find_one_ = std::make_unique<statement>(db_, "SELECT id, payload FROM rec WHERE key = ?1");
    sqlite3_stmt *s = find_one_->get();
    if (!s) return error();
    sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
    const int rc = sqlite3_step(s);
    *found = rc == SQLITE_ROW && sqlite3_column_text(s, 1) != nullptr;
    // The payload column has to be read before this reset. The reset also ends the read
    // transaction, so the next call can see what other processes have committed since.
    sqlite3_reset(s);
    // SQLITE_DONE means no such key, which is an answer and not a failure; the caller learns it
    // from found.
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? "" : "key " + std::string(key) + ": " + error();
  }

  std::string insert(const bench_work &w, const bench_shape &shape) override {
    // A batch of 1 issues no BEGIN, so each INSERT commits by itself.
    return insert_batched(w, shape, 1);
  }

  std::string insert_batched(const bench_work &w, const bench_shape &shape, size_t batch) override {
    statement s(db_, "INSERT INTO rec(id, key, payload) VALUES(?1, ?2, ?3)");
    if (!s) return error();
    char payload[bench_payload_max + 1];
    for (uint32_t r = 0; r < w.n; ++r) {
      // With 250 records and a batch of 100, BEGIN comes at r = 0, 100 and 200, and COMMIT after r
      // = 99, 199 and 249; the test for the last record closes the short batch.
      if (batch > 1 && r % batch == 0 && !exec("BEGIN")) return error();
      bench_payload(r, shape, payload);
      sqlite3_bind_int64(s.get(), 1, r + 1);
      sqlite3_bind_text(s.get(), 2, w.keys[r].data(), -1, SQLITE_STATIC);
      sqlite3_bind_text(s.get(), 3, payload, -1, SQLITE_STATIC);
      if (sqlite3_step(s.get()) != SQLITE_DONE) return "record " + key_text(w, r) + ": " + error();
      sqlite3_reset(s.get());
      if (batch > 1 && (r % batch == batch - 1 || r + 1 == w.n) && !exec("COMMIT")) return error();
    }
    return "";
  }

  std::string lookup(const bench_work &w, const bench_shape &shape) override {
    statement s(db_, "SELECT id, payload FROM rec WHERE key = ?1");
    if (!s) return error();
    for (uint32_t r : w.order) {
      sqlite3_bind_text(s.get(), 1, w.keys[r].data(), -1, SQLITE_STATIC);
      if (sqlite3_step(s.get()) != SQLITE_ROW) return "key " + key_text(w, r) + " not found";
      const bool sound =
          sqlite3_column_int64(s.get(), 0) == r + 1 && payload_is(s.get(), 1, r, shape);
      sqlite3_reset(s.get());
      if (!sound) return "record " + key_text(w, r) + " reads back wrong";
    }
    return "";
  }

  std::string step(const bench_work &w, const bench_shape &shape) override {
    // INDEXED BY makes the prepare fail rather than let SQLite sort a table scan, so the pass
    // really walks the index and fetches each payload from its row.
    statement s(db_, "SELECT key, payload FROM rec INDEXED BY rec_key ORDER BY key");
    if (!s) return error();
    std::string previous;
    size_t seen = 0;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
      const char *key = reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 0));
      const unsigned char *payload = sqlite3_column_text(s.get(), 1);
      if (!key || !payload || !payload[0]) return "row " + std::to_string(seen) + " is empty";
      // Equal keys fail as well as descending ones, since keys are distinct.
      if (seen > 0 && previous.compare(key) >= 0)
        return "the index steps out of order at row " + std::to_string(seen);
      // Copied because the column's text is only good until the next step.
      previous.assign(key);
      ++seen;
    }
    // The loop also ends on an error, which must not pass for the end of the index.
    if (rc != SQLITE_DONE) return error();
    if (seen != w.n) return "the index gives " + std::to_string(seen) + " rows";
    return "";
  }

  std::string rewrite(const bench_work &w, const bench_shape &before,
                      const bench_shape &after) override {
    statement s(db_, "UPDATE rec SET payload = ?1 WHERE id = ?2");
    if (!s) return error();
    char payload[bench_payload_max + 1];
    for (uint32_t r : w.order) {
      bench_payload(r, after, payload);
      sqlite3_bind_text(s.get(), 1, payload, -1, SQLITE_STATIC);
      sqlite3_bind_int64(s.get(), 2, r + 1);
      // An UPDATE that matches no row still ends in SQLITE_DONE; only the change count shows that
      // the row was there.
      if (sqlite3_step(s.get()) != SQLITE_DONE || sqlite3_changes(db_) != 1)
        return "record " + key_text(w, r) + " not rewritten: " + error();
      sqlite3_reset(s.get());
    }
    return "";
  }

  std::string remove(const bench_work &w) override {
    statement s(db_, "DELETE FROM rec WHERE id = ?1");
    if (!s) return error();
    for (uint32_t r : w.order) {
      sqlite3_bind_int64(s.get(), 1, r + 1);
      if (sqlite3_step(s.get()) != SQLITE_DONE || sqlite3_changes(db_) != 1)
        return "record " + key_text(w, r) + " not deleted: " + error();
      sqlite3_reset(s.get());
    }
    // Counts through the index rather than the table, so the check is on the index's own entries;
    // anything but zero fails.
    statement left(db_, "SELECT count(*) FROM rec INDEXED BY rec_key");
    if (!left || sqlite3_step(left.get()) != SQLITE_ROW || sqlite3_column_int64(left.get(), 0))
      return "the index keeps rows of deleted records";
    return "";
  }

 private:
  // Compares the first letter and the length, not every byte: record 27 in phase 0 must start with
  // 'b', as 27 % 26 is 1. The text is fetched before its byte count, which leaves out the NUL.
  static bool payload_is(sqlite3_stmt *s, int column, uint32_t r, const bench_shape &shape) {
    const unsigned char *text = sqlite3_column_text(s, column);
    return text && text[0] == static_cast<unsigned char>(bench_payload_first(r, shape)) &&
           static_cast<size_t>(sqlite3_column_bytes(s, column)) == shape.payload_len;
  }

  bool exec(const char *sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  std::string error() const { return db_ ? sqlite3_errmsg(db_) : "no database"; }

  // The kept statements go first, because sqlite3_close refuses a connection that still has
  // unfinalized ones. Calling this with nothing open is harmless, as create and open do on a new
  // store.
  void close() {
    insert_one_.reset();
    find_one_.reset();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
  }

  std::string path_;       // the database file (its -wal and -shm beside it)
  sqlite3 *db_ = nullptr;  // the open connection, null = none
  std::unique_ptr<statement> insert_one_, find_one_;  // prepared at their first use
  bool synced_;  // synchronous=FULL: every commit waits for the disk
};

}  // namespace

std::unique_ptr<bench_store> bench_sqlite_store(bool synced) {
  return std::make_unique<sqlite_store>(synced);
}
