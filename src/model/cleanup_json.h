// The JSON forms of the cleanup, X-Ray and proposal records, and the proposal readers.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json/reader.h"
#include "json/record_writer.h"
#include "model/cleanup_records.h"
#include "model/value_or_error.h"

namespace quillmere {

// Text forms (keys in declaration order, absent optionals as null). `warnings` of a
// CleanupResult is left out entirely when empty and comes last, after `outcomes`, otherwise;
// every other key is always written. None of the writers can fail.
void write_cleanup_result(json::RecordWriter& w, const CleanupResult& result);
void write_inspect_result(json::RecordWriter& w, const InspectResult& result);
void write_proposal(json::RecordWriter& w, const CleanupProposal& proposal);

std::string cleanup_result_to_json(const CleanupResult& result);
std::string cleanup_result_to_pretty_json(const CleanupResult& result);
std::string inspect_result_to_json(const InspectResult& result);
std::string inspect_result_to_pretty_json(const InspectResult& result);
// The proposal file's content and the command line's proposal output.
std::string proposal_to_pretty_json(const CleanupProposal& proposal);

// Value forms: free values with object keys in ascending byte order; `warnings` left out when
// empty, as above.
nlohmann::json cleanup_result_to_value(const CleanupResult& result);
nlohmann::json cleanup_outcome_to_value(const CleanupOutcome& outcome);
nlohmann::json inspect_result_to_value(const InspectResult& result);
nlohmann::json inspect_entry_to_value(const InspectEntry& entry);
nlohmann::json proposal_to_value(const CleanupProposal& proposal);
nlohmann::json proposal_item_preview_to_value(const ProposalItemPreview& preview);

// Reads a whole proposal text: one object (keys in any order, exact names, unknown keys skipped
// whatever they hold, all seven required, none may be null) or an array of the seven values in
// declaration order; then only white space. Errors end with " at line L column C": "missing
// field `x`" (the first missing in declaration order), "duplicate field `x`", "invalid type: X,
// expected struct CleanupProposal", "invalid length N, expected struct CleanupProposal with 7
// elements", "trailing characters" (also for an eighth array element), and the reader's and
// the preview reader's texts. No partial record is returned.
ValueOrError<CleanupProposal> read_cleanup_proposal(std::string_view text);

// Reads one preview at the reader's position, the same way: seven required keys, `isDirty` and
// `prState` optional (absent or null reads as absent); the array form needs all nine elements.
// `riskLevel` goes through read_risk_level. On failure returns false and the reader holds the
// error.
bool read_proposal_item_preview(json::Reader& reader, ProposalItemPreview& out);

}  // namespace quillmere
