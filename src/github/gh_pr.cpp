#include "github/gh_pr.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <functional>

#include "json/reader.h"
#include "text/text.h"

namespace quillmere {
namespace {

// A record's value reader for field i; returns false (with the reader's error set) on failure.
using FieldReader = std::function<bool(std::size_t)>;

// Reads one record written as an object (keys in any order; unknown keys skipped whatever their
// value; a repeated known key fails) or as an array of exactly names.size() values in field
// order. `optional_fields` has bit i set for a field that may be missing from the object.
bool read_record(json::Reader& reader, std::string_view record,
                 const std::vector<std::string_view>& names, unsigned optional_fields,
                 const FieldReader& read_field) {
  const std::string expected_length =
      std::string(record) + " with " + std::to_string(names.size()) + " elements";
  if (reader.peek_array()) {
    std::size_t count = 0;
    bool ok = reader.read_array(record, [&](std::size_t i) {
      count = i + 1;
      if (i >= names.size()) {
        return reader.fail("invalid length " + std::to_string(count) + ", expected " +
                           expected_length);
      }
      return read_field(i);
    });
    if (!ok) return false;
    if (count != names.size()) {
      return reader.fail("invalid length " + std::to_string(count) + ", expected " +
                         expected_length);
    }
    return true;
  }
  std::vector<bool> seen(names.size(), false);
  bool ok = reader.read_object(record, [&](const std::string& key) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (key != names[i]) continue;
      if (seen[i]) return reader.fail_at_key("duplicate field `" + key + "`");
      seen[i] = true;
      return read_field(i);
    }
    return reader.skip_value();
  });
  if (!ok) return false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!seen[i] && (optional_fields & (1u << i)) == 0) {
      return reader.fail("missing field `" + std::string(names[i]) + "`");
    }
  }
  return true;
}

bool read_gh_pr(json::Reader& reader, GhPr& pr) {
  static const std::vector<std::string_view> kNames = {"number", "state",       "title",
                                                       "url",    "headRefName", "headRefOid"};
  return read_record(reader, "struct GhPr", kNames, 0, [&](std::size_t i) {
    switch (i) {
      case 0:
        return reader.read_u64(pr.number);
      case 1:
        return reader.read_string(pr.state);
      case 2:
        return reader.read_string(pr.title);
      case 3:
        return reader.read_string(pr.url);
      case 4:
        return reader.read_string(pr.headRefName);
      default:
        return reader.read_string(pr.headRefOid);
    }
  });
}

bool read_rest_head(json::Reader& reader, RestPrHead& head) {
  static const std::vector<std::string_view> kNames = {"ref", "sha"};
  return read_record(reader, "struct RestPrHead", kNames, 0, [&](std::size_t i) {
    return i == 0 ? reader.read_string(head.ref) : reader.read_string(head.sha);
  });
}

bool read_rest_commit_pr(json::Reader& reader, RestCommitPr& pr) {
  static const std::vector<std::string_view> kNames = {"number",   "state", "title",
                                                       "html_url", "head",  "merged_at"};
  constexpr unsigned kMergedAtMayBeMissing = 1u << 5;
  return read_record(reader, "struct RestCommitPr", kNames, kMergedAtMayBeMissing,
                     [&](std::size_t i) {
                       switch (i) {
                         case 0:
                           return reader.read_u64(pr.number);
                         case 1:
                           return reader.read_string(pr.state);
                         case 2:
                           return reader.read_string(pr.title);
                         case 3:
                           return reader.read_string(pr.html_url);
                         case 4:
                           return read_rest_head(reader, pr.head);
                         default:
                           return reader.read_optional_string(pr.merged_at);
                       }
                     });
}

// The whole of `bytes` as one array of records, or nothing.
template <class Record, class ReadOne>
std::optional<std::vector<Record>> parse_list(std::string_view bytes, ReadOne read_one) {
  json::Reader reader(bytes);
  std::vector<Record> records;
  bool ok = reader.read_array("a sequence", [&](std::size_t) {
    records.emplace_back();
    return read_one(reader, records.back());
  });
  if (!ok || !reader.finish()) return std::nullopt;
  return records;
}

std::string to_upper(const std::string& utf8) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text::to_text_lossy(utf8));
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace

std::optional<std::vector<GhPr>> parse_gh_pr_list(std::string_view bytes) {
  return parse_list<GhPr>(bytes, read_gh_pr);
}

std::optional<std::vector<RestCommitPr>> parse_rest_commit_pr_list(std::string_view bytes) {
  return parse_list<RestCommitPr>(bytes, read_rest_commit_pr);
}

GhPr to_gh_pr(const RestCommitPr& rest) {
  GhPr pr;
  pr.number = rest.number;
  pr.state = rest.merged_at ? std::string("MERGED") : to_upper(rest.state);
  pr.title = rest.title;
  pr.url = rest.html_url;
  pr.headRefName = rest.head.ref;
  pr.headRefOid = rest.head.sha;
  return pr;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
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
