// The whole update of an installed program: a copy of a stand-in program fetches the real
// quillmere binary from a loopback feed, checks its signature, puts it in its own place and
// restarts, so what answers "--version" is the new program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "support/fake_home.h"
#include "support/https_test_server.h"
#include "support/minisign_keys.h"
#include "version/version.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::FakeHome;
using test_support::HttpsRoute;
using test_support::HttpsTestServer;
using test_support::MinisignForm;
using test_support::MinisignKeys;

class UpdateRestartTest : public ::testing::Test {
 protected:
  UpdateRestartTest()
      : server_(home_.root()),
        trusted_(home_.root(), "trusted"),
        other_(home_.root(), "other"),
        installed_(home_.root() + "/app/quillmere"),
        package_(home_.root() + "/release/quillmere") {
    home_.make_folder(home_.root() + "/app");
    home_.make_folder(home_.root() + "/release");
    fs::copy_file(QUILLMERE_UPDATE_PROBE, installed_);
    fs::copy_file(QUILLMERE_BINARY, package_);
  }

  // The feed offers this build's version with the package signed as `signature`.
  void publish(const std::string& signature) {
    nlohmann::json manifest = {{"version", kVersion},
                               {"platforms",
                                {{"linux-x86_64",
                                  {{"url", server_.base_url() + "/releases/quillmere"},
                                   {"signature", test_support::base64(signature)}}}}}};
    server_.set_routes({{"/latest/latest.json", HttpsRoute::reply(200, manifest.dump())},
                        {"/releases/quillmere", HttpsRoute::file(package_)}});
  }

  // Runs the installed copy as an older version of the program that updates itself.
  platform::ChildResult run_installed(const std::string& key) {
    platform::ChildOptions options;
    options.capture_stderr = true;
    options.timeout = std::chrono::seconds(120);
    options.extra_env = {"HOME=" + home_.home(), "XDG_CONFIG_HOME=" + home_.roaming(),
                         "XDG_DATA_HOME=" + home_.local()};
    return platform::run_child({installed_, server_.base_url(), server_.ca_bundle(), key, "0.0.1"},
                               options);
  }

  std::vector<std::string> app_folder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(home_.root() + "/app")) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  FakeHome home_;
  HttpsTestServer server_;
  MinisignKeys trusted_;
  MinisignKeys other_;
  std::string installed_;
  std::string package_;
};

TEST_F(UpdateRestartTest, VerifiedPackageReplacesTheProgramWhichStartsAgain) {
  publish(trusted_.sign(package_, MinisignForm::kPrehashed));
  platform::ChildResult run = run_installed(trusted_.public_key_base64());
  EXPECT_TRUE(run.ok()) << run.error << run.err << run.out;
  EXPECT_EQ(run.out, version_line()) << run.err;
  EXPECT_TRUE(test_support::read_text(installed_) == test_support::read_text(package_))
      << "the installed program is the new package";
  EXPECT_EQ(app_folder(), std::vector<std::string>{"quillmere"});
}

TEST_F(UpdateRestartTest, PackageOfAnotherKeyIsNotInstalledAndTheProgramKeepsRunning) {
  const std::string before = test_support::read_text(installed_);
  publish(other_.sign(package_, MinisignForm::kLegacy));
  platform::ChildResult run = run_installed(trusted_.public_key_base64());
  // The probe's own exit code after install_update returned: it was not replaced by a restart.
  EXPECT_EQ(run.exit_code, 3) << run.error << run.err;
  EXPECT_TRUE(
      run.out.starts_with("Failed to install update: the package's signature does not "
                          "verify with the built-in key"))
      << run.out;
  EXPECT_TRUE(test_support::read_text(installed_) == before) << "the program is untouched";
  EXPECT_EQ(app_folder(), std::vector<std::string>{"quillmere"});
}

}  // namespace
}  // namespace quillmere
