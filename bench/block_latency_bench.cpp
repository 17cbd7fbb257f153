// Tail latency of the block store's calls under contention, measured the way
// a host sees them: through the exported functions of the built library,
// loaded with dlopen into a fresh process per run, every call timed.
//
// Runs (each puts N distinct blocks into an empty store: one world,
// neighbouring coordinates, six ids, 12 bytes of data; N = 10,000,000 unless
// --rows says otherwise):
//  - w1r0: one writer alone;
//  - w1r1: the same writer beside one reader that gets random keys already
//    put (vellicor_get_block_id), for as long as the writer runs;
//  - w4r2: four writers (N/4 blocks each) and two readers.
// Per call kind: p50, p99, p99.9, maximum, calls over 1 ms, and calls per
// second (puts: N over the writers' wall time; gets: gets over the same).
//
//   bench_block_latency [--rows N] [--reps R] [--runs w1r0,w1r1,w4r2]
//                       [--lib PATH]...
// With several --lib, every (library, run, repetition) is one fresh process,
// in a random order, so that libraries share the machine's load alike; the
// summary gives the median of each figure per library and run, and the ratio
// of each library's median to the first library's.
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// ---- the library under test --------------------------------------------------

struct Exports {
  std::int32_t (*put)(const char*, std::int32_t, std::int32_t, std::int32_t, const char*,
                      const char*);
  char* (*get_id)(const char*, std::int32_t, std::int32_t, std::int32_t);
  void (*free_string)(char*);
  std::uint64_t (*count)();
};

bool open_library(const char* path, Exports& out) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return false;
  out.put = reinterpret_cast<decltype(out.put)>(dlsym(handle, "vellicor_put_block"));
  out.get_id = reinterpret_cast<decltype(out.get_id)>(dlsym(handle, "vellicor_get_block_id"));
  out.free_string =
      reinterpret_cast<decltype(out.free_string)>(dlsym(handle, "vellicor_free_string"));
  out.count =
      reinterpret_cast<decltype(out.count)>(dlsym(handle, "vellicor_get_total_block_count"));
  return out.put != nullptr && out.get_id != nullptr && out.free_string != nullptr &&
         out.count != nullptr;
}

// ---- call durations -------------------------------------------------------------

// A histogram of call durations in nanoseconds: exact below 4,096 ns, then
// 64 buckets per power of two (within 1.6%), plus the exact maximum.
class Durations {
 public:
  Durations() : counts_(kExact + 64 * 64, 0) {}

  void add(std::uint64_t ns) {
    ++counts_[bucket_of(ns)];
    ++total_;
    if (ns > max_) max_ = ns;
    if (ns > 1'000'000) ++over_1ms_;
  }

  void merge(const Durations& other) {
    for (std::size_t i = 0; i < counts_.size(); ++i) counts_[i] += other.counts_[i];
    total_ += other.total_;
    max_ = std::max(max_, other.max_);
    over_1ms_ += other.over_1ms_;
  }

  // Upper bound of the bucket holding the q-quantile.
  double quantile_ns(double q) const {
    if (total_ == 0) return 0;
    const auto rank = static_cast<std::uint64_t>(q * static_cast<double>(total_ - 1)) + 1;
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < counts_.size(); ++i) {
      seen += counts_[i];
      if (seen >= rank) return static_cast<double>(std::min(upper_of(i), max_));
    }
    return static_cast<double>(max_);
  }

  std::uint64_t total() const { return total_; }
  std::uint64_t max() const { return max_; }
  std::uint64_t over_1ms() const { return over_1ms_; }

 private:
  static constexpr std::uint64_t kExact = 4096;

  static std::size_t bucket_of(std::uint64_t ns) {
    if (ns < kExact) return static_cast<std::size_t>(ns);
    const int top = 63 - __builtin_clzll(ns);  // >= 12
    const std::uint64_t sub = (ns >> (top - 6)) & 63;
    return static_cast<std::size_t>(kExact + static_cast<std::uint64_t>(top - 12) * 64 + sub);
  }
  static std::uint64_t upper_of(std::size_t bucket) {
    if (bucket < kExact) return bucket;
    const std::size_t k = bucket - kExact;
    const int top = static_cast<int>(k / 64) + 12;
    const std::uint64_t sub = k % 64;
    return ((64 + sub + 1) << (top - 6)) - 1;
  }

  std::vector<std::uint64_t> counts_;
  std::uint64_t total_ = 0;
  std::uint64_t max_ = 0;
  std::uint64_t over_1ms_ = 0;
};

