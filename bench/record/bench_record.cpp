// Benchmark of the record engine against SQLite on the same work in one run: insert N records
// with one secondary index, look each up by key, step the index in order, rewrite each in place,
// rewrite each larger, delete each; N = 10^4, 10^5 and 10^6 (--small: 10^4 only). After the
// usual table it prints "<operation> n=<N> ratio_vs_sqlite=<x.xx>", above 1 when ours is faster.
// The same work at N = 10^4 also runs with every operation synced to the disk (the engine's
// journal sync setting on, SQLite with synchronous=FULL) and prints "<operation> n=<N> sync
// ratio_vs_sqlite=<x.xx>".
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/record/bench_store.h"
#include "record/journal.h"
#include "record/page_cache.h"
#include "testsupport/thread_pws.h"

namespace {

enum bench_op : int {
  op_insert,
  op_lookup,
  op_step,
  op_rewrite,
  op_grow,
  op_delete,
  op_batch,
  op_count
};
const char *const op_names[op_count] = {
    "insert", "lookup", "step", "rewrite_in_place", "rewrite_grow", "delete", "insert_batch100"};

enum bench_side : int { side_ours, side_sqlite, side_ours_sync, side_sqlite_sync, side_count };
const char *const side_names[side_count] = {"ours", "sqlite", "ours_sync", "sqlite_sync"};
constexpr size_t sync_size = 10000;  // synced runs wait for the disk: the smallest size only

bool is_ours(bench_side side) {
  return side == side_ours || side == side_ours_sync;
}
bool is_synced(bench_side side) {
  return side == side_ours_sync || side == side_sqlite_sync;
}

// The folder every store of the run lives in, removed with everything in it at the end.
class run_folder {
 public:
  run_folder() {
    const char *tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/vanta_bench_XXXXXX";
    if (mkdtemp(name.data())) path_ = name;
  }
  ~run_folder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  run_folder(const run_folder &) = delete;
  run_folder &operator=(const run_folder &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// One side's store as the benchmarks left it. Each benchmark brings it to what its operation
// needs first (untimed), so a filtered or repeated run still times the same work.
struct world {
  std::unique_ptr<bench_store> store;  // null = none made yet, or dropped after a failure
  std::string folder;                  // its own folder inside the run folder
  size_t n = 0;                        // records it is made for
  bench_shape shape{};                 // what its records look like now
};

struct bench_context {
  std::string folder;                // the run folder
  PWS *pws = nullptr;                // the work space the record engine runs in
  world worlds[side_count];          // one store per side
  std::unique_ptr<bench_work> work;  // the records of the size being run
  int made = 0;                      // stores made so far, to name their folders
};
bench_context *ctx = nullptr;

const bench_shape fresh_shape{true, 0, bench_payload_start};

void drop(world &w) {
  w.store.reset();
  std::error_code ec;
  if (!w.folder.empty()) std::filesystem::remove_all(w.folder, ec);
  w.folder.clear();
  w.n = 0;
}

const bench_work &work_of(size_t n) {
  if (!ctx->work || ctx->work->n != n) {
    ctx->work.reset();
    ctx->work = bench_make_work(n);
  }
  return *ctx->work;
}

// A new empty store of side for n records, in a folder of its own.
std::string remake(bench_side side, size_t n) {
  world &w = ctx->worlds[side];
  drop(w);
  w.folder = ctx->folder + "/" + side_names[side] + std::to_string(++ctx->made);
  std::error_code ec;
  if (!std::filesystem::create_directory(w.folder, ec)) return "cannot make " + w.folder;
  w.store = is_ours(side) ? bench_record_store(ctx->pws) : bench_sqlite_store(is_synced(side));
  w.n = n;
  w.shape = bench_shape{false, 0, bench_payload_start};
  return w.store->create(w.folder);
}

// Brings the store of side to what op needs: a new empty one for an insert, all n records
// stored for everything else.
std::string prepare(bench_op op, bench_side side, size_t n) {
  world &w = ctx->worlds[side];
  if (op == op_insert || op == op_batch) return remake(side, n);
  if (w.store && w.n == n && w.shape.full) return "";
  std::string fault = remake(side, n);
  if (fault.empty()) fault = w.store->insert(work_of(n), fresh_shape);
  if (fault.empty()) w.shape = fresh_shape;
  return fault;
}

// One pass of op over the store; the shape follows what it wrote.
std::string run_op(bench_op op, world &w, const bench_work &work) {
  bench_shape after = w.shape;
  std::string fault;
  switch (op) {
    case op_insert:
      after = fresh_shape;
      fault = w.store->insert(work, after);
      break;
    case op_lookup:
      fault = w.store->lookup(work, w.shape);
      break;
    case op_step:
      fault = w.store->step(work, w.shape);
      break;
    case op_rewrite:
      ++after.phase;
      fault = w.store->rewrite(work, w.shape, after);
      break;
    case op_grow:
      ++after.phase;
      after.payload_len = std::min(after.payload_len + bench_payload_growth, bench_payload_max);
      fault = w.store->rewrite(work, w.shape, after);
      break;
    case op_delete:
      after.full = false;
      fault = w.store->remove(work);
      break;
    case op_batch:
      after = fresh_shape;
      fault = w.store->insert_batched(work, after, bench_batch);
      break;
    default:
      break;
  }
  if (fault.empty()) w.shape = after;
  return fault;
}

// Read and write system calls of the whole process so far (every thread's), from the kernel's
// accounting: the cost a store pays the kernel for each record, beside its time.
uint64_t io_calls() {
  FILE *f = std::fopen("/proc/self/io", "r");
  if (!f) return 0;
  char line[128];
  uint64_t total = 0;
  while (std::fgets(line, sizeof line, f)) {
    unsigned long long v = 0;
    if (std::sscanf(line, "syscr: %llu", &v) == 1 || std::sscanf(line, "syscw: %llu", &v) == 1)
      total += v;
  }
  std::fclose(f);
  return total;
}

void bench_pass(benchmark::State &state, bench_op op, bench_side side, size_t n) {
  rec_journal_set_sync(side == side_ours_sync ? 1 : 0);
  std::string fault = prepare(op, side, n);
  const bench_work &work = work_of(n);
  world &w = ctx->worlds[side];
  if (!fault.empty()) {
    drop(w);
    state.SkipWithError(("setting up: " + fault).c_str());
    return;
  }
  uint64_t calls = 0;
  for (auto _ : state) {
    const uint64_t before = io_calls();
    fault = run_op(op, w, work);
    calls += io_calls() - before;
  }
  if (!fault.empty()) {
    drop(w);  // a store in an unknown state is made again by the next benchmark
    state.SkipWithError(fault.c_str());
    return;
  }
  state.SetItemsProcessed(static_cast<int64_t>(n));
  state.counters["io_per_op"] = static_cast<double>(calls) / static_cast<double>(n);
}

std::string bench_name(bench_op op, bench_side side, size_t n) {
  return std::string(op_names[op]) + "/" + side_names[side] + "/" + std::to_string(n);
}

// The console table as usual, and the time of every run kept by benchmark name.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  explicit ratio_reporter(OutputOptions options) : ConsoleReporter(options) {}

  struct result {
    std::vector<double> seconds;  // real time of each repetition
    std::vector<double> io;       // read and write calls per record of each repetition
    bool failed = false;          // a run ended in an error
  };

  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      result &res = results_[r.run_name.function_name];
      if (r.error_occurred || r.iterations < 1)
        res.failed = true;
      else
        res.seconds.push_back(r.real_accumulated_time / static_cast<double>(r.iterations));
      if (auto c = r.counters.find("io_per_op"); c != r.counters.end())
        res.io.push_back(c->second.value);
    }
  }

