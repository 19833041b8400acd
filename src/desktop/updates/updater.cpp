/*
 * Finds a newer release on the update feed and puts its package in place of the program's
 * executable. Updater::create validates the configuration once, and the other methods depend on
 * that. A caller passes the offer from check to download_and_install, which downloads to a file
 * beside the program, verifies its signature and only then swaps it in. Restarting is left to the
 * caller.
 */
#include "desktop/updates/updater.h"

#include <utility>

#include "platform/atomic_file.h"
#include "platform/entry_path.h"
#include "platform/executable_swap.h"
#include "platform/https_client.h"
#include "version/version.h"

namespace quillmere {
namespace {

std::string user_agent() {
  return std::string("quillmere/") + kVersion;
}

}  // namespace

// Everything that can be wrong with the configuration is reported here, before any request, so an
// existing Updater has a parsed key, a parsed version and a path that splits.
ValueOrError<Updater> Updater::create(UpdaterConfig config) {
  using Answer = ValueOrError<Updater>;
  if (config.feed_base_url.empty()) {
    return Answer::failure("no update feed is configured in this build");
  }
  if (config.public_key.empty()) {
    return Answer::failure("no update signing key is configured in this build");
  }
  ValueOrError<MinisignPublicKey> key = parse_minisign_public_key(config.public_key);
  if (!key.ok()) return Answer::failure("the built-in update key is unusable: " + key.error());
  std::optional<std::vector<std::uint64_t>> current = parse_version(config.current_version);
  if (!current) {
    return Answer::failure("the program's version \"" + config.current_version +
                           "\" is not a version");
  }
  if (!platform::split_entry_path(config.executable)) {
    return Answer::failure("the program's own path is unknown");
  }
  return Updater(std::move(config), key.value(), std::move(*current));
}

ValueOrError<std::optional<ReleaseOffer>> Updater::check() const {
  using Answer = ValueOrError<std::optional<ReleaseOffer>>;
  platform::HttpsRequest request;
  request.url = config_.feed_base_url + kManifestPath;
  request.timeout = config_.check_timeout;
  request.follow_redirects = true;
  request.ca_bundle = config_.ca_bundle;
  request.user_agent = user_agent();
  // Caps the manifest at 1 MiB (1048576 bytes), separately from the much later package download,
  // which has its own configured limit.
  request.max_body_bytes = std::size_t{1} << 20;
  platform::HttpsReply reply = platform::https_exchange(request);
  // The transport is tested first, because without a reply there is no status to judge.
  if (!reply.transport_ok) return Answer::failure(reply.transport_error);
  if (reply.status >= 400) {
    return Answer::failure("the update feed answered HTTP " + std::to_string(reply.status));
  }
  ValueOrError<ReleaseOffer> offer = parse_update_manifest(reply.body, config_.target);
  if (!offer.ok()) return Answer::failure(offer.error());
  // parse_update_manifest accepted the version, so it parses.
  if (compare_versions(*parse_version(offer.value().version), current_) <= 0) {
    // An equal or older release counts as no offer, so the feed cannot move the program back:
    // running 0.2.10, an offered 0.2.9 ends here.
    return std::optional<ReleaseOffer>();
  }
  return std::optional<ReleaseOffer>(std::move(offer).value());
}

std::optional<std::string> Updater::download_and_install(const ReleaseOffer& offer) const {
  // Dereferenced without a test because create refused any executable path that does not split.
  const platform::EntryPath installed = *platform::split_entry_path(config_.executable);
  platform::HttpsRequest request;
  request.url = offer.url;
  request.timeout = config_.download_timeout;
  request.stall_limit = config_.download_stall_limit;
  request.follow_redirects = true;
  request.ca_bundle = config_.ca_bundle;
  request.user_agent = user_agent();
  request.max_body_bytes = config_.max_package_bytes;
  // The file goes into the program's own directory, under a hidden name such as ".app.update-"
  // plus an ending for a program called "app". That directory must therefore be writable, and the
  // package starts out next to the file it will replace.
  platform::HttpsDownload download =
      platform::https_download(request, installed.parent, "." + installed.name + ".update-");
  if (!download.ok()) {
    if (download.reply.transport_ok) {
      return "the package download answered HTTP " + std::to_string(download.reply.status);
    }
    return "the package download failed: " + download.reply.transport_error;
  }

  // Reads the package back from disk as a whole, since verify_minisign needs the content in one
  // piece; memory use can reach max_package_bytes.
  platform::FileRead package = platform::read_whole_file(download.path, config_.max_package_bytes);
  if (package.status != platform::ReadStatus::kOk) {
    platform::remove_file(download.path);
    return "cannot read the downloaded package: " + package.error.message;
  }
  // Must stay ahead of replace_executable: the signature comes from the manifest, but the key
  // comes from the build, so the feed alone cannot vouch for a package.
  ValueOrError<std::string> verified = verify_minisign(package.bytes, offer.signature, key_);
  if (!verified.ok()) {
    platform::remove_file(download.path);
    return "the package's signature does not verify with the built-in key (" + verified.error() +
           "); the download was deleted";
  }
  // The last step that can fail. On failure the download is removed; on success it has become the
  // program, so nothing is left to delete.
  platform::SysError swapped = platform::replace_executable(download.path, config_.executable);
  if (swapped.failed()) {
    platform::remove_file(download.path);
    return "cannot put the new program in place of " + config_.executable + ": " + swapped.message;
  }
  // None means success; this process still runs the old code until it is restarted.
  return std::nullopt;
}

}  // namespace quillmere
