// Writes free JSON values (nlohmann::json trees) with object keys in ascending byte order.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "json/record_writer.h"

namespace quillmere::json {

// Writes `value` into `w`. Objects list their keys in ascending order of their UTF-8 bytes at
// every depth (nlohmann::json's std::map keeps them so); integers keep their sign and width;
// floats follow append_f64. Strings are written as stored: build values from valid UTF-8.
void write_value(RecordWriter& w, const nlohmann::json& value);

// `value` as compact text.
std::string value_to_json(const nlohmann::json& value);

// `value` as pretty text (two-space indent, no final line feed).
std::string value_to_pretty_json(const nlohmann::json& value);

// The value of an optional: what it holds, or null when it is empty.
template <typename T>
nlohmann::json optional_value(const std::optional<T>& v) {
  return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

}  // namespace quillmere::json
