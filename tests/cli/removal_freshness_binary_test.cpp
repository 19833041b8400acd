// Black-box: the real binary asks git about a worktree once more right before it goes for good,
// so work an agent writes there after the execution's own checks keeps it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/binary_run.h"
#include "support/fake_home.h"
#include "support/git_fixture.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::BinaryRun;
using test_support::FakeHome;
using test_support::GitSandbox;
using test_support::present;
using test_support::read_text;

std::string real_git() {
  for (const char* candidate : {"/usr/bin/git", "/usr/local/bin/git", "/bin/git"}) {
    if (fs::exists(candidate)) return candidate;
  }
  return {};
}

class RemovalFreshnessBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = test_support::private_pids_unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    if (real_git().empty()) GTEST_SKIP() << "no git found";
    repo_ = git_.init_repo("work/app");
    worktree_ = git_.add_worktree(repo_, git_.path("trees/app-agent"), {"-b", "agent"});
    home_.set_tree_time(worktree_, test_support::hours_before(test_support::now_epoch(), 100));
    home_.write_file(home_.roaming() + "/Quillmere/settings.json",
                     json({{"workspaceRoots", {git_.path("work")}}}).dump());
    write_git_wrapper();
  }

  // A `git` first on the binary's PATH: it runs the real one, counts the `status` runs in the
  // worktree, and right after the one numbered as the file "write-at" says, writes a file in
  // the worktree, as an agent resuming work there would.
  void write_git_wrapper() const {
    const std::string script = "#!/bin/sh\n\"" + real_git() +
                               "\" \"$@\"\n"
                               "rc=$?\n"
                               "case \" $* \" in\n"
                               "  *\" -C " +
                               worktree_ + " status \"*)\n" + "    n=$(($(cat '" + count_file() +
                               "' 2>/dev/null || echo 0) + 1))\n" + "    echo $n > '" +
                               count_file() + "'\n" + "    if [ \"$n\" = \"$(cat '" +
                               home_.path("write-at") +
                               "' 2>/dev/null)\" ]; then\n"
                               "      echo 'an agent resumed here' > '" +
                               worktree_ +
                               "/resumed.txt'\n"
                               "    fi ;;\n"
                               "esac\n"
                               "exit $rc\n";
    const std::string path = home_.write_file("bin/git", script);
    fs::permissions(path, fs::perms::owner_all);
  }
  std::string count_file() const { return home_.path("status-count"); }
  int status_runs() const {
    const std::string text = read_text(count_file());
    return text.empty() ? 0 : std::stoi(text);
  }

  BinaryRun run(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {"--cli"};
    all.insert(all.end(), args.begin(), args.end());
    return test_support::run_quillmere(home_, all, true);
  }

  GitSandbox git_;  // first: it points HOME at itself before anything runs git
  FakeHome home_;
  std::string repo_;
  std::string worktree_;
};

TEST_F(RemovalFreshnessBinaryTest, AFileWrittenAfterTheExecutionsChecksKeepsTheWorktree) {
  // The item's id, from a scan; that scan also tells how many status runs one scan makes.
  BinaryRun scan = run({"scan"});
  ASSERT_EQ(scan.exit_code, 0) << scan.err;
  const int per_scan = status_runs();
  std::string id;
  const json report = json::parse(scan.out);
  for (const json& item : report["items"]) {
    if (item["path"] == worktree_) id = item["id"];
  }
  ASSERT_FALSE(id.empty()) << scan.out;
  ASSERT_GT(per_scan, 0);

  fs::remove(count_file());
  BinaryRun proposed = run({"propose", "--item-ids", id});
  ASSERT_EQ(proposed.exit_code, 0) << proposed.err;
  ASSERT_EQ(status_runs(), per_scan);
  const std::string proposal = json::parse(proposed.out)["proposalId"];

  // The execution scans, then asks whether the worktree became dirty (one more status run): the
  // file comes right after that answer.
  fs::remove(count_file());
  home_.write_file("write-at", std::to_string(per_scan + 1) + "\n");
  BinaryRun executed = run({"execute", "--proposal", proposal, "--confirm", "--mode", "permanent"});
  EXPECT_EQ(executed.exit_code, 1) << executed.out << executed.err;
  ASSERT_TRUE(present(worktree_ + "/resumed.txt")) << executed.out;
  EXPECT_TRUE(present(worktree_ + "/README.md"));
  EXPECT_NE(git_.git(repo_, {"worktree", "list"}).find(worktree_), std::string::npos);
  const json result = json::parse(executed.out);
  EXPECT_EQ(result["failed"], 1);
  const std::string error = result["outcomes"][0]["error"];
  EXPECT_NE(error.find(worktree_ + " has changes that were never committed"), std::string::npos)
      << error;
}

}  // namespace
}  // namespace quillmere
