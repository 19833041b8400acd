/*
 * Exercises the life of a proposal on disk: parsing a request, selecting items, saving the record
 * as a JSON file, pruning old files and loading one back by id. Tests go through the fixture's
 * create(), which parses first and creates only if that succeeded, and then compare the returned
 * record, the file or the error text. Time and process id are passed in through a stamp, so ids
 * and file names are predictable. The fixture's fake home holds the proposals folder that these
 * steps share.
 */
#include "cleanup/proposals.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/child_process.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::FakeHome;

constexpr std::int64_t kNow = 1700000000;
constexpr std::uint32_t kPid = 4242;

// The clock is a callable that returns the same second each time, so proposals made with one stamp
// want the same id. The defaults give prop_1700000000_4242.
ProposalStamp frozen_stamp(std::int64_t now = kNow, std::uint32_t pid = kPid) {
  return ProposalStamp{[now] { return now; }, pid};
}

// An item that the express preset selects for deletion, with texts derived from its id so that a
// preview can be traced back to it. isDirty and prState stay unset and are written as null.
ScanItem item(const std::string& id, std::uint64_t size = 100) {
  ScanItem i;
  i.id = id;
  i.name = "name of " + id;
  i.appLabel = "Claude";
  i.path = "/somewhere/" + id;
  i.category = ItemCategory::kCache;
  i.sessionState = SessionState::kSafeCache;
  i.riskLevel = RiskLevel::kSafeZeroLoss;
  i.safeToAutoSelect = true;
  i.sizeBytes = size;
  return i;
}

std::string read_file(const std::string& path) {
  return platform::read_whole_file(path).bytes;
}

using test_support::present;

// GoogleTest builds a new fixture object for each test, so home_ and its files are not carried
// over. The proposals folder does not exist at the start, which lets tests check whether a call
// created it.
class ProposalsTest : public ::testing::Test {
 protected:
  std::string dir() const { return home_.path("config/Quillmere/proposals"); }

  // The request parsed from its texts, then the proposal created: the errors of both in order.
  ValueOrError<CleanupProposal> create(const std::vector<ScanItem>& items,
                                       std::optional<std::string> preset,
                                       std::optional<std::vector<std::string>> ids,
                                       std::string_view action,
                                       const ProposalStamp& stamp = frozen_stamp()) {
    // A parse error returns before any item is looked at or the folder is touched, so errors in
    // the texts come ahead of selection and disk errors.
    ValueOrError<ProposalRequest> request = parse_proposal_request(preset, std::move(ids), action);
    if (!request.ok()) return ValueOrError<CleanupProposal>::failure(request.error());
    return create_proposal(dir(), items, request.value(), stamp);
  }

  // Writes a proposal file for `id` created at `created_at` through the real creation path.
  void write_proposal_at(std::int64_t created_at, std::uint32_t pid) {
    // A failed ASSERT leaves only this helper, not the calling test. Callers must pass a pid that
    // differs for equal times if they rely on the file name.
    ASSERT_TRUE(
        create({item("x")}, std::nullopt, std::nullopt, "delete", frozen_stamp(created_at, pid))
            .ok());
  }

  FakeHome home_;
};

TEST_F(ProposalsTest, IdRule) {
  struct Row {
    const char* id;
    bool valid;
  } rows[] = {{"prop_1700000000_4242", true},
              {"a", true},
              {"A-z_09", true},
              {"prop_1_2_3", true},
              {"../x", false},
              {"a b", false},
              {"a.b", false},
              {"", false},
              {"a/b", false},
              {"\xC3\xA9", false},
              {"x\n", false}};
  for (const Row& row : rows) {
    // Valid ids use ASCII letters, digits, underscore and hyphen. Since the id becomes a file
    // name, a dot, a slash, a space, a line feed or a non-ASCII byte makes it invalid, as does an
    // empty text.
    EXPECT_EQ(is_valid_proposal_id(row.id), row.valid) << row.id;
    const auto path = proposal_file_path("/p", row.id);
    EXPECT_EQ(path.ok(), row.valid) << row.id;
    if (row.valid) {
      EXPECT_EQ(path.value(), std::string("/p/") + row.id + ".json") << row.id;
    } else {
      EXPECT_EQ(path.error(), "Invalid proposal_id format") << row.id;
      // Loading applies the same check before it looks for a file, so a malformed id gets the
      // format error instead of "not found".
      const auto loaded = load_proposal(dir(), row.id);
      ASSERT_FALSE(loaded.ok()) << row.id;
      EXPECT_EQ(loaded.error(), "Invalid proposal_id format") << row.id;
    }
  }
  // Neither building a path nor a refused load may create the proposals folder.
  EXPECT_FALSE(present(dir()));
}

