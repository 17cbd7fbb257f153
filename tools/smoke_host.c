/* smoke_host <libvellicor_ffi.so> <libquorvane_ffi.so> <scratch-dir>
 *
 * The smallest plugin host that proves a machine can run the libraries: it
 * loads both with dlopen() as a JVM does, and checks one answer from each
 * group that needs something of the machine: the block store's round trip
 * through a database file (the library's own SQLite), a tick, the chat
 * filter's Unicode tables, a boss lookup. Written in C and linked against the
 * C runtime alone, so that it runs in a bare userland (a minimal Debian root,
 * a sysroot). Prints "smoke run passed" and exits 0, or names what failed. */
#include <dlfcn.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "quorvane_ffi.h"
#include "vellicor_ffi.h"

static int failures = 0;

static void *open_library(const char *path) {
  void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == NULL) {
    fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
    exit(1);
  }
  return handle;
}

static void *symbol(void *handle, const char *name) {
  void *address = dlsym(handle, name);
  if (address == NULL) {
    fprintf(stderr, "missing export %s\n", name);
    exit(1);
  }
  return address;
}

/* The signatures come from the public headers: a change there fails here. */
#define RESOLVE(handle, name) ((__typeof__(&name))symbol(handle, #name))

static void expect_int(const char *what, int64_t got, int64_t wanted) {
  printf("  %s: %" PRId64 "\n", what, got);
  if (got != wanted) {
    fprintf(stderr, "FAILED %s: got %" PRId64 ", expected %" PRId64 "\n", what, got, wanted);
    ++failures;
  }
}

static void expect_string(const char *what, const char *got, const char *wanted) {
  printf("  %s: %s\n", what, got != NULL ? got : "(null)");
  if ((got == NULL) != (wanted == NULL) || (got != NULL && strcmp(got, wanted) != 0)) {
    fprintf(stderr, "FAILED %s: got %s, expected %s\n", what, got != NULL ? got : "(null)",
            wanted != NULL ? wanted : "(null)");
    ++failures;
  }
}

static void vellicor_smoke(const char *path, const char *db) {
  void *lib = open_library(path);
  printf("libvellicor_ffi: %s\n", path);
  char *id;
  expect_int("load of a new file (rows)", RESOLVE(lib, vellicor_load_sqlite_db)(db), 0);
  RESOLVE(lib, vellicor_put_block)("world", 1, 64, -2, "vorn:cable", "{\"power\":3}");
  RESOLVE(lib, vellicor_put_block)("world_nether", -7, 30, 9, "vorn:battery", "");
  expect_int("save (keys written)", RESOLVE(lib, vellicor_save_sqlite_db)(db), 2);
  RESOLVE(lib, vellicor_remove_block)("world", 1, 64, -2);
  expect_int("save after a removal (keys written)", RESOLVE(lib, vellicor_save_sqlite_db)(db), 1);
  /* The file now holds only the battery: loading it back brings one row. */
  expect_int("load of the saved file (rows)", RESOLVE(lib, vellicor_load_sqlite_db)(db), 1);
  id = RESOLVE(lib, vellicor_get_block_id)("world_nether", -7, 30, 9);
  expect_string("block id after the load", id, "vorn:battery");
  RESOLVE(lib, vellicor_free_string)(id);
  RESOLVE(lib, vellicor_set_generator)(0, 64, 0, 8);
  RESOLVE(lib, vellicor_set_consumer)(1, 64, 0, 5);
  RESOLVE(lib, vellicor_execute_tick_cycle)();
  expect_int("energy generated in a tick", (int64_t)RESOLVE(lib, vellicor_last_generated_energy)(),
             8);
  expect_int("missing file in a missing folder (load)",
             RESOLVE(lib, vellicor_load_sqlite_db)("/nonexistent-folder/blocks.db"), -1);
}

static void quorvane_smoke(const char *path) {
  void *lib = open_library(path);
  printf("libquorvane_ffi: %s\n", path);
  /* KELVIN SIGN lower-cases to 'k': the Unicode tables are in use. */
  char *word = RESOLVE(lib, quorvane_chat_filter_inspect)("\xE2\x84\xAAillaura gratis");
  expect_string("blocked word", word, "killaura");
  RESOLVE(lib, quorvane_free_string)(word);
  expect_int("natural boss", RESOLVE(lib, quorvane_is_boss_natural)("Kraken"), 1);
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: smoke_host <libvellicor_ffi.so> <libquorvane_ffi.so> <scratch-dir>\n");
    return 2;
  }
  char db[4096];
  snprintf(db, sizeof db, "%s/smoke-%ld.db", argv[3], (long)getpid());
  unlink(db);
  vellicor_smoke(argv[1], db);
  quorvane_smoke(argv[2]);
  unlink(db);
  if (failures != 0) {
    fprintf(stderr, "smoke run failed: %d check(s)\n", failures);
    return 1;
  }
  printf("smoke run passed\n");
  return 0;
}
