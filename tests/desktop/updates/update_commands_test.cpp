// check_for_update and install_update against a loopback HTTPS feed, with packages signed by
// Debian's minisign: the three answers, the failures, and that nothing unverified is kept.
#include "desktop/updates/update_commands.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_home.h"
#include "support/https_test_server.h"
#include "support/minisign_keys.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::FakeHome;
using test_support::HttpsRoute;
using test_support::HttpsTestServer;
using test_support::MinisignForm;
using test_support::MinisignKeys;

// The fixture lays out an installed program and a new package in a temporary home, serves a
// manifest and the package from a loopback server, and describes it all in an UpdateEnvironment. A
// test calls publish to set what the feed offers, then runs check_for_update or install_update on
// that environment. The results are read from the reply text, the paths the server was asked for,
// the content of the program's folder and the number of restarts. The restart and the store check
// are callbacks, so the tests can steer them without touching the real system.
constexpr const char* kInstalled = "old program";
constexpr const char* kManifest = "/latest/latest.json";
constexpr const char* kPackagePath = "/releases/quillmere-linux-x86_64";

class UpdateCommandsTest : public ::testing::Test {
 protected:
  // The configuration holds the trusted key only; packages signed with other_ stand for a foreign
  // signer. The version is 0.2.8, so an offer of 0.2.9 counts as newer unless a test changes it.
  UpdateCommandsTest()
      : server_(home_.root()),
        trusted_(home_.root(), "trusted"),
        other_(home_.root(), "other"),
        executable_(home_.write_file(home_.root() + "/app/quillmere", kInstalled)),
        package_(home_.write_file(home_.root() + "/release/quillmere", "new program 0.2.9\n")) {
    // The mode is set explicitly so that the replacement test can compare the mode of the new file
    // with 0755.
    fs::permissions(executable_, fs::perms(0755));
    environment_.config.feed_base_url = server_.base_url();
    environment_.config.ca_bundle = server_.ca_bundle();
    environment_.config.public_key = trusted_.public_key_base64();
    environment_.config.current_version = "0.2.8";
    environment_.config.executable = executable_;
    environment_.config.target = "linux-x86_64";
    environment_.is_store_install = [] { return false; };
    // A working restart would end the test process, so this one counts the call and returns an
    // error instead. It captures this, so the environment and its copies must not outlive the
    // fixture.
    environment_.restart = [this] {
      ++restarts_;
      return platform::SysError{ECANCELED, executable_, "restart left to the test"};
    };
  }

  // The feed offers `version` with `notes` (a JSON value text) and the package at
  // kPackagePath, signed as `signature`, answered as `package`.
  void publish(const std::string& version, const std::string& notes, const std::string& signature,
               HttpsRoute package = {}) {
    // A route with neither a body nor a file means the real package. A route such as a 404 with
    // the body "gone" is left as the test made it.
    if (!package.body_file && package.body.empty()) package.body_file = package_;
    // The notes are parsed as JSON, so the text null becomes a JSON null and a text needs its own
    // quotes. The signature file is wrapped in base64 as a whole, because it has several lines.
    nlohmann::json manifest = {{"version", version},
                               {"notes", nlohmann::json::parse(notes)},
                               {"pub_date", "2026-12-01T00:00:00Z"},
                               {"platforms",
                                {{"linux-x86_64",
                                  {{"url", server_.base_url() + kPackagePath},
                                   {"signature", test_support::base64(signature)}}}}}};
    server_.set_routes(
        {{kManifest, HttpsRoute::reply(200, manifest.dump())}, {kPackagePath, package}});
  }

  std::string installed() const { return test_support::read_text(executable_); }

