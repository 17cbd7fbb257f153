// Compiled at configure time by clang (common/CMakeLists.txt): with
// UNGUARDED_WRITE defined it must be rejected, without it accepted. This
// proves that the annotations of common/mutex.h reach the analysis, so that a
// GUARDED_BY field written without its lock fails the build.
#include "common/mutex.h"

namespace {

class Counter {
 public:
  void add() {
    common::MutexLock hold(lock_);
    ++value_;
  }
#ifdef UNGUARDED_WRITE
  void add_unguarded() { ++value_; }
#endif

 private:
  common::Mutex lock_;
  int value_ GUARDED_BY(lock_) = 0;
};

}  // namespace

void guarded_access_check() {
  Counter counter;
  counter.add();
}
