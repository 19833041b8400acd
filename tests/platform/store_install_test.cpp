/*
 * Checks the two signs that make is_store_install_at report a store install: a regular .msix-store
 * file beside the executable, or an existing Flatpak info file. Both paths are arguments, so each
 * situation is built in a fake home instead of depending on the machine.
 */
#include "platform/store_install.h"

#include <gtest/gtest.h>

#include "support/fake_home.h"

namespace quillmere::platform {
namespace {

using test_support::FakeHome;

TEST(StoreInstallTest, MarkerBesideTheExecutableMustBeARegularFile) {
  FakeHome home;
  std::string exe = home.write_file("app/quillmere", "bin");
  // This path is never created, so the marker alone decides the results in this test.
  std::string no_flatpak = home.path("no-flatpak-info");
  EXPECT_FALSE(is_store_install_at(exe, no_flatpak)) << "no marker";

  home.make_folder("app/.msix-store");
  EXPECT_FALSE(is_store_install_at(exe, no_flatpak)) << "a folder is no marker";
  // Each kind of entry takes the same path, so the previous one has to go before the next is made.
  home.remove("app/.msix-store");

  home.write_file("elsewhere/.msix-store", "");
  // The link reaches a regular file, so a check that followed links would accept it.
  home.make_link("app/.msix-store", home.path("elsewhere/.msix-store"));
  EXPECT_FALSE(is_store_install_at(exe, no_flatpak)) << "a link is no marker";
  home.remove("app/.msix-store");

  home.make_fifo("app/.msix-store");
  EXPECT_FALSE(is_store_install_at(exe, no_flatpak)) << "a FIFO is no marker";
  home.remove("app/.msix-store");

  home.write_file("app/.msix-store", "");
  EXPECT_TRUE(is_store_install_at(exe, no_flatpak)) << "empty regular file";
  EXPECT_FALSE(is_store_install_at(home.path("other/quillmere"), no_flatpak)) << "other folder";
}

TEST(StoreInstallTest, FlatpakSandboxCountsWhateverTheExecutable) {
  FakeHome home;
  // With this file present, even an empty executable path counts; the last two checks show that
  // without it an empty or relative path does not.
  std::string info = home.write_file(".flatpak-info", "[Application]\n");
  EXPECT_TRUE(is_store_install_at("", info)) << "unknown executable";
  EXPECT_TRUE(is_store_install_at(home.path("app/quillmere"), info));
  EXPECT_FALSE(is_store_install_at("", home.path("missing"))) << "nothing at all";
  EXPECT_FALSE(is_store_install_at("relative/quillmere", home.path("missing")));
}

}  // namespace
}  // namespace quillmere::platform
