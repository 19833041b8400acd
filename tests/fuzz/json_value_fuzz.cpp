// Fuzzes the strict JSON reader on whole free values: what it accepts, the writers write and it
// reads back the same; what it refuses, it points at a byte of the text.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "json/reader.h"
#include "json/value_writer.h"

namespace quillmere::fuzz {
namespace {

void check_writers_round_trip(const nlohmann::json& value) {
  const std::string compact = json::value_to_json(value);
  const json::ParsedValue again = json::parse_value(compact);
  FUZZ_CHECK(again.ok(), again.error.text() + "\n" + compact);
  FUZZ_CHECK(same_value(*again.value, value), compact);
  FUZZ_CHECK(json::value_to_json(*again.value) == compact, compact);

  const std::string pretty = json::value_to_pretty_json(value);
  const json::ParsedValue pretty_again = json::parse_value(pretty);
  FUZZ_CHECK(pretty_again.ok(), pretty_again.error.text() + "\n" + pretty);
  FUZZ_CHECK(same_value(*pretty_again.value, value), pretty);
}

// The properties for one input.
void check_value_text(std::string_view text) {
  const json::ParsedValue parsed = json::parse_value(text);
  if (!parsed.ok()) {
    check_error_position(text, parsed.error);
    return;
  }
  check_writers_round_trip(*parsed.value);
  // A second, independent reader: whatever the strict one accepts is JSON with the same value
  // (numbers compared by value: the two keep "-0" and huge integers in different kinds).
  const nlohmann::json other = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  FUZZ_CHECK(!other.is_discarded(), json::value_to_json(*parsed.value));
  FUZZ_CHECK(other == *parsed.value, json::value_to_json(*parsed.value) + "\n" + other.dump());
}

}  // namespace
}  // namespace quillmere::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quillmere::fuzz::check_value_text(quillmere::fuzz::as_text(data, size));
  return 0;
}
