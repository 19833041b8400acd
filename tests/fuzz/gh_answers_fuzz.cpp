// Fuzzes the readers of gh's answers: the pull-request lists, in gh's and in the REST form, and
// the login. A list they accept is JSON to the free-value reader, and the records written back
// in either record form read back the same; a login is trimmed, non-empty text.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "github/gh_cli.h"
#include "github/gh_pr.h"
#include "json/record_writer.h"

namespace quillmere::fuzz {
namespace {

using Writer = json::RecordWriter;

// A list of records written by `write_record` as objects (`as_array` false) or as arrays.
template <typename Record, typename WriteRecord>
std::string write_list(const std::vector<Record>& records, bool as_array,
                       WriteRecord write_record) {
  Writer w;
  w.begin_array();
  // Each call must write exactly one value, or the list would no longer match the records. With no
  // records the result is an empty array, which is read back too.
  for (const Record& r : records) write_record(w, r, as_array);
  w.end_array();
  return w.take();
}

// The array form carries no keys, so a value is known by its position alone. The order here must
// stay the one parse_gh_pr_list expects, or the check fails on sound input.
void write_gh_pr(Writer& w, const GhPr& pr, bool as_array) {
  if (as_array) {
    w.begin_array();
    w.u64(pr.number);
    // The list holds pointers so that the five strings are not copied.
    for (const std::string* s : {&pr.state, &pr.title, &pr.url, &pr.headRefName, &pr.headRefOid}) {
      w.string(*s);
    }
    w.end_array();
    return;
  }
  w.begin_object();
  w.field_u64("number", pr.number);
  w.field("state", pr.state);
  w.field("title", pr.title);
  w.field("url", pr.url);
  w.field("headRefName", pr.headRefName);
  w.field("headRefOid", pr.headRefOid);
  w.end_object();
}

void write_rest_pr(Writer& w, const RestCommitPr& pr, bool as_array) {
  if (as_array) {
    w.begin_array();
    w.u64(pr.number);
    w.string(pr.state);
    w.string(pr.title);
    w.string(pr.html_url);
    // The array form applies to the nested head as well, which becomes a two-element array of ref
    // and sha.
    w.begin_array();
    w.string(pr.head.ref);
    w.string(pr.head.sha);
    w.end_array();
    // An absent merged_at still takes its place as null. Skipping it would leave five elements
    // instead of six.
    if (pr.merged_at) {
      w.string(*pr.merged_at);
    } else {
      w.null();
    }
    w.end_array();
    return;
  }
  w.begin_object();
  w.field_u64("number", pr.number);
  w.field("state", pr.state);
  w.field("title", pr.title);
  w.field("html_url", pr.html_url);
  w.key("head");
  w.begin_object();
  w.field("ref", pr.head.ref);
  w.field("sha", pr.head.sha);
  w.end_object();
  w.field("merged_at", pr.merged_at);
  w.end_object();
}

// Record appears in no parameter, so it cannot be deduced and callers must name it, as in
// check_list<GhPr>.
template <typename Record, typename Parse, typename WriteRecord>
void check_list(std::string_view text, Parse parse, WriteRecord write_record) {
  const std::optional<std::vector<Record>> read = parse(text);
  // A rejected text ends the check without a failure, even if it is JSON, since it need not be a
  // list of pull requests.
  if (!read) return;
  FUZZ_CHECK(json::parse_value(text).ok(), "a pull-request list that is not JSON");
  for (const bool as_array : {false, true}) {
    const std::string written = write_list(*read, as_array, write_record);
    const std::optional<std::vector<Record>> again = parse(written);
    FUZZ_CHECK(again.has_value(), written);
    // The records are compared, not the texts, because the input may differ from the written form
    // in spacing or in the order of its members.
    FUZZ_CHECK(*again == *read, written);
  }
}

void check_answers(std::string_view text) {
  check_list<GhPr>(text, parse_gh_pr_list, write_gh_pr);
  check_list<RestCommitPr>(text, parse_rest_commit_pr_list, write_rest_pr);
  // check_list keeps its records to itself, so the text is parsed again to run each REST record
  // through to_gh_pr. The check is on the state that the conversion yields.
  if (const std::optional<std::vector<RestCommitPr>> rest = parse_rest_commit_pr_list(text)) {
    for (const RestCommitPr& pr : *rest) {
      const GhPr converted = to_gh_pr(pr);
      FUZZ_CHECK(text::is_valid_utf8(converted.state), converted.state);
    }
  }

  // The same input is also tried as a login, whether or not it was accepted as a list. Trimming
  // the login once more must change nothing.
  if (const std::optional<std::string> login = parse_gh_login(text)) {
    FUZZ_CHECK(!login->empty(), "an empty login");
    FUZZ_CHECK(text::is_valid_utf8(*login), *login);
    FUZZ_CHECK(text::trim_white_space(*login) == *login, *login);
  }
}

}  // namespace
}  // namespace quillmere::fuzz

// A broken property aborts inside FUZZ_CHECK, so reaching the return means that no check failed
// for this input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quillmere::fuzz::check_answers(quillmere::fuzz::as_text(data, size));
  return 0;
}
