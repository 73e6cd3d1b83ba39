// The record benchmark's common ground: the work both stores do (N records with a key and a
// payload, touched in one shuffled order) and the six operations each store answers, so that the
// record engine and SQLite are timed on exactly the same sequence of calls.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PWS;

// Sizes of the work.
constexpr size_t bench_key_chars = 10;        // "K" and nine digits
constexpr size_t bench_key_width = 12;        // key bytes in the index
constexpr size_t bench_payload_start = 40;    // payload bytes of a new record
constexpr size_t bench_payload_growth = 200;  // bytes a growing rewrite adds
constexpr size_t bench_payload_max = 4096;    // room of a payload buffer
constexpr uint32_t bench_seed = 20240611;     // the same shuffles in every run
constexpr uint32_t bench_cache_kib = 65533;
constexpr size_t bench_batch = 100;  // records of one batch of the batched insert   // page cache
                                     // of each store: the engine's full one

// The records of one size: record r (0..n-1) has the key keys[r] and is touched at step i of a
// shuffled pass by order[i]. Keys are distinct and inserted in random key order, so that the
// index sees splits all over its range rather than only at its end.
struct bench_work {
  size_t n;                                // records
  std::vector<std::array<char, 16>> keys;  // NUL-ended key of each record
  std::vector<uint32_t> order;             // touch order of look-ups, rewrites, deletes
};
std::unique_ptr<bench_work> bench_make_work(size_t n);

// What the records look like now; every operation after the insert keeps it up to date, and the
// reads check what they find against it.
struct bench_shape {
  bool full;           // all n records are stored
  uint32_t phase;      // payload letters are shifted by this much
  size_t payload_len;  // payload bytes of every record
};

// The payload of record r in a shape: payload_len letters, into out (bench_payload_max + 1
// bytes), NUL-ended. Its first letter tells the phase, so reads can check which write they see.
void bench_payload(uint32_t r, const bench_shape &shape, char *out);
char bench_payload_first(uint32_t r, const bench_shape &shape);

// One store under test. Each operation does its whole pass over the n records and gives "" or
// what went wrong (the pass then stops: a store that loses records must not win on speed).
class bench_store {
 public:
  virtual ~bench_store() = default;

  // A new empty store with its one secondary index (over the key) in folder.
  virtual std::string create(const std::string &folder) = 0;
  // The store another process made in folder with create, opened beside it.
  virtual std::string open(const std::string &folder) = 0;
  // One record stored with its key (distinct) and payload, as its own write; one looked up by
  // key, *found telling whether it is there.
  virtual std::string insert_one(const char *key, const char *payload) = 0;
  virtual std::string find_one(const char *key, bool *found) = 0;
  // Stores every record, in record order (keys in random order), each write on its own.
  virtual std::string insert(const bench_work &w, const bench_shape &shape) = 0;
  // The same, batch records at a time as one unit (ours a bracket, SQLite a transaction).
  virtual std::string insert_batched(const bench_work &w, const bench_shape &shape,
                                     size_t batch) = 0;
  // Finds each record by its key through the index, in touch order, and reads its payload.
  virtual std::string lookup(const bench_work &w, const bench_shape &shape) = 0;
  // Steps the index from its first key to its last, reading each record's payload.
  virtual std::string step(const bench_work &w, const bench_shape &shape) = 0;
  // Rewrites each record's payload (addressed by its record id), in touch order, from the shape
  // before to the shape after: the same size in place, or larger.
  virtual std::string rewrite(const bench_work &w, const bench_shape &before,
                              const bench_shape &after) = 0;
  // Deletes each record with its index element, in touch order.
  virtual std::string remove(const bench_work &w) = 0;
};

// The multi-process pass: 1, 3 and 6 writer processes with one reader beside them, each side's
// store made in folder (by this thread, in its work space pws); prints one line a count. exe is
// this program, cached whether the children run the engine with its page cache (its files inval
// and lock). Gives 1 when a side failed.
int bench_process_pass(PWS *pws, const std::string &folder, const std::string &exe, bool cached,
                       const std::string &inval, const std::string &lock);
// A child of that pass (argv after "--mp-child"): its count of operations on stdout.
int bench_process_child(int argc, char **argv);

// The record engine, working in the calling thread's work space pws (which must outlive it).
std::unique_ptr<bench_store> bench_record_store(PWS *pws);
// SQLite with journal_mode=WAL and synchronous=OFF, or FULL when synced.
std::unique_ptr<bench_store> bench_sqlite_store(bool synced);
