// Time limits for tests whose git runs in some folders can only wait: such a run is killed at a
// short limit, while a run that answers is given a long one that no loaded machine reaches.
#pragma once

#include <chrono>
#include <string>

#include "git/git_budget.h"

namespace quillmere::test_support {

// Where no healthy git run ever gets to, however busy the machine.
inline constexpr std::chrono::milliseconds kAnsweringGitLimit = std::chrono::minutes(2);
// Where a git run that can only wait is killed: it never answers, so the machine's speed does
// not matter.
inline constexpr std::chrono::milliseconds kWaitingGitLimit = std::chrono::milliseconds(300);

// True when every git command run in `folder` waits for ever because one of the files git reads
// first is a FIFO: the HEAD of the folder's git folder (".git", the folder a ".git" file names,
// or the folder itself when bare), or the HEAD or config of its repository's common folder.
bool git_waits_in(const std::string& folder);

// A run limit giving `waiting` to the runs in a folder for which git_waits_in holds, and
// `answering` to every other.
GitBudget::RunLimit limit_by_waiting(std::chrono::milliseconds waiting = kWaitingGitLimit,
                                     std::chrono::milliseconds answering = kAnsweringGitLimit);

}  // namespace quillmere::test_support
