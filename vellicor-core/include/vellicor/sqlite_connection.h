// Thin owners of an SQLite connection and a prepared statement, with the
// settings every database operation of the block store uses. Each owner is
// used by one thread for the length of one operation and never shared.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <string_view>

namespace vellicor::sqlite {

// The linked library must allow connections on several threads (any mode but
// single-thread) and have sqlite3_prepare_v3 (3.20.0).
bool library_acceptable(int threadsafe, int version_number) noexcept;
// library_acceptable() for the SQLite this process is linked with.
bool library_usable() noexcept;

class Connection {
 public:
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { close(); }

  // Opens (creating if missing) read-write, URI filenames on, without the
  // per-connection mutex, default VFS; extended result codes. Returns
  // SQLITE_OK or the failing call's code, with no handle left open on
  // failure. `path` must be NUL-terminated.
  //
  // One deadline for the connection's whole life: a statement that finds
  // the file locked retries until kBusyBudget has passed since the open, in
  // all, then fails with SQLITE_BUSY. (SQLite's own busy timeout would
  // allow that long to every statement, so that an operation of several
  // statements could wait several times as long.)
  int open(const char* path) noexcept;

  static constexpr std::chrono::milliseconds kBusyBudget{5000};

  // Prepares, steps once (which must give SQLITE_DONE) and finalizes a
  // statement that returns no rows.
  int execute(const char* sql) noexcept;

  // Executes ROLLBACK when a transaction is still open, ignoring its outcome.
  void rollback_if_open() noexcept;

  // Closes the connection; a failure to close is ignored. Every statement
  // must have been finalized before.
  void close() noexcept;

  sqlite3* get() const noexcept { return db_; }

 private:
  static int wait_while_busy(void* connection, int attempts) noexcept;

  sqlite3* db_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
};

class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { finalize(); }

  // sqlite3_prepare_v3 without prepare flags.
  int prepare(const Connection& db, const char* sql) noexcept;
  int step() noexcept { return sqlite3_step(stmt_); }
  void reset() noexcept { sqlite3_reset(stmt_); }
  void finalize() noexcept;

  // Binds text that SQLite copies; SQLITE_TOOBIG beyond what it can hold.
  int bind_text(int index, std::string_view text) noexcept;
  int bind_int64(int index, sqlite3_int64 value) noexcept {
    return sqlite3_bind_int64(stmt_, index, value);
  }

  sqlite3_stmt* get() const noexcept { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace vellicor::sqlite
