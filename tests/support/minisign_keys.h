// A Minisign key pair made by Debian's minisign for one test, and signatures made with it.
#pragma once

#include <string>

namespace quillmere::test_support {

// The two signature forms minisign writes.
enum class MinisignForm {
  kLegacy,     // "Ed": the file itself is signed (minisign -l)
  kPrehashed,  // "ED": its BLAKE2b-512 hash is signed (minisign's default)
};

// Generates a password-less key pair as `folder`/`name`.pub and .key (minisign -G -W), with
// HOME pointing at `folder`. A failure is a test failure (ADD_FAILURE).
class MinisignKeys {
 public:
  MinisignKeys(const std::string& folder, const std::string& name);

  // The base64 form of the whole public-key file, as the build setting holds it.
  std::string public_key_base64() const;

  // Signs the file at `path` with `trusted_comment` and answers the .minisig file's text; ""
  // (and a test failure) when minisign fails.
  std::string sign(const std::string& path, MinisignForm form,
                   const std::string& trusted_comment = "timestamp:0 file:package") const;

 private:
  std::string folder_;
  std::string public_file_;
  std::string secret_file_;
};

// The standard base64 form of `bytes`, with padding.
std::string base64(const std::string& bytes);

}  // namespace quillmere::test_support
