// Calls a dashboard command through the dispatcher and waits for its one answer.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "desktop/ipc/command_dispatcher.h"

namespace quillmere::desktop_test {

// One call in flight: its answer once given, and how many answers it got.
class PendingCall {
 public:
  PendingCall(CommandDispatcher& dispatcher, const std::string& cmd, const std::string& args)
      : dispatcher_(dispatcher), cmd_(cmd) {
    auto promise = std::make_shared<std::promise<IpcReply>>();
    answer_ = promise->get_future();
    auto answers = answers_;
    dispatcher.dispatch(cmd, args, [promise, answers](IpcReply reply) {
      if (answers->fetch_add(1) == 0) promise->set_value(std::move(reply));
    });
  }

  // True once the call has been answered.
  bool answered() const { return answers_->load() > 0; }

  // Waits (up to a minute, then fails the test) for the answer, then for the dispatcher's tasks
  // to end, and checks that exactly one answer came.
  IpcReply get() {
    if (answer_.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
      ADD_FAILURE() << cmd_ << " was never answered";
      return IpcReply::error("no answer");
    }
    IpcReply reply = answer_.get();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (dispatcher_.tasks_running() > 0 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(answers_->load(), 1) << cmd_;
    return reply;
  }

 private:
  CommandDispatcher& dispatcher_;
  std::string cmd_;
  std::shared_ptr<std::atomic<int>> answers_ = std::make_shared<std::atomic<int>>(0);
  std::future<IpcReply> answer_;
};

// Dispatches and returns the one answer.
inline IpcReply call(CommandDispatcher& dispatcher, const std::string& cmd,
                     const std::string& args = "{}") {
  return PendingCall(dispatcher, cmd, args).get();
}

}  // namespace quillmere::desktop_test
