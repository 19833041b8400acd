// Hands work to the GTK main loop from any thread, and keeps exceptions out of GLib callbacks.
#pragma once

#include <exception>
#include <functional>

namespace quillmere::desktop_gtk {

// Writes "[window] <where>: <what>" on standard error: an exception reached a GLib callback,
// which is a bug of ours that must not end the program.
void log_callback_failure(const char* where, const std::exception_ptr& failure);

// Runs `fn` and swallows whatever it throws after log_callback_failure. Every GLib callback body
// goes through here.
template <typename Fn>
void guarded(const char* where, Fn&& fn) noexcept {
  try {
    fn();
  } catch (...) {
    log_callback_failure(where, std::current_exception());
  }
}

// Runs `work` on the thread that runs the default main context (the UI thread): at once when
// called from inside that loop, else from an idle source as soon as the loop gets to it (also
// work posted before the loop starts, which waits for it). Safe from any thread; work posted
// after the loop stopped for good is never run. Exceptions are handled as by guarded.
void run_on_main(std::function<void()> work);

}  // namespace quillmere::desktop_gtk
