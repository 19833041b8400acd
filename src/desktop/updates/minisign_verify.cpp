/*
 * Reads Minisign public keys and checks Minisign signatures with libsodium, working on memory
 * alone. A caller first turns its key text into a MinisignPublicKey, then passes that key with the
 * content and the signature file to verify_minisign. Both paths start the library, split the file
 * into lines and decode the base64 ones, and each check that fails ends the work with its own
 * text. The trusted comment is handed back after both the content's signature and the comment's
 * own signature have verified.
 */
#include "desktop/updates/minisign_verify.h"

#include <sodium.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace quillmere {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
// Ends with a space, unlike kUntrusted, because its length is also used to cut the prefix off:
// what follows must be exactly the text that was signed.
constexpr std::string_view kTrusted = "trusted comment: ";

// No characters are ignored and no end pointer is passed, so a space, a line break or missing
// padding makes the whole text fail instead of giving a partial result.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // The division rounds down, so the extra 3 bytes cover an incomplete last group: the 100
  // characters of a 74-byte signature line get 78 bytes, and resize then trims them to 74.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// The lines of `text`, each without its "\n" or "\r\n"; a final line end adds no empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
  // The lines are views into the caller's text, which must outlive them. "a\r\nb\n" gives "a" and
  // "b", while an empty line in the middle is kept and counts.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool ensure_sodium() {
  // sodium_init answers 1 when the library was already started, so that counts as ready too. The
  // static runs it once per process, safely across threads, and a failure is remembered.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

ValueOrError<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_file) {
  using Answer = ValueOrError<MinisignPublicKey>;
  if (!ensure_sodium()) return Answer::failure("the signature library cannot start");
  // Two layers of base64: the outer one holds the whole key file, and its second line is base64
  // again. `file` must stay alive because the lines below point into it.
  std::optional<std::vector<std::uint8_t>> file = decode_base64(base64_file);
  if (!file) return Answer::failure("the key is not base64 text");
  std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
  std::vector<std::string_view> lines = split_lines(text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted)) {
    return Answer::failure("the key is not a Minisign public-key file");
  }
  std::optional<std::vector<std::uint8_t>> raw = decode_base64(lines[1]);
  // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key. This check is what
  // keeps the fixed offsets in the copies below within bounds.
  if (!raw || raw->size() != 42) return Answer::failure("the key line is not a Minisign key");
  if ((*raw)[0] != 'E' || (*raw)[1] != 'd') {
    return Answer::failure("the key is not an Ed25519 Minisign key");
  }
  MinisignPublicKey key;
  std::copy(raw->begin() + 2, raw->begin() + 10, key.key_id.begin());
  std::copy(raw->begin() + 10, raw->end(), key.key.begin());
  return key;
}

std::string minisign_key_id_text(const std::array<std::uint8_t, 8>& key_id) {
  std::string text;
  // Counts from the last byte to the first; testing before the decrement lets the unsigned index
  // stop after 0. The bytes 01 02 03 04 05 06 07 08 give "0807060504030201".
  for (std::size_t i = key_id.size(); i-- > 0;) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(key_id[i]));
    text += digits;
  }
  return text;
}

ValueOrError<std::string> verify_minisign(std::string_view content, std::string_view signature_file,
                                          const MinisignPublicKey& key) {
  using Answer = ValueOrError<std::string>;
  if (!ensure_sodium()) return Answer::failure("the signature library cannot start");
  // Declared outside the branch because signature_file, and later the lines, may point into it
  // until the function returns.
  std::string decoded;
  // A plain signature file is recognised by its first words; anything else has to be the base64
  // form of one.
  if (!signature_file.starts_with(kUntrusted)) {
    std::optional<std::vector<std::uint8_t>> bytes = decode_base64(signature_file);
    if (!bytes) return Answer::failure("the signature is neither a Minisign file nor base64");
    decoded.assign(bytes->begin(), bytes->end());
    signature_file = decoded;
  }
  std::vector<std::string_view> lines = split_lines(signature_file);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return Answer::failure("the signature is not a Minisign signature file");
  }
  std::optional<std::vector<std::uint8_t>> signature = decode_base64(lines[1]);
  if (!signature || signature->size() != 74) {
    return Answer::failure("the signature line is not a Minisign signature");
  }
  const bool prehashed = (*signature)[0] == 'E' && (*signature)[1] == 'D';
  const bool legacy = (*signature)[0] == 'E' && (*signature)[1] == 'd';
  if (!prehashed && !legacy) return Answer::failure("the signature's algorithm is unknown");
  std::array<std::uint8_t, 8> key_id{};
  std::copy(signature->begin() + 2, signature->begin() + 10, key_id.begin());
  // The id only selects the key and proves nothing by itself. Comparing it first gives a message
  // naming both keys instead of a bare mismatch.
  if (key_id != key.key_id) {
    return Answer::failure("the package was signed with key " + minisign_key_id_text(key_id) +
                           ", not with the trusted key " + minisign_key_id_text(key.key_id));
  }
  // Skips the algorithm and the key id; the size check above leaves exactly 64 signature bytes
  // from here.
  const std::uint8_t* sig = signature->data() + 10;

  int verified = -1;
  if (prehashed) {
    // Minisign's prehashed form signs the unkeyed 64-byte BLAKE2b hash, so the digest must have
    // the maximum length; a shorter one would never verify.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                       nullptr, 0);
    verified = crypto_sign_verify_detached(sig, digest.data(), digest.size(), key.key.data());
  } else {
    verified =
        crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(content.data()),
                                    content.size(), key.key.data());
  }
  if (verified != 0) return Answer::failure("the signature does not match the package");

  std::string_view trusted = lines[2].substr(kTrusted.size());
  std::optional<std::vector<std::uint8_t>> global = decode_base64(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) {
    return Answer::failure("the trusted comment's signature is not readable");
  }
  // The global signature covers the 64 signature bytes followed by the comment's text without its
  // prefix or line end. This ties the comment to this one signature, so a comment taken from
  // another release fails.
  std::vector<std::uint8_t> signed_comment(sig, sig + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), trusted.begin(), trusted.end());
  if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(),
                                  key.key.data()) != 0) {
    return Answer::failure("the trusted comment's signature does not match");
  }
  return std::string(trusted);
}

}  // namespace quillmere
