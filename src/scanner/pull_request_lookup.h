// Finds each worktree's GitHub pull request: bulk listings per repository, narrower fallbacks,
// choice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "github/gh_context.h"
#include "github/gh_pr.h"
#include "scanner/scan_profile.h"
#include "scanner/worktree_facts.h"

namespace quillmere {

// The size of a bulk listing; a listing that reaches it may miss a worktree's pull request.
inline constexpr std::uint64_t kBulkPrLimit = 150;

// At most this many gh processes run at once during a prefetch, however many repositories or
// fallback queries a scan has.
inline constexpr std::size_t kMaxParallelGh = 8;

// The look-up request of one analysed worktree.
struct PrQueryKey {
  std::string githubRepo;             // "owner/repo"
  std::optional<std::string> branch;  // as git printed it; "HEAD" when detached
  std::optional<std::string> sha;     // head commit id as git printed it

  bool operator==(const PrQueryKey&) const = default;
};

// One key per facts record that has a GitHub repository, in the order of the facts.
std::vector<PrQueryKey> pr_query_keys(const std::vector<WorktreeFacts>& facts);

// The pull request of `list` that belongs to a checkout: among the entries whose headRefName
// equals `branch` byte for byte, or whose headRefOid equals `sha` ignoring ASCII case (same
// length), the first whose state is "open" (ASCII case ignored), else the first "merged", else
// the first match. Nothing when no entry matches or neither branch nor sha is given.
std::optional<GhPr> choose_pull_request(std::vector<GhPr> list,
                                        const std::optional<std::string>& branch,
                                        const std::optional<std::string>& sha);

// Fills the context's caches for `keys`. Does nothing when the context is not available (no gh
// is started). First lists every repository not yet in bulkCache once (limit 150); then, for
// keys whose repository listing reached the limit without a match, asks once per (repository,
// branch) — unless the branch is "HEAD" or blank — and once per (repository, trimmed sha of at
// least 7 characters), storing absent answers too. At most kMaxParallelGh gh runs at once;
// the caches hold the same answers as with one thread per query. A query whose thread fails
// leaves no entry (lookup_pull_request then asks inline). Throws ScanTaskFailure when no
// thread can be created.
void prefetch_pull_requests(GhContext& context, const std::vector<PrQueryKey>& keys);

// prefetch_pull_requests with the scan's bookkeeping: with at least one key, adds the key count
// to the look-up counter of `counters` and the prefetch's time to its look-up time counter (even
// when the context is unavailable, when the prefetch does nothing); with none, changes nothing.
void prefetch_pull_requests_profiled(GhContext& context, const std::vector<PrQueryKey>& keys,
                                     ScanCounters& counters);

// The pull request of one worktree. Nothing, without running gh, when the context is not
// available or there is no repository. A bulk listing's choice wins; a listing that did not
// reach the limit answers "none" for good. Otherwise the branch query (same conditions as the
// prefetch) and then the commit query answer, from fallbackCache or run inline on this thread
// and stored there.
std::optional<GhPr> lookup_pull_request(GhContext& context,
                                        const std::optional<std::string>& repository,
                                        const std::optional<std::string>& branch,
                                        const std::optional<std::string>& sha);

}  // namespace quillmere
