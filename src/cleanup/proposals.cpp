/*
 * Creates, stores, loads and prunes cleanup proposals, each a JSON file named after its id. A
 * request is parsed from its texts, then create_proposal selects the items, builds the record,
 * publishes it under an unused name and prunes old files. Loading checks the id, file type, size,
 * encoding, JSON and action in turn, and the first check that fails gives the error text. The
 * folder is the state shared between calls and processes; in memory there is only a counter for
 * temporary names. The clock and process id come in through ProposalStamp.
 */
#include "cleanup/proposals.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "cleanup/proposal_selection.h"
#include "model/cleanup_json.h"
#include "model/saturating.h"
#include "platform/atomic_file.h"
#include "platform/known_folders.h"
#include "platform/process_list.h"
#include "text/text.h"

namespace quillmere {
namespace fs = std::filesystem;
namespace {

// How many "_N" variants of one id are tried before giving up.
constexpr int kMaxIdVariants = 1000;

// The text must contain "{}": without it find returns npos and replace throws std::out_of_range.
// Only the first pair is replaced, so braces inside the value stay as they are.
std::string fill(std::string_view text, std::string_view value) {
  std::string out(text);
  out.replace(out.find("{}"), 2, value);
  return out;
}

template <typename T>
ValueOrError<T> fail(std::string_view text, std::string_view value) {
  return ValueOrError<T>::failure(fill(text, value));
}

// kTaken tells the caller to try another id, while kFailed ends the creation with the text left in
// `error`.
enum class Publish { kDone, kTaken, kFailed };

// Writes `bytes` to a temporary sibling and hard-links it to `path`, which fails instead of
// replacing a file that is already there; a reader never sees a partial proposal.
Publish publish_exclusively(const std::string& dir, const std::string& path, std::string_view bytes,
                            std::uint32_t pid, std::string& error) {
  // A name per attempt, so that two threads of one process never share a temporary file; its
  // ".tmp" extension keeps the pruning away from it.
  static std::atomic<std::uint64_t> attempt{0};
  // For prop_100_7.json, pid 7 and attempt 0 this gives .prop_100_7.json.7.0.tmp. It lies in the
  // target's own folder because a hard link cannot cross file systems.
  const std::string temp = platform::join_path(
      dir, "." + fs::path(path).filename().string() + "." + std::to_string(pid) + "." +
               std::to_string(attempt.fetch_add(1)) + ".tmp");
  const platform::SysError written = platform::write_file_atomically(temp, bytes);
  if (written.failed()) {
    error = written.message;
    return Publish::kFailed;
  }
  std::error_code ec;
  fs::create_hard_link(temp, path, ec);
  // The temporary name goes whether or not the link was made. After a success the content stays
  // reachable through `path`, since a file lives until its last link is removed; `ec` still holds
  // the outcome of the link.
  platform::remove_file(temp);
  if (!ec) return Publish::kDone;
  if (ec == std::errc::file_exists) return Publish::kTaken;
  error = ec.message();
  return Publish::kFailed;
}

}  // namespace

ProposalStamp system_proposal_stamp() {
  ProposalStamp stamp;
  stamp.now = [] {
    // Whole seconds, so two proposals made by one process within a second start from the same id.
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  stamp.pid = platform::current_process_id();
  return stamp;
}

std::string proposals_dir(const std::string& config_folder) {
  return platform::join_path(config_folder, "proposals");
}

// Neither a dot nor a slash passes, so an id joined to the folder names an entry directly inside
// it and cannot lead elsewhere. The ranges are spelled out so that the locale has no influence.
bool is_valid_proposal_id(std::string_view id) {
  if (id.empty()) return false;
  for (const char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

ValueOrError<std::string> proposal_file_path(const std::string& dir, std::string_view id) {
  if (!is_valid_proposal_id(id)) return ValueOrError<std::string>::failure(kInvalidProposalIdText);
  return platform::join_path(dir, std::string(id) + ".json");
}

ValueOrError<LoadedProposal> load_proposal(const std::string& dir, std::string_view id) {
  using Result = ValueOrError<LoadedProposal>;
  ValueOrError<std::string> path = proposal_file_path(dir, id);
  if (!path.ok()) return Result::failure(path.error());
  std::error_code ec;
  // `ec` is not looked at: a failed status call yields a type other than regular file, so a
  // missing file, a folder and a path that cannot be examined all get the same answer.
  if (!fs::is_regular_file(fs::status(path.value(), ec))) {
    return Result::failure(kProposalNotFoundText);
  }
  platform::FileRead read = platform::read_whole_file(path.value(), kMaxProposalFileBytes);
  if (read.status != platform::ReadStatus::kOk) {
    return fail<LoadedProposal>("Failed to read proposal: {}", read.error.message);
  }
  if (!text::is_valid_utf8(read.bytes)) {
    return fail<LoadedProposal>("Failed to read proposal: {}",
                                "stream did not contain valid UTF-8");
  }
  ValueOrError<CleanupProposal> parsed = read_cleanup_proposal(read.bytes);
  if (!parsed.ok()) return fail<LoadedProposal>("Invalid proposal file: {}", parsed.error());
  // The file may name any action; this is where its text becomes one of the two.
  const std::optional<ProposalAction> action = parse_proposal_action(parsed.value().action);
  if (!action) {
    return fail<LoadedProposal>("Invalid proposal file: unknown action '{}'",
                                parsed.value().action);
  }
  return LoadedProposal{std::move(parsed).value(), *action};
}

CleanupProposal build_proposal(const std::vector<ScanItem>& selected, ProposalAction action,
                               std::string proposal_id, std::int64_t created_at) {
  const bool diet = action == ProposalAction::kDiet;
  CleanupProposal proposal;
  proposal.proposalId = std::move(proposal_id);
  proposal.createdAtEpoch = created_at;
  proposal.action = std::string(wire_name(action));
  for (const ScanItem& item : selected) {
    // Both lists get one entry per item. Execution looks for the id in itemIds and for the id with
    // its path in itemsPreview, so an item present in only one of them would never be eligible.
    proposal.itemIds.push_back(item.id);
    proposal.itemsPreview.push_back(
        ProposalItemPreview{item.id, item.name, item.appLabel, item.path, item.sizeBytes,
                            item.heavyArtifactsBytes, item.riskLevel, item.isDirty, item.prState});
    // Items of 500 and 300 bytes with 200 and 100 heavy bytes give 800 for delete and 300 for
    // diet.
    proposal.totalBytes =
        saturating_add(proposal.totalBytes, diet ? item.heavyArtifactsBytes : item.sizeBytes);
    // The delete selectors leave out both kinds, so for items chosen by them the flag can become
    // true only with diet.
    if (item.riskLevel == RiskLevel::kCautionBackup || item.isDirty.value_or(false)) {
      proposal.hasCautionOrDirty = true;
    }
  }
  return proposal;
}

ValueOrError<ProposalRequest> parse_proposal_request(
    const std::optional<std::string>& preset, std::optional<std::vector<std::string>> item_ids,
    std::string_view action) {
  ProposalRequest request;
  const std::optional<ProposalAction> parsed_action = parse_proposal_action(action);
  if (!parsed_action) {
    return fail<ProposalRequest>("Unknown action '{}'. Use 'delete' or 'diet'.", action);
  }
  request.action = *parsed_action;
  // An empty list counts as given: create_proposal then picks nothing and fails instead of falling
  // back to the express preset.
  if (item_ids) {
    request.item_ids = std::move(item_ids);
    return request;
  }
  const std::string preset_text = preset.value_or("express");
  const std::optional<ProposalPreset> parsed_preset = parse_proposal_preset(preset_text);
  if (!parsed_preset) {
    return fail<ProposalRequest>("Unknown preset '{}'. Use 'express', 'recommended', or 'deep'.",
                                 preset_text);
  }
  request.preset = *parsed_preset;
  return request;
}

ValueOrError<CleanupProposal> create_proposal(const std::string& dir,
                                              const std::vector<ScanItem>& items,
                                              const ProposalRequest& request,
                                              const ProposalStamp& stamp) {
  using Result = ValueOrError<CleanupProposal>;
  const std::vector<ScanItem> selected =
      request.item_ids ? select_by_ids(items, *request.item_ids, request.action)
                       : select_by_preset(items, request.preset, request.action);
  // Comes before the folder is created, so a request that matches nothing leaves no trace on disk.
  if (selected.empty()) return Result::failure(kNoEligibleItemsText);

  // Read once here, so that the id and createdAtEpoch agree in every variant tried below.
  const std::int64_t now = stamp.now();
  // At second 1700000000 in process 42 the names tried are prop_1700000000_42, then
  // prop_1700000000_42_2, up to _1000. They use only characters that is_valid_proposal_id accepts,
  // so the result can be loaded again.
  const std::string base_id = "prop_" + std::to_string(now) + "_" + std::to_string(stamp.pid);

  const platform::SysError created = platform::create_folders(dir);
  if (created.failed()) {
    return fail<CleanupProposal>("Failed to create proposals dir: {}", created.message);
  }

  for (int variant = 1; variant <= kMaxIdVariants; ++variant) {
    std::string id = variant == 1 ? base_id : base_id + "_" + std::to_string(variant);
    const std::string path = platform::join_path(dir, id + ".json");
    // Built anew for each variant because the record carries its own id, which has to match the
    // file name.
    CleanupProposal proposal = build_proposal(selected, request.action, std::move(id), now);
    std::string error;
    switch (publish_exclusively(dir, path, proposal_to_pretty_json(proposal), stamp.pid, error)) {
      case Publish::kDone:
        // The new file is among those examined. It stays as long as the clock has not advanced by
        // more than kProposalMaxAgeSeconds since the first reading.
        prune_proposals(dir, stamp.now());
        return proposal;
      case Publish::kTaken:
        // Continues the for loop, not the switch, and so moves on to the next variant.
        continue;
      case Publish::kFailed:
        return fail<CleanupProposal>("Failed to save proposal: {}", error);
    }
  }
  return fail<CleanupProposal>("Failed to save proposal: {}",
                               "every variant of the proposal id is taken");
}

void prune_proposals(const std::string& dir, std::int64_t now) {
  // With `now` at 200000 the cut-off is 113600: a proposal created at 113599 goes, one created at
  // 113600 stays.
  const std::int64_t cutoff = now - kProposalMaxAgeSeconds;
  std::error_code ec;
  // The forms taking `ec` report errors without throwing, so a folder that is missing or cannot be
  // listed simply ends the pruning.
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return;
    const std::string name = it->path().filename().native();
    // prop_1_2.json is examined, while .json, a.JSON and a.json.tmp are skipped.
    const std::size_t dot = name.rfind('.');
    // The extension is what follows the last dot of a name that does not start with it.
    if (dot == std::string::npos || dot == 0 ||
        name.compare(dot + 1, std::string::npos, "json") != 0) {
      continue;
    }
    const std::string path = it->path().native();
    // The age comes from the record and not from the file's timestamps, so each candidate has to
    // be read and parsed, and touching or copying a file does not prolong its life.
    const platform::FileRead read = platform::read_whole_file(path, kMaxProposalFileBytes);
    if (read.status != platform::ReadStatus::kOk || !text::is_valid_utf8(read.bytes)) continue;
    const ValueOrError<CleanupProposal> parsed = read_cleanup_proposal(read.bytes);
    if (!parsed.ok() || parsed.value().createdAtEpoch >= cutoff) continue;
    platform::remove_file(path);
  }
}

}  // namespace quillmere
