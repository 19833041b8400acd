/*
 * Keeps the held and closed flags and the waiter count under one mutex that is locked only for
 * short steps, so a long scan under the ScanLock never blocks try_lock() or the queries.
 */
#include "desktop/core/scan_lock.h"

namespace quillmere {

bool ScanLock::try_lock() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (held_ || closed_) return false;
  held_ = true;
  return true;
}

bool ScanLock::lock() {
  std::unique_lock<std::mutex> guard(mutex_);
  ++waiting_;
  // Waiting gives mutex_ back, which lets unlock() and close() change the flags.
  changed_.wait(guard, [this] { return closed_ || !held_; });
  --waiting_;
  // Closing wins even when the lock is also free.
  if (closed_) return false;
  held_ = true;
  return true;
}

void ScanLock::unlock() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    held_ = false;
  }
  // Every waiter re-checks; one takes the lock, the others wait on.
  changed_.notify_all();
}

void ScanLock::close() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

bool ScanLock::closed() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return closed_;
}

std::size_t ScanLock::waiting() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return waiting_;
}

}  // namespace quillmere