TEST_F(ProposalsTest, CreationErrorsComeInTheirOrder) {
  // Eligible for both delete and diet, because it passes the express rules and has heavy bytes.
  // The failures below therefore come from the request and not from the item.
  ScanItem heavy = item("heavy");
  heavy.heavyArtifactsBytes = 10;
  const std::vector<ScanItem> items{heavy};
  using Ids = std::optional<std::vector<std::string>>;
  // The order being pinned down is action first, then preset, then an empty selection. An id list
  // that is present, even if empty, replaces the preset, so "quick" passes unnoticed when ids are
  // given.
  struct Row {
    const char* name;
    std::optional<std::string> preset;
    Ids ids;
    const char* action;
    const char* error;  // nullptr: succeeds
  } rows[] = {
      {"capital action before a bad preset", "quick", std::nullopt, "Delete",
       "Unknown action 'Delete'. Use 'delete' or 'diet'."},
      {"empty action", std::nullopt, Ids{{"heavy"}}, "",
       "Unknown action ''. Use 'delete' or 'diet'."},
      {"unknown preset without ids", "quick", std::nullopt, "diet",
       "Unknown preset 'quick'. Use 'express', 'recommended', or 'deep'."},
      {"empty preset", "", std::nullopt, "delete",
       "Unknown preset ''. Use 'express', 'recommended', or 'deep'."},
      {"unknown preset ignored with ids", "quick", Ids{{"heavy"}}, "diet", nullptr},
      {"empty ids select nothing", "deep", Ids{std::vector<std::string>{}}, "delete",
       "No eligible items matched the proposal criteria"},
      {"unknown ids select nothing", std::nullopt, Ids{{"nope"}}, "diet",
       "No eligible items matched the proposal criteria"},
      {"absent preset is express", std::nullopt, std::nullopt, "delete", nullptr},
  };
  for (const Row& row : rows) {
    // Rows share one folder and one stamp, so the second row that succeeds finds its id taken and
    // gets a suffixed one. That does not matter here, as only success or the error text is
    // checked.
    const auto created = create(items, row.preset, row.ids, row.action);
    if (row.error == nullptr) {
      // The error is read only when there is one, because the streamed message is an ordinary
      // expression that must also suit the successful case.
      EXPECT_TRUE(created.ok()) << row.name << ": " << (created.ok() ? "" : created.error());
    } else {
      ASSERT_FALSE(created.ok()) << row.name;
      EXPECT_EQ(created.error(), row.error) << row.name;
    }
  }
}

TEST_F(ProposalsTest, RefusedCreationTouchesNoDisk) {
  // The item would match "deep", but the empty id list takes precedence and selects nothing. The
  // refusal has to come before the folder is created.
  const auto created = create({item("a")}, "deep", std::vector<std::string>{}, "delete");
  ASSERT_FALSE(created.ok());
  EXPECT_FALSE(present(dir()));
}

TEST_F(ProposalsTest, FolderThatCannotBeCreatedIsReported) {
  // A plain file takes the place of the parent folder, so creating "proposals" below it fails with
  // the system's "Not a directory" text.
  home_.write_file("config/Quillmere", "a file where the folder should be");
  const auto created = create({item("a")}, std::nullopt, std::nullopt, "delete");
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(created.error(), "Failed to create proposals dir: Not a directory");
}

TEST_F(ProposalsTest, SaveFailureIsReported) {
  // The folder must exist before the flag is set. Creating the proposals folder then has nothing
  // left to do, and the failure moves on to the save step.
  home_.make_folder(dir());
  // An immutable folder refuses new entries even to root.
  if (!platform::run_child({"chattr", "+i", dir()}).ok()) {
    GTEST_SKIP() << "chattr +i is not available here";
  }
  const auto created = create({item("a")}, std::nullopt, std::nullopt, "delete");
  // The flag is cleared before the first assertion, because a failing ASSERT returns at once and
  // would leave a folder whose entries cannot be removed.
  platform::run_child({"chattr", "-i", dir()});
  ASSERT_FALSE(created.ok());
  // rfind with position 0 finds the text only at the very start, so this is a prefix check. The
  // system's reason after it is left open.
  EXPECT_EQ(created.error().rfind("Failed to save proposal: ", 0), 0u) << created.error();
  EXPECT_TRUE(fs::is_empty(dir()));
}

