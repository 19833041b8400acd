// Fuzzes the proposal reader: a proposal it accepts is JSON to the free-value reader too and
// reads back the same from both written forms; every proposal the writer writes, it reads back.
//
// The input is read as a proposal file, and also drawn apart into the fields of a proposal.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "json/record_writer.h"
#include "model/cleanup_json.h"

namespace quillmere::fuzz {
namespace {

using Style = json::RecordWriter::Style;

// Each call builds its own writer, so no text carries over from one style or proposal to the next.
std::string written(Style style, const CleanupProposal& proposal) {
  json::RecordWriter writer(style);
  write_proposal(writer, proposal);
  return writer.take();
}

// Proposals are compared through their JSON value form, computed once, so both styles are held to
// the same expectation.
void check_written_reads_back(const CleanupProposal& proposal) {
  const nlohmann::json expected = proposal_to_value(proposal);
  for (const Style style : {Style::kPretty, Style::kCompact}) {
    const std::string text = written(style, proposal);
    const ValueOrError<CleanupProposal> again = read_cleanup_proposal(text);
    FUZZ_CHECK(again.ok(), again.error() + "\n" + text);
    FUZZ_CHECK(same_value(proposal_to_value(again.value()), expected), text);
    // Writing the proposal just read must give the same bytes, a stricter test than equal values:
    // spacing and member order count too.
    FUZZ_CHECK(written(style, again.value()) == text, text);
  }
}

// Draws consume the input in sequence, so reordering these lines changes what a saved input
// produces.
ProposalItemPreview fuzz_preview(FuzzedDataProvider& in) {
  ProposalItemPreview p;
  p.id = fuzz_text(in);
  p.name = fuzz_text(in);
  p.appLabel = fuzz_text(in);
  p.path = fuzz_text(in);
  p.sizeBytes = in.ConsumeIntegral<std::uint64_t>();
  p.heavyArtifactsBytes = in.ConsumeIntegral<std::uint64_t>();
  p.riskLevel = in.PickValueInArray({RiskLevel::kSafeZeroLoss, RiskLevel::kHistoryOld,
                                     RiskLevel::kCautionBackup, RiskLevel::kProtectedActive});
  // The first draw decides whether the field is set, the second its value: unset, false and true
  // are all reached.
  if (in.ConsumeBool()) p.isDirty = in.ConsumeBool();
  if (in.ConsumeBool()) p.prState = fuzz_text(in);
  return p;
}

// Fields are drawn independently: four ids may come with no previews, and the total need not match
// the preview sizes. Once the input runs out, counts become 0 and the epoch the smallest 64-bit
// integer.
CleanupProposal fuzz_proposal(FuzzedDataProvider& in) {
  CleanupProposal p;
  p.proposalId = fuzz_text(in);
  p.createdAtEpoch = in.ConsumeIntegral<std::int64_t>();
  p.action = fuzz_text(in);
  const std::size_t ids = in.ConsumeIntegralInRange<std::size_t>(0, 4);
  for (std::size_t i = 0; i < ids; ++i) p.itemIds.push_back(fuzz_text(in));
  const std::size_t previews = in.ConsumeIntegralInRange<std::size_t>(0, 3);
  for (std::size_t i = 0; i < previews; ++i) p.itemsPreview.push_back(fuzz_preview(in));
  p.totalBytes = in.ConsumeIntegral<std::uint64_t>();
  p.hasCautionOrDirty = in.ConsumeBool();
  return p;
}

void check_proposal(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = as_text(data, size);
  const ValueOrError<CleanupProposal> read = read_cleanup_proposal(text);
  if (read.ok()) {
    // Checked one way only, since valid JSON need not be a proposal.
    FUZZ_CHECK(json::parse_value(text).ok(), "a proposal that is not JSON");
    check_written_reads_back(read.value());
  }
  // Starts again from the first byte whether or not the text was accepted, so input that is no
  // proposal still exercises the writer.
  FuzzedDataProvider in(data, size);
  check_written_reads_back(fuzz_proposal(in));
}

}  // namespace
}  // namespace quillmere::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quillmere::fuzz::check_proposal(data, size);
  return 0;
}
