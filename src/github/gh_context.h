// One scan's GitHub state: whether gh is logged in, and the pull-request answers cached for the
// scan.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "github/gh_pr.h"

namespace quillmere {

// A repository's bulk pull-request listing.
struct BulkPrList {
  std::vector<GhPr> prs;   // in the order gh printed them; empty when the listing failed
  bool truncated = false;  // the listing reached the limit (150 or more entries)
};

// Created once per scan by detect_gh_cli and dropped with the scan. Only the scan's own thread
// writes it (the look-up threads hand their answers back through the join), so it has no lock.
struct GhContext {
  // True only when `gh api user --jq .login` exited with 0 and printed a non-blank login.
  bool available = false;
  // The trimmed login; present exactly when `available` is true.
  std::optional<std::string> login;
  // Repository ("owner/repo") -> its bulk listing; compared byte for byte.
  std::map<std::string, BulkPrList> bulkCache;
  // (repository, query key) -> the chosen pull request, or nothing; an absent answer is kept
  // too. Query keys are "head:" + branch (untrimmed) or "sha:" + trimmed commit id.
  std::map<std::pair<std::string, std::string>, std::optional<GhPr>> fallbackCache;
};

}  // namespace quillmere
