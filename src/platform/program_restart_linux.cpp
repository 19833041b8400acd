/*
 * Keeps one start record for the whole process behind a mutex and replaces the running program on
 * request. restart_program does not read the record: it works from the command it is given, which
 * a caller can get as a copy from start_command.
 */
#include "platform/program_restart.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "platform/current_exe.h"

namespace quillmere::platform {
namespace {

std::mutex& start_mutex() {
  static std::mutex mutex;
  return mutex;
}

StartCommand& recorded() {
  static StartCommand command;  // guarded by start_mutex()
  return command;
}

}  // namespace

void remember_start(const std::vector<std::string>& args) {
  ExePath exe = current_exe();
  std::lock_guard<std::mutex> guard(start_mutex());
  recorded().executable = exe.error.failed() ? std::string() : exe.path;
  recorded().args = args;
}

StartCommand start_command() {
  std::lock_guard<std::mutex> guard(start_mutex());
  return recorded();
}

SysError restart_program(const StartCommand& command) {
  if (command.executable.empty()) return sys_error(ENOENT, command.executable);
  std::vector<char*> argv;
  argv.reserve(command.args.size() + 2);
  // execv wants writable strings; it never writes to them.
  std::vector<std::string> args = command.args;
  // Must come before the pointers are collected, since growing the vector could move the strings
  // they point to.
  if (args.empty()) args.push_back(command.executable);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // A successful execv discards whatever is still buffered in this process.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ::execv(command.executable.c_str(), argv.data());
  return sys_error(errno, command.executable);
}

}  // namespace quillmere::platform
