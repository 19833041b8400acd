/*
 * A decorator: dispatch journals the call, passes it to the inner dispatcher and wraps the
 * caller's callback, so that the answer is journalled on its way back.
 */
#include "desktop/gtk/journal_dispatcher.h"

#include <utility>

#include "desktop/gtk/main_thread.h"

namespace quillmere::desktop_gtk {
namespace {

class JournalDispatcher final : public IpcDispatcher {
 public:
  JournalDispatcher(std::shared_ptr<IpcDispatcher> inner,
                    std::function<void(const std::string&)> journal)
      : inner_(std::move(inner)), journal_(std::move(journal)) {}

  void dispatch(const std::string& cmd, const std::string& args_json, IpcDone done) override {
    journal_("call " + cmd);
    inner_->dispatch(cmd, args_json,
                     [journal = journal_, cmd, done = std::move(done)](IpcReply reply) {
                       // The callback holds its own copies of the journal and the command, not
                       // `this`, so a late answer does not need this object. Only the journal line
                       // moves to the UI thread; the answer goes on from the thread that gave it.
                       run_on_main([journal, cmd] { journal("answer " + cmd); });
                       done(std::move(reply));
                     });
  }

 private:
  std::shared_ptr<IpcDispatcher> inner_;
  std::function<void(const std::string&)> journal_;
};

}  // namespace

std::shared_ptr<IpcDispatcher> journal_dispatcher(
    std::shared_ptr<IpcDispatcher> inner, std::function<void(const std::string& line)> journal) {
  return std::make_shared<JournalDispatcher>(std::move(inner), std::move(journal));
}

}  // namespace quillmere::desktop_gtk