  // Every entry of the program's folder.
  std::vector<std::string> app_folder() const {
    // A test compares this whole list with the program's name alone, so a download or a temporary
    // file left beside the program makes it fail.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(home_.root() + "/app")) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // The paths come in the order the server recorded them, which lets a test show that the package
  // was not fetched.
  std::vector<std::string> requested_paths() const {
    std::vector<std::string> paths;
    for (const nlohmann::json& request : server_.requests()) paths.push_back(request["path"]);
    return paths;
  }

  // The order of declaration matters: the server, the keys and both files are set up from home_,
  // and the constructor body then reads the server and the trusted key.
  FakeHome home_;
  HttpsTestServer server_;
  MinisignKeys trusted_;
  MinisignKeys other_;
  std::string executable_;
  std::string package_;
  UpdateEnvironment environment_;
  int restarts_ = 0;
};

TEST_F(UpdateCommandsTest, StoreManagedInstallationAsksNothing) {
  environment_.is_store_install = [] { return true; };
  // The feed offers a properly signed newer release, so the answer "not available" can only come
  // from the store check. The empty request list below shows that this check comes before any
  // network traffic.
  publish("0.2.9", "null", trusted_.sign(package_, MinisignForm::kPrehashed));
  IpcReply check = check_for_update(environment_);
  ASSERT_TRUE(check.ok) << check.text;
  EXPECT_EQ(check.text, R"({"available":false,"currentVersion":"0.2.8","version":null,"body":null,)"
                        R"("managedByStore":true})");
  IpcReply install = install_update(environment_);
  EXPECT_FALSE(install.ok);
  EXPECT_EQ(install.text, "Updates are managed by the system's package manager");
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_EQ(installed(), kInstalled);
}

TEST_F(UpdateCommandsTest, UnconfiguredUpdaterFailsToStart) {
  struct Case {
    const char* name;
    // The lambdas capture nothing and therefore convert to this plain function pointer; a capture
    // would not compile.
    void (*change)(UpdaterConfig&);
    const char* error;
  };
  const Case cases[] = {
      {"no feed", [](UpdaterConfig& c) { c.feed_base_url.clear(); },
       "Updater init failed: no update feed is configured in this build"},
      {"no key", [](UpdaterConfig& c) { c.public_key.clear(); },
       "Updater init failed: no update signing key is configured in this build"},
      {"unusable key", [](UpdaterConfig& c) { c.public_key = "bm90IGEga2V5"; },
       "Updater init failed: the built-in update key is unusable: "},
      {"own path unknown", [](UpdaterConfig& c) { c.executable.clear(); },
       "Updater init failed: the program's own path is unknown"},
  };
  for (const Case& c : cases) {
    // Each case changes a fresh copy, so one missing setting does not carry over into the next
    // case.
    UpdateEnvironment environment = environment_;
    c.change(environment.config);
    // Both commands run while the list is being built, before the first check of the loop body,
    // and both must refuse with the same message.
    for (IpcReply reply : {check_for_update(environment), install_update(environment)}) {
      EXPECT_FALSE(reply.ok) << c.name;
      EXPECT_TRUE(reply.text.starts_with(c.error)) << c.name << ": " << reply.text;
    }
  }
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(UpdateCommandsTest, CheckAnswersWhetherANewerReleaseExists) {
  struct Case {
    const char* name;
    const char* current;
    const char* offered;
    const char* notes;
    std::string answer;
  };
  // Versions are compared by number, part by part: 0.2.10 is newer than 0.2.9, although it sorts
  // before it as text, and the last case checks the opposite direction. When nothing newer exists,
  // version and body are null even though the feed sent notes.
  const Case cases[] = {
      {"newer with notes", "0.2.8", "0.2.9", R"("Faster scans")",
       R"({"available":true,"currentVersion":"0.2.8","version":"0.2.9","body":"Faster scans",)"
       R"("managedByStore":false})"},
      {"newer without notes", "0.2.9", "0.2.10", "null",
       R"({"available":true,"currentVersion":"0.2.9","version":"0.2.10","body":null,)"
       R"("managedByStore":false})"},
      {"same version", "0.2.8", "0.2.8", R"("x")",
       R"({"available":false,"currentVersion":"0.2.8","version":null,"body":null,)"
       R"("managedByStore":false})"},
      {"older release", "0.2.10", "0.2.9", R"("x")",
       R"({"available":false,"currentVersion":"0.2.10","version":null,"body":null,)"
       R"("managedByStore":false})"},
  };
  for (const Case& c : cases) {
    environment_.config.current_version = c.current;
    // The signature is no real one, and the check still succeeds, because a check reads the
    // manifest without verifying the package.
    publish(c.offered, c.notes, "unused");
    IpcReply reply = check_for_update(environment_);
    ASSERT_TRUE(reply.ok) << c.name << ": " << reply.text;
    EXPECT_EQ(reply.text, c.answer) << c.name;
  }
  // The requests of all four cases have to be for the manifest; a check that also fetched the
  // package would fail here.
  for (const std::string& path : requested_paths()) EXPECT_EQ(path, kManifest);
  EXPECT_EQ(installed(), kInstalled);
}

TEST_F(UpdateCommandsTest, InstallWithoutANewerReleaseIsAlreadyUpToDate) {
  // The package is validly signed, so the refusal rests on the equal version alone. The single
  // recorded request shows that the command stops after the manifest.
  publish("0.2.8", "null", trusted_.sign(package_, MinisignForm::kPrehashed));
  IpcReply reply = install_update(environment_);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text, "Already up to date");
  EXPECT_EQ(requested_paths(), std::vector<std::string>{kManifest});
  EXPECT_EQ(restarts_, 0);
}

TEST_F(UpdateCommandsTest, UnreadableFeedFailsTheCheck) {
  struct Case {
    const char* name;
    std::string feed;
    std::map<std::string, HttpsRoute> routes;
    const char* error;
  };
  // A port that was free a moment ago: nothing listens on it.
  const std::string closed = "https://127.0.0.1:9";
  // The first case leaves its error text empty, since the wording of a failed connection depends
  // on the system; only the common prefix is checked there. In the second case the server has no
  // routes and answers 404 for the manifest.
  const Case cases[] = {
      {"unreachable", closed, {}, ""},
      {"no manifest", server_.base_url(), {}, "the update feed answered HTTP 404"},
      {"server error",
       server_.base_url(),
       {{kManifest, HttpsRoute::reply(503, "busy")}},
       "the update feed answered HTTP 503"},
      {"not JSON",
       server_.base_url(),
       {{kManifest, HttpsRoute::reply(200, "<html>")}},
       "the manifest is not JSON"},
      {"no package for this system",
       server_.base_url(),
       {{kManifest,
         HttpsRoute::reply(200, R"({"version":"9.0","platforms":{"windows-x86_64":{}}})")}},
       "the manifest has no package for linux-x86_64"},
  };
  for (const Case& c : cases) {
    environment_.config.feed_base_url = c.feed;
    server_.set_routes(c.routes);
    // An installation starts with the same look at the feed, so its failure at this step also
    // reads as a failed check, not as a failed installation.
    for (IpcReply reply : {check_for_update(environment_), install_update(environment_)}) {
      EXPECT_FALSE(reply.ok) << c.name;
      EXPECT_TRUE(reply.text.starts_with(std::string("Update check failed: ") + c.error))
          << c.name << ": " << reply.text;
    }
  }
  EXPECT_EQ(installed(), kInstalled);
  EXPECT_EQ(restarts_, 0);
}

TEST_F(UpdateCommandsTest, UnverifiedPackageIsDeletedAndTheProgramUntouched) {
  const std::string good = trusted_.sign(package_, MinisignForm::kPrehashed);
  std::string changed_comment = good;
  // The offset 18 is the length of the searched text, its line break included, so only the trusted
  // comment's own text changes. The signature over the package stays valid, and the signature over
  // the comment has to catch this.
  changed_comment.replace(changed_comment.find("\ntrusted comment: ") + 18, 9, "timestamp:7");
  struct Case {
    const char* name;
    std::string signature;
    HttpsRoute package;
    const char* error;
  };
  // The two truncated cases fail at different steps. With a length given, the short transfer is
  // noticed and the download itself fails. Without one, the shortened file looks complete, and the
  // signature check is what refuses it. The missing package must be reported by its HTTP status,
  // not as a bad signature.
  const Case cases[] = {
      {"another key, legacy form",
       other_.sign(package_, MinisignForm::kLegacy),
       {},
       "the package's signature does not verify with the built-in key (the package was signed "
       "with key "},
      {"another key, prehashed form",
       other_.sign(package_, MinisignForm::kPrehashed),
       {},
       "the package's signature does not verify with the built-in key (the package was signed "
       "with key "},
      {"changed package", good, HttpsRoute::reply(200, "new program 0.2.9 with a payload\n"),
       "the package's signature does not verify with the built-in key (the signature does not "
       "match the package); the download was deleted"},
      {"changed trusted comment",
       changed_comment,
       {},
       "the package's signature does not verify with the built-in key (the trusted comment's "
       "signature does not match); the download was deleted"},
      {"truncated with its length", good, HttpsRoute::file(package_, "truncate"),
       "the package download failed: "},
      {"truncated without a length", good, HttpsRoute::file(package_, "no_length"),
       "the package's signature does not verify"},
      {"package missing", good, HttpsRoute::reply(404, "gone"),
       "the package download answered HTTP 404"},
  };
  for (const Case& c : cases) {
    publish("0.2.9", "null", c.signature, c.package);
    IpcReply reply = install_update(environment_);
    EXPECT_FALSE(reply.ok) << c.name;
    EXPECT_TRUE(reply.text.starts_with(std::string("Failed to install update: ") + c.error))
        << c.name << ": " << reply.text;
    // Three things must hold after each refusal: the old program is unchanged, nothing else lies
    // in its folder, and no restart was tried.
    EXPECT_EQ(installed(), kInstalled) << c.name;
    EXPECT_EQ(app_folder(), std::vector<std::string>{"quillmere"}) << c.name;
    EXPECT_EQ(restarts_, 0) << c.name;
  }
}

TEST_F(UpdateCommandsTest, VerifiedPackageReplacesTheProgramAndRestarts) {
  for (MinisignForm form : {MinisignForm::kLegacy, MinisignForm::kPrehashed}) {
    const char* name = form == MinisignForm::kLegacy ? "legacy" : "prehashed";
    // The first round leaves the new program in place, so the old content is written back;
    // otherwise the second round would pass the content check without replacing anything.
    home_.write_file(executable_, kInstalled);
    // The counter belongs to the fixture and would stand at 2 after the second round without this
    // reset.
    restarts_ = 0;
    publish("0.2.9", R"("notes")", trusted_.sign(package_, form));
    IpcReply reply = install_update(environment_);
    // Exactly one restart is expected, and the checks below find the new program already in place
    // although that restart failed: a failed start does not bring the old program back.
    EXPECT_EQ(restarts_, 1) << name;
    // The stand-in restart returns, so the command reports it.
    EXPECT_EQ(reply.text,
              "Failed to install update: the new version is in place, but starting it failed "
              "(restart left to the test); start the program again")
        << name;
    EXPECT_EQ(installed(), test_support::read_text(package_)) << name;
    // The download over HTTPS carries no file mode, so the executable bits must be set during the
    // installation. The mask limits the comparison to the permission bits.
    EXPECT_EQ(fs::status(executable_).permissions() & fs::perms::all, fs::perms(0755)) << name;
    EXPECT_EQ(app_folder(), std::vector<std::string>{"quillmere"}) << name;
  }
}

}  // namespace
}  // namespace quillmere
