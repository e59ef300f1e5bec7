// The web server's decisions: which file an address names, content types, the code in
// an address and same-origin pages.
#include "net/web/web_rules.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace net {
namespace {

namespace fs = std::filesystem;

// Builds a small site with a secret file beside it, not in it, and links that lead both inside and
// out, so that a wrong answer would name a real file.
class SiteFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("ironpit-site-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "site" / "data");
    // The folders have to exist by now, as a stream creates a file but no directories.
    for (const char* name : {"site/index.html", "site/page.js", "site/data/PITBRAWL.FNT",
                             "site/.hidden", "secret.txt"})
      std::ofstream(root_ / name) << "x";
    fs::create_symlink(root_ / "secret.txt", root_ / "site" / "out.txt");
    fs::create_symlink(root_ / "site" / "page.js", root_ / "site" / "in.js");
    // This link points at the folder that holds the site, so it forms a loop. The clean-up removes
    // links without following them and still ends.
    fs::create_directory_symlink(root_, root_ / "site" / "up");
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(SiteFiles, OnlyTheSitesOwnRegularFilesAreNamed) {
  // Answers are compared with the resolved path, as the temporary folder may itself be reached
  // through a link. For the same reason /in.js is expected to come back as page.js.
  const fs::path site = fs::canonical(root_ / "site");
  const struct {
    const char* target;
    const char* file;  // "" for refused
  } cases[] = {
      {"/", "index.html"},
      {"/?code=AB", "index.html"},
      {"/page.js", "page.js"},
      {"/data/PITBRAWL.FNT", "data/PITBRAWL.FNT"},
      {"/%70age.js", "page.js"},
      {"/in.js", "page.js"},  // a link that stays inside
      {"/data/", ""},
      {"/data", ""},  // a folder: no listings
      {"/../secret.txt", ""},
      {"/%2e%2e/secret.txt", ""},
      {"/data/%2E%2E/%2E%2E/secret.txt", ""},
      {"/out.txt", ""},        // a link out of the folder
      {"/up/secret.txt", ""},  // a folder link out of it
      {"/.hidden", ""},
      {"/page.js%00.html", ""},
      {"/data\\PITBRAWL.FNT", ""},
      {"/data//PITBRAWL.FNT", ""},
      {"/%zz", ""},
      {"/%2", ""},
      {"page.js", ""},
      {"/missing.js", ""},
  };
  for (const auto& c : cases) {
    const auto file = site_file(root_ / "site", c.target);
    // An empty name means the target must be refused. Otherwise the assertion has to come before
    // the comparison, which reads the optional's value.
    if (*c.file == '\0') {
      EXPECT_FALSE(file) << c.target << " gave " << file->string();
    } else {
      ASSERT_TRUE(file) << c.target;
      EXPECT_EQ(*file, site / c.file) << c.target;
    }
  }
}

TEST(WebRules, ContentTypesCodesAndOrigins) {
  // The extension counts whatever its case, as page.JS shows, and an unknown one such as .SCN
  // falls back to plain bytes.
  EXPECT_EQ(content_type("a/ironpitbrawler.wasm"), "application/wasm");
  EXPECT_EQ(content_type("page.JS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type("index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type("style.css"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type("icon.svg"), "image/svg+xml");
  EXPECT_EQ(content_type("PITBRAWL.SCN"), "application/octet-stream");

  // Values come back decoded, so KX%2DP7 reads KX-P7. The key must match whole: "codes" is not
  // "code". A broken escape such as %G1 gives no value, just like a missing key.
  EXPECT_EQ(query_value("/net?code=AB12", "code"), "AB12");
  EXPECT_EQ(query_value("/net?x=1&code=KX%2DP7&y", "code"), "KX-P7");
  EXPECT_EQ(query_value("/net?codes=1", "code"), std::nullopt);
  EXPECT_EQ(query_value("/net", "code"), std::nullopt);
  EXPECT_EQ(query_value("/net?code=%G1", "code"), std::nullopt);
  EXPECT_EQ(target_path("/net?code=A"), "/net");

  // Host and port must both agree, letter case aside: 24738 against 24737 is another origin.
  // "null" is what browsers send for a page without an origin of its own, and it matches no host;
  // nor does an empty host match an origin.
  EXPECT_TRUE(same_origin("http://127.0.0.1:24737", "127.0.0.1:24737"));
  EXPECT_TRUE(same_origin("HTTP://Host.Example:80", "host.example:80"));
  EXPECT_FALSE(same_origin("http://evil.example", "127.0.0.1:24737"));
  EXPECT_FALSE(same_origin("http://127.0.0.1:24738", "127.0.0.1:24737"));
  EXPECT_FALSE(same_origin("null", "127.0.0.1:24737"));
  EXPECT_FALSE(same_origin("http://127.0.0.1:24737", ""));
}

}  // namespace
}  // namespace net
