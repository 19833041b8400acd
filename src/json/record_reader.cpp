/*
 * Matches a JSON value, given as an object or an array, to the fields of a record, either while a
 * Reader walks the text or over an already parsed value. The record is known here only as a
 * RecordShape, and the caller's callback deals with the value of the field whose index it is
 * handed. An object is judged complete by the fields marked in `seen`, an array by its number of
 * elements. Both routes build their messages with the same helpers, so the wording agrees.
 */
#include "json/record_reader.h"

#include <algorithm>

namespace quillmere::json {
namespace {

std::string expectation(const RecordShape& shape) {
  return "struct " + std::string(shape.name);
}

// The index of `key` among the shape's keys; the field count for a key that names no field.
std::size_t index_of(const RecordShape& shape, std::string_view key) {
  return static_cast<std::size_t>(std::find(shape.keys.begin(), shape.keys.end(), key) -
                                  shape.keys.begin());
}

std::string surplus_text(const RecordRules& rules, std::size_t length) {
  if (rules.surplus == SurplusElement::kTrailingCharacters) return "trailing characters";
  return "invalid length " + std::to_string(length) + ", expected fewer elements in array";
}

std::string short_array_text(const RecordShape& shape, std::size_t length) {
  return "invalid length " + std::to_string(length) + ", expected " + expectation(shape) +
         " with " + std::to_string(shape.keys.size()) + " elements";
}

// The first absent field that must be given, in declaration order.
std::optional<std::string> missing_field(const RecordShape& shape, const RecordRules& rules,
                                         const FieldsSeen& seen) {
  if (rules.absent == AbsentField::kAllowed) return std::nullopt;
  for (std::size_t i = 0; i < shape.keys.size(); ++i) {
    // `seen` and `may_be_absent` are indexed like `keys`, so both must have an entry for each key.
    if (!seen[i] && !shape.may_be_absent[i]) {
      return "missing field `" + std::string(shape.keys[i]) + "`";
    }
  }
  return std::nullopt;
}

}  // namespace

std::string invalid_type_text(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + describe_value(value) + ", expected " + std::string(expected);
}

bool read_record_shape(Reader& reader, const RecordShape& shape, const RecordRules& rules,
                       FieldsSeen& seen, const std::function<bool(std::size_t)>& read_field) {
  const std::size_t count = shape.keys.size();
  const std::string expected = expectation(shape);
  seen.assign(count, false);

  // The form is settled before anything is consumed; whatever is not an array goes to read_object,
  // which gets the same expectation text.
  if (reader.peek_array()) {
    std::size_t given = 0;
    const bool ok = reader.read_array(expected, [&](std::size_t index) {
      // Must come before `seen[index]` and read_field, which have no entry for a surplus element.
      // With 3 fields the fourth element arrives as index 3 and is reported as length 4, however
      // many more follow.
      if (index >= count) {
        // A syntax error points at the surplus element itself, a length error before it.
        if (rules.surplus == SurplusElement::kTrailingCharacters) {
          return reader.fail_syntax(surplus_text(rules, index + 1));
        }
        return reader.fail(surplus_text(rules, index + 1));
      }
      // Leaves the element count behind once the array ends; it stays 0 for an empty array.
      given = index + 1;
      seen[index] = true;
      return read_field(index);
    });
    if (!ok) return false;
    // Only the count matters here, so may_be_absent does not excuse a short array: 2 elements for
    // 3 fields fail even if the third may be absent from an object.
    if (given < count && rules.absent == AbsentField::kFails) {
      return reader.fail(short_array_text(shape, given));
    }
    return true;
  }

  const bool ok = reader.read_object(expected, [&](const std::string& key) {
    const std::size_t index = index_of(shape, key);
    // Tested before `seen` is indexed, since `count` lies past its end. It also means that an
    // unknown key may repeat without counting as a duplicate.
    if (index == count) return reader.skip_value();
    // Checked before read_field, so a second value never reaches the field already read.
    if (seen[index]) return reader.fail_at_key("duplicate field `" + key + "`");
    seen[index] = true;
    return read_field(index);
  });
  if (!ok) return false;
  if (std::optional<std::string> missing = missing_field(shape, rules, seen)) {
    return reader.fail(std::move(*missing));
  }
  return true;
}

std::optional<std::string> take_record_object(const nlohmann::json& object,
                                              const RecordShape& shape, const RecordRules& rules,
                                              FieldsSeen& seen, const TakeField& take_field) {
  if (!object.is_object()) return invalid_type_text(object, expectation(shape));
  seen.assign(shape.keys.size(), false);
  for (const auto& [key, value] : object.items()) {
    const std::size_t index = index_of(shape, key);
    if (index == shape.keys.size()) continue;
    if (std::optional<std::string> error = take_field(index, value)) return error;
    // Marked only after the value was taken, so on an error `seen` lacks the failing field;
    // read_record_shape marks it beforehand.
    seen[index] = true;
  }
  return missing_field(shape, rules, seen);
}

std::optional<std::string> take_record_array(const nlohmann::json& array, const RecordShape& shape,
                                             const RecordRules& rules, FieldsSeen& seen,
                                             const TakeField& take_field) {
  if (!array.is_array()) return invalid_type_text(array, expectation(shape));
  const std::size_t count = shape.keys.size();
  // Unlike the streaming form this knows the whole length: 5 elements for 3 fields give "invalid
  // length 5", not 4. `seen` is still untouched when this fails.
  if (array.size() > count) return surplus_text(rules, array.size());
  seen.assign(count, false);
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (std::optional<std::string> error = take_field(i, array[i])) return error;
    seen[i] = true;
  }
  if (array.size() < count && rules.absent == AbsentField::kFails) {
    return short_array_text(shape, array.size());
  }
  return std::nullopt;
}

}  // namespace quillmere::json
