// Times folder sizing the way a scan does it against gdu and du on the same warm tree.
//
// usage: walk <tree folder> [scale]
// Builds (once) 40 worktree-like folders with node_modules, about 300,000 files at scale 1,
// then sizes them with dir_size through the scan worker pool, with `gdu -n -p` and with
// `du -s --apparent-size`, and prints files per second and the ratios.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/tree_size.h"
#include "scanner/dir_size.h"
#include "scanner/worker_pool.h"

namespace fs = std::filesystem;
using quillmere::dir_size;
using quillmere::run_scan_workers;

namespace {

constexpr int kWorktrees = 40;

// Deterministic sizes (0..16 KiB, mostly small) from a fixed linear congruential sequence.
struct Sizes {
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  std::uint64_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    std::uint64_t r = state >> 33;
    return (r % 8 == 0) ? r % 16384 : r % 2048;
  }
};

void make_file(const fs::path& path, std::uint64_t size) {
  std::ofstream(path, std::ios::binary);
  // Sparse: the length is what is measured; the disk stays nearly empty.
  fs::resize_file(path, size);
}

// One worktree: a small source tree and node_modules with nested packages.
void build_worktree(const fs::path& root, int scale, Sizes& sizes) {
  for (int d = 0; d < 6; ++d) {
    fs::path dir = root / "src" / ("module" + std::to_string(d));
    fs::create_directories(dir);
    for (int f = 0; f < 10; ++f)
      make_file(dir / ("file" + std::to_string(f) + ".ts"), sizes.next());
  }
  make_file(root / "package.json", 900);
  make_file(root / ".git", 0);  // a linked worktree's .git is a file
  const int packages = 170 * scale;
  for (int p = 0; p < packages; ++p) {
    fs::path pkg = root / "node_modules" / ("pkg-" + std::to_string(p));
    for (const char* sub : {"lib/core", "lib/util", "lib/types", "dist"}) {
      fs::create_directories(pkg / sub);
      for (int f = 0; f < 10; ++f)
        make_file(pkg / sub / ("m" + std::to_string(f) + ".js"), sizes.next());
    }
    make_file(pkg / "package.json", sizes.next());
    make_file(pkg / "README.md", sizes.next());
    if (p % 10 == 0) {
      fs::path nested = pkg / "node_modules" / "dep" / "lib";
      fs::create_directories(nested);
      for (int f = 0; f < 20; ++f)
        make_file(nested / ("d" + std::to_string(f) + ".js"), sizes.next());
    }
  }
  fs::create_directory_symlink("../pkg-0", root / "node_modules" / ".bin-link");
}

std::vector<std::string> ensure_tree(const fs::path& root, int scale) {
  std::vector<std::string> folders;
  for (int w = 0; w < kWorktrees; ++w)
    folders.push_back((root / ("wt-" + std::to_string(w))).string());
  fs::path marker = root / (".built-v2-scale-" + std::to_string(scale));
  if (fs::exists(marker)) return folders;
  fs::remove_all(root);
  fs::create_directories(root);
  Sizes sizes;
  for (const std::string& folder : folders) build_worktree(folder, scale, sizes);
  make_file(marker, 0);
  return folders;
}

double seconds_of(const std::function<void()>& run, int rounds) {
  double best = 1e100;
  for (int i = 0; i < rounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: walk <tree folder> [scale]\n");
    return 2;
  }
  const fs::path root = fs::absolute(argv[1]);
  const int scale = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  const std::vector<std::string> folders = ensure_tree(root, scale);

  std::uint64_t files = 0, bytes = 0;
  for (const std::string& folder : folders) {
    quillmere::platform::TreeSize t = quillmere::platform::measure_tree(folder);
    files += t.files;
    bytes += t.bytes;
  }
  // Warm the caches once with every walker before timing.
  quillmere::platform::ChildOptions quiet;
  quillmere::platform::run_child({"du", "-s", "--apparent-size", root.string()}, quiet);

  std::uint64_t pool_bytes = 0;
  const int rounds = 3;
  double ours = seconds_of(
      [&] {
        std::vector<std::uint64_t> sizes =
            run_scan_workers(folders, [](const std::string& f) { return dir_size(f); });
        pool_bytes = 0;
        for (std::uint64_t s : sizes) pool_bytes += s;
      },
      rounds);
  bool gdu_ok = true, du_ok = true;
  double gdu = seconds_of(
      [&] {
        gdu_ok = quillmere::platform::run_child({"gdu", "-n", "-p", root.string()}, quiet).ok() &&
                 gdu_ok;
      },
      rounds);
  double du = seconds_of(
      [&] {
        du_ok =
            quillmere::platform::run_child({"du", "-s", "--apparent-size", root.string()}, quiet)
                .ok() &&
            du_ok;
      },
      rounds);

  std::printf("tree: %s (scale %d): %d folders, %llu files, %llu bytes (pool sum %llu)\n",
              root.c_str(), scale, kWorktrees, static_cast<unsigned long long>(files),
              static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(pool_bytes));
  auto line = [&](const char* name, double secs, bool ok) {
    std::printf("%-28s %8.3f s  %12.0f files/s%s\n", name, secs, static_cast<double>(files) / secs,
                ok ? "" : "  (failed)");
  };
  line("dir_size via pool", ours, pool_bytes == bytes);
  line("gdu -n -p", gdu, gdu_ok);
  line("du -s --apparent-size", du, du_ok);
  std::printf("speed vs gdu: %.2fx   speed vs du: %.2fx   (best of %d, >1 = faster)\n", gdu / ours,
              du / ours, rounds);
  return pool_bytes == bytes ? 0 : 1;
}
