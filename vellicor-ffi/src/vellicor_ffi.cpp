// The C boundary of libvellicor_ffi: every C export, in the order of
// vellicor_ffi.h, whose comments give the contracts. Each export checks its
// arguments, makes sure the singletons it needs exist (engine_singletons.h)
// and forwards to one engine operation. Nothing here throws: the engines
// report expected failures as values, and running out of memory aborts
// (engine_singletons.cpp). The JNI methods are in jni_bridge.cpp.
#include "vellicor_ffi.h"

#include <optional>
#include <span>
#include <string>

#include "common/owned_string.h"
#include "common/utf8.h"
#include "engine_singletons.h"
#include "numeric/saturating_sum.h"

using namespace vellicor;
using namespace vellicor::ffi;

namespace {

// A string export's answer: an owned copy, or NULL when there is none.
char* owned_or_null(const std::optional<std::string>& text) noexcept {
  return text ? common::to_owned_c_string(*text) : nullptr;
}

// The setters' answer: 1 when the node replaced another.
int32_t set_node(int32_t x, int32_t y, int32_t z, EnergyNode node) noexcept {
  return energy_solver().put_node({x, y, z}, node) ? 1 : 0;
}

}  // namespace

// ---- Tick cycle and energy report -----------------------------------------

extern "C" TickCycleResult vellicor_execute_tick_cycle(void) noexcept {
  // Creation order: ticker, store, solver; the report cell only after the solve.
  TickerEngine& ticker = ticker_engine();
  const BlockStorageEngine& store = storage_engine();
  EnergyNetGraphSolver& solver = energy_solver();
  const MachineTick tick = run_tick_cycle(ticker, store, solver, ultimo_reporte);
  return TickCycleResult{tick.tick_index, tick.machines_ticked};
}

extern "C" uint64_t vellicor_last_generated_energy(void) noexcept {
  return ultimo_reporte().read(&EnergyTickReport::generated_energy);
}

extern "C" uint64_t vellicor_last_unmet_demand(void) noexcept {
  return ultimo_reporte().read(&EnergyTickReport::unmet_demand);
}

extern "C" uint64_t vellicor_last_wasted_energy(void) noexcept {
  return ultimo_reporte().read(&EnergyTickReport::wasted_energy);
}

extern "C" void vellicor_last_energy_report(VellicorEnergyReport* out) noexcept {
  if (out == nullptr) return;
  const EnergyTickReport r = ultimo_reporte().snapshot();
  *out = VellicorEnergyReport{r.generated_energy, r.total_demand,      r.delivered_energy,
                              r.charged_energy,   r.discharged_energy, r.wasted_energy,
                              r.unmet_demand};
}

// ---- Energy network ---------------------------------------------------------

extern "C" int32_t vellicor_set_generator(int32_t x, int32_t y, int32_t z,
                                          uint64_t output) noexcept {
  return set_node(x, y, z, EnergyNode::generator(output));
}

// Stored as given: a level above the capacity (a plugin lowering a charged
// capacitor's capacity) is a state the solve handles, and clamping it here
// would throw that energy away.
extern "C" int32_t vellicor_set_capacitor(int32_t x, int32_t y, int32_t z, uint64_t capacity,
                                          uint64_t stored) noexcept {
  return set_node(x, y, z, EnergyNode::capacitor(capacity, stored));
}

extern "C" int32_t vellicor_set_consumer(int32_t x, int32_t y, int32_t z,
                                         uint64_t demand) noexcept {
  return set_node(x, y, z, EnergyNode::consumer(demand));
}

extern "C" int32_t vellicor_remove_energy_node(int32_t x, int32_t y, int32_t z) noexcept {
  return energy_solver().remove_node({x, y, z}) ? 1 : 0;
}

extern "C" int32_t vellicor_get_energy_node(int32_t x, int32_t y, int32_t z, uint32_t* kind,
                                            uint64_t* amount, uint64_t* stored) noexcept {
  const auto node = energy_solver().find_node({x, y, z});  // read-locked while copied
  if (!node) return 0;
  if (kind != nullptr) *kind = node->tag;
  if (amount != nullptr) *amount = node->amount;
  if (stored != nullptr) *stored = node->tag == EnergyNode::kCapacitor ? node->stored : 0;
  return 1;
}

extern "C" uint64_t vellicor_get_energy_node_count(void) noexcept {
  return energy_solver().node_count();
}

// ---- Block store ------------------------------------------------------------

extern "C" int32_t vellicor_put_block(const char* world, int32_t x, int32_t y, int32_t z,
                                      const char* id, const char* data) noexcept {
  const auto world_text = common::utf8_arg(world);
  const auto id_text = common::utf8_arg(id);
  const auto data_text = data != nullptr ? common::utf8_arg(data) : std::string_view();
  if (!world_text || !id_text || !data_text) return 0;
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
  return owned_or_null(storage_engine().get_block_id({*world_text, x, y, z}));
}

extern "C" char* vellicor_get_block_data(const char* world, int32_t x, int32_t y,
                                         int32_t z) noexcept {
  const auto world_text = common::utf8_arg(world);
  if (!world_text) return nullptr;
  return owned_or_null(storage_engine().get_block_data({*world_text, x, y, z}));
}

extern "C" uint64_t vellicor_get_total_block_count(void) noexcept {
  return storage_engine().count();
}

extern "C" uint64_t vellicor_get_dirty_block_count(void) noexcept {
  return storage_engine().dirty_count();
}

// ---- SQLite database --------------------------------------------------------
// The path is checked before the store is created: a NULL path touches
// nothing. Its bytes are not checked as UTF-8: they are a file name, which
// on POSIX systems may be in any encoding.

extern "C" int64_t vellicor_load_sqlite_db(const char* path) noexcept {
  if (path == nullptr) return -1;
  const DbResult result = storage_engine().load_sqlite_db(path);
  return result.ok() ? result.count : -1;
}

extern "C" int64_t vellicor_save_sqlite_db(const char* path) noexcept {
  if (path == nullptr) return -1;
  const DbResult result = storage_engine().save_sqlite_db(path);
  return result.ok() ? result.count : -1;
}

// ---- Strings ----------------------------------------------------------------

extern "C" void vellicor_free_string(char* s) noexcept { common::free_owned_c_string(s); }

// ---- Numeric services -------------------------------------------------------

extern "C" int32_t vellicor_sum_saturating(const int32_t* values, size_t count) noexcept {
  if (values == nullptr || count == 0) return 0;
  return vellicor::sum_saturating(std::span<const int32_t>(values, count));
}