std::uint64_t now_ns() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// ---- one run, in a fresh process -----------------------------------------------

constexpr const char* kWorld = "world";
constexpr const char* kIds[6] = {"vellicor:cable",    "vellicor:generator", "vellicor:capacitor",
                                 "vellicor:consumer", "vellicor:relay",     "vellicor:battery"};

// Block i of writer w: writers own disjoint slabs of y, and within one the
// blocks fill x then z, so consecutive puts are neighbours.
void coords_of(int writer, std::uint64_t i, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  x = static_cast<std::int32_t>(i % 1000);
  z = static_cast<std::int32_t>((i / 1000) % 1000);
  y = static_cast<std::int32_t>(writer * 1000 + static_cast<int>(i / 1'000'000));
}

struct RunResult {
  Durations puts, gets;
  double seconds = 0;  // writers' wall time
  bool ok = true;
};

RunResult run(const Exports& lib, std::uint64_t rows, int writers, int readers) {
  RunResult result;
  const std::uint64_t per_writer = rows / static_cast<std::uint64_t>(writers);
  std::vector<std::atomic<std::uint64_t>> progress(static_cast<std::size_t>(writers));
  for (auto& p : progress) p.store(0);
  std::vector<Durations> put_times(static_cast<std::size_t>(writers));
  std::vector<Durations> get_times(static_cast<std::size_t>(readers));
  std::atomic<int> writers_left{writers};
  std::atomic<bool> go{false};
  std::atomic<bool> failed{false};

  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([&, w] {
      while (!go.load(std::memory_order_acquire)) {
      }
      Durations& times = put_times[static_cast<std::size_t>(w)];
      char data[13];
      for (std::uint64_t i = 0; i < per_writer; ++i) {
        std::int32_t x, y, z;
        coords_of(w, i, x, y, z);
        std::snprintf(data, sizeof data, "e=%010" PRIu64,
                      i % std::uint64_t{10'000'000'000});  // 12 bytes
        const std::uint64_t start = now_ns();
        const std::int32_t stored = lib.put(kWorld, x, y, z, kIds[i % 6], data);
        times.add(now_ns() - start);
        if (stored != 1) failed.store(true);
        progress[static_cast<std::size_t>(w)].store(i + 1, std::memory_order_release);
      }
      writers_left.fetch_sub(1, std::memory_order_acq_rel);
    });
  }
  for (int r = 0; r < readers; ++r) {
    threads.emplace_back([&, r] {
      while (!go.load(std::memory_order_acquire)) {
      }
      Durations& times = get_times[static_cast<std::size_t>(r)];
      std::mt19937_64 random(static_cast<std::uint64_t>(r) + 1);
      while (writers_left.load(std::memory_order_acquire) != 0) {
        const int w = static_cast<int>(random() % static_cast<std::uint64_t>(writers));
        const std::uint64_t done =
            progress[static_cast<std::size_t>(w)].load(std::memory_order_acquire);
        if (done == 0) continue;
        std::int32_t x, y, z;
        coords_of(w, random() % done, x, y, z);
        const std::uint64_t start = now_ns();
        char* id = lib.get_id(kWorld, x, y, z);
        times.add(now_ns() - start);
        if (id == nullptr) failed.store(true);
        lib.free_string(id);
      }
    });
  }
  const std::uint64_t start = now_ns();
  go.store(true, std::memory_order_release);
  for (int w = 0; w < writers; ++w) threads[static_cast<std::size_t>(w)].join();
  result.seconds = static_cast<double>(now_ns() - start) / 1e9;
  for (std::size_t t = static_cast<std::size_t>(writers); t < threads.size(); ++t)
    threads[t].join();
  for (const Durations& d : put_times) result.puts.merge(d);
  for (const Durations& d : get_times) result.gets.merge(d);
  result.ok = !failed.load() && lib.count() == per_writer * static_cast<std::uint64_t>(writers);
  return result;
}

// The figures of one call kind, as the child prints them and the parent
// reads them back.
struct Figures {
  double per_s = 0, p50 = 0, p99 = 0, p999 = 0, max = 0, over_1ms = 0;
};

Figures figures_of(const Durations& d, double seconds) {
  return Figures{static_cast<double>(d.total()) / seconds,
                 d.quantile_ns(0.50) / 1e3,
                 d.quantile_ns(0.99) / 1e3,
                 d.quantile_ns(0.999) / 1e3,
                 static_cast<double>(d.max()) / 1e3,
                 static_cast<double>(d.over_1ms())};
}

struct RunKind {
  const char* name;
  int writers, readers;
};
constexpr RunKind kRuns[] = {{"w1r0", 1, 0}, {"w1r1", 1, 1}, {"w4r2", 4, 2}};

// Child: one run; prints "put <figures>" and, with readers, "get <figures>".
int child(const char* library, const RunKind& kind, std::uint64_t rows) {
  Exports lib{};
  if (!open_library(library, lib)) return 2;
  const RunResult r = run(lib, rows, kind.writers, kind.readers);
  if (!r.ok) return 3;
  auto print = [](const char* what, const Figures& f) {
    std::printf("%s %.0f %.3f %.3f %.3f %.3f %.0f\n", what, f.per_s, f.p50, f.p99, f.p999, f.max,
                f.over_1ms);
  };
  print("put", figures_of(r.puts, r.seconds));
  if (kind.readers > 0) print("get", figures_of(r.gets, r.seconds));
  // Times the process was preempted: on a shared machine most calls over
  // 1 ms are a thread taken off its CPU mid-call, not the call's own work.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("preempted %ld\n", usage.ru_nivcsw);
  return 0;
}

// ---- the parent: fresh processes, interleaved, medians ------------------------

std::string run_child(const std::string& library, const RunKind& kind, std::uint64_t rows) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    const std::string rows_text = std::to_string(rows);
    execl("/proc/self/exe", "bench_block_latency", "--child", library.c_str(), kind.name,
          rows_text.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return out;
}

double load_average() {
  double one = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &one) != 1) one = -1;
    std::fclose(f);
  }
  return one;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
    for (const RunKind& kind : kRuns) {
      if (std::strcmp(kind.name, argv[3]) == 0)
        return child(argv[2], kind, std::strtoull(argv[4], nullptr, 10));
    }
    return 2;
  }
  std::uint64_t rows = 10'000'000;
  int reps = 1;
  std::vector<std::string> libraries;
  std::string runs_wanted = "w1r0,w1r1,w4r2";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--rows") {
      rows = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (flag == "--reps") {
      reps = std::atoi(argv[i + 1]);
    } else if (flag == "--lib") {
      libraries.emplace_back(argv[i + 1]);
    } else if (flag == "--runs") {
      runs_wanted = argv[i + 1];
    } else {
      std::fprintf(stderr, "unknown option %s\n", flag.c_str());
      return 2;
    }
  }
  if (libraries.empty()) libraries.emplace_back(VELLICOR_FFI_PATH);

  struct Job {
    std::size_t library;
    const RunKind* kind;
  };
  std::vector<Job> jobs;
  for (int rep = 0; rep < reps; ++rep) {
    for (std::size_t l = 0; l < libraries.size(); ++l) {
      for (const RunKind& kind : kRuns) {
        if (runs_wanted.find(kind.name) != std::string::npos) jobs.push_back(Job{l, &kind});
      }
    }
  }
  std::mt19937 random(static_cast<unsigned>(now_ns()));
  std::shuffle(jobs.begin(), jobs.end(), random);

  // (library, run, call kind) -> the figures of each repetition
  std::map<std::tuple<std::size_t, std::string, std::string>, std::vector<Figures>> all;
  std::map<std::pair<std::size_t, std::string>, std::vector<double>> preemptions;
  std::printf("rows %" PRIu64 ", %d repetitions, load average at start %.2f\n", rows, reps,
              load_average());
  std::printf("%-4s %-5s %-4s %12s %9s %9s %9s %10s %8s  (times in us)\n", "lib", "run", "call",
              "calls/s", "p50", "p99", "p99.9", "max", ">1ms");
  for (const Job& job : jobs) {
    const std::string out = run_child(libraries[job.library], *job.kind, rows);
    if (out.empty()) {
      std::fprintf(stderr, "run %s of %s failed\n", job.kind->name, libraries[job.library].c_str());
      return 1;
    }
    char what[8];
    Figures f;
    const char* p = out.c_str();
    int used = 0;
    while (std::sscanf(p, "%7s %lf %lf %lf %lf %lf %lf%n", what, &f.per_s, &f.p50, &f.p99, &f.p999,
                       &f.max, &f.over_1ms, &used) == 7) {
      p += used;
      all[{job.library, job.kind->name, what}].push_back(f);
      std::printf("%-4zu %-5s %-4s %12.0f %9.3f %9.3f %9.3f %10.1f %8.0f  load %.2f\n", job.library,
                  job.kind->name, what, f.per_s, f.p50, f.p99, f.p999, f.max, f.over_1ms,
                  load_average());
    }
    long preempted = 0;
    if (const char* at = std::strstr(out.c_str(), "preempted "); at != nullptr)
      preempted = std::atol(at + 10);
    preemptions[{job.library, job.kind->name}].push_back(static_cast<double>(preempted));
    std::printf("%-4zu %-5s preempted %ld times\n", job.library, job.kind->name, preempted);
    std::fflush(stdout);
  }

  std::printf("\nmedians over repetitions (ratio: this library / library 0)\n");
  for (std::size_t l = 0; l < libraries.size(); ++l)
    std::printf("lib %zu = %s\n", l, libraries[l].c_str());
  for (const auto& [key, list] : all) {
    const auto& [l, run_name, what] = key;
    auto med = [&](double Figures::*field, const std::vector<Figures>& v) {
      std::vector<double> values;
      for (const Figures& f : v) values.push_back(f.*field);
      return median(values);
    };
    std::printf("%-4zu %-5s %-4s %12.0f %9.3f %9.3f %9.3f %10.1f %8.0f", l, run_name.c_str(),
                what.c_str(), med(&Figures::per_s, list), med(&Figures::p50, list),
                med(&Figures::p99, list), med(&Figures::p999, list), med(&Figures::max, list),
                med(&Figures::over_1ms, list));
    const auto base = all.find({0, run_name, what});
    if (l != 0 && base != all.end()) {
      std::printf("   ratio calls/s %.3f p99 %.3f max %.3f",
                  med(&Figures::per_s, list) / med(&Figures::per_s, base->second),
                  med(&Figures::p99, list) / med(&Figures::p99, base->second),
                  med(&Figures::max, list) / med(&Figures::max, base->second));
    }
    std::printf("\n");
  }
  for (const auto& [key, list] : preemptions) {
    std::printf("%-4zu %-5s preempted (median) %.0f times\n", key.first, key.second.c_str(),
                median(list));
  }
  std::printf("load average at end %.2f\n", load_average());
  return 0;
}
