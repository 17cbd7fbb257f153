#include "vellicor/sqlite_connection.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <thread>

namespace vellicor::sqlite {
namespace {

// SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX
constexpr int kOpenFlags = 0x8046;
static_assert(kOpenFlags ==
              (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX));
constexpr int kMinimumVersion = 3020000;
// Pauses between attempts on a locked file, in milliseconds, the last one
// repeated: short at first, as most locks are held for a moment.
constexpr int kBusyPausesMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

}  // namespace

bool library_acceptable(int threadsafe, int version_number) noexcept {
  return threadsafe != 0 && version_number >= kMinimumVersion;
}

bool library_usable() noexcept {
  return library_acceptable(sqlite3_threadsafe(), sqlite3_libversion_number());
}

int Connection::open(const char* path) noexcept {
  close();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path, &db, kOpenFlags, nullptr);
  if (rc != SQLITE_OK) {
    // Even a failed open may hand back a handle that must be released.
    sqlite3_close(db);
    return rc;
  }
  sqlite3_extended_result_codes(db, 1);
  deadline_ = std::chrono::steady_clock::now() + kBusyBudget;
  rc = sqlite3_busy_handler(db, &Connection::wait_while_busy, this);
  if (rc != SQLITE_OK) {
    sqlite3_close(db);
    return rc;
  }
  db_ = db;
  return SQLITE_OK;
}

int Connection::wait_while_busy(void* connection, int attempts) noexcept {
  const auto deadline = static_cast<const Connection*>(connection)->deadline_;
  const auto now = std::chrono::steady_clock::now();
  if (now >= deadline) return 0;  // SQLite fails the statement with SQLITE_BUSY
  constexpr int kPauses = static_cast<int>(std::size(kBusyPausesMs));
  const std::chrono::milliseconds pause(kBusyPausesMs[attempts < kPauses ? attempts : kPauses - 1]);
  std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
  return 1;
}

int Connection::execute(const char* sql) noexcept {
  Statement statement;
  int rc = statement.prepare(*this, sql);
  if (rc != SQLITE_OK) return rc;
  rc = statement.step();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void Connection::rollback_if_open() noexcept {
  if (db_ != nullptr && sqlite3_get_autocommit(db_) == 0) execute("ROLLBACK");
}

void Connection::close() noexcept {
  if (db_ == nullptr) return;
  sqlite3_close(db_);
  db_ = nullptr;
}

int Statement::prepare(const Connection& db, const char* sql) noexcept {
  finalize();
  const int rc = sqlite3_prepare_v3(db.get(), sql, -1, 0, &stmt_, nullptr);
  if (rc != SQLITE_OK) {
    finalize();
    return rc;
  }
  // Whitespace or a comment compiles to no statement at all.
  return stmt_ != nullptr ? SQLITE_OK : SQLITE_MISUSE;
}

void Statement::finalize() noexcept {
  if (stmt_ == nullptr) return;
  sqlite3_finalize(stmt_);
  stmt_ = nullptr;
}

int Statement::bind_text(int index, std::string_view text) noexcept {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return SQLITE_TOOBIG;
  return sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                           SQLITE_TRANSIENT);
}

}  // namespace vellicor::sqlite
