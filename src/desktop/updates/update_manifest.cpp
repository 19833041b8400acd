/*
 * Turns the feed's JSON into a ReleaseOffer for one system, and parses and compares version texts.
 * The manifest reader uses parse_version as a check but keeps the version as text, so a caller
 * parses it again before calling compare_versions. Bad input comes back as a failure text or as
 * none, and notes that are absent or not text do not reject a manifest.
 */
#include "desktop/updates/update_manifest.h"

#include <algorithm>

#include "json/reader.h"

namespace quillmere {
namespace {

// The text member `name` of object `value`; none when absent or of another type.
std::optional<std::string> text_member(const nlohmann::json& value, const char* name) {
  auto member = value.find(name);
  if (member == value.end() || !member->is_string()) return std::nullopt;
  return member->get<std::string>();
}

}  // namespace

ValueOrError<ReleaseOffer> parse_update_manifest(std::string_view body, const std::string& target) {
  using Answer = ValueOrError<ReleaseOffer>;
  json::ParsedValue parsed = json::parse_value(body);
  if (!parsed.ok()) return Answer::failure("the manifest is not JSON: " + parsed.error.text());
  const nlohmann::json& manifest = *parsed.value;
  if (!manifest.is_object()) return Answer::failure("the manifest is not a JSON object");
  ReleaseOffer offer;
  std::optional<std::string> version = text_member(manifest, "version");
  if (!version) return Answer::failure("the manifest names no version");
  // Callers rely on this check: Updater::check dereferences parse_version of the offered version
  // without testing it again.
  if (!parse_version(*version)) {
    return Answer::failure("the manifest's version \"" + *version + "\" is not a version");
  }
  offer.version = *version;
  offer.notes = text_member(manifest, "notes");
  auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object() || !platforms->contains(target)) {
    return Answer::failure("the manifest has no package for " + target);
  }
  // Indexing a const JSON object with a missing key is undefined, so the contains test above must
  // come first.
  const nlohmann::json& entry = (*platforms)[target];
  std::optional<std::string> url =
      entry.is_object() ? text_member(entry, "url") : std::optional<std::string>();
  std::optional<std::string> signature =
      entry.is_object() ? text_member(entry, "signature") : std::optional<std::string>();
  if (!url || !signature) {
    return Answer::failure("the manifest's package for " + target +
                           " lacks its url or its signature");
  }
  offer.url = *url;
  offer.signature = *signature;
  return offer;
}

// "1.", "", "v" and "1..2" all fail because an empty part is refused. Leading zeros are accepted,
// so "1.02" equals "1.2".
std::optional<std::vector<std::uint64_t>> parse_version(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  std::vector<std::uint64_t> numbers;
  for (;;) {
    std::size_t end = text.find('.');
    std::string_view part = text.substr(0, end);
    if (part.empty()) return std::nullopt;
    std::uint64_t number = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      const auto digit = static_cast<std::uint64_t>(c - '0');
      // Tests before multiplying, since unsigned overflow would wrap silently. With
      // 1844674407370955161 read so far, a final 5 still fits (2^64-1), but for 6 the limit drops
      // to 1844674407370955160 and the text is refused.
      if (number > (UINT64_MAX - digit) / 10) return std::nullopt;
      number = number * 10 + digit;
    }
    numbers.push_back(number);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return numbers;
}

int compare_versions(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
  const std::size_t length = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < length; ++i) {
    // Compares as numbers, so {0, 2, 10} is newer than {0, 2, 9} although its text sorts earlier.
    // The padding with 0 makes {1, 2} and {1, 2, 0} equal.
    const std::uint64_t x = i < a.size() ? a[i] : 0;
    const std::uint64_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace quillmere
