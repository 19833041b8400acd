#include "scanner/agent_folders.h"

#include "platform/known_folders.h"

namespace quillmere {

std::string agent_folder_path(const std::string& home, std::string_view folder) {
  return platform::join_path(home, std::string(folder));
}

bool in_agent_worktree_folder(std::string_view lowered_path) {
  for (const AgentFolder& agent : kAgentFolders) {
    if (!agent.holdsWorktrees) continue;
    std::string marker = "/";
    marker += agent.relative;
    marker += "/worktrees/";
    if (lowered_path.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace quillmere
