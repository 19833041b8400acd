// Small pieces shared by the record writers: a record's text in one style, and value builders.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/record_writer.h"

namespace quillmere::json_form {

// `record` written by `write(RecordWriter&, const Record&)` in `style`, as one text.
template <typename Record, typename WriteFn>
std::string record_text(json::RecordWriter::Style style, const Record& record, WriteFn write) {
  json::RecordWriter w(style);
  write(w, record);
  return w.take();
}

// The value of an optional field: its value, or null when absent.
template <typename T>
nlohmann::json optional_value(const std::optional<T>& v) {
  return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

// A list of texts as an array value, in list order.
inline nlohmann::json string_list(const std::vector<std::string>& list) {
  nlohmann::json out = nlohmann::json::array();
  for (const std::string& s : list) out.push_back(s);
  return out;
}

}  // namespace quillmere::json_form
