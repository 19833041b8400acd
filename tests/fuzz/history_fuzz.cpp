// Fuzzes the automatic-cleaning history reader: a history it accepts is JSON to the free-value
// reader and reads back the same from the file form, each entry from its compact form too; any
// history the writers write, it reads back.
//
// The input is read as a history file, and also drawn apart into entries.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "stores/auto_clean_history.h"

namespace quillmere::fuzz {
namespace {

void check_written_reads_back(const std::vector<AutoCleanEntry>& entries) {
  const std::string text = auto_clean_history_to_pretty_json(entries);
  const ValueOrError<std::vector<AutoCleanEntry>> again = parse_auto_clean_history(text);
  FUZZ_CHECK(again.ok(), again.error() + "\n" + text);
  FUZZ_CHECK(again.value() == entries, text);
  FUZZ_CHECK(auto_clean_history_to_pretty_json(again.value()) == text, text);

  for (const AutoCleanEntry& entry : entries) {
    const std::string compact = auto_clean_entry_to_json(entry);
    json::Reader reader(compact);
    AutoCleanEntry read;
    const bool ok = read_auto_clean_entry(reader, read) && reader.finish();
    FUZZ_CHECK(ok, reader.error().text() + "\n" + compact);
    FUZZ_CHECK(read == entry, compact);
  }
}

std::vector<AutoCleanEntry> fuzz_entries(FuzzedDataProvider& in) {
  std::vector<AutoCleanEntry> entries(in.ConsumeIntegralInRange<std::size_t>(0, 3));
  for (AutoCleanEntry& e : entries) {
    e.timestampEpoch = in.ConsumeIntegral<std::int64_t>();
    e.succeeded = in.ConsumeIntegral<std::uint64_t>();
    e.failed = in.ConsumeIntegral<std::uint64_t>();
    e.totalFreedBytes = in.ConsumeIntegral<std::uint64_t>();
    e.mode = in.ConsumeBool() ? DeleteMode::kPermanent : DeleteMode::kRecycleBin;
    e.itemNames.resize(in.ConsumeIntegralInRange<std::size_t>(0, 3));
    for (std::string& name : e.itemNames) name = fuzz_text(in);
  }
  return entries;
}

void check_history(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = as_text(data, size);
  const ValueOrError<std::vector<AutoCleanEntry>> read = parse_auto_clean_history(text);
  if (read.ok()) {
    FUZZ_CHECK(json::parse_value(text).ok(), "a history that is not JSON");
    check_written_reads_back(read.value());
  }
  FuzzedDataProvider in(data, size);
  check_written_reads_back(fuzz_entries(in));
}

}  // namespace
}  // namespace quillmere::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quillmere::fuzz::check_history(data, size);
  return 0;
}