  // The median time of name; false when it did not run or failed.
  bool median(const std::string &name, double *out) const {
    auto it = results_.find(name);
    if (it == results_.end() || it->second.failed) return false;
    return median_of(it->second.seconds, out);
  }
  // The median count of read and write calls per record of name.
  bool median_io(const std::string &name, double *out) const {
    auto it = results_.find(name);
    if (it == results_.end() || it->second.failed) return false;
    return median_of(it->second.io, out);
  }
  bool ran(const std::string &name) const { return results_.count(name) != 0; }

 private:
  static bool median_of(std::vector<double> s, double *out) {
    if (s.empty()) return false;
    std::sort(s.begin(), s.end());
    const size_t m = s.size() / 2;
    *out = s.size() % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
    return true;
  }
  std::map<std::string, result> results_;
};

}  // namespace

int main(int argc, char **argv) {
  // --small is ours; everything else goes to the benchmark library. The library's colour flag
  // only reaches its own reporter, so ours looks at it too: colour on a terminal unless refused.
  // A child of the multi-process pass.
  if (argc > 1 && std::strcmp(argv[1], "--mp-child") == 0)
    return bench_process_child(argc - 2, argv + 2);
  bool small = false, cached = true, processes = true;
  int repetitions = 1;
  bool colour = isatty(STDOUT_FILENO) != 0;
  std::vector<char *> args;
  for (int i = 0; i < argc; ++i) {
    const char *a = argv[i];
    if (i > 0 && std::strcmp(a, "--small") == 0) {
      small = true;
      continue;
    }
    if (i > 0 && std::strcmp(a, "--no-cache") == 0) {
      cached = false;
      continue;
    }
    if (i > 0 && std::strcmp(a, "--no-processes") == 0) {
      processes = false;
      continue;
    }
    // Repetitions are ours: each round runs both sides, the side that goes first alternating,
    // so that neither always meets the disk and the processor in the state the other left.
    if (std::strncmp(a, "--benchmark_repetitions=", 24) == 0) {
      repetitions = std::max(1, std::atoi(a + 24));
      continue;
    }
    if (std::strncmp(a, "--benchmark_color=", 18) == 0) {
      const std::string v = a + 18;
      colour = v == "true" || v == "yes" || v == "1" || (v == "auto" && colour);
    }
    args.push_back(argv[i]);
  }
  int args_count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&args_count, args.data());
  if (benchmark::ReportUnrecognizedArguments(args_count, args.data())) return 2;

  run_folder folder;
  if (folder.path().empty()) {
    std::fprintf(stderr, "bench_record: cannot make a temporary folder\n");
    return 1;
  }
  // The engine's temporary index library goes beside the stores.
  setenv("TMPDIR", folder.path().c_str(), 1);
  ThreadPws pws;
  // The engine's page cache, as the host runs it: full size, its shared files beside the stores.
  const std::string inval = folder.path() + "/CACHE.INV", lock = folder.path() + "/CACHE.LCK";
  if (cached) {
    const cache_config cache{inval.c_str(), lock.c_str(), bench_cache_kib, 1};
    if (cache_start(&cache) != 0) {
      std::fprintf(stderr, "bench_record: the page cache did not start\n");
      return 1;
    }
  }
  bench_context context;
  context.folder = folder.path();
  context.pws = pws.get();
  ctx = &context;

  std::vector<size_t> sizes{10000};
  if (!small) sizes = {10000, 100000, 1000000};
  const int side_order[2][side_count] = {
      {side_ours, side_sqlite, side_ours_sync, side_sqlite_sync},
      {side_sqlite, side_ours, side_sqlite_sync, side_ours_sync}};
  for (size_t n : sizes)
    for (int rep = 0; rep < repetitions; ++rep)
      for (int op = 0; op < op_count; ++op)
        for (int side : side_order[rep % 2]) {
          if (is_synced(static_cast<bench_side>(side)) && n != sync_size) continue;
          benchmark::RegisterBenchmark(
              bench_name(static_cast<bench_op>(op), static_cast<bench_side>(side), n).c_str(),
              [op, side, n](benchmark::State &state) {
                bench_pass(state, static_cast<bench_op>(op), static_cast<bench_side>(side), n);
              })
              ->Iterations(1)
              ->UseRealTime()
              ->Unit(benchmark::kMillisecond);
        }

  ratio_reporter reporter(colour ? benchmark::ConsoleReporter::OO_ColorTabular
                                 : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (world &w : context.worlds) drop(w);
  context.work.reset();
  cache_stop();

  // The ratios: SQLite's time over ours, so above 1 means the record engine is faster.
  int status = 0;
  std::cout << '\n';
  const struct {
    bench_side ours, peer;
    const char *label;
  } pairs[] = {{side_ours, side_sqlite, ""}, {side_ours_sync, side_sqlite_sync, " sync"}};
  for (const auto &pair : pairs)
    for (size_t n : sizes)
      for (int op = 0; op < op_count; ++op) {
        if (is_synced(pair.ours) && n != sync_size) continue;
        const std::string ours = bench_name(static_cast<bench_op>(op), pair.ours, n);
        const std::string peer = bench_name(static_cast<bench_op>(op), pair.peer, n);
        if (!reporter.ran(ours) && !reporter.ran(peer)) continue;  // filtered out
        double t_ours = 0, t_peer = 0;
        char line[160];
        double io_ours = 0, io_peer = 0;
        if (reporter.median(ours, &t_ours) && reporter.median(peer, &t_peer) && t_ours > 0) {
          reporter.median_io(ours, &io_ours);
          reporter.median_io(peer, &io_peer);
          std::snprintf(line, sizeof line,
                        "%s n=%zu%s ratio_vs_sqlite=%.2f io_calls_per_op ours=%.1f sqlite=%.1f",
                        op_names[op], n, pair.label, t_peer / t_ours, io_ours, io_peer);
        } else {
          std::snprintf(line, sizeof line,
                        "%s n=%zu%s ratio_vs_sqlite=n/a (a side failed or did not run)",
                        op_names[op], n, pair.label);
          status = 1;
        }
        std::cout << line << '\n';
      }
  std::cout.flush();
  if (processes) {
    char exe[4096] = {};
    const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len <= 0 || bench_process_pass(pws.get(), folder.path(), exe, cached, inval, lock) != 0)
      status = 1;
  }
  benchmark::Shutdown();
  ctx = nullptr;
  return status;
}
