// Recording stand-ins for the backend, the window and the clock of the desktop core, sharing
// one journal so a test can check the order of effects across them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "desktop/core/app_state.h"
#include "desktop/core/desktop_backend.h"
#include "desktop/core/desktop_clock.h"
#include "desktop/core/desktop_core.h"
#include "desktop/core/desktop_shell.h"
#include "model/enums.h"

namespace quillmere::desktop_test {

// An ordered, thread-safe list of what happened.
class Journal {
 public:
  void add(std::string line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  std::size_t count(const std::string& line) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (const std::string& l : lines_) n += l == line ? 1u : 0u;
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// What one scripted scan does.
struct ScriptedScan {
  std::optional<ScanReport> report;  // returned when set
  std::string fault;                 // else a ScanOutcome with this error
  bool throws = false;               // throw std::runtime_error(fault) instead
};

inline ScriptedScan scan_of(ScanReport report) {
  return {std::move(report), "", false};
}
inline ScriptedScan scan_fault(std::string error) {
  return {std::nullopt, std::move(error), false};
}
inline ScriptedScan scan_throw(std::string what) {
  return {std::nullopt, std::move(what), true};
}

// Journals "load", "scan", "update", "delete <n> <mode>", "diet <n> <mode>", "freed <bytes>
// <mode>", "history".
class FakeBackend final : public DesktopBackend {
 public:
  explicit FakeBackend(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}

  // What load_settings answers from now on.
  void set_settings(AppSettings settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = std::move(settings);
  }
  // Scans answer these in order; with none left, a report whose scannedAtEpoch is the scan's
  // number (1 for the first).
  void queue_scan(ScriptedScan scan) {
    std::lock_guard<std::mutex> lock(mutex_);
    scans_.push_back(std::move(scan));
  }
  // The next removal throws std::runtime_error(what).
  void fail_next_delete(std::string what) {
    std::lock_guard<std::mutex> lock(mutex_);
    delete_failure_ = std::move(what);
  }
  // Every later removal fails (by default every other item fails, so the counts differ).
  void fail_every_removal() {
    std::lock_guard<std::mutex> lock(mutex_);
    all_fail_ = true;
  }
  // Scans started from now on block until release_scans().
  void hold_scans() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
  }
  void release_scans() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = false;
    }
    changed_.notify_all();
  }
  // Waits (up to a minute, then fails the test) until `n` scans have started.
  void wait_for_scans_started(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    bool reached = changed_.wait_for(lock, std::chrono::minutes(1), [&] { return started_ >= n; });
    EXPECT_TRUE(reached) << "scans started: " << started_ << ", expected " << n;
  }
  std::size_t scans_started() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }
  std::vector<std::vector<ScanItem>> deleted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return deleted_;
  }
  std::vector<AutoCleanEntry> history() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return history_;
  }

  AppSettings load_settings() override {
    journal_->add("load");
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
  }

  ScanOutcome scan(const AppSettings&) override {
    journal_->add("scan");
    std::unique_lock<std::mutex> lock(mutex_);
    const std::size_t number = ++started_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !held_; });
    ScriptedScan script;
    if (!scans_.empty()) {
      script = std::move(scans_.front());
      scans_.pop_front();
    } else {
      script.report = ScanReport{};
      script.report->scannedAtEpoch = static_cast<std::int64_t>(number);
    }
    if (script.throws) throw std::runtime_error(script.fault);
    ScanOutcome outcome;
    outcome.report = std::move(script.report);
    outcome.error = script.fault;
    return outcome;
  }

  AppSettings default_settings() override { return AppSettings{}; }

  // Changes what load_settings answers; the save always succeeds.
  SettingsUpdate update_settings(const std::function<void(AppSettings&)>& change) override {
    journal_->add("update");
    std::lock_guard<std::mutex> lock(mutex_);
    change(settings_);
    return {settings_, SaveResult::success()};
  }

  std::vector<AutoCleanEntry> load_auto_clean_history() override { return history(); }

  // As the removal service does, the order's recorder gets the freed bytes when there are any.
  CleanupResult remove_items(const RemovalOrder& order) override {
    CleanupResult result =
        remove(order.action == RemovalAction::kDiet ? "diet" : "delete", order.items, order.mode);
    if (result.totalFreedBytes > 0 && order.record_freed) {
      order.record_freed(result.totalFreedBytes, order.mode);
    }
    return result;
  }

  void record_freed_bytes(SettingsCopy& copy, std::uint64_t bytes, DeleteMode mode) override {
    journal_->add("freed " + std::to_string(bytes) + " " + std::string(wire_name(mode)));
    if (bytes == 0) return;
    AppSettings changed = load_settings_quietly();
    changed.totalSavedBytes += bytes;
    copy.set(changed);
  }

  void append_auto_clean_history(const AutoCleanEntry& entry) override {
    journal_->add("history");
    std::lock_guard<std::mutex> lock(mutex_);
    history_.insert(history_.begin(), entry);
  }

 private:
  CleanupResult remove(const char* kind, const std::vector<ScanItem>& items, DeleteMode mode) {
    journal_->add(std::string(kind) + " " + std::to_string(items.size()) + " " +
                  std::string(wire_name(mode)));
    std::lock_guard<std::mutex> lock(mutex_);
    if (!delete_failure_.empty()) {
      std::string what = std::move(delete_failure_);
      delete_failure_.clear();
      throw std::runtime_error(what);
    }
    deleted_.push_back(items);
    // Every other item fails, so the counts are told apart.
    CleanupResult result;
    result.totalRequested = items.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!all_fail_ && i % 2 == 0) {
        ++result.succeeded;
        result.totalFreedBytes += items[i].sizeBytes;
      } else {
        ++result.failed;
      }
    }
    return result;
  }

  AppSettings load_settings_quietly() {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
  }

  std::shared_ptr<Journal> journal_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  AppSettings settings_;
  std::deque<ScriptedScan> scans_;
  std::string delete_failure_;
  bool held_ = false;
  bool all_fail_ = false;
  std::size_t started_ = 0;
  std::vector<std::vector<ScanItem>> deleted_;
  std::vector<AutoCleanEntry> history_;
};

