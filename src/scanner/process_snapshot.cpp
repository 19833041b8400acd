/*
 * Boils a process list down to a set of ids and one flag per agent tool, so that later questions
 * are answered from a single moment. capture_processes hands the platform's list and this
 * program's own id to snapshot_from_processes, which does all the matching; is_running then only
 * maps an AppKind to its flag.
 */
#include "scanner/process_snapshot.h"

#include "text/text.h"

namespace quillmere {

bool ProcessSnapshot::is_running(AppKind app) const {
  switch (app) {
    case AppKind::kClaude:
      return claude;
    case AppKind::kCursor:
      return cursor;
    case AppKind::kAntigravity:
      return antigravity;
    case AppKind::kCodexChatGpt:
      return codex_chat_gpt;
    case AppKind::kHermes:
      return hermes;
    case AppKind::kGitWorkspace:
      return false;
  }
  // Reached by a value that no case lists; it counts as not running.
  return false;
}

ProcessSnapshot snapshot_from_processes(const std::vector<ProcessInfo>& processes,
                                        std::uint32_t self_pid) {
  ProcessSnapshot snapshot;
  for (const ProcessInfo& process : processes) {
    snapshot.pids.insert(process.pid);
    // Our own command line may name an agent ("inspect ~/.claude/cache"); it must not make
    // that agent look running.
    if (process.pid == self_pid) continue;
    const std::string name = text::to_lower(process.name);
    std::string cmd;
    for (std::size_t i = 0; i < process.args.size(); ++i) {
      if (i != 0) cmd += ' ';
      cmd += text::to_lower(process.args[i]);
    }
    auto has = [](const std::string& haystack, const char* needle) {
      return haystack.find(needle) != std::string::npos;
    };
    snapshot.claude = snapshot.claude || has(name, "claude") || has(cmd, "claude");
    // Cursor is matched by name alone, so an argument such as "--cursor=block" does not set the
    // flag.
    snapshot.cursor = snapshot.cursor || has(name, "cursor");
    snapshot.antigravity =
        snapshot.antigravity || has(name, "antigravity") || has(cmd, "antigravity");
    // In a command line only the longer "openai.codex" counts: an editor opened on "codex.md"
    // leaves the flag unset.
    snapshot.codex_chat_gpt = snapshot.codex_chat_gpt || has(name, "codex") ||
                              has(name, "chatgpt") || has(cmd, "openai.codex");
    snapshot.hermes = snapshot.hermes || has(name, "hermes") || has(cmd, "hermes");
  }
  return snapshot;
}

ProcessSnapshot capture_processes() {
  return snapshot_from_processes(platform::list_processes(), platform::current_process_id());
}

}  // namespace quillmere
