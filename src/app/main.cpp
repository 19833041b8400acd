// The executable's entry: hands the arguments to the mode switch.
#include <string>
#include <vector>

#include "app/process_entry.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return quillmere::run_process_entry(args);
}
