/*
 * Walks a JSON tree depth first and replays it as calls on a RecordWriter, which holds the text
 * being built. The compact and pretty entry points run the same walk and differ only in the style
 * given to a writer of their own, whose text they take once the walk is done.
 */
#include "json/value_writer.h"

namespace quillmere::json {

void write_value(RecordWriter& w, const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object:
      w.begin_object();
      for (const auto& [k, v] : value.items()) {
        w.key(k);
        write_value(w, v);
      }
      w.end_object();
      break;
    case nlohmann::json::value_t::array:
      w.begin_array();
      for (const auto& v : value) write_value(w, v);
      w.end_array();
      break;
    case nlohmann::json::value_t::string:
      w.string(value.get_ref<const std::string&>());
      break;
    case nlohmann::json::value_t::boolean:
      w.boolean(value.get<bool>());
      break;
    case nlohmann::json::value_t::number_integer:
      w.i64(value.get<std::int64_t>());
      break;
    case nlohmann::json::value_t::number_unsigned:
      w.u64(value.get<std::uint64_t>());
      break;
    case nlohmann::json::value_t::number_float:
      w.f64(value.get<double>());
      break;
    // A binary or discarded value has no JSON text form, so both become null, which keeps the
    // object or array around them complete.
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
    case nlohmann::json::value_t::binary:
      w.null();
      break;
  }
}

std::string value_to_json(const nlohmann::json& value) {
  RecordWriter w(RecordWriter::Style::kCompact);
  write_value(w, value);
  return w.take();
}

std::string value_to_pretty_json(const nlohmann::json& value) {
  RecordWriter w(RecordWriter::Style::kPretty);
  write_value(w, value);
  return w.take();
}

}  // namespace quillmere::json