TEST_F(ProposalsTest, DeleteProposalRecordsTheSelectionInScanOrder) {
  ScanItem a = item("a", 300);
  a.isDirty = false;
  a.prState = "MERGED";
  a.heavyArtifactsBytes = 5;
  // A pinned item between two eligible ones shows that it is dropped without disturbing their
  // order. Its 1000 bytes would also show up in the total if it were counted.
  ScanItem skipped = item("pinned", 1000);
  skipped.isPinned = true;
  ScanItem b = item("b", 200);
  const auto created = create({a, skipped, b}, std::nullopt, std::nullopt, "delete");
  ASSERT_TRUE(created.ok()) << created.error();
  const CleanupProposal& p = created.value();
  EXPECT_EQ(p.proposalId, "prop_1700000000_4242");
  EXPECT_EQ(p.createdAtEpoch, kNow);
  EXPECT_EQ(p.action, "delete");
  EXPECT_EQ(p.itemIds, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(p.itemsPreview.size(), 2u);
  EXPECT_EQ(p.itemsPreview[0].id, "a");
  EXPECT_EQ(p.itemsPreview[0].name, "name of a");
  EXPECT_EQ(p.itemsPreview[0].appLabel, "Claude");
  EXPECT_EQ(p.itemsPreview[0].path, "/somewhere/a");
  EXPECT_EQ(p.itemsPreview[0].sizeBytes, 300u);
  EXPECT_EQ(p.itemsPreview[0].heavyArtifactsBytes, 5u);
  EXPECT_EQ(p.itemsPreview[0].riskLevel, RiskLevel::kSafeZeroLoss);
  EXPECT_EQ(p.itemsPreview[0].isDirty, std::optional<bool>(false));
  EXPECT_EQ(p.itemsPreview[0].prState, std::optional<std::string>("MERGED"));
  // Item b never had its dirty state set. Unknown must stay distinct from false, which item a
  // carries.
  EXPECT_FALSE(p.itemsPreview[1].isDirty.has_value());
  // 300 + 200 from sizeBytes. The 5 heavy bytes of item a play no part in a delete total.
  EXPECT_EQ(p.totalBytes, 500u);
  EXPECT_FALSE(p.hasCautionOrDirty);

  // Reads the saved file back, so that the stored record is checked and not just the one returned
  // from memory.
  const auto loaded = load_proposal(dir(), p.proposalId);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded.value().record.itemIds, p.itemIds);
  EXPECT_EQ(loaded.value().record.itemsPreview[0].prState, std::optional<std::string>("MERGED"));
  EXPECT_EQ(loaded.value().record.totalBytes, 500u);
}

TEST_F(ProposalsTest, DietProposalSumsHeavyBytesAndFlagsDirtyWorktrees) {
  ScanItem clean = item("clean", 1000);
  clean.category = ItemCategory::kWorktree;
  clean.heavyArtifactsBytes = 40;
  // Copied after the category is set, so both are worktrees. The id, dirty flag, risk level and
  // heavy bytes are then replaced.
  ScanItem dirty = clean;
  dirty.id = "dirty";
  dirty.isDirty = true;
  dirty.riskLevel = RiskLevel::kCautionBackup;
  dirty.heavyArtifactsBytes = 2;
  const auto created = create({clean, dirty}, "express", std::nullopt, "diet");
  ASSERT_TRUE(created.ok()) << created.error();
  // 40 + 2 heavy bytes. A sum of sizeBytes would give 2000, which is the delete rule and not the
  // diet one.
  EXPECT_EQ(created.value().totalBytes, 42u);
  EXPECT_TRUE(created.value().hasCautionOrDirty);
  EXPECT_EQ(created.value().action, "diet");
}

