// Where a scan's time went: the profile record, the scan's own counters and its JSON form.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace quillmere {

// Eighteen unsigned counts in JSON order; durations are whole milliseconds.
struct ScanProfile {
  std::uint64_t totalMs = 0;
  std::uint64_t processCaptureMs = 0;
  std::uint64_t ghDetectMs = 0;
  std::uint64_t claudeMs = 0;
  std::uint64_t antigravityMs = 0;
  std::uint64_t cursorMs = 0;
  std::uint64_t codexMs = 0;
  std::uint64_t hermesMs = 0;
  std::uint64_t workspaceDiscoveryMs = 0;
  std::uint64_t workspaceWorktreesMs = 0;
  std::uint64_t calcDirSizeMs = 0;
  std::uint64_t calcDirSizeCalls = 0;
  std::uint64_t calcWtSizeMs = 0;
  std::uint64_t calcWtSizeCalls = 0;
  std::uint64_t ghPrMs = 0;
  std::uint64_t ghPrCalls = 0;
  std::uint64_t totalItems = 0;
  std::uint64_t discoveredRepos = 0;
};

// The six counters of one scan, owned by that scan and handed to the steps that add to them.
// Updated with atomic additions from any of the scan's threads; read by the scan's own thread
// once its other threads have ended. Start at 0.
struct ScanCounters {
  std::atomic<std::uint64_t> dirSizeNanos{0};  // dir_size, at its end
  std::atomic<std::uint64_t> dirSizeCalls{0};  // dir_size, at its start
  std::atomic<std::uint64_t> wtSizeNanos{0};   // analyze_worktree, after its size walk
  std::atomic<std::uint64_t> wtSizeCalls{0};   // analyze_worktree, before its size walk
  std::atomic<std::uint64_t> ghPrNanos{0};     // the pull-request prefetch, when it had keys
  std::atomic<std::uint64_t> ghPrKeys{0};      // look-up keys handed to the prefetch
};

// Copies the six `counters` into fields 11 to 16 of `profile` (nanoseconds become whole
// milliseconds, truncated); the other fields are left alone.
void read_scan_counters(const ScanCounters& counters, ScanProfile& profile);

// Whole milliseconds of `elapsed`: seconds * 1000 + sub-second nanoseconds / 1,000,000.
std::uint64_t elapsed_ms(std::chrono::steady_clock::duration elapsed);

// Nanoseconds of `elapsed` (0 for a negative duration).
std::uint64_t elapsed_ns(std::chrono::steady_clock::duration elapsed);

// Appends `profile` as a pretty JSON object (two-space indent, one key per line, keys in
// field order, unsigned decimal values) without a trailing newline.
void write_scan_profile(const ScanProfile& profile, std::string& out);

}  // namespace quillmere