// Journals "event <name>", "tooltip" (with " stored" when a report was stored at that moment),
// "notify" and "log <line>".
class RecordingShell final : public DesktopShell {
 public:
  struct Event {
    std::string name;
    std::string payload;
  };

  RecordingShell(std::shared_ptr<Journal> journal, std::shared_ptr<AppState> state)
      : journal_(std::move(journal)), state_(std::move(state)) {}

  void emit_event(const std::string& event, const std::string& payload) override {
    journal_->add("event " + event);
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({event, payload});
  }
  void set_tray_tooltip(const std::string& text) override {
    std::optional<std::optional<ScanReport>> stored = state_->last_scan.get();
    journal_->add(stored && *stored ? "tooltip stored" : "tooltip");
    std::lock_guard<std::mutex> lock(mutex_);
    tooltips_.push_back(text);
  }
  void show_notification(const std::string& title, const std::string& body) override {
    journal_->add("notify");
    std::lock_guard<std::mutex> lock(mutex_);
    notifications_.push_back({title, body});
  }
  void log_line(const std::string& line) override {
    journal_->add("log " + line);
    std::lock_guard<std::mutex> lock(mutex_);
    logs_.push_back(line);
  }

  std::vector<Event> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  std::size_t event_count(const std::string& name) const {
    std::size_t n = 0;
    for (const Event& e : events()) n += e.name == name ? 1u : 0u;
    return n;
  }
  std::vector<std::string> tooltips() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tooltips_;
  }
  std::vector<Event> notifications() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return notifications_;
  }
  std::vector<std::string> logs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return logs_;
  }

 private:
  std::shared_ptr<Journal> journal_;
  std::shared_ptr<AppState> state_;
  mutable std::mutex mutex_;
  std::vector<Event> events_;
  std::vector<std::string> tooltips_;
  std::vector<Event> notifications_;
  std::vector<std::string> logs_;
};

// The tray menu's status line.
class RecordingStatusLine final : public TrayStatusLine {
 public:
  void set_text(const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    texts_.push_back(text);
  }
  std::vector<std::string> texts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> texts_;
};

// A clock that stands still until told; each sleep is journaled as "sleep <seconds>", moves the
// time forward by that much (saturating), runs `on_sleep` and, from the `stop_after`-th sleep
// on, requests the stop and answers false.
class FakeClock final : public DesktopClock {
 public:
  explicit FakeClock(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}

  void set_now(std::int64_t now) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ = now;
  }
  void stop_after_sleeps(std::size_t n) { stop_after_ = n; }
  std::function<void(std::size_t sleep_number)> on_sleep;

  std::vector<std::uint64_t> sleeps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sleeps_;
  }

  std::int64_t now_epoch() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
  }

  bool sleep_for(std::uint64_t seconds, StopSignal& stop) override {
    journal_->add("sleep " + std::to_string(seconds));
    std::size_t number = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      sleeps_.push_back(seconds);
      number = sleeps_.size();
      const std::uint64_t room = static_cast<std::uint64_t>(INT64_MAX - now_);
      now_ = seconds >= room ? INT64_MAX : now_ + static_cast<std::int64_t>(seconds);
    }
    if (on_sleep) on_sleep(number);
    if (number >= stop_after_) stop.request();
    return !stop.requested();
  }

 private:
  std::shared_ptr<Journal> journal_;
  mutable std::mutex mutex_;
  std::int64_t now_ = 1700000000;
  std::vector<std::uint64_t> sleeps_;
  std::size_t stop_after_ = 1;
};

// A desktop core made of the fakes above around a fresh AppState.
struct FakeDesktop {
  explicit FakeDesktop(AppSettings settings = {})
      : journal(std::make_shared<Journal>()),
        state(std::make_shared<AppState>(settings)),
        backend(std::make_shared<FakeBackend>(journal)),
        shell(std::make_shared<RecordingShell>(journal, state)),
        clock(std::make_shared<FakeClock>(journal)),
        stop(std::make_shared<StopSignal>()),
        status_line(std::make_shared<RecordingStatusLine>()) {
    backend->set_settings(std::move(settings));
    store_tray_status_line(*state, status_line);
  }

  DesktopCore core() const { return {state, backend, shell, clock, stop}; }

  std::shared_ptr<Journal> journal;
  std::shared_ptr<AppState> state;
  std::shared_ptr<FakeBackend> backend;
  std::shared_ptr<RecordingShell> shell;
  std::shared_ptr<FakeClock> clock;
  std::shared_ptr<StopSignal> stop;
  std::shared_ptr<RecordingStatusLine> status_line;
};

// A cache item as the scanner makes it: category cache, state safe_cache, auto-selectable.
inline ScanItem cache_item(std::string name, double age_hours, std::uint64_t size = 1000) {
  ScanItem item;
  item.id = "cache::" + name;
  item.name = std::move(name);
  item.path = "/caches/" + item.name;
  item.category = ItemCategory::kCache;
  item.sessionState = SessionState::kSafeCache;
  item.safeToAutoSelect = true;
  item.ageHours = age_hours;
  item.sizeBytes = size;
  return item;
}

}  // namespace quillmere::desktop_test
