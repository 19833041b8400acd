// A stand-in for an installed program, for the restart test: it runs install_update with the
// given feed, authority, key and version against its own executable, restarting with
// "--version". Prints the command's error and exits 3 when install_update returns.
//
// Usage: update_probe FEED_BASE_URL CA_BUNDLE PUBLIC_KEY_BASE64 CURRENT_VERSION
#include <iostream>
#include <string>
#include <vector>

#include "desktop/updates/update_commands.h"
#include "platform/https_client.h"
#include "platform/program_restart.h"

int main(int argc, char** argv) {
  namespace platform = quillmere::platform;
  if (argc != 5) {
    std::cerr << "usage: update_probe FEED CA KEY VERSION\n";
    return 2;
  }
  platform::https_global_init();
  // Restarted as "<this executable> --version", so the new program says what it is.
  platform::remember_start({argv[0], "--version"});
  quillmere::UpdateEnvironment environment = quillmere::system_update_environment();
  environment.config.feed_base_url = argv[1];
  environment.config.ca_bundle = argv[2];
  environment.config.public_key = argv[3];
  environment.config.current_version = argv[4];
  environment.is_store_install = [] { return false; };
  quillmere::IpcReply reply = quillmere::install_update(environment);
  std::cout << reply.text << std::endl;
  return 3;
}
