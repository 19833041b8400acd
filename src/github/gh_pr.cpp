/*
 * Turns the two JSON shapes of a pull request, from gh's own listing and from the REST API, into
 * one record type and copies the chosen one onto a scan item. The field lists drive the shared
 * list parser. REST entries then pass through a conversion that brings their state into the
 * upper-case form of gh's listing, so later code handles a single shape.
 */
#include "github/gh_pr.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <type_traits>

#include "json/record_codec.h"
#include "text/text.h"

namespace quillmere {

// The field lists of the pull-request records, in declaration order. They stay outside an
// anonymous namespace: json/record_codec.h finds them by argument-dependent lookup. All three
// are read with the strict rules; only `merged_at`, being optional, may be left out.

constexpr auto json_fields(std::type_identity<GhPr>) {
  // These keys are the ones kGhPrJsonFields requests. Since none may be missing, dropping a name
  // there without dropping it here makes every non-empty listing fail to parse.
  return json::RecordFields{
      "GhPr",
      json::field("number", &GhPr::number),
      json::field("state", &GhPr::state),
      json::field("title", &GhPr::title),
      json::field("url", &GhPr::url),
      json::field("headRefName", &GhPr::headRefName),
      json::field("headRefOid", &GhPr::headRefOid),
  };
}

constexpr auto json_fields(std::type_identity<RestPrHead>) {
  return json::RecordFields{
      "RestPrHead",
      json::field("ref", &RestPrHead::ref),
      json::field("sha", &RestPrHead::sha),
  };
}

constexpr auto json_fields(std::type_identity<RestCommitPr>) {
  return json::RecordFields{
      "RestCommitPr",
      json::field("number", &RestCommitPr::number),
      json::field("state", &RestCommitPr::state),
      json::field("title", &RestCommitPr::title),
      json::field("html_url", &RestCommitPr::html_url),
      json::field("head", &RestCommitPr::head),
      json::field("merged_at", &RestCommitPr::merged_at),
  };
}

namespace {

// The whole of `bytes` as one array of records, or nothing.
template <class Pr>
std::optional<std::vector<Pr>> parse_list(std::string_view bytes) {
  json::Reader reader(bytes);
  std::vector<Pr> records;
  // Both steps must succeed: records already read are discarded when finishing the input fails, so
  // a partial list is never returned.
  if (!json::Codec<std::vector<Pr>>::read(reader, records) || !reader.finish()) {
    return std::nullopt;
  }
  return records;
}

std::string to_upper(const std::string& utf8) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text::to_text_lossy(utf8));
  // The root locale keeps the result independent of the machine's language; under Turkish rules
  // "i" would become a dotted capital instead of "I".
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace

std::optional<std::vector<GhPr>> parse_gh_pr_list(std::string_view bytes) {
  return parse_list<GhPr>(bytes);
}

std::optional<std::vector<RestCommitPr>> parse_rest_commit_pr_list(std::string_view bytes) {
  return parse_list<RestCommitPr>(bytes);
}

GhPr to_gh_pr(const RestCommitPr& rest) {
  GhPr pr;
  pr.number = rest.number;
  // REST reports a merged pull request as "closed", and only merged_at tells the two apart. So
  // "closed" with a merge time becomes "MERGED", "closed" without one "CLOSED", and "open" "OPEN".
  pr.state = rest.merged_at ? std::string("MERGED") : to_upper(rest.state);
  pr.title = rest.title;
  pr.url = rest.html_url;
  pr.headRefName = rest.head.ref;
  pr.headRefOid = rest.head.sha;
  return pr;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // Equal sizes also keep b[i] in range below. Bytes outside A to Z are compared exactly, so
  // accented letters differing in case do not match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

void apply_pull_request(ScanItem& item, const std::optional<GhPr>& pr) {
  // No pull request clears all four fields, so an item filled earlier keeps nothing of its
  // previous answer.
  if (!pr) {
    item.prNumber.reset();
    item.prState.reset();
    item.prTitle.reset();
    item.prUrl.reset();
    return;
  }
  item.prNumber = pr->number;
  item.prState = pr->state;
  item.prTitle = pr->title;
  item.prUrl = pr->url;
}

}  // namespace quillmere
