// Reading RiskLevel and DeleteMode back from JSON: wire-name texts, JSON text and parsed arguments.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "json/reader.h"
#include "model/enums.h"
#include "model/value_or_error.h"

namespace quillmere {

// Exact, case-sensitive match of the whole `text` against the four wire names. Anything else:
// "unknown variant `{text}`, expected one of `safe_zero_loss`, `history_old`,
// `caution_backup`, `protected_active`" (no position).
ValueOrError<RiskLevel> risk_level_variant(std::string_view text);

// The same for the two DeleteMode names: "unknown variant `{text}`, expected `recycle_bin` or
// `permanent`".
ValueOrError<DeleteMode> delete_mode_variant(std::string_view text);

// Read one value at the reader's current position: the wire name as a JSON string, or a
// one-key object {"<wire name>": null}. On failure they return false and the reader holds the
// error (its text ends with " at line L column C"): "EOF while parsing a value", "expected
// value", "key must be a string", "expected `:`", "EOF while parsing an object", the
// unknown-variant texts above, "invalid type: X, expected unit" for a non-null member value.
// Numbers (indexes) and other case spellings are refused; there is no default.
bool read_risk_level(json::Reader& reader, RiskLevel& out);
bool read_delete_mode(json::Reader& reader, DeleteMode& out);

// The same two, under the name by which the record readers (json/record_codec.h) read enum
// fields.
inline bool read_wire_name(json::Reader& reader, RiskLevel& out) {
  return read_risk_level(reader, out);
}
inline bool read_wire_name(json::Reader& reader, DeleteMode& out) {
  return read_delete_mode(reader, out);
}

// The `mode` argument of a dashboard command, from the command's parsed argument object
// `args`. Accepts the wire name as a string or an object with exactly one key (the wire name)
// whose value is null. Every failure reads "invalid args `mode` for command `{command}`:
// {why}", `why` being "command {command} missing required key mode" (no `mode` key, or `args`
// not an object), "invalid value: map, expected map with a single key", "invalid type: X,
// expected string or map", "invalid type: X, expected unit" or the unknown-variant text.
ValueOrError<DeleteMode> delete_mode_argument(const nlohmann::json& args, std::string_view command);

}  // namespace quillmere
