// Pull-request records as gh prints them, their strict list readers, and their place in a ScanItem.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/scan_records.h"

namespace quillmere {

// One pull request as `gh pr list --json number,state,title,url,headRefName,headRefOid` prints
// it; also the converted form of a RestCommitPr. Copied whole whenever a cache hands it out.
struct GhPr {
  std::uint64_t number = 0;
  std::string state;  // as gh spells it ("OPEN", "MERGED"...); compared ignoring ASCII case
  std::string title;
  std::string url;          // web address of the pull request
  std::string headRefName;  // head branch, used only for matching
  std::string headRefOid;   // head commit id, used only for matching

  bool operator==(const GhPr&) const = default;
};

// The head of a pull request in the REST answer.
struct RestPrHead {
  std::string ref;  // head branch
  std::string sha;  // head commit id

  bool operator==(const RestPrHead&) const = default;
};

// One element of the REST answer to "repos/{owner/repo}/commits/{sha}/pulls".
struct RestCommitPr {
  std::uint64_t number = 0;
  std::string state;
  std::string title;
  std::string html_url;
  RestPrHead head;
  std::optional<std::string> merged_at;  // absent and null both mean not merged

  bool operator==(const RestCommitPr&) const = default;
};

// Reads gh's standard output (raw bytes) as exactly one JSON array of GhPr records. Each record
// is an object (keys in any order, unknown keys skipped whatever their value; a missing or
// repeated known key, or a value of the wrong type, fails it) or an array of its six values in
// field order. `number` must be a plain integer from 0 to 2^64-1 (no sign, fraction or
// exponent). Only JSON white space may surround the array; nesting of 128 levels or more,
// invalid UTF-8 in a text, or anything else fails. Nothing on failure, never part of a list.
std::optional<std::vector<GhPr>> parse_gh_pr_list(std::string_view bytes);

// The same rules for an array of RestCommitPr records (array form: six values, `head` as an
// object or a two-value array; `merged_at` null, text or missing).
std::optional<std::vector<RestCommitPr>> parse_rest_commit_pr_list(std::string_view bytes);

// The GhPr form of a REST entry: state "MERGED" when merged_at is present (whatever it says),
// else the REST state upper-cased (full Unicode upper-casing); url from html_url, head ref and
// sha into headRefName and headRefOid.
GhPr to_gh_pr(const RestCommitPr& rest);

// True when `a` and `b` have the same length in bytes and are equal with ASCII letters compared
// without regard to case (commit ids, pull-request states).
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// Puts a chosen pull request into a worktree's item: prNumber, prState (unchanged), prTitle and
// prUrl; without one, all four become null. The head fields are not kept.
void apply_pull_request(ScanItem& item, const std::optional<GhPr>& pr);

}  // namespace quillmere
