// A test-only SQLite VFS named "faulty": the default VFS with switches to
// fail reads and writes on demand and hooks to act at chosen moments. Reach it
// through a URI filename: faulty_uri(path) = "file:<path>?vfs=faulty".
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

namespace vellicor::testing {

struct FaultControls {
  // Every write to any file of the database fails with SQLITE_IOERR_WRITE.
  std::atomic<bool> fail_writes{false};
  // Reads of the main database file that still succeed; the next one fails
  // with SQLITE_IOERR_READ. Negative: reads never fail.
  std::atomic<long> reads_before_failure{-1};
  // Lock attempts that found the file locked by another connection.
  std::atomic<int> busy_lock_attempts{0};
  // Above 0: every request for a lock on a main database file is refused
  // with SQLITE_BUSY for this many milliseconds from its first attempt, then
  // passed on, as if another process held the file that long each time.
  std::atomic<int> busy_ms_per_lock{0};

  // Runs once, on the writing thread, right before the next write to a main
  // database file (in a small transaction: during the commit).
  void on_next_main_write(std::function<void()> hook) {
    std::lock_guard lock(mutex);
    main_write_hook = std::move(hook);
  }

  // Runs once, on the reading thread, right before the read of the main
  // database file that comes after `reads_before` successful ones.
  void on_main_read(long reads_before, std::function<void()> hook) {
    std::lock_guard lock(mutex);
    main_read_hook = std::move(hook);
    reads_before_hook = reads_before;
  }

  std::mutex mutex;
  std::function<void()> main_write_hook;
  std::function<void()> main_read_hook;
  long reads_before_hook = -1;  // under mutex
};

// Registers the VFS on first use and returns its controls, reset to defaults.
FaultControls& reset_faulty_vfs();
FaultControls& faulty_vfs();

inline std::string faulty_uri(const std::string& path) { return "file:" + path + "?vfs=faulty"; }

}  // namespace vellicor::testing
