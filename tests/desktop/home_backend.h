// The real backend over a temporary home, with scripted scans: the files, the removal engine
// and the statistics are real, and no scan of the machine (its processes) ever runs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "desktop/core/desktop_backend.h"
#include "desktop_fakes.h"
#include "platform/known_folders.h"
#include "support/fake_home.h"

namespace quillmere::desktop_test {

// The known folders of a fake home, as the platform layer resolves them without XDG variables.
inline platform::KnownFolders folders_of(const test_support::FakeHome& home) {
  return {home.home(), home.roaming(), home.local()};
}

// Journals "scan", "delete <n> <mode>", "diet <n> <mode>" and "freed <bytes> <mode>"; every
// other call goes to the real SystemBackend untold.
class HomeBackend final : public DesktopBackend {
 public:
  HomeBackend(platform::KnownFolders folders, std::shared_ptr<Journal> journal)
      : real_(std::move(folders)), journal_(std::move(journal)) {}

  // The next removal or diet throws std::runtime_error(what) before touching anything.
  void fail_next_removal(std::string what) {
    std::lock_guard<std::mutex> lock(mutex_);
    removal_failure_ = std::move(what);
  }
  // Every scan answers a report whose scannedAtEpoch is the scan's number (1 for the first).
  std::size_t scans() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return scans_;
  }

  AppSettings load_settings() override { return real_.load_settings(); }
  ScanOutcome scan(const AppSettings&) override {
    journal_->add("scan");
    ScanOutcome outcome;
    outcome.report = ScanReport{};
    std::lock_guard<std::mutex> lock(mutex_);
    outcome.report->scannedAtEpoch = static_cast<std::int64_t>(++scans_);
    return outcome;
  }
  AppSettings default_settings() override { return real_.default_settings(); }
  SettingsUpdate update_settings(const std::function<void(AppSettings&)>& change) override {
    return real_.update_settings(change);
  }
  std::vector<AutoCleanEntry> load_auto_clean_history() override {
    return real_.load_auto_clean_history();
  }
  CleanupResult remove_items(const RemovalOrder& order) override {
    note(order.action == RemovalAction::kDiet ? "diet" : "delete", order.items, order.mode);
    return real_.remove_items(order);
  }
  void record_freed_bytes(SettingsCopy& copy, std::uint64_t bytes, DeleteMode mode) override {
    journal_->add("freed " + std::to_string(bytes) + " " + std::string(wire_name(mode)));
    real_.record_freed_bytes(copy, bytes, mode);
  }
  void append_auto_clean_history(const AutoCleanEntry& entry) override {
    real_.append_auto_clean_history(entry);
  }

 private:
  void note(const char* what, const std::vector<ScanItem>& items, DeleteMode mode) {
    journal_->add(std::string(what) + " " + std::to_string(items.size()) + " " +
                  std::string(wire_name(mode)));
    std::string failure;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      failure.swap(removal_failure_);
    }
    if (!failure.empty()) throw std::runtime_error(failure);
  }

  SystemBackend real_;
  std::shared_ptr<Journal> journal_;
  mutable std::mutex mutex_;
  std::string removal_failure_;
  std::size_t scans_ = 0;
};

// A desktop core over a fake home: HomeBackend, the recording shell and clock, and the state
// loaded from the home's settings file.
struct HomeDesktop {
  explicit HomeDesktop(const test_support::FakeHome& home) : HomeDesktop(folders_of(home)) {}
  explicit HomeDesktop(platform::KnownFolders known)
      : folders(std::move(known)),
        journal(std::make_shared<Journal>()),
        backend(std::make_shared<HomeBackend>(folders, journal)),
        state(std::make_shared<AppState>(backend->load_settings())),
        shell(std::make_shared<RecordingShell>(journal, state)),
        clock(std::make_shared<FakeClock>(journal)),
        stop(std::make_shared<StopSignal>()),
        status_line(std::make_shared<RecordingStatusLine>()) {
    store_tray_status_line(*state, status_line);
  }

  DesktopCore core() const { return {state, backend, shell, clock, stop}; }

  platform::KnownFolders folders;
  std::shared_ptr<Journal> journal;
  std::shared_ptr<HomeBackend> backend;
  std::shared_ptr<AppState> state;
  std::shared_ptr<RecordingShell> shell;
  std::shared_ptr<FakeClock> clock;
  std::shared_ptr<StopSignal> stop;
  std::shared_ptr<RecordingStatusLine> status_line;
};

}  // namespace quillmere::desktop_test
