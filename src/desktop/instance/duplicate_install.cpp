/*
 * Builds the warning about a second installation, turns it into JSON and reports it. A warning
 * made by duplicate_install_message goes to report_duplicate_install, which uses the shared state
 * to tell a new duplicate from a known one, and only a new one reaches the file and the
 * notification. The stored warning is what duplicate_install_warning_reply later hands to the
 * page.
 */
#include "desktop/instance/duplicate_install.h"

#include <optional>

#include "desktop/instance/install_origin.h"
#include "desktop/instance/instance_files.h"
#include "files/path_key.h"
#include "json/record_codec.h"
#include "text/text.h"

namespace quillmere {

// The names are the JSON keys and their order is the output order, in both the compact and the
// pretty form. The argument is only a tag that selects this overload by type.
constexpr auto json_fields(std::type_identity<DuplicateInstallWarning>) {
  return json::RecordFields{
      "DuplicateInstallWarning",
      json::field("activePath", &DuplicateInstallWarning::activePath),
      json::field("activeOrigin", &DuplicateInstallWarning::activeOrigin),
      json::field("duplicatePath", &DuplicateInstallWarning::duplicatePath),
      json::field("duplicateOrigin", &DuplicateInstallWarning::duplicateOrigin),
      json::field("message", &DuplicateInstallWarning::message),
  };
}

// For an npm duplicate at /a/q and a directly installed active copy at /b/q the message begins
// "Instalacao duplicada detectada (npm / npx em /a/q). A instancia ativa e Instalador direto
// (/b/q). ", followed by the npm advice.
DuplicateInstallWarning duplicate_install_message(std::string_view active_path,
                                                  std::string_view active_origin,
                                                  std::string_view duplicate_path,
                                                  std::string_view duplicate_origin) {
  DuplicateInstallWarning warning;
  warning.activePath = text::to_text_lossy(active_path);
  warning.activeOrigin = text::to_text_lossy(active_origin);
  warning.duplicatePath = text::to_text_lossy(duplicate_path);
  warning.duplicateOrigin = text::to_text_lossy(duplicate_origin);
  warning.message = "Instalacao duplicada detectada (";
  warning.message += install_origin_label(duplicate_origin);
  warning.message += " em " + warning.duplicatePath + "). A instancia ativa e ";
  warning.message += install_origin_label(active_origin);
  warning.message += " (" + warning.activePath + "). ";
  warning.message += install_origin_advice(duplicate_origin);
  return warning;
}

std::string duplicate_warning_json(const DuplicateInstallWarning& warning) {
  return json::record_text(warning, json::RecordWriter::Style::kCompact);
}

std::string write_duplicate_warning(const DuplicateInstallWarning& warning) {
  return json::record_text(warning, json::RecordWriter::Style::kPretty);
}

bool report_duplicate_install(AppState& state, const DuplicateInstallWarning& warning,
                              const std::string& dir, DesktopShell& shell) {
  // Duplicates are told apart by this key alone, so a changed origin or message for the same path
  // does not count as new.
  const std::string key = path_key(warning.duplicatePath);
  std::optional<bool> added = state.reported_duplicates.with_lock(
      [&](std::unordered_set<std::string>& reported) { return reported.insert(key).second; });
  const bool is_new = added.value_or(false);
  // Done for known duplicates too, so the state holds the latest warning even when nothing is
  // shown.
  state.duplicate_warning.set(warning);
  if (is_new) {
    write_instance_file(dir, duplicate_warning_file_path(dir), write_duplicate_warning(warning));
    shell.show_notification(kDuplicateInstallTitle, warning.message);
  }
  return is_new;
}

// The text "null" is itself valid JSON, so the page can parse the answer in either case.
IpcReply duplicate_install_warning_reply(AppState& state) {
  std::optional<DuplicateInstallWarning> warning = get_duplicate_install_warning(state);
  return IpcReply::value(warning ? duplicate_warning_json(*warning) : std::string("null"));
}

}  // namespace quillmere
