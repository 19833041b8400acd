// Minisign signatures made by Debian's minisign, in both forms, checked with the built-in key.
#include "desktop/updates/minisign_verify.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_home.h"
#include "support/minisign_keys.h"

namespace quillmere {
namespace {

using test_support::FakeHome;
using test_support::MinisignForm;
using test_support::MinisignKeys;

// The fixture makes two key pairs in a temporary home, writes a small package file and parses the
// public half of the trusted pair into key_. Tests sign the package with one of the pairs, pass
// content and signature to verify_minisign, and expect either the trusted comment back or an error
// that names the failed step. Both signature forms go through the same checks. The last test
// covers the key parser alone, with key texts written out in the code.
class MinisignVerifyTest : public ::testing::Test {
 protected:
  // The package is 18 bytes: 0x7f, the 11 characters of "ELF package", a zero byte and "bytes".
  // The explicit length keeps the text from ending at the zero byte, and the literal is split
  // after \x7f because the E would otherwise be read as part of the hex escape.
  MinisignVerifyTest()
      : trusted_(home_.root(), "trusted"),
        other_(home_.root(), "other"),
        package_(home_.write_file("package.bin", std::string("\x7f"
                                                             "ELF package\0bytes",
                                                             18))) {
    ValueOrError<MinisignPublicKey> key = parse_minisign_public_key(trusted_.public_key_base64());
    // EXPECT is used since the ASSERT macros return from their function and cannot be used in a
    // constructor. If parsing fails, key_ keeps its default value.
    EXPECT_TRUE(key.ok()) << (key.ok() ? "" : key.error());
    if (key.ok()) key_ = key.value();
  }

  std::string content() const { return test_support::read_text(package_); }

