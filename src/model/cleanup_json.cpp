#include "model/cleanup_json.h"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "json/value_writer.h"
#include "model/enum_json.h"
#include "model/json_form_helpers.h"

namespace quillmere {

namespace {

using Json = nlohmann::json;
using Style = json::RecordWriter::Style;
using json_form::optional_value;
using json_form::record_text;
using json_form::string_list;

void write_cleanup_outcome(json::RecordWriter& w, const CleanupOutcome& outcome) {
  w.begin_object();
  w.field("id", outcome.id);
  w.field("path", outcome.path);
  w.field_bool("success", outcome.success);
  w.field_u64("freedBytes", outcome.freedBytes);
  w.field("error", outcome.error);
  w.end_object();
}

void write_inspect_entry(json::RecordWriter& w, const InspectEntry& entry) {
  w.begin_object();
  w.field("name", entry.name);
  w.field("path", entry.path);
  w.field_u64("sizeBytes", entry.sizeBytes);
  w.field_bool("isDir", entry.isDir);
  w.end_object();
}

void write_proposal_item_preview(json::RecordWriter& w, const ProposalItemPreview& preview) {
  w.begin_object();
  w.field("id", preview.id);
  w.field("name", preview.name);
  w.field("appLabel", preview.appLabel);
  w.field("path", preview.path);
  w.field_u64("sizeBytes", preview.sizeBytes);
  w.field_u64("heavyArtifactsBytes", preview.heavyArtifactsBytes);
  w.field("riskLevel", wire_name(preview.riskLevel));
  w.field("isDirty", preview.isDirty);
  w.field("prState", preview.prState);
  w.end_object();
}

// Field bookkeeping shared by the two record readers: which of N named fields were seen.
template <std::size_t N>
class FieldSet {
 public:
  explicit FieldSet(const std::array<const char*, N>& names) : names_(names) {}

  // The index of `key`, or nullopt for a key that is not a field.
  std::optional<std::size_t> find(const std::string& key) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (key == names_[i]) return i;
    }
    return std::nullopt;
  }

  // Marks field `i` seen; false (with the reader failed) when it was seen before.
  bool mark(json::Reader& reader, std::size_t i) {
    if (seen_[i]) return reader.fail_at_key(std::string("duplicate field `") + names_[i] + "`");
    seen_[i] = true;
    return true;
  }

  // Fails with the first field in declaration order that is missing and not optional.
  bool require_all(json::Reader& reader, const std::array<bool, N>& optional) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen_[i] && !optional[i]) {
        return reader.fail(std::string("missing field `") + names_[i] + "`");
      }
    }
    return true;
  }

 private:
  std::array<const char*, N> names_;
  std::array<bool, N> seen_{};
};

constexpr std::array<const char*, 9> kPreviewFields = {
    "id",        "name",    "appLabel", "path", "sizeBytes", "heavyArtifactsBytes",
    "riskLevel", "isDirty", "prState"};
constexpr std::array<bool, 9> kPreviewOptional = {false, false, false, false, false,
                                                  false, false, true,  true};

constexpr std::array<const char*, 7> kProposalFields = {
    "proposalId",   "createdAtEpoch", "action",           "itemIds",
    "itemsPreview", "totalBytes",     "hasCautionOrDirty"};
constexpr std::array<bool, 7> kProposalOptional = {};  // every field is required

bool read_preview_field(json::Reader& reader, ProposalItemPreview& out, std::size_t index) {
  switch (index) {
    case 0:
      return reader.read_string(out.id);
    case 1:
      return reader.read_string(out.name);
    case 2:
      return reader.read_string(out.appLabel);
    case 3:
      return reader.read_string(out.path);
    case 4:
      return reader.read_u64(out.sizeBytes);
    case 5:
      return reader.read_u64(out.heavyArtifactsBytes);
    case 6:
      return read_risk_level(reader, out.riskLevel);
    case 7:
      return reader.read_optional_bool(out.isDirty);
    default:
      return reader.read_optional_string(out.prState);
  }
}

