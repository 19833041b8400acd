/*
 * Matches checkouts to GitHub pull requests with few gh runs. prefetch_pull_requests lists each
 * repository not yet cached, then sends narrower queries by branch or commit only where a listing
 * hit its limit without a match. The workers just return answers; the calling thread writes them
 * into the shared GhContext, whose bulkCache is keyed by repository and fallbackCache by
 * repository and query key. lookup_pull_request reads those caches and runs a narrow query itself
 * when its answer is not stored, so a prefetch beforehand saves time but is not required.
 */
#include "scanner/pull_request_lookup.h"

#include <chrono>
#include <set>
#include <utility>

#include "github/gh_cli.h"
#include "scanner/scan_profile.h"
#include "scanner/worker_pool.h"
#include "text/text.h"

namespace quillmere {
namespace {

// Commit ids shorter than this (after trimming) are not worth a commit query.
constexpr std::size_t kMinCommitQueryLength = 7;

// A narrow query for one repository: by branch when `branch` is set (`sha` then only helps the
// choice), otherwise by the trimmed commit id in `sha`.
struct FallbackQuery {
  std::string repo;
  std::optional<std::string> branch;
  std::optional<std::string> sha;

  // The prefix keeps a branch named "abc1234" apart from the commit id "abc1234". A branch key
  // leaves out `sha`, so checkouts on the same branch of a repository share one answer.
  std::string query_key() const { return branch ? "head:" + *branch : "sha:" + sha.value_or(""); }
};

// The answer of one fallback query, carrying its own repository and query key.
struct FallbackAnswer {
  std::string repo;
  std::string queryKey;
  std::optional<GhPr> pr;
};

// One pass suffices: an open match ends the search, while the first merged and the first match of
// any state are remembered in case no open one follows. The result points into `list`, so it is
// valid only while that vector is alive and unchanged; null means no match.
const GhPr* choose_in(const std::vector<GhPr>& list, const std::optional<std::string>& branch,
                      const std::optional<std::string>& sha) {
  const GhPr* first = nullptr;
  const GhPr* merged = nullptr;
  for (const GhPr& pr : list) {
    bool matches = (branch && pr.headRefName == *branch) ||
                   (sha && equals_ignoring_ascii_case(pr.headRefOid, *sha));
    if (!matches) continue;
    if (equals_ignoring_ascii_case(pr.state, "open")) return &pr;
    if (!merged && equals_ignoring_ascii_case(pr.state, "merged")) merged = &pr;
    if (!first) first = &pr;
  }
  return merged ? merged : first;
}

// A detached checkout reports "HEAD", which names no branch to ask about.
bool wants_branch_query(const std::optional<std::string>& branch) {
  return branch && *branch != "HEAD" && !text::is_blank(*branch);
}

// The trimmed commit id when it is long enough for a commit query.
std::optional<std::string> commit_query_id(const std::optional<std::string>& sha) {
  if (!sha) return std::nullopt;
  std::string trimmed(text::trim_white_space(*sha));
  // Characters are counted, not bytes: "abc123" gives nothing, "abc1234" is returned.
  if (text::count_scalars(text::to_text_lossy(trimmed)) < kMinCommitQueryLength) {
    return std::nullopt;
  }
  return trimmed;
}

FallbackAnswer run_fallback(const FallbackQuery& query) {
  FallbackAnswer answer{query.repo, query.query_key(), std::nullopt};
  if (query.branch) {
    answer.pr =
        choose_pull_request(gh_list_branch_prs(query.repo, *query.branch), query.branch, query.sha);
  } else if (query.sha) {
    // Without a branch only the head commit can match, so a listed pull request whose head is a
    // different commit is dropped.
    answer.pr =
        choose_pull_request(gh_commit_pulls(query.repo, *query.sha), std::nullopt, query.sha);
  }
  return answer;
}

// The stored answer of `query`, asking gh on this thread first when none is stored.
std::optional<GhPr> cached_or_run(GhContext& context, const FallbackQuery& query) {
  auto key = std::make_pair(query.repo, query.query_key());
  auto found = context.fallbackCache.find(key);
  if (found == context.fallbackCache.end()) {
    // An empty answer is stored as well, so the next call finds the entry and does not start gh
    // again.
    found = context.fallbackCache.emplace(std::move(key), run_fallback(query).pr).first;
  }
  return found->second;
}

}  // namespace

std::vector<PrQueryKey> pr_query_keys(const std::vector<WorktreeFacts>& facts) {
  std::vector<PrQueryKey> keys;
  for (const WorktreeFacts& fact : facts) {
    if (!fact.githubRepo) continue;
    keys.push_back({*fact.githubRepo, fact.branch, fact.headSha});
  }
  return keys;
}

std::optional<GhPr> choose_pull_request(std::vector<GhPr> list,
                                        const std::optional<std::string>& branch,
                                        const std::optional<std::string>& sha) {
  const GhPr* chosen = choose_in(list, branch, sha);
  if (!chosen) return std::nullopt;
  // choose_in returns a const pointer; its offset from the start gives the index, through which
  // the entry can be moved out of this function's own copy of the list.
  return std::move(list[static_cast<std::size_t>(chosen - list.data())]);
}

void prefetch_pull_requests(GhContext& context, const std::vector<PrQueryKey>& keys) {
  if (!context.available) return;

  std::vector<std::string> repos;
  // The set drops repeats while `repos` keeps first-seen order: keys for a/x, b/y, a/x lead to two
  // listings.
  std::set<std::string> planned;
  for (const PrQueryKey& key : keys) {
    if (context.bulkCache.contains(key.githubRepo)) continue;
    if (planned.insert(key.githubRepo).second) repos.push_back(key.githubRepo);
  }
  if (!repos.empty()) {
    struct Listed {
      std::string repo;
      BulkPrList list;
    };
    std::vector<Listed> listed =
        run_each_bounded(repos, kMaxParallelGh, [](const std::string& repo) {
          std::vector<GhPr> prs = gh_list_repo_prs(repo, kBulkPrLimit);
          // A listing of exactly 150 entries counts as truncated, since its length cannot tell
          // whether more exist.
          bool truncated = prs.size() >= kBulkPrLimit;
          return Listed{repo, {std::move(prs), truncated}};
        });
    // The cache is filled here, after the workers have returned their lists, so it needs no lock.
    for (Listed& each : listed) context.bulkCache.insert_or_assign(each.repo, std::move(each.list));
  }

  std::vector<FallbackQuery> branch_queries;
  std::vector<FallbackQuery> commit_queries;
  std::set<std::pair<std::string, std::string>> pending;
  for (const PrQueryKey& key : keys) {
    auto bulk = context.bulkCache.find(key.githubRepo);
    // A repository whose listing failed has no entry and gets no narrow queries here;
    // lookup_pull_request asks for it later.
    if (bulk == context.bulkCache.end()) continue;
    // A listing below the limit is complete, so a missing match there is final and needs no
    // further query.
    if (!bulk->second.truncated || choose_in(bulk->second.prs, key.branch, key.sha)) continue;
    if (wants_branch_query(key.branch)) {
      FallbackQuery query{key.githubRepo, key.branch, key.sha};
      auto cache_key = std::make_pair(query.repo, query.query_key());
      // fallbackCache covers answers from earlier calls and `pending` those queued in this one, so
      // two checkouts of the same branch cause one query.
      if (!context.fallbackCache.contains(cache_key) && pending.insert(cache_key).second) {
        branch_queries.push_back(std::move(query));
      }
    }
    // Queued even if a branch query was, because that answer is not known yet; the lookup turns to
    // the commit answer only when the branch gives none.
    if (std::optional<std::string> id = commit_query_id(key.sha)) {
      FallbackQuery query{key.githubRepo, std::nullopt, std::move(id)};
      auto cache_key = std::make_pair(query.repo, query.query_key());
      if (!context.fallbackCache.contains(cache_key) && pending.insert(cache_key).second) {
        commit_queries.push_back(std::move(query));
      }
    }
  }
  if (branch_queries.empty() && commit_queries.empty()) return;

  // One list, branch queries first, so the answers are stored branch answers first and each
  // kind in its own order, while the bound covers both kinds together.
  std::vector<FallbackQuery> queries = std::move(branch_queries);
  queries.insert(queries.end(), std::make_move_iterator(commit_queries.begin()),
                 std::make_move_iterator(commit_queries.end()));
  std::vector<FallbackAnswer> answers = run_each_bounded(queries, kMaxParallelGh, run_fallback);
  for (FallbackAnswer& answer : answers) {
    context.fallbackCache.insert_or_assign({std::move(answer.repo), std::move(answer.queryKey)},
                                           std::move(answer.pr));
  }
}

void prefetch_pull_requests_profiled(GhContext& context, const std::vector<PrQueryKey>& keys,
                                     ScanCounters& counters) {
  if (keys.empty()) return;
  counters.ghPrKeys.fetch_add(keys.size());
  const auto start = std::chrono::steady_clock::now();
  // If this throws, the key count stays added but no time is recorded.
  prefetch_pull_requests(context, keys);
  counters.ghPrNanos.fetch_add(elapsed_ns(std::chrono::steady_clock::now() - start));
}

std::optional<GhPr> lookup_pull_request(GhContext& context,
                                        const std::optional<std::string>& repository,
                                        const std::optional<std::string>& branch,
                                        const std::optional<std::string>& sha) {
  if (!context.available || !repository) return std::nullopt;
  auto bulk = context.bulkCache.find(*repository);
  if (bulk != context.bulkCache.end()) {
    if (const GhPr* chosen = choose_in(bulk->second.prs, branch, sha)) return *chosen;
    // Only a truncated or absent listing leads on to the narrow queries.
    if (!bulk->second.truncated) return std::nullopt;
  }
  if (wants_branch_query(branch)) {
    // Branch and id must be passed exactly as the prefetch builds them, the branch untrimmed and
    // the id trimmed; otherwise the keys differ and gh runs again.
    std::optional<GhPr> by_branch = cached_or_run(context, {*repository, branch, sha});
    if (by_branch) return by_branch;
  }
  if (std::optional<std::string> id = commit_query_id(sha)) {
    return cached_or_run(context, {*repository, std::nullopt, std::move(id)});
  }
  return std::nullopt;
}

}  // namespace quillmere