TEST_F(ProposalsTest, FileIsThePrettyRecordWithoutFinalLineFeed) {
  ScanItem a = item("a", 7);
  // At 800 hours the history item passes the 720-hour limit of deep. It is neither caution nor
  // dirty, so hasCautionOrDirty is false in the file.
  a.riskLevel = RiskLevel::kHistoryOld;
  a.ageHours = 800;
  const auto created = create({a}, "deep", std::nullopt, "delete");
  ASSERT_TRUE(created.ok()) << created.error();
  const std::string file = read_file(dir() + "/prop_1700000000_4242.json");
  // Compares the file byte for byte: field order, two-space indent, null for unset optionals, the
  // risk level as text and no line feed after the last brace. Renaming or reordering a field
  // breaks this test, and the loader's line numbers checked in LoadErrors depend on the same
  // layout.
  EXPECT_EQ(file,
            "{\n"
            "  \"proposalId\": \"prop_1700000000_4242\",\n"
            "  \"createdAtEpoch\": 1700000000,\n"
            "  \"action\": \"delete\",\n"
            "  \"itemIds\": [\n"
            "    \"a\"\n"
            "  ],\n"
            "  \"itemsPreview\": [\n"
            "    {\n"
            "      \"id\": \"a\",\n"
            "      \"name\": \"name of a\",\n"
            "      \"appLabel\": \"Claude\",\n"
            "      \"path\": \"/somewhere/a\",\n"
            "      \"sizeBytes\": 7,\n"
            "      \"heavyArtifactsBytes\": 0,\n"
            "      \"riskLevel\": \"history_old\",\n"
            "      \"isDirty\": null,\n"
            "      \"prState\": null\n"
            "    }\n"
            "  ],\n"
            "  \"totalBytes\": 7,\n"
            "  \"hasCautionOrDirty\": false\n"
            "}");
  // Only the proposal itself is left in the folder (no temporary file).
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir())) names.push_back(e.path().filename());
  EXPECT_EQ(names, (std::vector<std::string>{"prop_1700000000_4242.json"}));
}

TEST_F(ProposalsTest, SameSecondProposalsOfOneProcessGetDistinctIds) {
  // The first three share second and pid, so the plain id goes to the first and the later ones get
  // _2 and _3. The fourth has pid 4243 and needs no suffix.
  const auto first = create({item("a")}, std::nullopt, std::nullopt, "delete");
  const auto second = create({item("b")}, std::nullopt, std::nullopt, "delete");
  const auto third = create({item("c")}, std::nullopt, std::nullopt, "delete");
  const auto other_process =
      create({item("d")}, std::nullopt, std::nullopt, "delete", frozen_stamp(kNow, kPid + 1));
  ASSERT_TRUE(first.ok() && second.ok() && third.ok() && other_process.ok());
  EXPECT_EQ(first.value().proposalId, "prop_1700000000_4242");
  EXPECT_EQ(second.value().proposalId, "prop_1700000000_4242_2");
  EXPECT_EQ(third.value().proposalId, "prop_1700000000_4242_3");
  EXPECT_EQ(other_process.value().proposalId, "prop_1700000000_4243");
  for (const auto& [id, item_id] :
       std::vector<std::pair<std::string, std::string>>{{"prop_1700000000_4242", "a"},
                                                        {"prop_1700000000_4242_2", "b"},
                                                        {"prop_1700000000_4242_3", "c"},
                                                        {"prop_1700000000_4243", "d"}}) {
    // Each file must still hold its own item, which proves that a later save did not overwrite an
    // earlier proposal of the same second.
    const auto loaded = load_proposal(dir(), id);
    ASSERT_TRUE(loaded.ok()) << id << ": " << loaded.error();
    EXPECT_EQ(loaded.value().record.proposalId, id);
    EXPECT_EQ(loaded.value().record.itemIds, std::vector<std::string>{item_id}) << id;
  }
}

TEST_F(ProposalsTest, CreationPrunesProposalsOlderThanADay) {
  // 86400 seconds are one day and the limit is strict: an age of 86401 is pruned, 86400 is not.
  // These helper calls prune too, but against their own frozen times, which lie one second apart,
  // so they do not remove each other's files.
  write_proposal_at(kNow - 86401, 1);  // removed
  write_proposal_at(kNow - 86400, 2);  // exactly a day: stays
  write_proposal_at(kNow - 86401, 3);
  fs::rename(dir() + "/prop_" + std::to_string(kNow - 86401) + "_3.json",
             dir() + "/OLD.JSON");  // capital extension: never looked at
  // Its time is far older than a day, but the other fields of a proposal are absent, so age alone
  // does not get a file deleted.
  home_.write_file(dir() + "/notes.json", "{\"createdAtEpoch\": 1}");  // not a proposal
  home_.write_file(dir() + "/broken.json", "{");
  home_.make_folder(dir() + "/folder.json");
  ASSERT_EQ(mkfifo((dir() + "/pipe.json").c_str(), 0600), 0);  // never opened, so no hang
  const std::string old_name = "prop_" + std::to_string(kNow - 86401) + "_1.json";
  const std::string day_name = "prop_" + std::to_string(kNow - 86400) + "_2.json";
  ASSERT_TRUE(present(dir() + "/" + old_name));

  // A refused creation prunes nothing.
  EXPECT_FALSE(create({item("a")}, "nope", std::nullopt, "delete").ok());
  // The unknown preset is refused while the request is parsed, before pruning could start.
  EXPECT_TRUE(present(dir() + "/" + old_name));

  // This successful creation runs at kNow and does the pruning. Only the expired proposal goes;
  // the files that cannot be read as proposals, the folder and the pipe stay.
  ASSERT_TRUE(create({item("a")}, std::nullopt, std::nullopt, "delete").ok());
  EXPECT_FALSE(present(dir() + "/" + old_name));
  for (const std::string& kept :
       {day_name, std::string("OLD.JSON"), std::string("notes.json"), std::string("broken.json"),
        std::string("folder.json"), std::string("pipe.json"),
        std::string("prop_1700000000_4242.json")}) {
    EXPECT_TRUE(present(dir() + "/" + kept)) << kept;
  }
}

