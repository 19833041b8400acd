/*
 * Checks which launch becomes the first instance on a desktop and what a later launch says to it.
 * identify_launch derives the desktop key, folder, lock path, own path and origin;
 * claim_single_instance then tries the lock, and record_active_instance writes down who holds the
 * desktop. A later launch hands that record to choose_wake_message, which compares it with its own
 * path and origin.
 */
#include "desktop/instance/single_instance.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/fake_home.h"

namespace quillmere {
namespace {

using test_support::FakeHome;

TEST(WakeMessageTest, ShowForTheSameInstallationElseDuplicate) {
  struct Case {
    const char* name;
    std::optional<ActiveInstanceRecord> record;
    std::string message;
  };
  const std::string own = "/opt/quillmere/quillmere";
  // Paths are compared without regard to letter case or slash direction, origins exactly, so
  // "Installer" differs from "installer". The DUP text carries the path and origin of the
  // launching copy, not those in the record, because the receiver already knows its own. Without a
  // record there is nothing to compare, and SHOW is the answer.
  const Case cases[] = {
      {"no record", std::nullopt, "SHOW"},
      {"same path and origin", ActiveInstanceRecord{9, own, "installer"}, "SHOW"},
      {"path in other case and slashes",
       ActiveInstanceRecord{9, "\\OPT\\Quillmere\\quillmere", "installer"}, "SHOW"},
      {"other origin", ActiveInstanceRecord{9, own, "npm"}, "DUP|installer|" + own},
      {"origin in other case", ActiveInstanceRecord{9, own, "Installer"}, "DUP|installer|" + own},
      {"other path",
       ActiveInstanceRecord{9, "/home/a/.local/share/Quillmere/quillmere", "installer"},
       "DUP|installer|" + own},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_wake_message(c.record, own, "installer"), c.message) << c.name;
  }
}

TEST(SingleInstanceTest, OneClaimPerDesktopUntilTheHolderLetsGo) {
  FakeHome home;
  LaunchIdentity launch;
  launch.desktop_key = "_0";
  launch.instance_dir = home.path(".quillmere");
  launch.lock_path = instance_lock_path(home.path("runtime"), launch.instance_dir, "_0");

  InstanceClaim first = claim_single_instance(launch);
  EXPECT_TRUE(first.first);
  EXPECT_TRUE(first.lock.held());
  struct stat info {};
  ASSERT_EQ(::stat(home.path("runtime/quillmere").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // The holder is this same process, so the lock has to refuse a second claim from within it too.
  // A POSIX record lock, which belongs to the process, would grant it.
  InstanceClaim second = claim_single_instance(launch);
  EXPECT_FALSE(second.first);
  EXPECT_FALSE(second.lock.held());

  LaunchIdentity other_desktop = launch;
  // Only the lock path changes while desktop_key stays "_0", so the path alone decides which
  // claims compete.
  other_desktop.lock_path = instance_lock_path(home.path("runtime"), launch.instance_dir, "_1");
  EXPECT_TRUE(claim_single_instance(other_desktop).first);

  // Releasing is enough for the next claim to succeed; the lock file need not be removed by the
  // test.
  first.lock.release();
  InstanceClaim next = claim_single_instance(launch);
  EXPECT_TRUE(next.first);
  EXPECT_TRUE(next.lock.held());
}

TEST(SingleInstanceTest, ALockThatCannotBeMadeLetsTheLaunchRunAsFirst) {
  FakeHome home;
  LaunchIdentity launch;
  // A folder at the lock's path cannot be opened as a lock file. The launch then goes ahead as
  // first but holds nothing, so "first" alone does not prove that the lock is owned.
  launch.lock_path = home.make_folder("runtime/quillmere/instance._0.lock");
  InstanceClaim claim = claim_single_instance(launch);
  EXPECT_TRUE(claim.first);
  EXPECT_FALSE(claim.lock.held());
}

TEST(SingleInstanceTest, RecordsTheFirstProcess) {
  FakeHome home;
  LaunchIdentity launch;
  launch.exe_path = "/opt/quillmere/quillmere";
  launch.origin = "installer";
  launch.desktop_key = "wayland_0";
  launch.instance_dir = home.path(".quillmere");
  ASSERT_TRUE(record_active_instance(launch, 4242));
  EXPECT_EQ(read_active_instance_file(home.path(".quillmere/instance.wayland_0.json")),
            (ActiveInstanceRecord{4242, "/opt/quillmere/quillmere", "installer"}));
}

TEST(SingleInstanceTest, IdentityFollowsTheSession) {
  platform::KnownFolders folders{"/home/ana", "/home/ana/.config", "/home/ana/.local/share"};
  // The session is given as display name and runtime folder. ":1" becomes the key "_1", which then
  // appears in the lock's file name.
  LaunchIdentity launch = identify_launch(folders, {":1", "/run/user/1000"});
  EXPECT_EQ(launch.desktop_key, "_1");
  EXPECT_EQ(launch.instance_dir, "/home/ana/.quillmere");
  EXPECT_EQ(launch.lock_path, "/run/user/1000/quillmere/instance._1.lock");
  EXPECT_FALSE(launch.exe_path.empty());
  // The path is that of the running test program, so this result depends on where the tests were
  // built. The path is printed to explain a mismatch.
  EXPECT_EQ(launch.origin, "installer") << launch.exe_path;
  EXPECT_EQ(identify_launch(folders, {"", ""}).lock_path,
            "/home/ana/.quillmere/instance.Default.lock");
}

}  // namespace
}  // namespace quillmere
