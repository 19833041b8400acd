// The scan cycle's lock: one cycle at a time, and a way to let every waiter go at quit.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace quillmere {

// One holder at a time. Unlike a mutex it is not tied to a thread: whichever thread ends the
// cycle releases it. A waiter blocks only its own thread, never one that runs a scan (scans run
// on the holder's thread and on the scanner's own threads). It has no poisoned state: a cycle
// that fails or is abandoned releases it through ScanLockHold. Closing it (at quit) wakes every
// waiter and refuses every later lock; a holder keeps it until it unlocks.
class ScanLock {
 public:
  ScanLock() = default;
  ScanLock(const ScanLock&) = delete;
  ScanLock& operator=(const ScanLock&) = delete;

  // Takes the lock when it is free and open: true, now held by the caller. False otherwise.
  bool try_lock();

  // Waits until the lock is free and takes it: true. False, without it, when the lock is closed
  // before or while waiting.
  bool lock();

  // Releases the lock taken by try_lock or lock; one waiter then takes it.
  void unlock();

  // Refuses every later lock and wakes every waiter (which then answers false).
  void close();
  bool closed() const;

  // How many threads are blocked in lock() now; for tests and diagnostics.
  std::size_t waiting() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;        // guarded by mutex_
  bool closed_ = false;      // guarded by mutex_
  std::size_t waiting_ = 0;  // guarded by mutex_
};

// Releases a ScanLock that the caller already holds when it goes out of scope, on every road
// out of a cycle.
class ScanLockHold {
 public:
  explicit ScanLockHold(ScanLock& lock) : lock_(lock) {}
  ~ScanLockHold() { lock_.unlock(); }
  ScanLockHold(const ScanLockHold&) = delete;
  ScanLockHold& operator=(const ScanLockHold&) = delete;

 private:
  ScanLock& lock_;
};

}  // namespace quillmere
