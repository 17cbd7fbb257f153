/*
 * Wraps the process's default SQLite VFS in one named "faulty" that forwards every call, but can
 * fail writes and truncates of any file, fail main-database reads after a count, run a one-shot
 * hook before a main-database write or a chosen read, and refuse main-database locks with
 * SQLITE_BUSY for a set time. Each FaultyFile header is followed in the same allocation by the
 * real VFS's file, which real_of reaches. One process-wide FaultControls drives every open file;
 * faulty_vfs registers the VFS once, and reset_faulty_vfs calls it, then clears the controls.
 */
#include "faulty_vfs.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace vellicor::testing {
namespace {

// Shared by every file of every connection on this VFS; tests change it through the reference
// faulty_vfs returns.
FaultControls controls;
// The VFS that was the default at registration; every wrapper forwards to it.
sqlite3_vfs* real_vfs = nullptr;

struct FaultyFile {
  // Must stay the first member so that a sqlite3_file* from SQLite can be cast to FaultyFile*.
  sqlite3_file base;
  sqlite3_file* real;
  bool main_db;
  std::int64_t busy_since_ns;  // first refused attempt of the current lock request, or -1
};

sqlite3_file* real_of(sqlite3_file* f) { return reinterpret_cast<FaultyFile*>(f)->real; }
bool is_main(sqlite3_file* f) { return reinterpret_cast<FaultyFile*>(f)->main_db; }

int f_close(sqlite3_file* f) { return real_of(f)->pMethods->xClose(real_of(f)); }
int f_read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
  if (is_main(f)) {
    // -1 never fails, 0 fails this read and all later ones, a positive count lets that many reads
    // pass: with 2, the third read returns SQLITE_IOERR_READ.
    long left = controls.reads_before_failure.load();
    if (left == 0) return SQLITE_IOERR_READ;
    if (left > 0) controls.reads_before_failure.store(left - 1);
    // The hook is taken out under the mutex but run after releasing it, so it may itself change
    // the controls. With reads_before_hook 1, the first read lowers it to 0 and the second takes
    // the hook and leaves -1, so it fires once.
    std::function<void()> hook;
    {
      std::lock_guard lock(controls.mutex);
      if (controls.reads_before_hook == 0) hook.swap(controls.main_read_hook);
      if (controls.reads_before_hook >= 0) --controls.reads_before_hook;
    }
    if (hook) hook();
  }
  return real_of(f)->pMethods->xRead(real_of(f), buf, n, off);
}
int f_write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
  // Checked before is_main, so journal and WAL writes fail as well as the main file's.
  if (controls.fail_writes.load()) return SQLITE_IOERR_WRITE;
  if (is_main(f)) {
    std::function<void()> hook;
    {
      std::lock_guard lock(controls.mutex);
      // Swapping leaves the hook empty, so only the next main-file write runs it.
      hook.swap(controls.main_write_hook);
    }
    if (hook) hook();
  }
  return real_of(f)->pMethods->xWrite(real_of(f), buf, n, off);
}
int f_truncate(sqlite3_file* f, sqlite3_int64 size) {
  if (controls.fail_writes.load()) return SQLITE_IOERR_TRUNCATE;
  return real_of(f)->pMethods->xTruncate(real_of(f), size);
}
int f_sync(sqlite3_file* f, int flags) { return real_of(f)->pMethods->xSync(real_of(f), flags); }
int f_file_size(sqlite3_file* f, sqlite3_int64* size) {
  return real_of(f)->pMethods->xFileSize(real_of(f), size);
}
std::int64_t now_ns() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}
int f_lock(sqlite3_file* f, int level) {
  auto* file = reinterpret_cast<FaultyFile*>(f);
  // Each lock request on the main file is refused until busy_ms have passed since its first
  // refusal: with 50, every attempt in those 50 ms returns SQLITE_BUSY and is counted.
  if (const int busy_ms = controls.busy_ms_per_lock.load(); busy_ms > 0 && file->main_db) {
    if (file->busy_since_ns < 0) file->busy_since_ns = now_ns();
    if (now_ns() - file->busy_since_ns < std::int64_t{busy_ms} * 1000000) {
      controls.busy_lock_attempts.fetch_add(1);
      return SQLITE_BUSY;
    }
    // Reset before taking the real lock, so the next request starts its own wait.
    file->busy_since_ns = -1;  // granted: the next request waits again
  }
  const int rc = real_of(f)->pMethods->xLock(real_of(f), level);
  // A lock held by another connection also counts, so waiting on real contention shows in
  // busy_lock_attempts.
  if (rc == SQLITE_BUSY) controls.busy_lock_attempts.fetch_add(1);
  return rc;
}
int f_unlock(sqlite3_file* f, int level) {
  return real_of(f)->pMethods->xUnlock(real_of(f), level);
}
int f_check_reserved(sqlite3_file* f, int* out) {
  return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out);
}
int f_file_control(sqlite3_file* f, int op, void* arg) {
  return real_of(f)->pMethods->xFileControl(real_of(f), op, arg);
}
int f_sector_size(sqlite3_file* f) { return real_of(f)->pMethods->xSectorSize(real_of(f)); }
int f_device(sqlite3_file* f) { return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f)); }
int f_shm_map(sqlite3_file* f, int pg, int size, int extend, void volatile** out) {
  return real_of(f)->pMethods->xShmMap(real_of(f), pg, size, extend, out);
}
int f_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  return real_of(f)->pMethods->xShmLock(real_of(f), offset, n, flags);
}
void f_shm_barrier(sqlite3_file* f) { real_of(f)->pMethods->xShmBarrier(real_of(f)); }
int f_shm_unmap(sqlite3_file* f, int del) {
  return real_of(f)->pMethods->xShmUnmap(real_of(f), del);
}
int f_fetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
  return real_of(f)->pMethods->xFetch(real_of(f), off, n, out);
}
int f_unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
  return real_of(f)->pMethods->xUnfetch(real_of(f), off, p);
}

