/*
 * Converts the cleanup, inspection and proposal records to JSON text or JSON values, and reads
 * proposals back. Each `json_fields` overload pairs JSON keys with member pointers, and the
 * functions below it pass a record to the shared codec, which finds the list through the record's
 * type. Because writers and readers use the same list, a key added or renamed there changes both
 * directions together. Nothing is kept between calls; the only state is the writer or reader the
 * caller passes in.
 */
#include "model/cleanup_json.h"

#include <type_traits>

#include "json/record_codec.h"
#include "model/enum_json.h"

namespace quillmere {

// The field lists of the cleanup records, in declaration order. They stay outside an anonymous
// namespace: json/record_codec.h finds them by argument-dependent lookup.

constexpr auto json_fields(std::type_identity<CleanupOutcome>) {
  // The parameter is an empty tag that carries the record type. Its template argument belongs to
  // this namespace, which is what lets lookup from the codec reach this overload. Entry order is
  // the key order of the text form, so moving an entry changes the output.
  return json::RecordFields{
      "CleanupOutcome",
      json::field("id", &CleanupOutcome::id),
      json::field("path", &CleanupOutcome::path),
      json::field("success", &CleanupOutcome::success),
      json::field("freedBytes", &CleanupOutcome::freedBytes),
      json::field("error", &CleanupOutcome::error),
  };
}

// `outcomes` holds records of the type listed above, so a change to that list also changes this
// output. `warnings` uses `field_unless_empty`: with no warnings the key is absent, not an empty
// array, and a consumer must accept both shapes.
constexpr auto json_fields(std::type_identity<CleanupResult>) {
  return json::RecordFields{
      "CleanupResult",
      json::field("totalRequested", &CleanupResult::totalRequested),
      json::field("succeeded", &CleanupResult::succeeded),
      json::field("failed", &CleanupResult::failed),
      json::field("totalFreedBytes", &CleanupResult::totalFreedBytes),
      json::field("outcomes", &CleanupResult::outcomes),
      json::field_unless_empty("warnings", &CleanupResult::warnings),
  };
}

// None of these fields is optional, so no null appears in an entry.
constexpr auto json_fields(std::type_identity<InspectEntry>) {
  return json::RecordFields{
      "InspectEntry",
      json::field("name", &InspectEntry::name),
      json::field("path", &InspectEntry::path),
      json::field("sizeBytes", &InspectEntry::sizeBytes),
      json::field("isDir", &InspectEntry::isDir),
  };
}

// The elements of `topEntries` are written through the InspectEntry list, in vector order; no
// sorting or trimming happens here.
constexpr auto json_fields(std::type_identity<InspectResult>) {
  return json::RecordFields{
      "InspectResult",
      json::field("path", &InspectResult::path),
      json::field("totalFiles", &InspectResult::totalFiles),
      json::field("totalDirs", &InspectResult::totalDirs),
      json::field("topEntries", &InspectResult::topEntries),
  };
}

// When a preview is read from an array, position replaces the key, so entry order is part of the
// input format too: `riskLevel` is the seventh element and `prState` the ninth. Inserting an entry
// in the middle would shift the later ones.
constexpr auto json_fields(std::type_identity<ProposalItemPreview>) {
  return json::RecordFields{
      "ProposalItemPreview",
      json::field("id", &ProposalItemPreview::id),
      json::field("name", &ProposalItemPreview::name),
      json::field("appLabel", &ProposalItemPreview::appLabel),
      json::field("path", &ProposalItemPreview::path),
      json::field("sizeBytes", &ProposalItemPreview::sizeBytes),
      json::field("heavyArtifactsBytes", &ProposalItemPreview::heavyArtifactsBytes),
      json::field("riskLevel", &ProposalItemPreview::riskLevel),
      json::field("isDirty", &ProposalItemPreview::isDirty),
      json::field("prState", &ProposalItemPreview::prState),
  };
}

// Order also decides which missing key is reported first: reading `{}` complains about
// `proposalId`. `action` is plain text at this level, so an unknown action name passes the reader
// and has to be refused later.
constexpr auto json_fields(std::type_identity<CleanupProposal>) {
  return json::RecordFields{
      "CleanupProposal",
      json::field("proposalId", &CleanupProposal::proposalId),
      json::field("createdAtEpoch", &CleanupProposal::createdAtEpoch),
      json::field("action", &CleanupProposal::action),
      json::field("itemIds", &CleanupProposal::itemIds),
      json::field("itemsPreview", &CleanupProposal::itemsPreview),
      json::field("totalBytes", &CleanupProposal::totalBytes),
      json::field("hasCautionOrDirty", &CleanupProposal::hasCautionOrDirty),
  };
}

namespace {

using Style = json::RecordWriter::Style;

}  // namespace

// Writes into the caller's writer, whose style applies, so the record can be one part of a larger
// text.
void write_cleanup_result(json::RecordWriter& w, const CleanupResult& result) {
  json::write_record(w, result);
}

void write_inspect_result(json::RecordWriter& w, const InspectResult& result) {
  json::write_record(w, result);
}

void write_proposal(json::RecordWriter& w, const CleanupProposal& proposal) {
  json::write_record(w, proposal);
}

// Goes from record to finished text in one call, with no writer for the caller to manage.
std::string cleanup_result_to_json(const CleanupResult& result) {
  return json::record_text(result, Style::kCompact);
}

std::string cleanup_result_to_pretty_json(const CleanupResult& result) {
  return json::record_text(result, Style::kPretty);
}

std::string inspect_result_to_json(const InspectResult& result) {
  return json::record_text(result, Style::kCompact);
}

std::string inspect_result_to_pretty_json(const InspectResult& result) {
  return json::record_text(result, Style::kPretty);
}

// Uses the same field list as read_cleanup_proposal, so the keys written here are the ones that
// function requires.
std::string proposal_to_pretty_json(const CleanupProposal& proposal) {
  return json::record_text(proposal, Style::kPretty);
}

// A `nlohmann::json` object keeps its keys sorted, so the order differs from the text form:
// `failed` comes first here, `totalRequested` first in the text.
nlohmann::json cleanup_result_to_value(const CleanupResult& result) {
  return json::record_value(result);
}

nlohmann::json cleanup_outcome_to_value(const CleanupOutcome& outcome) {
  return json::record_value(outcome);
}

nlohmann::json inspect_result_to_value(const InspectResult& result) {
  return json::record_value(result);
}

nlohmann::json inspect_entry_to_value(const InspectEntry& entry) {
  return json::record_value(entry);
}

nlohmann::json proposal_to_value(const CleanupProposal& proposal) {
  return json::record_value(proposal);
}

nlohmann::json proposal_item_preview_to_value(const ProposalItemPreview& preview) {
  return json::record_value(preview);
}

// Does not check what follows the preview, since the reader may be in the middle of a larger text.
bool read_proposal_item_preview(json::Reader& reader, ProposalItemPreview& out) {
  return json::read_record(reader, out);
}

ValueOrError<CleanupProposal> read_cleanup_proposal(std::string_view text) {
  json::Reader reader(text);
  CleanupProposal proposal;
  // The order matters: `finish` runs only after the record was read, and it turns anything but
  // white space after the record into an error. Without it, a valid proposal followed by stray
  // text would be accepted.
  if (!json::read_record(reader, proposal) || !reader.finish()) {
    // The partly filled local `proposal` is dropped here, so the caller gets either a whole record
    // or the error text.
    return ValueOrError<CleanupProposal>::failure(reader.error().text());
  }
  return proposal;
}

}  // namespace quillmere
