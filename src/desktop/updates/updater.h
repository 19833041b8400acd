// The program's own updater: asks the feed for the latest release, fetches its package for this
// system, checks its Minisign signature and puts it in place of the running executable.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/updates/minisign_verify.h"
#include "desktop/updates/update_manifest.h"
#include "model/value_or_error.h"

namespace quillmere {

// Everything an updater needs; the built-in values come from the build (network_settings.h).
struct UpdaterConfig {
  std::string feed_base_url;  // https:// origin; the manifest is feed_base_url + kManifestPath
  std::string public_key;     // base64 of a whole Minisign public-key file
  std::string ca_bundle;  // PEM authorities trusted in place of the system's; empty: the system's
  std::string current_version;  // the running program's version text
  std::string executable;       // the installed executable to replace (the path saved at start)
  std::string target;           // the feed's key of this system ("linux-x86_64")
  // The manifest exchange must end within this long.
  std::chrono::milliseconds check_timeout{std::chrono::seconds(12)};
  // The package download must end within this long, and fails when it receives nothing for
  // download_stall_limit.
  std::chrono::milliseconds download_timeout{std::chrono::minutes(15)};
  std::chrono::seconds download_stall_limit{60};
  // A package larger than this is refused.
  std::size_t max_package_bytes = std::size_t{512} << 20;
};

// The manifest's path below the feed's base address.
inline constexpr const char* kManifestPath = "/latest/latest.json";

// Holds a checked configuration. Keeps nothing between calls: every check asks the feed again.
class Updater {
 public:
  // Fails with a text when the feed or the key is not configured, the key is not a Minisign
  // public key, the current version is not a version, or the executable's path is unknown.
  static ValueOrError<Updater> create(UpdaterConfig config);

  // Asks the feed (GET, redirects followed to https:// only) for its manifest. Answers the
  // offer when its version is newer than the current one (numerically: 0.2.10 > 0.2.9), none
  // when it is not. Fails with a text when the feed cannot be reached, answers a status of 400
  // or above, or its manifest cannot be read or has no package for this system.
  ValueOrError<std::optional<ReleaseOffer>> check() const;

  // Downloads the offer's package into a new file (mode 0600) beside the executable, checks its
  // signature with the configured key and, only when it verifies, makes it executable and
  // renames it over the executable (platform/executable_swap.h). Nothing unverified is kept:
  // a failed download, a package that does not verify and a failed swap leave no file behind,
  // and the executable is untouched. Answers none on success, else the failure's text.
  std::optional<std::string> download_and_install(const ReleaseOffer& offer) const;

 private:
  Updater(UpdaterConfig config, MinisignPublicKey key, std::vector<std::uint64_t> current)
      : config_(std::move(config)), key_(key), current_(std::move(current)) {}

  UpdaterConfig config_;
  MinisignPublicKey key_;
  std::vector<std::uint64_t> current_;
};

}  // namespace quillmere
