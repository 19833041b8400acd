// Notification texts: quotes removed from both, markup characters escaped in the body only.
#include "desktop/core/toast.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmere {
namespace {

// Feeds title and body pairs through toast_text and compares both results. Single quotes, plain
// and typographic, are dropped from both texts, and the body alone then has its markup characters
// escaped.
TEST(ToastTextTest, Table) {
  struct Row {
    const char* name;
    std::string title, body;
    std::string want_title, want_body;
  };
  // Escaping is not idempotent, as "&amp;" becomes "&amp;amp;", so a text must pass through once.
  // The typographic rows need a full match: U+2018 to U+201B go, while U+201C shares their first
  // two UTF-8 bytes and stays.
  const Row rows[] = {
      {"plain texts stay", "Quillmere — Espaço Recuperável", "3.00 GB em órfãos.",
       "Quillmere — Espaço Recuperável", "3.00 GB em órfãos."},
      {"apostrophe removed", "It's", "don't", "Its", "dont"},
      {"typographic single quotes removed", "\u2018a\u2019 \u201Ab\u201B", "\u2018x\u2019", "a b",
       "x"},
      {"double quotes and newlines stay", "\"t\"\n", "\"b\"\nline", "\"t\"\n", "\"b\"\nline"},
      {"markup escaped in the body, kept in the title", "a & <b>", "/tmp/a&b/<c>", "a & <b>",
       "/tmp/a&amp;b/&lt;c&gt;"},
      {"an entity already written is escaped again", "x", "&amp;", "x", "&amp;amp;"},
      {"a removed quote cannot join a tag", "x", "<'b>", "x", "&lt;b&gt;"},
      {"other characters of the same block stay", "\u2014\u201C\u201D", "\u2020",
       "\u2014\u201C\u201D", "\u2020"},
      {"invalid UTF-8 replaced", "a\xff", "b\xe2\x80", "a\uFFFD", "b\uFFFD"},
      {"empty texts", "", "", "", ""},
  };
  for (const Row& row : rows) {
    ToastText text = toast_text(row.title, row.body);
    EXPECT_EQ(text.title, row.want_title) << row.name;
    EXPECT_EQ(text.body, row.want_body) << row.name;
  }
}

}  // namespace
}  // namespace quillmere
