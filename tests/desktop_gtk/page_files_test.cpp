// The embedded dashboard as the page scheme serves it: which paths resolve, with which content
// type, and which addresses count as the page's own. Needs no display.
#include <gtest/gtest.h>

#include <string>

#include "desktop/gtk/embedded_files.h"
#include "desktop/gtk/page_scheme.h"

namespace quillmere::desktop_gtk {
namespace {

// Tests that look up embedded content use this fixture. The PageSchemeTest cases further down work
// on plain text and do without it.
class PageFilesTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, since the lookups depend on the files being
  // registered.
  static void SetUpTestSuite() { register_embedded_files(); }

  // The bytes carry their own length and need not end in a zero, so the string is built from
  // pointer and size. The result is a copy that stays valid after the PageFile is gone.
  static std::string text_of(const PageFile& file) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(file.bytes.get(), &size));
    return std::string(data, size);
  }
};

// Both "/" and the empty path give the index page, and each of its three rows looks for a
// different piece of it. The script and stylesheet addresses found there are the paths of the last
// two rows, so page and assets have to agree on the names.
TEST_F(PageFilesTest, ServesTheBuiltPageWithItsFixedNames) {
  struct Case {
    const char* path;
    const char* type;
    const char* contains;
  };
  const Case cases[] = {
      {"/index.html", "text/html; charset=utf-8", "src=\"/assets/index.js\""},
      {"/", "text/html; charset=utf-8", "href=\"/assets/index.css\""},
      {"", "text/html; charset=utf-8", "<title>Quillmere</title>"},
      {"/assets/index.js", "text/javascript; charset=utf-8", "__quillmereEvent"},
      {"/assets/index.css", "text/css; charset=utf-8", "main"},
  };
  for (const Case& c : cases) {
    std::optional<PageFile> file = find_page_file(c.path);
    ASSERT_TRUE(file) << c.path;
    EXPECT_EQ(file->content_type, c.type) << c.path;
    EXPECT_NE(text_of(*file).find(c.contains), std::string::npos) << c.path;
  }
}

// Paths are matched as written, without being normalised: "/assets/../index.html" would lead to an
// existing page if resolved, yet finds nothing. Folders, a missing leading slash and doubled
// slashes find nothing either.
TEST_F(PageFilesTest, RefusesMissingAndUnsafePaths) {
  for (const char* path : {"/missing.js", "/assets/", "/assets", "assets/index.js",
                           "/assets/../index.html", "/./index.html", "//index.html",
                           "/assets//index.js", "/../icons/tray.png", "/index.html/"}) {
    EXPECT_FALSE(find_page_file(path)) << path;
  }
}

TEST_F(PageFilesTest, TrayIconIsThirtyTwoSquareWithAlpha) {
  GObjectPtr<GdkPixbuf> icon = load_tray_icon();
  ASSERT_TRUE(icon);
  EXPECT_EQ(gdk_pixbuf_get_width(icon.get()), 32);
  EXPECT_EQ(gdk_pixbuf_get_height(icon.get()), 32);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(icon.get()));
}

// The type depends on the text after a dot. "/js" has no dot, so it gets the same fallback type as
// the unknown ".bin".
TEST(PageSchemeTest, ContentTypesByExtension) {
  EXPECT_EQ(page_content_type("/a/b.mjs"), "text/javascript; charset=utf-8");
  EXPECT_EQ(page_content_type("/logo.svg"), "image/svg+xml");
  EXPECT_EQ(page_content_type("/font.woff2"), "font/woff2");
  EXPECT_EQ(page_content_type("/data.bin"), "application/octet-stream");
  EXPECT_EQ(page_content_type("/js"), "application/octet-stream");
}

TEST(PageSchemeTest, OnlyThePageOriginIsThePage) {
  EXPECT_TRUE(is_page_uri("quillmere://app/index.html"));
  EXPECT_TRUE(is_page_uri("quillmere://app/"));
  for (const char* uri : {"quillmere://app", "quillmere://other/index.html",
                          "quillmere://app.evil/index.html", "Quillmere://app/index.html",
                          "http://app/index.html", "about:blank", "", "file:///quillmere://app/"}) {
    EXPECT_FALSE(is_page_uri(uri)) << uri;
  }
}

}  // namespace
}  // namespace quillmere::desktop_gtk