// Version 3 of the method table, which includes the shared-memory and fetch methods; all of them
// forward.
sqlite3_io_methods io_methods = {
    3,           f_close,   f_read,     f_write,          f_truncate,     f_sync,
    f_file_size, f_lock,    f_unlock,   f_check_reserved, f_file_control, f_sector_size,
    f_device,    f_shm_map, f_shm_lock, f_shm_barrier,    f_shm_unmap,    f_fetch,
    f_unfetch,
};

// The name is spelt const char* rather than sqlite3_filename (SQLite 3.41+,
// the same type) so that the tests also build against older SQLite headers.
int v_open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* out_flags) {
  auto* file = reinterpret_cast<FaultyFile*>(f);
  // The real file's bytes start right after the header, inside the szOsFile room.
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  file->main_db = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  file->busy_since_ns = -1;
  // Cleared before the real open so that if it leaves no methods, SQLite finds none here to call
  // on a half-opened file.
  file->base.pMethods = nullptr;
  const int rc = real_vfs->xOpen(real_vfs, name, file->real, flags, out_flags);
  if (file->real->pMethods != nullptr) file->base.pMethods = &io_methods;
  return rc;
}
int v_delete(sqlite3_vfs*, const char* name, int sync) {
  return real_vfs->xDelete(real_vfs, name, sync);
}
int v_access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return real_vfs->xAccess(real_vfs, name, flags, out);
}
int v_full_pathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return real_vfs->xFullPathname(real_vfs, name, n, out);
}
void* v_dlopen(sqlite3_vfs*, const char* name) { return real_vfs->xDlOpen(real_vfs, name); }
void v_dlerror(sqlite3_vfs*, int n, char* out) { real_vfs->xDlError(real_vfs, n, out); }
void (*v_dlsym(sqlite3_vfs*, void* h, const char* sym))(void) {
  return real_vfs->xDlSym(real_vfs, h, sym);
}
void v_dlclose(sqlite3_vfs*, void* h) { real_vfs->xDlClose(real_vfs, h); }
int v_randomness(sqlite3_vfs*, int n, char* out) { return real_vfs->xRandomness(real_vfs, n, out); }
int v_sleep(sqlite3_vfs*, int us) { return real_vfs->xSleep(real_vfs, us); }
int v_current_time(sqlite3_vfs*, double* out) { return real_vfs->xCurrentTime(real_vfs, out); }
int v_get_last_error(sqlite3_vfs*, int n, char* out) {
  return real_vfs->xGetLastError(real_vfs, n, out);
}
int v_current_time_int64(sqlite3_vfs*, sqlite3_int64* out) {
  return real_vfs->xCurrentTimeInt64(real_vfs, out);
}

sqlite3_vfs faulty;
std::once_flag registered;

}  // namespace

FaultControls& faulty_vfs() {
  std::call_once(registered, [] {
    real_vfs = sqlite3_vfs_find(nullptr);
    // Nothing can be wrapped without a default VFS.
    if (real_vfs == nullptr) std::abort();
    faulty = sqlite3_vfs{};
    // Version 2 covers xCurrentTimeInt64 but not the system-call members, which stay null.
    faulty.iVersion = 2;
    // Room for the header followed by the real VFS's own file.
    faulty.szOsFile = static_cast<int>(sizeof(FaultyFile)) + real_vfs->szOsFile;
    faulty.mxPathname = real_vfs->mxPathname;
    faulty.zName = "faulty";
    faulty.xOpen = v_open;
    faulty.xDelete = v_delete;
    faulty.xAccess = v_access;
    faulty.xFullPathname = v_full_pathname;
    faulty.xDlOpen = v_dlopen;
    faulty.xDlError = v_dlerror;
    faulty.xDlSym = v_dlsym;
    faulty.xDlClose = v_dlclose;
    faulty.xRandomness = v_randomness;
    faulty.xSleep = v_sleep;
    faulty.xCurrentTime = v_current_time;
    faulty.xGetLastError = v_get_last_error;
    faulty.xCurrentTimeInt64 = v_current_time_int64;
    // Registered without making it the default, so only connections that name it use it.
    if (sqlite3_vfs_register(&faulty, 0) != SQLITE_OK) std::abort();
  });
  return controls;
}

FaultControls& reset_faulty_vfs() {
  // Goes through faulty_vfs first, so the VFS is registered before any test opens a file on it.
  FaultControls& c = faulty_vfs();
  c.fail_writes = false;
  c.reads_before_failure = -1;
  c.busy_lock_attempts = 0;
  c.busy_ms_per_lock = 0;
  c.on_next_main_write(nullptr);
  c.on_main_read(-1, nullptr);
  return c;
}

}  // namespace vellicor::testing
