// Handing work to the UI thread: never run on the posting thread, also before the loop runs.
#include "desktop/gtk/main_thread.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace quillmere::desktop_gtk {
namespace {

// Iterates the default context on this thread until `done` or about ten seconds pass.
void iterate_until(const std::atomic<bool>& done) {
  for (int i = 0; i < 10000 && !done; ++i) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(MainThreadTest, WorkFromAnotherThreadRunsOnTheLoopThreadOnly) {
  std::atomic<bool> ran{false};
  std::thread::id ran_on;
  // Nobody owns the default context yet, as between start-up and the main loop.
  std::thread poster([&] {
    run_on_main([&] {
      ran_on = std::this_thread::get_id();
      ran = true;
    });
  });
  poster.join();
  EXPECT_FALSE(ran) << "the work ran on the posting thread";
  iterate_until(ran);
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(MainThreadTest, InsideTheLoopWorkRunsAtOnce) {
  std::atomic<bool> inner{false};
  std::atomic<bool> outer{false};
  run_on_main([&] {
    run_on_main([&] { inner = true; });
    EXPECT_TRUE(inner) << "already inside the loop: no detour";
    outer = true;
  });
  iterate_until(outer);
  EXPECT_TRUE(outer);
}

TEST(MainThreadTest, AnExceptionStaysInsideTheCallback) {
  std::atomic<bool> after{false};
  run_on_main([] { throw std::runtime_error("bug"); });
  run_on_main([&] { after = true; });
  iterate_until(after);
  EXPECT_TRUE(after);
}

}  // namespace
}  // namespace quillmere::desktop_gtk
