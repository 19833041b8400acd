// Cleanup proposals: creating one from a fresh scan, its file and id, loading it, pruning old ones.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/cleanup_records.h"
#include "model/scan_records.h"
#include "model/value_or_error.h"

namespace quillmere {

// Proposals older than this (by their createdAtEpoch) are removed when a new one is created.
inline constexpr std::int64_t kProposalMaxAgeSeconds = 86400;

// The largest proposal file read (a preview takes some hundred bytes, so this holds tens of
// thousands of items); a larger file fails to read and is never pruned.
inline constexpr std::size_t kMaxProposalFileBytes = std::size_t{16} << 20;

// Error texts of loading and executing, byte for byte.
inline constexpr const char* kInvalidProposalIdText = "Invalid proposal_id format";
inline constexpr const char* kProposalNotFoundText =
    "Proposal not found or already executed/expired";
inline constexpr const char* kNoEligibleItemsText =
    "No eligible items matched the proposal criteria";

// What stamps a new proposal: the clock (UTC Unix seconds, asked once for the id and again for
// the pruning cut-off) and the creating process's id. Tests freeze both.
struct ProposalStamp {
  std::function<std::int64_t()> now;
  std::uint32_t pid = 0;
};

// The real clock and this process's id.
ProposalStamp system_proposal_stamp();

// The proposal folder: `config_folder` joined with "proposals". Does not create it.
std::string proposals_dir(const std::string& config_folder);

// At least one character, and only ASCII letters, digits, "-" and "_".
bool is_valid_proposal_id(std::string_view id);

// `dir` joined with `id` + ".json", or kInvalidProposalIdText for an invalid id (nothing on disk
// is touched then).
ValueOrError<std::string> proposal_file_path(const std::string& dir, std::string_view id);

// A proposal file as loaded: its record as written, and the action that record names.
struct LoadedProposal {
  CleanupProposal record;
  ProposalAction action = ProposalAction::kDelete;
};

// Reads the proposal `id` from `dir`. Errors, checked in this order: kInvalidProposalIdText;
// kProposalNotFoundText when the path is not an existing regular file (links followed);
// "Failed to read proposal: {}" (system text - "File too large" past kMaxProposalFileBytes - or
// content that is not valid UTF-8);
// "Invalid proposal file: {}" (the JSON reader's text); "Invalid proposal file: unknown action
// '{}'" when the action is neither "delete" nor "diet" (such a file is never executed). Changes
// nothing on disk.
ValueOrError<LoadedProposal> load_proposal(const std::string& dir, std::string_view id);

// The proposal record for `selected` (already chosen, in scan order) with the given id and time:
// previews copied from the items, totalBytes the saturating sum of heavyArtifactsBytes (diet) or
// sizeBytes (delete), hasCautionOrDirty when an item is caution_backup or dirty. Pure.
CleanupProposal build_proposal(const std::vector<ScanItem>& selected, ProposalAction action,
                               std::string proposal_id, std::int64_t created_at);

// What to propose, as a person or an agent asked for it.
struct ProposalRequest {
  ProposalAction action = ProposalAction::kDelete;
  // Given (even empty): the items are picked by id and `preset` is not used.
  std::optional<std::vector<std::string>> item_ids;
  ProposalPreset preset = ProposalPreset::kExpress;
};

// The request from the texts of the command line or of an agent's arguments. Checks in order:
// 1. `action` must be exactly "delete" or "diet": "Unknown action '{}'. Use 'delete' or 'diet'.";
// 2. without `item_ids`, `preset` (absent = "express") must be exactly "express", "recommended"
//    or "deep": "Unknown preset '{}'. Use 'express', 'recommended', or 'deep'."; with them the
//    preset is not looked at.
// Pure.
ValueOrError<ProposalRequest> parse_proposal_request(
    const std::optional<std::string>& preset, std::optional<std::vector<std::string>> item_ids,
    std::string_view action);

// Creates and saves a proposal over `items` (a fresh scan, report order). Checks in order:
// 1. the items are picked by id (select_by_ids) when the request has ids, else by its preset
//    (select_by_preset); nothing picked: kNoEligibleItemsText;
// 2. the folder `dir` and its parents are created: "Failed to create proposals dir: {}";
// 3. the file is written whole through a temporary sibling and published without ever
//    replacing an existing file: the id is "prop_{now}_{pid}", and when that name is taken
//    (a second proposal of this process in the same second) "_2", "_3", ... is appended.
//    Failure: "Failed to save proposal: {}".
// Only after a successful write, proposals older than kProposalMaxAgeSeconds are pruned.
// Returns the saved proposal.
ValueOrError<CleanupProposal> create_proposal(const std::string& dir,
                                              const std::vector<ScanItem>& items,
                                              const ProposalRequest& request,
                                              const ProposalStamp& stamp);

// Removes from `dir` every "*.json" file (extension exactly "json", lower case) that parses as a
// proposal whose createdAtEpoch is less than `now` - kProposalMaxAgeSeconds. Everything else
// (other files, files that do not parse or are larger than kMaxProposalFileBytes, sub-folders)
// stays; every failure is ignored.
void prune_proposals(const std::string& dir, std::int64_t now);

}  // namespace quillmere
