// Block operations and the database load and save.
#include "common/owned_string.h"
#include "common/utf8.h"
#include "engine_singletons.h"
#include "vellicor_ffi.h"

using namespace vellicor;
using namespace vellicor::ffi;

namespace {

// A string export's answer: an owned copy, or NULL when there is none.
char* owned_or_null(const std::optional<std::string>& text) noexcept {
  // An empty optional becomes NULL; a present answer, even an empty one, is copied into a string
  // the caller owns and must free with vellicor_free_string.
  return text ? common::to_owned_c_string(*text) : nullptr;
}

}  // namespace

extern "C" int32_t vellicor_put_block(const char* world, int32_t x, int32_t y, int32_t z,
                                      const char* id, const char* data) noexcept {
  const auto world_text = common::utf8_arg(world);
  const auto id_text = common::utf8_arg(id);
  // NULL data yields an engaged empty view, so it passes the check below and is stored as "".
  // Non-NULL data that utf8_arg rejects yields an empty optional, which fails the call.
  const auto data_text = data != nullptr ? common::utf8_arg(data) : std::string_view();
  // Any rejected argument returns 0 before storage_engine() is reached, so nothing is created or
  // changed.
  if (!world_text || !id_text || !data_text) return 0;
  // put_block's bool is mapped to exactly 1 or 0.
  return storage_engine().put_block({*world_text, x, y, z}, *id_text, *data_text) ? 1 : 0;
}

extern "C" int32_t vellicor_remove_block(const char* world, int32_t x, int32_t y,
                                         int32_t z) noexcept {
  const auto world_text = common::utf8_arg(world);
  if (!world_text) return 0;
  return storage_engine().remove_block({*world_text, x, y, z}) ? 1 : 0;
}

extern "C" char* vellicor_get_block_id(const char* world, int32_t x, int32_t y,
                                       int32_t z) noexcept {
  const auto world_text = common::utf8_arg(world);
  if (!world_text) return nullptr;
  // A missing block comes back as an empty optional, which owned_or_null turns into NULL.
  return owned_or_null(storage_engine().get_block_id({*world_text, x, y, z}));
}

extern "C" char* vellicor_get_block_data(const char* world, int32_t x, int32_t y,
                                         int32_t z) noexcept {
  const auto world_text = common::utf8_arg(world);
  if (!world_text) return nullptr;
  return owned_or_null(storage_engine().get_block_data({*world_text, x, y, z}));
}

extern "C" uint64_t vellicor_get_dirty_block_count(void) noexcept {
  return storage_engine().dirty_count();
}

// The path is checked before the store is created: a bad path touches nothing.
extern "C" int64_t vellicor_load_sqlite_db(const char* path) noexcept {
  const auto path_text = common::utf8_arg(path);
  // A path that utf8_arg rejects returns -1 here, before the store singleton is created.
  if (!path_text) return -1;
  // Only ok() decides the result: on failure the count is dropped and -1 returned.
  const DbResult result = storage_engine().load_sqlite_db(*path_text);
  return result.ok() ? result.count : -1;
}

extern "C" int64_t vellicor_save_sqlite_db(const char* path) noexcept {
  const auto path_text = common::utf8_arg(path);
  if (!path_text) return -1;
  // As with the load, a failed save reports -1 whatever count the result carries.
  const DbResult result = storage_engine().save_sqlite_db(*path_text);
  return result.ok() ? result.count : -1;
}
