// Fuzzes the settings readers: the text reader and the value readers agree on every JSON value;
// settings the text reader accepts, and any settings the writers write, read back the same.
//
// The input is read as a settings file, and also drawn apart into the fields of a record.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "json/reader.h"
#include "json/value_writer.h"
#include "stores/app_settings.h"

namespace quillmere::fuzz {
namespace {

// Defaults unlike the real ones, so that a field taken from them shows.
AppSettings fuzz_defaults() {
  AppSettings d;
  d.workspaceRoots = {"/fuzz/default"};
  d.pinnedPaths = {"/fuzz/pinned"};
  d.scanIntervalMinutes = 99;
  d.alertThresholdGb = 0.5;
  d.language = "xx";
  d.totalSavedBytes = 12345;
  d.legacyMigrated = true;
  return d;
}

void check_written_reads_back(const AppSettings& settings) {
  for (const auto write : {&app_settings_to_json, &app_settings_to_pretty_json}) {
    const std::string text = write(settings);
    const ValueOrError<AppSettings> again = read_app_settings(text, fuzz_defaults);
    FUZZ_CHECK(again.ok(), again.error() + "\n" + text);
    FUZZ_CHECK(again.value() == settings, text);
    FUZZ_CHECK(write(again.value()) == text, text);
  }
}

// The value reader for `value`: the array form for an array, else the object form.
ValueOrError<AppSettings> settings_from_value(const nlohmann::json& value) {
  return value.is_array() ? app_settings_from_array(value, fuzz_defaults)
                          : app_settings_from_object(value, fuzz_defaults);
}

// The text reader on the value's own text and the value reader on the value: both accept with
// the same settings, or both refuse; with the same reason when both meet the same first fault
// (an array longer than sixteen is refused for its length by the one and may be refused at an
// earlier element by the other).
void check_readers_agree(const nlohmann::json& value) {
  const std::string text = json::value_to_json(value);
  const ValueOrError<AppSettings> by_text = read_app_settings(text, fuzz_defaults);
  const ValueOrError<AppSettings> by_value = settings_from_value(value);
  FUZZ_CHECK(by_text.ok() == by_value.ok(),
             text + "\n" + (by_text.ok() ? by_value.error() : by_text.error()));
  if (by_text.ok()) {
    FUZZ_CHECK(by_text.value() == by_value.value(), text);
    return;
  }
  if (value.is_array() && value.size() > 16) return;
  FUZZ_CHECK(by_text.error().starts_with(by_value.error() + " at line "),
             text + "\n" + by_text.error() + "\n" + by_value.error());
}

AppSettings fuzz_settings(FuzzedDataProvider& in) {
  auto texts = [&in] {
    std::vector<std::string> list(in.ConsumeIntegralInRange<std::size_t>(0, 3));
    for (std::string& t : list) t = fuzz_text(in);
    return list;
  };
  AppSettings s;
  s.workspaceRoots = texts();
  s.pinnedPaths = texts();
  s.scanIntervalMinutes = in.ConsumeIntegral<std::uint64_t>();
  s.staleHoursThreshold = in.ConsumeIntegral<std::uint64_t>();
  s.useRecycleBin = in.ConsumeBool();
  s.launchOnStartup = in.ConsumeBool();
  s.startMinimizedToTray = in.ConsumeBool();
  s.githubIntegrationEnabled = in.ConsumeBool();
  s.alertThresholdGb = fuzz_finite_double(in);
  s.autoCleanSafeCaches = in.ConsumeBool();
  s.autoCleanCacheDays = in.ConsumeIntegral<std::uint64_t>();
  s.language = fuzz_text(in);
  s.totalSavedBytes = in.ConsumeIntegral<std::uint64_t>();
  s.totalFreedDiskBytes = in.ConsumeIntegral<std::uint64_t>();
  s.totalTrashedBytes = in.ConsumeIntegral<std::uint64_t>();
  s.legacyMigrated = in.ConsumeBool();
  return s;
}

void check_settings(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = as_text(data, size);
  const ValueOrError<AppSettings> read = read_app_settings(text, fuzz_defaults);
  const json::ParsedValue parsed = json::parse_value(text);
  if (read.ok()) {
    // Repeated keys are refused as text but collapse in a value, so only this way round.
    FUZZ_CHECK(parsed.ok(), "settings that are not JSON");
    const ValueOrError<AppSettings> by_value = settings_from_value(*parsed.value);
    FUZZ_CHECK(by_value.ok() && by_value.value() == read.value(), "the value reader differs");
    check_written_reads_back(read.value());
  }
  if (parsed.ok()) check_readers_agree(*parsed.value);
  FuzzedDataProvider in(data, size);
  check_written_reads_back(fuzz_settings(in));
}

}  // namespace
}  // namespace quillmere::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quillmere::fuzz::check_settings(data, size);
  return 0;
}
