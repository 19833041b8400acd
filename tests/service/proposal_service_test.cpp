/*
 * Checks the path from proposing a cleanup to carrying it out. propose_cleanup scans and saves a
 * proposal file; execute_saved_proposal then checks confirmation, loads the file, checks for
 * caution, scans again and only then deletes and reports. The tests stop this sequence at one step
 * after another and verify that later steps did not happen, by counting scans, looking at the
 * files and reading the recorded events. The scan itself is replaced by a function that returns
 * whatever the fixture's fields hold.
 */
#include "service/proposal_service.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cleanup/proposals.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::FakeHome;

// An item of the most harmless kind, so that a proposal made from it is not held back for caution
// and can be executed without force.
ScanItem item(const std::string& id, const std::string& path) {
  ScanItem it;
  it.id = id;
  it.path = path;
  it.name = "name-" + id;
  it.app = AppKind::kClaude;
  it.appLabel = std::string(app_label(AppKind::kClaude));
  it.category = ItemCategory::kCache;
  it.sessionState = SessionState::kSafeCache;
  it.riskLevel = RiskLevel::kSafeZeroLoss;
  it.safeToAutoSelect = true;
  return it;
}

// Records every execution it is told about.
class RecordingEvents : public Events {
 public:
  void cleanup_finished(const ProposalExecution& execution) override {
    finished.push_back(execution);
  }
  std::vector<ProposalExecution> finished;
};

// A session over a fake home whose scan returns `items_` (and first runs `during_scan_`, if set)
// and counts how often it ran.
class ProposalServiceTest : public ::testing::Test {
 protected:
  ProposalServiceTest() {
    session_.folders = home_.folders();
    // The function captures the fixture, so tests can change the fields between calls. The scan is
    // counted first, so failed ones count too, and during_scan_ runs before items_ is copied.
    session_.load_and_scan = [this]() -> ValueOrError<ScanSnapshot> {
      ++scans_;
      if (during_scan_) during_scan_();
      if (scan_error_) return ValueOrError<ScanSnapshot>::failure(*scan_error_);
      ScanSnapshot scan;
      scan.report.items = items_;
      scan.report.apps = apps_;
      return scan;
    };
    session_.stamp = {[] { return test_support::now_epoch(); }, 4242};
  }

  std::string proposals() const { return proposals_dir(session_.folders); }

  // Runs a scan of its own, which adds one to scans_. A failure is recorded as a test failure and
  // returns an empty id, so the caller carries on.
  std::string propose(const std::vector<std::string>& ids) {
    ProposeRequest request;
    request.item_ids = ids;
    ValueOrError<CleanupProposal> proposed = propose_cleanup(session_, request);
    EXPECT_TRUE(proposed.ok()) << (proposed.ok() ? "" : proposed.error());
    return proposed.ok() ? proposed.value().proposalId : "";
  }

  // Confirms and nothing more: force and the warning about running tools keep their defaults.
  ExecuteRequest confirmed(const std::string& id) const {
    ExecuteRequest request;
    request.proposal_id = id;
    request.confirmed = true;
    return request;
  }

  FakeHome home_;
  Session session_;
  std::vector<ScanItem> items_;
  std::vector<AppSummary> apps_;
  std::function<void()> during_scan_;
  // While set, each scan fails with this text, whatever items_ holds.
  std::optional<std::string> scan_error_;
  int scans_ = 0;
  RecordingEvents events_;
};

TEST_F(ProposalServiceTest, RefusesUnconfirmedBeforeReadingAnything) {
  // Neither the folders nor a file for this id exist, and the id is malformed. Getting the
  // confirmation message all the same shows that this check comes before any of that is looked at.
  session_.folders = {"/nonexistent/home", "/nonexistent/config", "/nonexistent/data"};
  ExecuteRequest request;
  request.proposal_id = "../x";
  ExecuteOutcome result = execute_saved_proposal(session_, request, events_);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.failed_step, ExecuteStep::kConfirmation);
  EXPECT_EQ(
      result.error,
      "Confirmation required: pass --confirm (or --confirm-proposal ../x) to execute proposal "
      "'../x'. Nothing was deleted.");
  EXPECT_EQ(scans_, 0);
  EXPECT_TRUE(events_.finished.empty());
}

TEST_F(ProposalServiceTest, PassesLoadErrorsThroughBeforeScanning) {
  home_.make_folder(proposals());
  // "a.b" is refused for its form, before a file is looked for; "prop_1_2" is well formed and
  // fails only because there is no such file.
  ExecuteOutcome bad_id = execute_saved_proposal(session_, confirmed("a.b"), events_);
  ASSERT_FALSE(bad_id.ok());
  EXPECT_EQ(bad_id.failed_step, ExecuteStep::kLoad);
  EXPECT_EQ(bad_id.error, "Invalid proposal_id format");
  ExecuteOutcome missing = execute_saved_proposal(session_, confirmed("prop_1_2"), events_);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failed_step, ExecuteStep::kLoad);
  EXPECT_EQ(missing.error, "Proposal not found or already executed/expired");
  EXPECT_EQ(scans_, 0);
}

