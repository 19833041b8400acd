#include "desktop/gtk/main_thread.h"

#include <glib.h>

#include <cstdio>
#include <string>
#include <utility>

namespace quillmere::desktop_gtk {
namespace {

gboolean run_posted(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  guarded("posted work", [&] { (*work)(); });
  return G_SOURCE_REMOVE;
}

void delete_posted(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void log_callback_failure(const char* where, const std::exception_ptr& failure) {
  std::string what = "unknown failure";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  std::fprintf(stderr, "[window] %s: %s\n", where, what.c_str());
}

void run_on_main(std::function<void()> work) {
  if (!work) return;
  auto* boxed = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_posted, boxed, delete_posted);
}

}  // namespace quillmere::desktop_gtk
