// Writes free JSON values (nlohmann::json trees) with object keys in ascending byte order.
#pragma once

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

}  // namespace quillmere::json
