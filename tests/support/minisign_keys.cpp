/*
 * Runs the minisign program to make a key pair and sign files, and reads the results back from the
 * files it writes. The constructor creates both key files; public_key_base64() and sign() reopen
 * them by path, so the folder must last as long as the object is used. Failed runs are recorded
 * with ADD_FAILURE, which does not stop the test.
 */
#include "minisign_keys.h"

#include <vector>

#include <gtest/gtest.h>

#include "fake_home.h"
#include "platform/child_process.h"

namespace quillmere::test_support {
namespace {

platform::ChildResult run_minisign(const std::vector<std::string>& args, const std::string& home) {
  std::vector<std::string> argv = {"minisign"};
  argv.insert(argv.end(), args.begin(), args.end());
  platform::ChildOptions options;
  options.capture_stderr = true;
  options.timeout = std::chrono::seconds(120);
  // minisign keeps its default keys below HOME, so this points it away from the user's own.
  options.extra_env = {"HOME=" + home};
  return platform::run_child(argv, options);
}

}  // namespace

std::string base64(const std::string& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Going through unsigned char stops a byte of 0x80 or more from being sign-extended, which
    // would push n >> 18 past the end of kDigits.
    const unsigned n = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16 |
                       static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                       static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 2]));
    out += kDigits[n >> 18];
    out += kDigits[(n >> 12) & 63];
    out += kDigits[(n >> 6) & 63];
    out += kDigits[n & 63];
  }
  // 0, 1 or 2 bytes remain. For "M" (0x4D), n is 0x4D0000, giving digits 19 and 16 and two pads:
  // "TQ==".
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned n = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2) n |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += kDigits[n >> 18];
    out += kDigits[(n >> 12) & 63];
    out += rest == 2 ? kDigits[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

MinisignKeys::MinisignKeys(const std::string& folder, const std::string& name)
    : folder_(folder),
      public_file_(folder + "/" + name + ".pub"),
      secret_file_(folder + "/" + name + ".key") {
  // -W avoids a password prompt and -f overwrites existing key files.
  platform::ChildResult made =
      run_minisign({"-G", "-W", "-f", "-p", public_file_, "-s", secret_file_}, folder_);
  if (!made.ok()) ADD_FAILURE() << "minisign -G failed: " << made.error << made.err << made.out;
}

std::string MinisignKeys::public_key_base64() const {
  return base64(read_text(public_file_));
}

std::string MinisignKeys::sign(const std::string& path, MinisignForm form,
                               const std::string& trusted_comment) const {
  const std::string signature = path + ".minisig";
  std::vector<std::string> args = {"-S", "-s",      secret_file_, "-m",           path,
                                   "-x", signature, "-t",         trusted_comment};
  // kPrehashed needs no flag.
  if (form == MinisignForm::kLegacy) args.push_back("-l");
  platform::ChildResult signed_run = run_minisign(args, folder_);
  if (!signed_run.ok()) {
    ADD_FAILURE() << "minisign -S failed: " << signed_run.error << signed_run.err;
    return "";
  }
  return read_text(signature);
}

}  // namespace quillmere::test_support
