// The agents' own folders below the profile folder, listed once for the scanners, removal and
// what X-Ray may open.
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// Each agent's folder, "/"-separated and relative to the profile folder.
inline constexpr std::string_view kClaudeFolder = ".claude";
inline constexpr std::string_view kCursorFolder = ".cursor";
inline constexpr std::string_view kCodexFolder = ".codex";
inline constexpr std::string_view kGeminiFolder = ".gemini";
inline constexpr std::string_view kHermesFolder = ".hermes";
inline constexpr std::string_view kAntigravityFolder = ".gemini/antigravity";

// Where Claude keeps the checkouts it makes for a repository, relative to that repository.
inline constexpr std::string_view kClaudeRepoWorktrees = ".claude/worktrees";

// One agent folder and what it holds.
struct AgentFolder {
  std::string_view relative;  // one of the folders above
  bool holdsWorktrees;        // "<folder>/worktrees/" holds the agent's own checkouts
  // The part of `relative` below another agent's folder ("antigravity" of
  // ".gemini/antigravity"); empty for a folder right below the home. A nested folder is used
  // only as a real folder reached from that agent's folder (agent_folder_usable): the user's
  // own tools make links right below the home, never inside another agent's folder.
  std::string_view nested = {};
};

// The part of the Antigravity folder below the Gemini folder.
inline constexpr std::string_view kAntigravityBelowGemini = "antigravity";

// Every agent folder. Each is protected from removal as a whole (what lies below is not) and
// is open to inspection. ".gemini" is listed beside ".gemini/antigravity" so that a link at
// either one is judged by where it leads.
inline constexpr AgentFolder kAgentFolders[] = {
    {kClaudeFolder, true},  {kCursorFolder, true},
    {kCodexFolder, true},   {kGeminiFolder, false},
    {kHermesFolder, false}, {kAntigravityFolder, true, kAntigravityBelowGemini},
};

// `folder` (one of the agent folders) below `home`, joined as platform::join_path does. Pure.
std::string agent_folder_path(const std::string& home, std::string_view folder);

// True when `folder` below `home` may be scanned and inspected: one right below the home is a
// folder (links followed); a nested one is a real folder reached without a link from the agent
// folder it lies in (is_real_nested_root). False when missing. Only reads.
bool agent_folder_usable(const std::string& home, const AgentFolder& folder);

// True when the lower-cased, "/"-separated `path` passes through the worktrees folder of an
// agent that holds worktrees ("/.claude/worktrees/" anywhere in it). Pure.
bool in_agent_worktree_folder(std::string_view lowered_path);

}  // namespace quillmere