bool read_proposal_field(json::Reader& reader, CleanupProposal& out, std::size_t index) {
  switch (index) {
    case 0:
      return reader.read_string(out.proposalId);
    case 1:
      return reader.read_i64(out.createdAtEpoch);
    case 2:
      return reader.read_string(out.action);
    case 3:
      out.itemIds.clear();
      return reader.read_array("a sequence", [&](std::size_t) {
        out.itemIds.emplace_back();
        return reader.read_string(out.itemIds.back());
      });
    case 4:
      out.itemsPreview.clear();
      return reader.read_array("a sequence", [&](std::size_t) {
        out.itemsPreview.emplace_back();
        return read_proposal_item_preview(reader, out.itemsPreview.back());
      });
    case 5:
      return reader.read_u64(out.totalBytes);
    default:
      return reader.read_bool(out.hasCautionOrDirty);
  }
}

// A record given as an object (fields by name, unknown keys skipped) or as an array of all its
// fields in declaration order.
template <typename Record, std::size_t N, typename ReadField>
bool read_record(json::Reader& reader, Record& out, std::string_view record_name,
                 const std::array<const char*, N>& names, const std::array<bool, N>& optional,
                 ReadField read_field) {
  const std::string expected = "struct " + std::string(record_name);
  if (reader.peek_array()) {
    std::size_t count = 0;
    const bool ok = reader.read_array(expected, [&](std::size_t index) {
      if (index >= N) return reader.fail_syntax("trailing characters");
      ++count;
      return read_field(reader, out, index);
    });
    if (!ok) return false;
    if (count < N) {
      return reader.fail("invalid length " + std::to_string(count) + ", expected " + expected +
                         " with " + std::to_string(N) + " elements");
    }
    return true;
  }

  FieldSet<N> fields(names);
  const bool ok = reader.read_object(expected, [&](const std::string& key) {
    const std::optional<std::size_t> index = fields.find(key);
    if (!index) return reader.skip_value();
    return fields.mark(reader, *index) && read_field(reader, out, *index);
  });
  return ok && fields.require_all(reader, optional);
}

}  // namespace

void write_cleanup_result(json::RecordWriter& w, const CleanupResult& result) {
  w.begin_object();
  w.field_u64("totalRequested", result.totalRequested);
  w.field_u64("succeeded", result.succeeded);
  w.field_u64("failed", result.failed);
  w.field_u64("totalFreedBytes", result.totalFreedBytes);
  w.key("outcomes");
  w.begin_array();
  for (const CleanupOutcome& outcome : result.outcomes) write_cleanup_outcome(w, outcome);
  w.end_array();
  if (!result.warnings.empty()) w.field("warnings", result.warnings);
  w.end_object();
}

void write_inspect_result(json::RecordWriter& w, const InspectResult& result) {
  w.begin_object();
  w.field("path", result.path);
  w.field_u64("totalFiles", result.totalFiles);
  w.field_u64("totalDirs", result.totalDirs);
  w.key("topEntries");
  w.begin_array();
  for (const InspectEntry& entry : result.topEntries) write_inspect_entry(w, entry);
  w.end_array();
  w.end_object();
}

void write_proposal(json::RecordWriter& w, const CleanupProposal& proposal) {
  w.begin_object();
  w.field("proposalId", proposal.proposalId);
  w.field_i64("createdAtEpoch", proposal.createdAtEpoch);
  w.field("action", proposal.action);
  w.field("itemIds", proposal.itemIds);
  w.key("itemsPreview");
  w.begin_array();
  for (const ProposalItemPreview& preview : proposal.itemsPreview) {
    write_proposal_item_preview(w, preview);
  }
  w.end_array();
  w.field_u64("totalBytes", proposal.totalBytes);
  w.field_bool("hasCautionOrDirty", proposal.hasCautionOrDirty);
  w.end_object();
}

std::string cleanup_result_to_json(const CleanupResult& result) {
  return record_text(Style::kCompact, result, write_cleanup_result);
}

std::string cleanup_result_to_pretty_json(const CleanupResult& result) {
  return record_text(Style::kPretty, result, write_cleanup_result);
}

