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
  GMainContext* context = g_main_context_default();
  if (g_main_context_is_owner(context)) {
    guarded("work on the UI thread", work);
    return;
  }
  // Always through a source, never g_main_context_invoke: before the main loop runs nobody owns
  // the context, and invoke would then run the work right here on the calling thread.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_posted, new std::function<void()>(std::move(work)),
                        delete_posted);
  g_source_attach(source, context);
  g_source_unref(source);
}

}  // namespace quillmere::desktop_gtk
