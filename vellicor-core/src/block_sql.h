// The block table's statements and the small helpers that the load and the
// save share. Private to the block store's sources.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vellicor/block_storage.h"
#include "vellicor/sqlite_connection.h"

namespace vellicor::block_sql {

inline constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS vellicor_blocks (\n"
    "                world TEXT NOT NULL,\n"
    "                x INTEGER NOT NULL,\n"
    "                y INTEGER NOT NULL,\n"
    "                z INTEGER NOT NULL,\n"
    "                id TEXT NOT NULL,\n"
    "                data TEXT,\n"
    "                PRIMARY KEY (world, x, y, z)\n"
    "            )";
inline constexpr const char* kSelectSql = "SELECT world, x, y, z, id, data FROM vellicor_blocks";
inline constexpr const char* kCountSql = "SELECT count(*) FROM vellicor_blocks";
inline constexpr const char* kPageCountSql = "PRAGMA page_count";
inline constexpr const char* kPageSizeSql = "PRAGMA page_size";
inline constexpr const char* kLoadCacheSql = "PRAGMA cache_size = -128";  // KiB
inline constexpr const char* kBeginSql = "BEGIN DEFERRED";
inline constexpr const char* kUpsertSql =
    "INSERT OR REPLACE INTO vellicor_blocks (world, x, y, z, id, data) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
inline constexpr const char* kDeleteSql =
    "DELETE FROM vellicor_blocks WHERE world = ?1 AND x = ?2 AND y = ?3 AND z = ?4";
inline constexpr const char* kCommitSql = "COMMIT";

inline DbResult failure(int error) noexcept { return DbResult{0, error}; }
inline DbResult success(std::size_t count) noexcept {
  return DbResult{static_cast<std::int64_t>(count), SQLITE_OK};
}

// SQLite needs a NUL-terminated name; a path with a NUL inside names nothing.
inline std::optional<std::string> path_argument(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(path);
}

}  // namespace vellicor::block_sql