TEST_F(ProposalsTest, LoadErrors) {
  home_.make_folder(dir());
  ASSERT_TRUE(create({item("a")}, std::nullopt, std::nullopt, "delete").ok());
  // The saved text serves as a template, so each variant below differs from a loadable file in one
  // respect.
  const std::string good = read_file(dir() + "/prop_1700000000_4242.json");
  // Works on a copy and changes the first match only. A missing match is reported, since an
  // unchanged file would otherwise test nothing.
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  home_.write_file(dir() + "/no_flag.json", replace(good, ",\n  \"hasCautionOrDirty\": false", ""));
  home_.write_file(
      dir() + "/extra.json",
      replace(good, "\"totalBytes\"", "\"comment\": [1, {\"x\": null}],\n  \"totalBytes\""));
  home_.write_file(dir() + "/capital_diet.json", replace(good, "\"delete\"", "\"Diet\""));
  // The byte 0xFF never occurs in UTF-8, so the load fails as a read error before the JSON is
  // judged.
  home_.write_file(dir() + "/bad_utf8.json", replace(good, "name of a", "name \xff"));
  // White space after the record is accepted, while the other text in the next file is not.
  home_.write_file(dir() + "/trailing.json", good + "\n  \n");
  home_.write_file(dir() + "/trailing_text.json", good + " x");
  home_.make_folder(dir() + "/a_folder.json");
  // Opening a pipe for reading normally waits for a writer, so the loader has to turn it down
  // without blocking. It is reported as not found, like the folder.
  ASSERT_EQ(mkfifo((dir() + "/a_fifo.json").c_str(), 0600), 0);
  fs::create_symlink(dir() + "/extra.json", dir() + "/linked.json");
  // Padded with spaces to one byte above the limit, while the next file has exactly the limit and
  // must load. As trailing spaces are accepted, only the size can make the difference.
  home_.write_file(dir() + "/oversized.json",
                   good + std::string(kMaxProposalFileBytes + 1 - good.size(), ' '));
  home_.write_file(dir() + "/largest.json",
                   good + std::string(kMaxProposalFileBytes - good.size(), ' '));

  struct Row {
    const char* id;
    std::string expected;  // "" = loads
  } rows[] = {
      {"missing", "Proposal not found or already executed/expired"},
      {"a_folder", "Proposal not found or already executed/expired"},
      {"a_fifo", "Proposal not found or already executed/expired"},
      {"no_flag", "Invalid proposal file: missing field `hasCautionOrDirty` at line 22 column 1"},
      {"capital_diet", "Invalid proposal file: unknown action 'Diet'"},
      {"bad_utf8", "Failed to read proposal: stream did not contain valid UTF-8"},
      {"oversized", "Failed to read proposal: File too large"},
      {"largest", ""},
      {"extra", ""},
      {"linked", ""},
      {"trailing", ""},
  };
  for (const Row& row : rows) {
    // The ids here are file names, while the text inside still says prop_1700000000_4242. Rows
    // such as "extra" and "linked" load anyway, so a load does not require the two to agree, and a
    // symbolic link is followed.
    const auto loaded = load_proposal(dir(), row.id);
    if (row.expected.empty()) {
      EXPECT_TRUE(loaded.ok()) << row.id << ": " << (loaded.ok() ? "" : loaded.error());
    } else {
      ASSERT_FALSE(loaded.ok()) << row.id;
      EXPECT_EQ(loaded.error(), row.expected) << row.id;
    }
  }
  const auto trailing_text = load_proposal(dir(), "trailing_text");
  ASSERT_FALSE(trailing_text.ok());
  // Only the prefix is fixed here; the parser's wording after it is left open.
  EXPECT_EQ(trailing_text.error().rfind("Invalid proposal file: ", 0), 0u);
}

}  // namespace
}  // namespace quillmere
