// Reads the update feed's manifest (latest/latest.json) and compares version texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/value_or_error.h"

namespace quillmere {

// The release a manifest offers for one system.
struct ReleaseOffer {
  std::string version;               // "0.2.9"
  std::optional<std::string> notes;  // the release notes; none when absent or not a text
  std::string url;                   // the package's https:// address
  std::string signature;             // its Minisign signature file, as text or in base64
};

// Reads a manifest of this shape and picks the package of `target` ("linux-x86_64"):
//   {"version": "0.2.9", "notes": "...", "pub_date": "...",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "..."}}}
// Members not named here are ignored. Fails with a text for a body that is not JSON, a missing
// or unreadable version, no entry for `target`, or an entry without a text url and signature.
ValueOrError<ReleaseOffer> parse_update_manifest(std::string_view body, const std::string& target);

// The numbers of a version text: dot-separated decimal numbers, an optional leading "v"
// ("v0.2.10" gives {0, 2, 10}). None for anything else: empty parts, letters, a sign, a
// pre-release or build suffix, a number past 2^64-1.
std::optional<std::vector<std::uint64_t>> parse_version(std::string_view text);

// Compares two parsed versions number by number, a missing number counting as 0 (so 1.2 equals
// 1.2.0): negative when `a` is older, 0 when equal, positive when `a` is newer.
int compare_versions(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b);

}  // namespace quillmere
