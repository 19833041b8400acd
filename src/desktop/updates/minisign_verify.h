// Checks a Minisign signature (legacy "Ed" or prehashed "ED") of a file with libsodium.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/value_or_error.h"

namespace quillmere {

// An Ed25519 public key in Minisign's form.
struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Reads `base64_file`: the base64 form of a whole Minisign public-key file (an "untrusted
// comment:" line, then the key line, the base64 form of "Ed", the 8-byte key id and the 32-byte
// key). Line ends may be "\n" or "\r\n". Fails with a text saying what is wrong.
ValueOrError<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_file);

// A key id as Minisign prints it: 16 upper-case hexadecimal digits, last byte first.
std::string minisign_key_id_text(const std::array<std::uint8_t, 8>& key_id);

// Checks that `signature_file` (the text of a .minisig file, or the base64 form of it) signs
// `content` with `key`:
//   - lines: "untrusted comment: ...", the signature line (base64 of "Ed" or "ED", the key id
//     and the 64-byte signature), "trusted comment: ...", the global signature line (base64 of
//     64 bytes); a final line end is optional;
//   - the signature's key id equals the key's;
//   - the signature verifies over `content` ("Ed") or over its BLAKE2b-512 hash ("ED");
//   - the global signature verifies over the signature bytes followed by the trusted comment's
//     text.
// Answers the trusted comment's text, or the first check that failed.
ValueOrError<std::string> verify_minisign(std::string_view content, std::string_view signature_file,
                                          const MinisignPublicKey& key);

}  // namespace quillmere
