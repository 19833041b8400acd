// The one record reader: a record given as an object or an array, with the rules and texts for
// duplicate, missing, unknown and surplus fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/reader.h"

namespace quillmere::json {

// What a reader does with an array holding more elements than the record has fields.
enum class SurplusElement : std::uint8_t {
  // "trailing characters", at the first byte of the surplus element.
  kTrailingCharacters,
  // "invalid length N, expected fewer elements in array" (N counts the surplus element), at the
  // byte before it.
  kInvalidLength,
};

// What a reader does with fields that are not given.
enum class AbsentField : std::uint8_t {
  // Object form: "missing field `k`" for the first absent field in declaration order, at the
  // closing brace, except that a field of optional type may be absent and reads as empty. Array
  // form: every field needs its element; fewer fail with "invalid length N, expected struct R
  // with M elements" at the closing bracket.
  kFails,
  // Any field may be absent, as an object key or as a trailing array element; the caller learns
  // which were given (FieldsSeen) and fills the others.
  kAllowed,
};

// The rules in which record readers differ. Common to all: the value is an object or an array,
// anything else fails with "invalid type: X, expected struct R"; an object's keys may come in
// any order and are matched exactly; a key that names no field is skipped whatever its value; a
// key given twice fails with "duplicate field `k`" at the key's closing quote; an array holds
// the field values in declaration order. The defaults are those of a strict record.
struct RecordRules {
  SurplusElement surplus = SurplusElement::kTrailingCharacters;
  AbsentField absent = AbsentField::kFails;
};

// Which fields a read found, by index in declaration order.
using FieldsSeen = std::vector<bool>;

// What the field-independent part of a reader knows of a record.
struct RecordShape {
  std::string_view name;                   // "GhPr"; the expectation reads "struct GhPr"
  std::span<const std::string_view> keys;  // in declaration order
  std::span<const bool> may_be_absent;     // per field: absent from an object even under kFails
};

// Reads one record at the reader's position, calling read_field(i) to read the value of field i
// at the cursor; sets `seen` to the fields given. False on failure, the reader holding the error
// (its position as described above).
bool read_record_shape(Reader& reader, const RecordShape& shape, const RecordRules& rules,
                       FieldsSeen& seen, const std::function<bool(std::size_t)>& read_field);

// Takes field i from a parsed value; the error text when the value does not fit.
using TakeField =
    std::function<std::optional<std::string>(std::size_t index, const nlohmann::json& value)>;

// The same rules over a parsed object / array. Error texts carry no position; a value of another
// type fails with the invalid-type text. An array longer than the record fails before any of its
// elements is looked at. A parsed object cannot repeat a key; its keys are taken in byte order,
// so of two bad fields the one with the smaller key is reported. Nothing on success.
std::optional<std::string> take_record_object(const nlohmann::json& object,
                                              const RecordShape& shape, const RecordRules& rules,
                                              FieldsSeen& seen, const TakeField& take_field);
std::optional<std::string> take_record_array(const nlohmann::json& array, const RecordShape& shape,
                                             const RecordRules& rules, FieldsSeen& seen,
                                             const TakeField& take_field);

// "invalid type: X, expected {expected}", X as describe_value gives it.
std::string invalid_type_text(const nlohmann::json& value, std::string_view expected);

}  // namespace quillmere::json