  FakeHome home_;
  MinisignKeys trusted_;
  MinisignKeys other_;
  std::string package_;
  MinisignPublicKey key_;
};

TEST_F(MinisignVerifyTest, AcceptsBothFormsAsTextAndAsBase64) {
  for (MinisignForm form : {MinisignForm::kLegacy, MinisignForm::kPrehashed}) {
    const char* name = form == MinisignForm::kLegacy ? "legacy Ed" : "prehashed ED";
    std::string signature = trusted_.sign(package_, form, "timestamp:1 file:package.bin");
    // On success the result carries the trusted comment, so a caller can read it knowing that it
    // was covered by a signature.
    ValueOrError<std::string> as_text = verify_minisign(content(), signature, key_);
    ASSERT_TRUE(as_text.ok()) << name << ": " << as_text.error();
    EXPECT_EQ(as_text.value(), "timestamp:1 file:package.bin") << name;
    // Here the whole signature file is wrapped in base64 once more, which is how an update
    // manifest in these tests carries it.
    ValueOrError<std::string> as_base64 =
        verify_minisign(content(), test_support::base64(signature), key_);
    EXPECT_TRUE(as_base64.ok()) << name << ": " << (as_base64.ok() ? "" : as_base64.error());
  }
}

TEST_F(MinisignVerifyTest, RefusesWhatTheKeyDidNotSign) {
  for (MinisignForm form : {MinisignForm::kLegacy, MinisignForm::kPrehashed}) {
    const std::string form_name = form == MinisignForm::kLegacy ? "legacy: " : "prehashed: ";
    const std::string good = trusted_.sign(package_, form);
    const std::string foreign = other_.sign(package_, form);

    // The trusted comment is the third line; changing it breaks the global signature only.
    std::string other_comment = good;
    // The searched text is 18 characters long, so the replacement starts at the comment's own
    // text. The leading line break matters: without it the search would stop inside "untrusted
    // comment: " on the first line.
    other_comment.replace(other_comment.find("\ntrusted comment: ") + 18, 9, "timestamp:9");

    // The signature line with another algorithm tag: "Ed" and "ED" differ in the third base64
    // character (RW... and RU...).
    std::string swapped_form = good;
    // The signature line follows the first line break, and the code flips its second character: W
    // stands in the "Ed" form and U in the "ED" form. Key id and signature bytes stay the same, so
    // the key still matches and the check fails on the signature itself.
    std::size_t line = swapped_form.find('\n') + 1;
    swapped_form[line + 1] = swapped_form[line + 1] == 'W' ? 'U' : 'W';

    struct Case {
      std::string name;
      std::string content;
      std::string signature;
      std::string error;
    };
    // The cases fail at different steps, and the messages keep them apart: the file's form, the
    // key id, the package signature, then the signature over the comment. The two-line case keeps
    // the line break that ends its second line.
    const Case cases[] = {
        {"another key", content(), foreign, "the package was signed with key "},
        {"changed content", content() + "x", good, "the signature does not match the package"},
        {"truncated content", content().substr(0, 9), good,
         "the signature does not match the package"},
        {"changed trusted comment", content(), other_comment,
         "the trusted comment's signature does not match"},
        {"other form tag", content(), swapped_form, "the signature does not match the package"},
        {"only two lines", content(), good.substr(0, good.find("\ntrusted comment") + 1),
         "the signature is not a Minisign signature file"},
        {"not base64", content(), "%%%", "the signature is neither a Minisign file nor base64"},
        {"empty", content(), "", "the signature is not a Minisign signature file"},
    };
    for (const Case& c : cases) {
      ValueOrError<std::string> result = verify_minisign(c.content, c.signature, key_);
      // This must be an ASSERT, because the next check reads error(), which a successful result
      // does not have to offer.
      ASSERT_FALSE(result.ok()) << form_name << c.name;
      EXPECT_TRUE(result.error().starts_with(c.error))
          << form_name << c.name << ": " << result.error();
    }
  }
}

TEST_F(MinisignVerifyTest, NamesBothKeyIdsWhenTheyDiffer) {
  std::string foreign = other_.sign(package_, MinisignForm::kPrehashed);
  ValueOrError<std::string> result = verify_minisign(content(), foreign, key_);
  ASSERT_FALSE(result.ok());
  const std::string pub = test_support::read_text(home_.root() + "/trusted.pub");
  // minisign's own comment line names the key id in hex too, but drops leading zeros; the
  // message always writes all 16 digits.
  const std::size_t start = pub.find("public key ") + 11;
  // "public key " is 11 characters long, so the id runs from there to the end of the line. A
  // 15-digit id gets one zero in front and a 16-digit id none; a longer one would make the
  // subtraction below wrap around.
  std::string id = pub.substr(start, pub.find('\n', start) - start);
  id.insert(0, 16 - id.size(), '0');
  EXPECT_NE(result.error().find(", not with the trusted key " + id), std::string::npos)
      << result.error();
}

TEST(MinisignPublicKeyTest, RefusesWhatIsNotAPublicKeyFile) {
  struct Case {
    const char* name;
    std::string base64_file;
    const char* error;
  };
  using test_support::base64;
  // The last case has "Xx" and 40 more bytes, 42 in all, which is the full length of a Minisign
  // public key, so only the algorithm tag can be refused. The short key fails earlier, on its
  // length.
  const Case cases[] = {
      {"not base64", "***", "the key is not base64 text"},
      {"one line", base64("RWSq8scYu+DHesXMw848le7rWvaFV8dNfOuCJhpgi12qGzjFKc7dKdaE\n"),
       "the key is not a Minisign public-key file"},
      {"short key", base64("untrusted comment: x\nRWSq8scYu+DH\n"),
       "the key line is not a Minisign key"},
      {"wrong algorithm",
       base64("untrusted comment: x\n" + base64("Xx" + std::string(40, 'k')) + "\n"),
       "the key is not an Ed25519 Minisign key"},
  };
  for (const Case& c : cases) {
    ValueOrError<MinisignPublicKey> key = parse_minisign_public_key(c.base64_file);
    ASSERT_FALSE(key.ok()) << c.name;
    EXPECT_EQ(key.error(), c.error) << c.name;
  }
  // The lines end in a carriage return and a line feed here, and the parser has to accept that as
  // well.
  ValueOrError<MinisignPublicKey> good = parse_minisign_public_key(
      base64("untrusted comment: minisign public key 7AC7E0BB18C7F2AA\r\n"
             "RWSq8scYu+DHesXMw848le7rWvaFV8dNfOuCJhpgi12qGzjFKc7dKdaE\r\n"));
  ASSERT_TRUE(good.ok()) << good.error();
  EXPECT_EQ(minisign_key_id_text(good.value().key_id), "7AC7E0BB18C7F2AA");
}

}  // namespace
}  // namespace quillmere
