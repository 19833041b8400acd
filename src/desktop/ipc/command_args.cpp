/*
 * Turns one command's JSON arguments into typed values, or into the error text that the page
 * receives. The readers for strings, flags and lists fetch their value through find, check its
 * JSON type before converting it, and pass a mismatch to fail, which adds the command and key. No
 * value is coerced from one type to another. The mode reader hands the whole argument object to
 * delete_mode_argument, while the settings reader works on a value its caller has already looked
 * up.
 */
#include "desktop/ipc/command_args.h"

#include <utility>

#include "json/record_reader.h"
#include "model/enum_json.h"

namespace quillmere {

std::string argument_error(std::string_view command, std::string_view key,
                           std::string_view reason) {
  // The key is written before the command although the parameters come the other way round. All
  // three are string views, so swapped arguments still compile.
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return text;
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
  std::string text = "command ";
  text.append(command).append(" missing required key ").append(key);
  return text;
}

const nlohmann::json* CommandArgs::find(std::string_view key) const {
  // A non-object holds no keys, so a required reader then reports its key as missing. The pointer
  // returned below refers into args_ and copies nothing.
  if (!args_.is_object()) return nullptr;
  const auto found = args_.find(key);
  return found == args_.end() ? nullptr : &*found;
}

ValueOrError<std::string> CommandArgs::text(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (!value)
    return ValueOrError<std::string>::failure(fail(key, missing_key_reason(command_, key)));
  // Checked first because get<std::string> throws on any other JSON type. A key holding null is
  // present, so it fails here as a mismatch and not as missing.
  if (!value->is_string()) {
    return ValueOrError<std::string>::failure(
        fail(key, json::invalid_type_text(*value, "a string")));
  }
  return value->get<std::string>();
}

ValueOrError<std::optional<std::string>> CommandArgs::optional_text(std::string_view key) const {
  using Result = ValueOrError<std::optional<std::string>>;
  const nlohmann::json* value = find(key);
  // Absent and null both succeed with no value: {} and {"email":null} give nullopt, while
  // {"email":5} fails below.
  if (!value || value->is_null()) return Result(std::nullopt);
  if (!value->is_string()) {
    return Result::failure(fail(key, json::invalid_type_text(*value, "a string")));
  }
  return Result(value->get<std::string>());
}

ValueOrError<bool> CommandArgs::flag(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (!value) return ValueOrError<bool>::failure(fail(key, missing_key_reason(command_, key)));
  if (!value->is_boolean()) {
    return ValueOrError<bool>::failure(fail(key, json::invalid_type_text(*value, "a boolean")));
  }
  return value->get<bool>();
}

ValueOrError<std::vector<std::string>> CommandArgs::text_list(std::string_view key) const {
  using Result = ValueOrError<std::vector<std::string>>;
  const nlohmann::json* value = find(key);
  if (!value) return Result::failure(fail(key, missing_key_reason(command_, key)));
  if (!value->is_array()) {
    return Result::failure(fail(key, json::invalid_type_text(*value, "a sequence")));
  }
  std::vector<std::string> texts;
  texts.reserve(value->size());
  for (const nlohmann::json& element : *value) {
    // One bad element fails the whole list: ["a",5] gives an error about the 5 under this key,
    // without its position, and the texts gathered so far are dropped.
    if (!element.is_string()) {
      return Result::failure(fail(key, json::invalid_type_text(element, "a string")));
    }
    texts.push_back(element.get<std::string>());
  }
  return texts;
}

ValueOrError<DeleteMode> CommandArgs::mode() const {
  return delete_mode_argument(args_, command_);
}

ValueOrError<AppSettings> CommandArgs::settings(std::string_view key, const nlohmann::json& value,
                                                const SettingsDefaults& defaults) const {
  // All three branches leave the error without command or key, so the single fail below wraps it
  // once; wrapping in a branch as well would double the prefix.
  ValueOrError<AppSettings> read = value.is_object() ? app_settings_from_object(value, defaults)
                                   : value.is_array()
                                       ? app_settings_from_array(value, defaults)
                                       : ValueOrError<AppSettings>::failure(
                                             json::invalid_type_text(value, "struct AppSettings"));
  if (!read.ok()) return ValueOrError<AppSettings>::failure(fail(key, read.error()));
  return read;
}

}  // namespace quillmere
