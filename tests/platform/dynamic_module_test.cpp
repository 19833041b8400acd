/*
 * Exercises loading shared modules, by path and from an open descriptor, with two fixture modules
 * named by build macros and throwaway files in a FakeHome. A failed load reports through one of
 * two channels: error when the file cannot be opened, load_error when the loader turns it down,
 * and the table test checks that the other one stays clear. Symbol lookup, moving a module and
 * loading two modules in a row are covered as well.
 */
#include "platform/dynamic_module.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/memory_file.h"
#include "support/fake_home.h"

namespace quillmere::platform {
namespace {

using test_support::FakeHome;

TEST(DynamicModuleTest, LoadsAModuleAndFindsWhatItExports) {
  ModuleLoad load = open_dynamic_module(QUILLMERE_FIXTURE_MODULE);
  ASSERT_TRUE(load.ok()) << load.error.message << load.load_error;
  EXPECT_FALSE(load.error.failed());
  EXPECT_EQ(load.load_error, "");
  EXPECT_NE(load.module.symbol("quillmere_desktop_module_mark"), nullptr);
  EXPECT_NE(load.module.symbol("quillmere_desktop_module_run"), nullptr);
  EXPECT_EQ(load.module.symbol("quillmere_no_such_symbol"), nullptr);

  // The move must empty the source: a lookup on it gives nullptr instead of reaching into the
  // module that moved now owns.
  DynamicModule moved = std::move(load.module);
  EXPECT_FALSE(load.module);
  EXPECT_EQ(load.module.symbol("quillmere_desktop_module_mark"), nullptr);
  EXPECT_NE(moved.symbol("quillmere_desktop_module_mark"), nullptr);
}

TEST(DynamicModuleTest, ModulesLoadedOneAfterAnotherAreEachThemselves) {
  // Each load goes through a descriptor, and the loader knows a module by the descriptor's path:
  // a module must not be handed back for a later file that got the same descriptor number.
  std::ifstream in(QUILLMERE_OWN_FIXTURE_MODULE, std::ios::binary);
  const std::vector<unsigned char> own_bytes{std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>()};
  // foreign stays loaded while own is loaded and compared; were it unloaded first, the loader
  // could map the second module at the same addresses.
  ModuleLoad foreign = open_dynamic_module(QUILLMERE_FIXTURE_MODULE);
  ASSERT_TRUE(foreign.ok()) << foreign.load_error;
  MemoryFile file = make_memory_file("own-module", own_bytes);
  ASSERT_TRUE(file.ok()) << file.error.message;
  ModuleLoad own = load_dynamic_module(std::move(file.fd), "own module");
  ASSERT_TRUE(own.ok()) << own.load_error;
  for (const char* name : {"quillmere_desktop_module_mark", "quillmere_desktop_module_run"}) {
    EXPECT_NE(own.module.symbol(name), nullptr) << name;
    // Both modules export the same names, so only differing addresses show that the second load
    // did not hand back the first module.
    EXPECT_NE(own.module.symbol(name), foreign.module.symbol(name)) << name;
  }
}

TEST(DynamicModuleTest, TellsAMissingFileFromOneTheLoaderRefuses) {
  FakeHome home;
  struct Case {
    const char* name;
    std::string path;
    bool not_found;  // else: opened, then refused by the loader
  };
  // A folder can be opened for reading on Linux, so it counts as opened and then refused, like the
  // text file and the empty file.
  const Case cases[] = {
      {"missing file", home.path("libmissing.so"), true},
      {"missing folder", home.path("gone/libmissing.so"), true},
      {"text file", home.write_file("libtext.so", "not a library\n"), false},
      {"empty file", home.write_file("libempty.so", ""), false},
      {"folder", home.make_folder("libfolder.so"), false},
  };
  for (const Case& c : cases) {
    ModuleLoad load = open_dynamic_module(c.path);
    EXPECT_FALSE(load.ok()) << c.name;
    EXPECT_FALSE(load.module) << c.name;
    if (c.not_found) {
      EXPECT_TRUE(load.error.not_found()) << c.name << ": " << load.error.message;
      EXPECT_EQ(load.error.path, c.path) << c.name;
      EXPECT_EQ(load.load_error, "") << c.name;
    } else {
      EXPECT_FALSE(load.error.failed()) << c.name << ": " << load.error.message;
      // The loader's text names the file asked for, not the descriptor it went through.
      EXPECT_NE(load.load_error.find(c.path), std::string::npos)
          << c.name << ": " << load.load_error;
      EXPECT_EQ(load.load_error.find("/proc/self/fd/"), std::string::npos) << c.name;
    }
  }
}

}  // namespace
}  // namespace quillmere::platform
