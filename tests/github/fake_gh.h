// A stand-in `gh` first on PATH: logs every argument vector and answers recorded argument lists.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace quillmere::test_support {

// While it lives, PATH starts with a folder holding an executable `gh` script (the old PATH
// follows, so the script finds bash, cat and sleep). For each run the script appends a start
// line and an end line to its log, then answers with the recorded output, exit code and delay
// of the case whose argument list is exactly its own; an unrecorded list exits with 1 and
// prints nothing on stdout. Restores PATH and removes its folder on destruction.
class FakeGh {
 public:
  FakeGh() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-gh-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp failed";
      return;
    }
    folder_ = pattern;
    std::filesystem::create_directories(folder_ + "/bin");
    std::filesystem::create_directories(folder_ + "/cases");
    write(folder_ + "/log", "");
    install();
    if (const char* path = ::getenv("PATH")) old_path_ = path;
    std::string path = folder_ + "/bin";
    if (old_path_) path += ":" + *old_path_;
    ::setenv("PATH", path.c_str(), 1);
  }

  ~FakeGh() {
    if (old_path_) {
      ::setenv("PATH", old_path_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  FakeGh(const FakeGh&) = delete;
  FakeGh& operator=(const FakeGh&) = delete;

  // Records the answer to one exact argument list (without the program name).
  void respond(const std::vector<std::string>& args, const std::string& out, int exit_code = 0,
               double sleep_seconds = 0) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d", next_case_++);
    std::string dir = folder_ + "/cases/" + name;
    std::filesystem::create_directories(dir);
    write(dir + "/args", joined(args));
    write(dir + "/out", out);
    write(dir + "/code", std::to_string(exit_code));
    std::ostringstream sleep;
    sleep << sleep_seconds;
    write(dir + "/sleep", sleep.str());
  }

  // Removes the script: gh can no longer be started.
  void uninstall() { std::filesystem::remove(folder_ + "/bin/gh"); }

  // The argument vectors of every run so far, in the order the runs started.
  std::vector<std::vector<std::string>> runs() const {
    std::vector<std::vector<std::string>> found;
    for (const std::string& line : log_lines()) {
      if (line.starts_with("+")) found.push_back(split(line.substr(1)));
    }
    return found;
  }

  // The largest number of runs that were between their start and end lines at one moment.
  int max_parallel() const {
    int now = 0;
    int most = 0;
    for (const std::string& line : log_lines()) {
      now += line.starts_with("+") ? 1 : -1;
      if (now > most) most = now;
    }
    return most;
  }

 private:
  static constexpr char kSeparator = '\x1f';

  static std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) text += arg + kSeparator;
    return text;
  }

  static std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
      if (c == kSeparator) {
        parts.push_back(part);
        part.clear();
      } else {
        part.push_back(c);
      }
    }
    return parts;
  }

  static void write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }

  std::vector<std::string> log_lines() const {
    std::ifstream in(folder_ + "/log", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  void install() const {
    // One printf per log line: each is a single short append, so parallel runs do not mix.
    std::string script =
        "#!/bin/bash\ndir='" + folder_ + "'\n" + R"SH(joined=$(printf '%s\037' "$@")
printf '+%s\n' "$joined" >> "$dir/log"
code=1
for c in "$dir"/cases/*/; do
  [ -f "$c/args" ] || continue
  if [ "$(cat "$c/args")" = "$joined" ]; then
    sleep "$(cat "$c/sleep")"
    cat "$c/out"
    code=$(cat "$c/code")
    break
  fi
done
printf '%s%s\n' '-' "$joined" >> "$dir/log"
exit "$code"
)SH";
    std::string path = folder_ + "/bin/gh";
    write(path, script);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }

  std::string folder_;
  std::optional<std::string> old_path_;
  int next_case_ = 0;
};

}  // namespace quillmere::test_support