std::string inspect_result_to_json(const InspectResult& result) {
  return record_text(Style::kCompact, result, write_inspect_result);
}

std::string inspect_result_to_pretty_json(const InspectResult& result) {
  return record_text(Style::kPretty, result, write_inspect_result);
}

std::string proposal_to_pretty_json(const CleanupProposal& proposal) {
  return record_text(Style::kPretty, proposal, write_proposal);
}

Json cleanup_result_to_value(const CleanupResult& result) {
  Json v = Json::object();
  v["totalRequested"] = result.totalRequested;
  v["succeeded"] = result.succeeded;
  v["failed"] = result.failed;
  v["totalFreedBytes"] = result.totalFreedBytes;
  Json outcomes = Json::array();
  for (const CleanupOutcome& outcome : result.outcomes) {
    outcomes.push_back(cleanup_outcome_to_value(outcome));
  }
  v["outcomes"] = std::move(outcomes);
  if (!result.warnings.empty()) v["warnings"] = string_list(result.warnings);
  return v;
}

Json cleanup_outcome_to_value(const CleanupOutcome& outcome) {
  Json v = Json::object();
  v["id"] = outcome.id;
  v["path"] = outcome.path;
  v["success"] = outcome.success;
  v["freedBytes"] = outcome.freedBytes;
  v["error"] = optional_value(outcome.error);
  return v;
}

Json inspect_result_to_value(const InspectResult& result) {
  Json v = Json::object();
  v["path"] = result.path;
  v["totalFiles"] = result.totalFiles;
  v["totalDirs"] = result.totalDirs;
  Json entries = Json::array();
  for (const InspectEntry& entry : result.topEntries)
    entries.push_back(inspect_entry_to_value(entry));
  v["topEntries"] = std::move(entries);
  return v;
}

Json inspect_entry_to_value(const InspectEntry& entry) {
  Json v = Json::object();
  v["name"] = entry.name;
  v["path"] = entry.path;
  v["sizeBytes"] = entry.sizeBytes;
  v["isDir"] = entry.isDir;
  return v;
}

Json proposal_to_value(const CleanupProposal& proposal) {
  Json v = Json::object();
  v["proposalId"] = proposal.proposalId;
  v["createdAtEpoch"] = proposal.createdAtEpoch;
  v["action"] = proposal.action;
  v["itemIds"] = string_list(proposal.itemIds);
  Json previews = Json::array();
  for (const ProposalItemPreview& preview : proposal.itemsPreview) {
    previews.push_back(proposal_item_preview_to_value(preview));
  }
  v["itemsPreview"] = std::move(previews);
  v["totalBytes"] = proposal.totalBytes;
  v["hasCautionOrDirty"] = proposal.hasCautionOrDirty;
  return v;
}

Json proposal_item_preview_to_value(const ProposalItemPreview& preview) {
  Json v = Json::object();
  v["id"] = preview.id;
  v["name"] = preview.name;
  v["appLabel"] = preview.appLabel;
  v["path"] = preview.path;
  v["sizeBytes"] = preview.sizeBytes;
  v["heavyArtifactsBytes"] = preview.heavyArtifactsBytes;
  v["riskLevel"] = std::string(wire_name(preview.riskLevel));
  v["isDirty"] = optional_value(preview.isDirty);
  v["prState"] = optional_value(preview.prState);
  return v;
}

bool read_proposal_item_preview(json::Reader& reader, ProposalItemPreview& out) {
  ProposalItemPreview preview;
  if (!read_record(reader, preview, "ProposalItemPreview", kPreviewFields, kPreviewOptional,
                   read_preview_field)) {
    return false;
  }
  out = std::move(preview);
  return true;
}

ValueOrError<CleanupProposal> read_cleanup_proposal(std::string_view text) {
  json::Reader reader(text);
  CleanupProposal proposal;
  if (!read_record(reader, proposal, "CleanupProposal", kProposalFields, kProposalOptional,
                   read_proposal_field) ||
      !reader.finish()) {
    return ValueOrError<CleanupProposal>::failure(reader.error().text());
  }
  return proposal;
}

}  // namespace quillmere
