// Small helpers for tests that work on real SQLite files: a temporary
// directory removed afterwards, a plain connection to set files up and read
// them back, and the rows of the block table as values.
#pragma once

#include <gtest/gtest.h>
#include <test_support/temp_dir.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <ostream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "vellicor/block_key.h"

namespace vellicor {
inline void PrintTo(const VellicorBlockData& r, std::ostream* out) {
  *out << "{" << r.world << ", " << r.x << ", " << r.y << ", " << r.z << ", id \"" << r.id
       << "\", data \"" << r.data << "\"}";
}
}  // namespace vellicor

namespace vellicor::testing {

using test_support::TempDir;

// A connection of the test's own, with the library's defaults.
class RawDb {
 public:
  explicit RawDb(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path;
    }
    sqlite3_busy_timeout(db_, 10000);
  }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;
  ~RawDb() { sqlite3_close(db_); }

  int try_exec(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  }
  void exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (message ? message : "?");
    }
    sqlite3_free(message);
  }
  // First column of the first row as text, or nullopt when there is none or it is NULL.
  std::optional<std::string> text(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    std::optional<std::string> result;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
      result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return result;
  }
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// The table exactly as the store creates it, kept apart from the engine's copy
// so that a change to either text fails the tests.
inline const char* const kBlocksTableSql =
    "CREATE TABLE IF NOT EXISTS vellicor_blocks (\n"
    "                world TEXT NOT NULL,\n"
    "                x INTEGER NOT NULL,\n"
    "                y INTEGER NOT NULL,\n"
    "                z INTEGER NOT NULL,\n"
    "                id TEXT NOT NULL,\n"
    "                data TEXT,\n"
    "                PRIMARY KEY (world, x, y, z)\n"
    "            )";

// One row of vellicor_blocks; data is nullopt for NULL. typeof_data keeps
// the storage class so that "" and NULL are told apart.
using Row = std::tuple<std::string, long long, long long, long long, std::string,
                       std::optional<std::string>>;

inline std::vector<Row> rows_of(const std::string& path) {
  RawDb db(path);
  std::vector<Row> rows;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(
          db.get(), "SELECT world, x, y, z, id, data FROM vellicor_blocks ORDER BY world, x, y, z",
          -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot read " << path << ": " << sqlite3_errmsg(db.get());
    return rows;
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    auto text = [&](int c) {
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                         sqlite3_column_bytes(stmt, c));
    };
    std::optional<std::string> data;
    if (sqlite3_column_type(stmt, 5) != SQLITE_NULL) data = text(5);
    rows.emplace_back(text(0), sqlite3_column_int64(stmt, 1), sqlite3_column_int64(stmt, 2),
                      sqlite3_column_int64(stmt, 3), text(4), data);
  }
  sqlite3_finalize(stmt);
  return rows;
}

}  // namespace vellicor::testing
