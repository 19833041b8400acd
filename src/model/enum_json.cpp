/*
 * Turns JSON back into RiskLevel and DeleteMode values, from text at a reader's position or from
 * an already parsed argument object. Both routes accept a wire name as a string or as the single
 * key of an object whose value is null, and both end in match_name, which compares against
 * `wire_name`. They differ in reporting: the reader route leaves the error in the reader, while
 * the argument route returns it with a prefix naming the command.
 */
#include "model/enum_json.h"

#include <string>

namespace quillmere {

namespace {

// Only values listed here can be read back. An enumerator added to the enum but not to this array
// could be written yet would be refused as an unknown variant.
constexpr RiskLevel kRiskLevels[] = {RiskLevel::kSafeZeroLoss, RiskLevel::kHistoryOld,
                                     RiskLevel::kCautionBackup, RiskLevel::kProtectedActive};
constexpr DeleteMode kDeleteModes[] = {DeleteMode::kRecycleBin, DeleteMode::kPermanent};

std::string unit_type_error(const nlohmann::json& value) {
  return "invalid type: " + json::describe_value(value) + ", expected unit";
}

// The string form or the one-key object form {"name": null}, at the reader's position.
template <typename E>
bool read_variant(json::Reader& reader, E& out, ValueOrError<E> (*to_variant)(std::string_view)) {
  // `out` is set as soon as the name matches. In the object form later checks can still fail, so a
  // caller must not use `out` after a false return.
  auto map_name = [&](const std::string& name) {
    ValueOrError<E> mapped = to_variant(name);
    if (!mapped.ok()) return reader.fail(mapped.error());
    out = mapped.value();
    return true;
  };

  reader.skip_white_space();
  std::optional<char> next = reader.peek();
  // The first character picks the form: a quote means a string, a brace the object form, and
  // anything else fails, so `1` gives "expected value".
  if (!next) return reader.fail_syntax("EOF while parsing a value");
  if (*next == '"') {
    std::string name;
    return reader.parse_string(name) && map_name(name);
  }
  if (*next != '{') return reader.fail_syntax("expected value");

  reader.advance();
  reader.skip_white_space();
  next = reader.peek();
  if (!next) return reader.fail_syntax("EOF while parsing a value");
  if (*next == '}') return reader.fail_syntax("expected value");
  if (*next != '"') return reader.fail_syntax("key must be a string");
  std::string name;
  // The name is mapped before the colon is looked at, so `{"x" 1}` reports the unknown variant
  // `x`, not the missing colon.
  if (!reader.parse_string(name) || !map_name(name)) return false;

  reader.skip_white_space();
  next = reader.peek();
  if (!next) return reader.fail_syntax("EOF while parsing an object");
  if (*next != ':') return reader.fail_syntax("expected `:`");
  reader.advance();

  // No variant carries data: the member's value must be null.
  reader.skip_white_space();
  // A non-null value is read completely so that the message can describe it; if that value is
  // itself malformed, its own syntax error is reported instead.
  if (!reader.take_null()) {
    nlohmann::json value;
    if (!reader.read_value(value)) return false;
    return reader.fail(unit_type_error(value));
  }

  reader.skip_white_space();
  next = reader.peek();
  if (!next) return reader.fail_syntax("EOF while parsing an object");
  // A comma also lands here, which is how a second member is refused.
  if (*next != '}') return reader.fail_syntax("expected value");
  reader.advance();
  return true;
}

// Compares with the names `wire_name` gives, so no second table of names is needed for matching.
// `Permanent` matches nothing and yields "unknown variant `Permanent`, expected `recycle_bin` or
// `permanent`".
template <typename E, std::size_t N>
ValueOrError<E> match_name(std::string_view text, const E (&values)[N], std::string expected) {
  for (E v : values) {
    if (wire_name(v) == text) return v;
  }
  return ValueOrError<E>::failure("unknown variant `" + std::string(text) + "`, expected " +
                                  expected);
}

}  // namespace

ValueOrError<RiskLevel> risk_level_variant(std::string_view text) {
  // The expected names are spelled out by hand and must be kept in step with the wire names.
  return match_name(text, kRiskLevels,
                    "one of `safe_zero_loss`, `history_old`, `caution_backup`, "
                    "`protected_active`");
}

ValueOrError<DeleteMode> delete_mode_variant(std::string_view text) {
  return match_name(text, kDeleteModes, "`recycle_bin` or `permanent`");
}

bool read_risk_level(json::Reader& reader, RiskLevel& out) {
  return read_variant(reader, out, &risk_level_variant);
}

bool read_delete_mode(json::Reader& reader, DeleteMode& out) {
  return read_variant(reader, out, &delete_mode_variant);
}

ValueOrError<DeleteMode> delete_mode_argument(const nlohmann::json& args,
                                              std::string_view command) {
  // Copied into a string because the messages below are built with `+`, which does not join a
  // string and a string_view.
  const std::string name(command);
  auto failure = [&](const std::string& why) {
    return ValueOrError<DeleteMode>::failure("invalid args `mode` for command `" + name +
                                             "`: " + why);
  };

  if (!args.is_object()) return failure("command " + name + " missing required key mode");
  const auto found = args.find("mode");
  if (found == args.end()) return failure("command " + name + " missing required key mode");
  const nlohmann::json& mode = *found;

  if (mode.is_string()) {
    ValueOrError<DeleteMode> mapped = delete_mode_variant(mode.get_ref<const std::string&>());
    return mapped.ok() ? mapped : failure(mapped.error());
  }
  if (!mode.is_object()) {
    return failure("invalid type: " + json::describe_value(mode) + ", expected string or map");
  }
  // Refuses the empty object as well as one with several keys, so `begin()` below points at a real
  // member.
  if (mode.size() != 1) return failure("invalid value: map, expected map with a single key");
  const auto member = mode.begin();
  ValueOrError<DeleteMode> mapped = delete_mode_variant(member.key());
  // The name is checked before the value, so `{"x": 1}` reports the unknown variant, not the wrong
  // type.
  if (!mapped.ok()) return failure(mapped.error());
  if (!member.value().is_null()) return failure(unit_type_error(member.value()));
  return mapped;
}

}  // namespace quillmere
