/*
 * Turns a scan's measurements into its profile: durations become whole milliseconds, the counters
 * are copied into the record, and the record is written as JSON. The counters are loaded one by
 * one, not as a snapshot, so the threads adding to them must have ended first.
 */
#include "scanner/scan_profile.h"

#include <utility>

namespace quillmere {

void read_scan_counters(const ScanCounters& c, ScanProfile& profile) {
  // The division comes after summing, so short walks still count: three of 400,000 ns give 1 ms,
  // not 0.
  profile.calcDirSizeMs = c.dirSizeNanos.load() / 1000000;
  profile.calcDirSizeCalls = c.dirSizeCalls.load();
  profile.calcWtSizeMs = c.wtSizeNanos.load() / 1000000;
  profile.calcWtSizeCalls = c.wtSizeCalls.load();
  profile.ghPrMs = c.ghPrNanos.load() / 1000000;
  profile.ghPrCalls = c.ghPrKeys.load();
}

std::uint64_t elapsed_ns(std::chrono::steady_clock::duration elapsed) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  // Without the test, a negative count would wrap to a huge unsigned value.
  return ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
}

std::uint64_t elapsed_ms(std::chrono::steady_clock::duration elapsed) {
  std::uint64_t ns = elapsed_ns(elapsed);
  // For 2,345,678,901 ns this is 2 * 1000 + 345 = 2345; the rest is dropped.
  return ns / 1000000000 * 1000 + (ns % 1000000000) / 1000000;
}

void write_scan_profile(const ScanProfile& p, std::string& out) {
  const std::pair<const char*, std::uint64_t> fields[] = {
      {"totalMs", p.totalMs},
      {"processCaptureMs", p.processCaptureMs},
      {"ghDetectMs", p.ghDetectMs},
      {"claudeMs", p.claudeMs},
      {"antigravityMs", p.antigravityMs},
      {"cursorMs", p.cursorMs},
      {"codexMs", p.codexMs},
      {"hermesMs", p.hermesMs},
      {"workspaceDiscoveryMs", p.workspaceDiscoveryMs},
      {"workspaceWorktreesMs", p.workspaceWorktreesMs},
      {"calcDirSizeMs", p.calcDirSizeMs},
      {"calcDirSizeCalls", p.calcDirSizeCalls},
      {"calcWtSizeMs", p.calcWtSizeMs},
      {"calcWtSizeCalls", p.calcWtSizeCalls},
      {"ghPrMs", p.ghPrMs},
      {"ghPrCalls", p.ghPrCalls},
      {"totalItems", p.totalItems},
      {"discoveredRepos", p.discoveredRepos},
  };
  out += "{";
  bool first = true;
  for (const auto& [key, value] : fields) {
    // The comma precedes each key but the first, so none trails the last value.
    out += first ? "\n  \"" : ",\n  \"";
    first = false;
    out += key;
    out += "\": ";
    out += std::to_string(value);
  }
  out += "\n}";
}

}  // namespace quillmere
