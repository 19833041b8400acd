// Runs the dashboard's task commands off the UI thread, each on a thread of its own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace quillmere {

// Every task gets its own thread, so that a task that waits for long (a scan, a removal, a
// folder dialog open for minutes) never keeps another from starting. The threads are detached;
// destroying the runner waits until every task it started has returned. At quit the process
// ends through std::quick_exit without destroying it, leaving running tasks unanswered.
class TaskRunner {
 public:
  TaskRunner() = default;
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;
  ~TaskRunner();

  // Starts `task` on a new thread and returns at once. False when no thread could be started;
  // the task is then not run. Anything the task throws is swallowed: a task answers its own
  // failures.
  bool start(std::function<void()> task);

  // How many started tasks have not returned yet.
  std::size_t running() const;

 private:
  struct Count {
    mutable std::mutex mutex;
    std::condition_variable idle;
    std::size_t running = 0;  // guarded by mutex
  };
  // Shared with the threads, which may still hold it for a moment after the destructor returns.
  std::shared_ptr<Count> count_ = std::make_shared<Count>();
};

}  // namespace quillmere
