// Reads one dashboard command's arguments from the page's argument object, with the texts of
// an argument error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/enums.h"
#include "model/value_or_error.h"
#include "stores/app_settings.h"

namespace quillmere {

// "invalid args `{key}` for command `{command}`: {reason}".
std::string argument_error(std::string_view command, std::string_view key, std::string_view reason);

// The reason for an absent key: "command {command} missing required key {key}".
std::string missing_key_reason(std::string_view command, std::string_view key);

// The arguments of one call. Each reader looks up its key (keys the command does not declare
// are never looked at) and fails with argument_error: the missing-key reason when the key is
// absent, else the JSON reader's description of the mismatch ("invalid type: integer `5`,
// expected a string"). A command reads its keys in its declared order and stops at the first
// failure. Holds a reference to `args`, which must outlive it.
class CommandArgs {
 public:
  // `args` is the parsed argument object; any other value has no keys.
  CommandArgs(std::string_view command, const nlohmann::json& args)
      : command_(command), args_(args) {}

  const std::string& command() const { return command_; }

  // The value under `key`; null when the key is absent (a key holding null gives that null).
  const nlohmann::json* find(std::string_view key) const;

  // A JSON string.
  ValueOrError<std::string> text(std::string_view key) const;
  // A JSON string, or none when the key holds null or is absent.
  ValueOrError<std::optional<std::string>> optional_text(std::string_view key) const;
  // true or false.
  ValueOrError<bool> flag(std::string_view key) const;
  // An array whose elements are all strings; empty is fine.
  ValueOrError<std::vector<std::string>> text_list(std::string_view key) const;
  // `mode`: a DeleteMode wire name, as delete_mode_argument reads it.
  ValueOrError<DeleteMode> mode() const;
  // An AppSettings given as `value` (an object, or an array of the values in declaration order);
  // absent keys take theirs from `defaults`. Fails with the settings reader's text under `key`.
  ValueOrError<AppSettings> settings(std::string_view key, const nlohmann::json& value,
                                     const SettingsDefaults& defaults) const;

 private:
  std::string fail(std::string_view key, std::string_view reason) const {
    return argument_error(command_, key, reason);
  }

  std::string command_;
  const nlohmann::json& args_;
};

}  // namespace quillmere
