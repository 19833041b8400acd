/*
 * Answers the page's two update commands, using an UpdateEnvironment that supplies the
 * configuration, the store test and the restart. Both commands ask the store test first, then
 * create an Updater and let it check the feed. The check turns the outcome into a JSON record,
 * whereas the installation goes on to download, replace the program and restart it. No state is
 * kept between the two commands.
 */
#include "desktop/updates/update_commands.h"

#include "json/record_codec.h"
#include "network_settings/network_settings.h"
#include "platform/os_info.h"
#include "platform/program_restart.h"
#include "platform/store_install.h"
#include "version/version.h"

namespace quillmere {

// The field list that record_text uses to write the record; the names are the JSON keys the page
// reads, so renaming one changes the page's interface.
constexpr auto json_fields(std::type_identity<UpdateCheckResult>) {
  return json::RecordFields{
      "UpdateCheckResult",
      json::field("available", &UpdateCheckResult::available),
      json::field("currentVersion", &UpdateCheckResult::currentVersion),
      json::field("version", &UpdateCheckResult::version),
      json::field("body", &UpdateCheckResult::body),
      json::field("managedByStore", &UpdateCheckResult::managedByStore),
  };
}

std::string write_update_check_result(const UpdateCheckResult& result) {
  return json::record_text(result, json::RecordWriter::Style::kCompact);
}

UpdateEnvironment system_update_environment() {
  UpdateEnvironment environment;
  environment.config.feed_base_url = kUpdateFeedBaseUrl;
  environment.config.public_key = kUpdatePublicKey;
  environment.config.ca_bundle = kCaBundle;
  environment.config.current_version = kVersion;
  // The same recorded start command gives the path to replace here and the program to start in
  // restart, so the restart runs the file just installed.
  environment.config.executable = platform::start_command().executable;
  environment.config.target = platform::release_target();
  environment.is_store_install = [] { return platform::is_store_install(); };
  environment.restart = [] { return platform::restart_program(platform::start_command()); };
  return environment;
}

IpcReply check_for_update(const UpdateEnvironment& environment) {
  UpdateCheckResult result;
  // Set before the store test so that the early answer carries the version as well.
  result.currentVersion = environment.config.current_version;
  if (environment.is_store_install()) {
    result.managedByStore = true;
    return IpcReply::value(write_update_check_result(result));
  }
  ValueOrError<Updater> updater = Updater::create(environment.config);
  if (!updater.ok()) return IpcReply::error("Updater init failed: " + updater.error());
  ValueOrError<std::optional<ReleaseOffer>> offer = updater.value().check();
  if (!offer.ok()) return IpcReply::error("Update check failed: " + offer.error());
  // There are two levels here: offer.ok() says the feed could be read, and an empty optional
  // inside it means that nothing newer exists, which is a normal answer.
  if (offer.value()) {
    result.available = true;
    result.version = offer.value()->version;
    result.body = offer.value()->notes;
  }
  return IpcReply::value(write_update_check_result(result));
}

IpcReply install_update(const UpdateEnvironment& environment) {
  if (environment.is_store_install()) return IpcReply::error(kUpdatesManagedError);
  ValueOrError<Updater> updater = Updater::create(environment.config);
  if (!updater.ok()) return IpcReply::error("Updater init failed: " + updater.error());
  // Checks again instead of relying on an earlier check_for_update, so the address and signature
  // used are those the feed gives now.
  ValueOrError<std::optional<ReleaseOffer>> offer = updater.value().check();
  if (!offer.ok()) return IpcReply::error("Update check failed: " + offer.error());
  if (!offer.value()) return IpcReply::error("Already up to date");
  std::optional<std::string> failure = updater.value().download_and_install(*offer.value());
  if (failure) return IpcReply::error("Failed to install update: " + *failure);
  // A successful restart does not come back, so reaching the next line means it failed. The new
  // file is already in place by then, which is why the text asks for a manual start instead of
  // another installation.
  platform::SysError restarted = environment.restart();
  return IpcReply::error(
      "Failed to install update: the new version is in place, but starting it "
      "failed (" +
      restarted.message + "); start the program again");
}

}  // namespace quillmere
