/*
 * Runs each task on a detached thread and counts the unfinished ones under a mutex. The count
 * rises before the thread is created and falls when the task ends or no thread could be started.
 * The destructor sleeps until it is zero.
 */
#include "desktop/ipc/task_runner.h"

#include <system_error>
#include <thread>
#include <utility>

namespace quillmere {

TaskRunner::~TaskRunner() {
  std::unique_lock<std::mutex> lock(count_->mutex);
  count_->idle.wait(lock, [this] { return count_->running == 0; });
}

bool TaskRunner::start(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(count_->mutex);
    // Counted first, as a quick task could otherwise decrement a count still at zero.
    ++count_->running;
  }
  try {
    std::thread([count = count_, task = std::move(task)] {
      try {
        task();
      } catch (...) {
        // The task failed to answer for itself; a detached thread has no one else to tell.
      }
      std::lock_guard<std::mutex> lock(count->mutex);
      if (--count->running == 0) count->idle.notify_all();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> lock(count_->mutex);
    if (--count_->running == 0) count_->idle.notify_all();
    return false;
  }
}

std::size_t TaskRunner::running() const {
  std::lock_guard<std::mutex> lock(count_->mutex);
  return count_->running;
}

}  // namespace quillmere
