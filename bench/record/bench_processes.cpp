// The multi-process pass of the record benchmark: several writer processes insert records into
// one store for a fixed time, each insert its own operation, while one reader process looks up
// records by key beside them; ours against SQLite in WAL mode with a busy timeout. The counts
// come back on each child's standard output. Every child of a pass starts and stops at the same
// moments (given by the parent), so that their counts add up to what the store did in one
// window: a child started later than the others would otherwise count time in which it ran
// alone.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/record/bench_store.h"
#include "record/page_cache.h"
#include "testsupport/thread_pws.h"

namespace {

constexpr size_t known_records = 1000;  // stored before the children start; the reader's keys
constexpr double pass_seconds = 2.0;    // each child's running time
constexpr double start_margin = 1.0;    // from the first child's start to the common start
const int writer_counts[] = {1, 3, 6};

double now_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Sleeps until the monotonic clock (shared by all processes) reads at (seconds).
void sleep_until(double at) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(at);
  t.tv_nsec = static_cast<long>((at - static_cast<double>(t.tv_sec)) * 1e9);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

std::unique_ptr<bench_store> make_store(bool ours, PWS *pws) {
  return ours ? bench_record_store(pws) : bench_sqlite_store(false);
}

struct pass_result {
  double writes_per_s = 0;
  double reads_per_s = 0;
  bool failed = false;
  std::string why;  // what failed first
};

// One count of writers for one side: a fresh store with the known records, then the children.
pass_result run_side(PWS *pws, bool ours, int writers, const std::string &folder,
                     const std::string &exe, bool cached, const std::string &inval,
                     const std::string &lock) {
  pass_result out;
  {
    std::unique_ptr<bench_store> store = make_store(ours, pws);
    std::unique_ptr<bench_work> work = bench_make_work(known_records);
    const bench_shape shape{true, 0, bench_payload_start};
    if (!store->create(folder).empty() || !store->insert(*work, shape).empty()) {
      out.failed = true;
      out.why = "the known records could not be made";
      return out;
    }
  }
  struct child {
    FILE *pipe;
    bool writer;
  };
  std::vector<child> children;
  char start[32];
  std::snprintf(start, sizeof start, "%.6f", now_seconds() + start_margin);
  for (int i = 0; i <= writers; ++i) {
    const bool writer = i < writers;
    const std::string cmd = "'" + exe + "' --mp-child " + (ours ? "ours" : "sqlite") + " " +
                            (writer ? "write" : "read") + " " + std::to_string(i) + " '" + folder +
                            "' " + (cached ? "1" : "0") + " '" + inval + "' '" + lock + "' " +
                            start;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) {
      out.failed = true;
      continue;
    }
    children.push_back({p, writer});
  }
  for (size_t i = 0; i < children.size(); ++i) {
    const child &c = children[i];
    double count = 0, seconds = 0;
    const bool counted = std::fscanf(c.pipe, "%lf %lf", &count, &seconds) == 2 && seconds > 0;
    const int st = pclose(c.pipe);
    if ((!counted || st != 0) && !out.failed) {
      const std::string who = std::string(c.writer ? "writer " : "reader ") + std::to_string(i);
      out.why =
          who + (st == -1               ? " not waited for"
                 : WIFSIGNALED(st)      ? " killed by signal " + std::to_string(WTERMSIG(st))
                 : WEXITSTATUS(st) != 0 ? " ended with status " + std::to_string(WEXITSTATUS(st))
                                        : " gave no count");
    }
    if (!counted || st != 0) out.failed = true;
    if (seconds > 0) (c.writer ? out.writes_per_s : out.reads_per_s) += count / seconds;
  }
  return out;
}

}  // namespace

int bench_process_pass(PWS *pws, const std::string &folder, const std::string &exe, bool cached,
                       const std::string &inval, const std::string &lock) {
  int status = 0;
  int made = 0;
  for (int writers : writer_counts) {
    pass_result side[2];
    for (int s = 0; s < 2; ++s) {
      const std::string f = folder + "/processes" + std::to_string(++made);
      std::filesystem::create_directory(f);
      side[s] = run_side(pws, s == 0, writers, f, exe, cached, inval, lock);
      std::error_code ec;
      std::filesystem::remove_all(f, ec);
    }
    char line[300];
    if (side[0].failed || side[1].failed || side[1].writes_per_s <= 0) {
      const pass_result &bad = side[0].failed ? side[0] : side[1];
      std::snprintf(line, sizeof line,
                    "processes writers=%d ratio_vs_sqlite=n/a (a side failed: %s, %s)", writers,
                    side[0].failed ? "ours" : "sqlite",
                    bad.why.empty() ? "no writes" : bad.why.c_str());
      status = 1;
    } else {
      std::snprintf(line, sizeof line,
                    "processes writers=%d ratio_vs_sqlite=%.2f writes_per_s ours=%.0f "
                    "sqlite=%.0f reads_per_s ours=%.0f sqlite=%.0f",
                    writers, side[0].writes_per_s / side[1].writes_per_s, side[0].writes_per_s,
                    side[1].writes_per_s, side[0].reads_per_s, side[1].reads_per_s);
    }
    std::printf("%s\n", line);
    std::fflush(stdout);
  }
  return status;
}

// argv: side ("ours" or "sqlite"), role ("write" or "read"), id, folder, cached, inval, lock,
// start (the monotonic clock's seconds at which every child of the pass begins).
int bench_process_child(int argc, char **argv) {
  if (argc < 8) return 2;
  const bool ours = std::strcmp(argv[0], "ours") == 0;
  const bool writer = std::strcmp(argv[1], "write") == 0;
  const int id = std::atoi(argv[2]);
  const std::string folder = argv[3];
  ThreadPws pws;
  if (ours && std::strcmp(argv[4], "1") == 0) {
    const cache_config cache{argv[5], argv[6], bench_cache_kib, 1};
    if (cache_start(&cache) != 0) return 3;
  }
  int status = 0;
  {
    std::unique_ptr<bench_store> store = make_store(ours, pws.get());
    if (const std::string why = store->open(folder); !why.empty()) {
      std::fprintf(stderr, "bench_record child: %s\n", why.c_str());
      return 4;
    }
    std::unique_ptr<bench_work> work = bench_make_work(known_records);
    char key[32], payload[bench_payload_max + 1];
    const bench_shape shape{true, 0, bench_payload_start};
    // A child that is ready late starts at once and ends with the others: its own window.
    const double start_at = std::atof(argv[7]), stop_at = start_at + pass_seconds;
    sleep_until(start_at);
    const double start = now_seconds();
    double end = start;
    uint64_t count = 0;
    for (;; ++count) {
      if ((count & 15) == 0) {
        end = now_seconds();
        if (end >= stop_at) break;
      }
      std::string fault;
      if (writer) {
        std::snprintf(key, sizeof key, "W%02d%07llu", id % 100,
                      static_cast<unsigned long long>(count % 10000000));
        bench_payload(static_cast<uint32_t>(count), shape, payload);
        fault = store->insert_one(key, payload);
      } else {
        bool found = false;
        fault = store->find_one(work->keys[count % known_records].data(), &found);
        if (fault.empty() && !found) fault = "a known record is missing";
      }
      if (!fault.empty()) {
        std::fprintf(stderr, "bench_record child: %s\n", fault.c_str());
        status = 1;
        break;
      }
    }
    std::printf("%llu %.6f\n", static_cast<unsigned long long>(count), end - start);
  }
  if (ours && std::strcmp(argv[4], "1") == 0) cache_stop();
  return status;
}
