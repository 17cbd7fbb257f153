// Knobs of the block store that only tests and benchmarks turn: they pick
// among ways the store already works (with or without the load's helper
// thread, sized or grown tables) and let a test act at named steps of a load
// or a save, to run other operations in between in a chosen order. The
// library's store is built with the defaults, which change nothing.
#pragma once

#include <cstdint>
#include <functional>

namespace vellicor {

// Named steps of a load and of a save, in the order they come.
enum class PersistStep {
  // Load: its start mark is taken (invariant 3 of block_storage.h) and
  // nothing is opened yet.
  kLoadBegun,
  // Load: a batch of rows was read and is handed over to be built; `detail`
  // is its size in bytes. Before the last batch the file's read transaction
  // is open: in a rollback-journal file a save of the same file then waits
  // for it to end (a WAL file lets it commit meanwhile).
  kLoadBatchRead,
  // Load: every row was read and the file closed; nothing reached the store.
  kLoadRead,
  // Save: the marked keys are listed and sorted; no file is opened yet.
  kSaveListed,
  // Save: the first row is written, so this save holds the file's write
  // lock; no other save of the same file can get past its first write.
  kSaveWriting,
  // Save: the transaction is committed; no key is unmarked yet.
  kSaveCommitted,
};

struct BlockStoreTestOptions {
  // False makes loads run on the calling thread alone, as they do when no
  // helper thread can be started.
  bool load_helper_thread = true;
  // A load of a file of at least this many bytes first counts the table's
  // rows to size its tables (0: always, UINT64_MAX: never).
  std::uint64_t size_loads_from = std::uint64_t{32} << 20;
  // Called on the thread of the load or save at each step, with no lock of
  // the store held; may call any operation of the store (a save within
  // kSaveWriting of a save of the same file waits for the lock it holds).
  std::function<void(PersistStep step, std::uint64_t detail)> on_step;
};

}  // namespace vellicor