TEST_F(ProposalServiceTest, RefusesACautiousProposalWithoutForce) {
  std::string victim = home_.write_file("work/keep.txt", "keep");
  // Written by hand, because the items built here would not lead to a proposal with the caution
  // flag.
  home_.write_file(proposals() + "/prop_1_2.json",
                   "{\n  \"proposalId\": \"prop_1_2\",\n  \"createdAtEpoch\": 1,\n  \"action\": "
                   "\"delete\",\n  \"itemIds\": [\n    \"x\"\n  ],\n  \"itemsPreview\": [],\n  "
                   "\"totalBytes\": 4,\n  \"hasCautionOrDirty\": true\n}");
  items_ = {item("x", victim)};
  ExecuteOutcome result = execute_saved_proposal(session_, confirmed("prop_1_2"), events_);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.failed_step, ExecuteStep::kCaution);
  EXPECT_EQ(result.error,
            "Refused: proposal 'prop_1_2' has hasCautionOrDirty=true. Review its items and pass "
            "--force with --confirm if intentional.");
  EXPECT_TRUE(fs::exists(victim));
  // The proposal file stays, so the same id can be executed later with force.
  EXPECT_TRUE(fs::exists(proposals() + "/prop_1_2.json"));
  EXPECT_EQ(scans_, 0);
}

TEST_F(ProposalServiceTest, AFailedScanRemovesNothing) {
  std::string victim = home_.make_folder("stuff/cache");
  items_ = {item("cache", victim)};
  std::string id = propose({"cache"});
  // Set only after proposing, which needs a scan that succeeds.
  scan_error_ = "Scan failed: x";
  ExecuteOutcome result = execute_saved_proposal(session_, confirmed(id), events_);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.failed_step, ExecuteStep::kScan);
  EXPECT_EQ(result.error, "Scan failed: x");
  EXPECT_TRUE(fs::exists(victim));
  // A failed scan must not use up the proposal, and the event is sent only for an execution that
  // took place.
  EXPECT_TRUE(fs::exists(proposals() + "/" + id + ".json"));
  EXPECT_TRUE(events_.finished.empty());
}

// The guards and the execution see one reading of the file: a proposal rewritten while the scan
// runs (here into a cautious one naming another item) is neither re-checked nor executed.
TEST_F(ProposalServiceTest, ExecutesTheProposalAsCheckedNotAsRereadAfterTheScan) {
  std::string a = home_.make_folder("stuff/a");
  std::string b = home_.make_folder("stuff/b");
  items_ = {item("a", a), item("b", b)};
  std::string id = propose({"a"});
  // Installed after the proposal is made, so only the scan during execution rewrites the file.
  // Read again, the new content would be refused for caution or would delete b.
  during_scan_ = [&] {
    home_.write_file(proposals() + "/" + id + ".json",
                     "{\n  \"proposalId\": \"" + id +
                         "\",\n  \"createdAtEpoch\": 1,\n  \"action\": \"delete\",\n  "
                         "\"itemIds\": [\n    \"b\"\n  ],\n  \"itemsPreview\": [],\n  "
                         "\"totalBytes\": 0,\n  \"hasCautionOrDirty\": true\n}");
  };
  ExecuteOutcome result = execute_saved_proposal(session_, confirmed(id), events_);
  ASSERT_TRUE(result.ok()) << result.error;
  // Item "a" was in the file when it was checked, so it alone is deleted.
  EXPECT_EQ(result.execution->proposal.itemIds, (std::vector<std::string>{"a"}));
  EXPECT_EQ(result.execution->result.succeeded, 1u);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(fs::exists(b));
  EXPECT_EQ(scans_, 2) << "one scan to propose, one to execute";
}

TEST_F(ProposalServiceTest, TellsTheEventsOnceAndWarnsOnlyWhenAsked) {
  AppSummary claude;
  claude.app = AppKind::kClaude;
  // A running tool is what gives the warning its cause; the request then decides whether it is
  // given.
  claude.processRunning = true;
  apps_ = {claude};
  for (bool warn : {false, true}) {
    // Each round deletes its folder, so the next one gets a new name.
    std::string cache = home_.make_folder(std::string("stuff/cache-") + (warn ? "w" : "q"));
    items_ = {item("cache", cache)};
    events_.finished.clear();
    ExecuteRequest request = confirmed(propose({"cache"}));
    request.warn_running_tools = warn;
    ExecuteOutcome result = execute_saved_proposal(session_, request, events_);
    ASSERT_TRUE(result.ok()) << warn << ": " << result.error;
    EXPECT_EQ(result.execution->result.warnings.size(), warn ? 1u : 0u) << warn;
    ASSERT_EQ(events_.finished.size(), 1u) << warn;
    // The event carries the same warnings as the returned result, so listeners and the caller are
    // told the same.
    EXPECT_EQ(events_.finished[0].result.warnings, result.execution->result.warnings) << warn;
    EXPECT_FALSE(fs::exists(cache)) << warn;
  }
}

TEST_F(ProposalServiceTest, ProposingPassesTheScanErrorOnAndWritesNothing) {
  scan_error_ = "Scan failed: y";
  ValueOrError<CleanupProposal> proposed = propose_cleanup(session_, ProposeRequest{});
  ASSERT_FALSE(proposed.ok());
  EXPECT_EQ(proposed.error(), "Scan failed: y");
  // Not even the folder for proposals is created when the scan fails.
  EXPECT_FALSE(fs::exists(proposals()));
}

}  // namespace
}  // namespace quillmere
