// The executable's entry: prepares the process-wide services, then hands the arguments to the
// mode switch.
#include <string>
#include <vector>

#include "app/process_entry.h"
#include "platform/https_client.h"
#include "platform/program_restart.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  // Both before any thread starts: the HTTPS library's set-up is not thread-safe, and the
  // restart after an update must find the executable as it was at start.
  quillmere::platform::https_global_init();
  quillmere::platform::remember_start(args);
  return quillmere::run_process_entry(args);
}
