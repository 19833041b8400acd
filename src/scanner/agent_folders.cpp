/*
 * Joins agent folder paths, decides whether one may be used, and spots lower-cased paths inside
 * the agents' worktrees by searching for text built from kAgentFolders.
 */
#include "scanner/agent_folders.h"

#include "files/source_fs.h"
#include "platform/known_folders.h"

namespace quillmere {

std::string agent_folder_path(const std::string& home, std::string_view folder) {
  return platform::join_path(home, std::string(folder));
}

bool agent_folder_usable(const std::string& home, const AgentFolder& folder) {
  const std::string path = agent_folder_path(home, folder.relative);
  if (folder.nested.empty()) return is_folder(path);
  return is_real_nested_root(path, folder.nested);
}

bool in_agent_worktree_folder(std::string_view lowered_path) {
  for (const AgentFolder& agent : kAgentFolders) {
    if (!agent.holdsWorktrees) continue;
    // The slashes on both sides keep the match to whole path parts: "/home/u/.claude/worktrees/x"
    // matches, "/home/u/my.claude/worktrees/x" does not.
    std::string marker = "/";
    marker += agent.relative;
    marker += "/worktrees/";
    if (lowered_path.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace quillmere
