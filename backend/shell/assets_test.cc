#include "shell/assets.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "testing/brotli_compress.h"

namespace hoonk {
namespace {

using hoonk::testing::brotli;

// A small table like the page's build: a document, a stylesheet, a script, an icon, a sound, a font, and one
// entry whose stream is corrupt.
class AssetTableTest : public ::testing::Test {
 protected:
  AssetTableTest()
      : m_doc(brotli("<!doctype html><title>doc</title>")),
        m_css(brotli("body{}")),
        m_js(brotli("console.log(1)")),
        m_svg(brotli("<svg/>")),
        m_mp3(brotli(std::string("ID3\x04\0\0", 6))),
        m_font(brotli("wOF2")),
        m_corrupt{0x1b, 0xff, 0x00, 0x12},
        m_entries{{
            {"/assets/broken.js", m_corrupt},
            {"/assets/index-abc.css", m_css},
            {"/assets/index-abc.js", m_js},
            {"/assets/inter-latin-400.woff2", m_font},
            {"/hoonk.svg", m_svg},
            {"/index.html", m_doc},
            {"/music/hoooonk.mp3", m_mp3},
        }},
        m_table(m_entries) {}

  std::vector<std::uint8_t> m_doc, m_css, m_js, m_svg, m_mp3, m_font, m_corrupt;
  std::vector<AssetEntry> m_entries;
  AssetTable m_table;
};

TEST_F(AssetTableTest, LookupIsExact) {
  EXPECT_EQ(m_table.lookup("/assets/index-abc.css"), "body{}");
  EXPECT_EQ(m_table.lookup("/music/hoooonk.mp3"), std::string("ID3\x04\0\0", 6));
  EXPECT_FALSE(m_table.lookup("/INDEX.HTML"));
  EXPECT_FALSE(m_table.lookup("index.html"));
  EXPECT_FALSE(m_table.lookup("/assets/broken.js")) << "a corrupt stream counts as absent";
}

struct ServeCase {
  std::string_view path;
  std::string_view body;
  std::string_view type;
};

class ServeTest : public AssetTableTest, public ::testing::WithParamInterface<ServeCase> {};

TEST_P(ServeTest, ServesEntryOrDocument) {
  auto served = serve_asset(m_table, GetParam().path);
  ASSERT_TRUE(served);
  EXPECT_EQ(served->bytes, GetParam().body);
  EXPECT_EQ(served->content_type, GetParam().type);
}

constexpr std::string_view kDoc = "<!doctype html><title>doc</title>";
INSTANTIATE_TEST_SUITE_P(
    Paths, ServeTest,
    ::testing::Values(ServeCase{"/", kDoc, "text/html"}, ServeCase{"", kDoc, "text/html"},
                    ServeCase{"/index.html", kDoc, "text/html"}, ServeCase{"/index.html?x=1#top", kDoc, "text/html"},
                    ServeCase{"/?x=1", kDoc, "text/html"}, ServeCase{"/settings", kDoc, "text/html"},
                    ServeCase{"/missing.png", kDoc, "text/html"},
                    ServeCase{"/assets/index-abc.js", "console.log(1)", "text/javascript"},
                    ServeCase{"/assets/index-abc.js?v=2#x", "console.log(1)", "text/javascript"},
                    ServeCase{"/assets/index-abc.css", "body{}", "text/css"},
                    ServeCase{"/hoonk.svg", "<svg/>", "image/svg+xml"},
                    ServeCase{"/assets/inter-latin-400.woff2", "wOF2", "font/woff2"},
                    ServeCase{"/assets/broken.js", kDoc, "text/html"},
                    ServeCase{"/assets/index%2Dabc.css", "body{}", "text/css"},
                    ServeCase{"/assets/../index.html", kDoc, "text/html"},
                    ServeCase{"/%2e%2e/%2e%2e/etc/passwd", kDoc, "text/html"},
                    ServeCase{"/index.html%00.js", kDoc, "text/html"}, ServeCase{"/%zz", kDoc, "text/html"},
                    ServeCase{"/%", kDoc, "text/html"}, ServeCase{"/hoonk.svg/", kDoc, "text/html"}));

TEST_F(AssetTableTest, MusicIsServedAsMpeg) {
  auto served = serve_asset(m_table, "/music/hoooonk.mp3");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->content_type, "audio/mpeg");
}

// Generated request paths, from a fixed seed. A path built from an entry's key by changes that keep its
// meaning (any byte percent-encoded, in either case of hex; a query or a fragment) must give that entry; any
// other change (dot segments, encoded or not; doubled or trailing slashes; NUL, raw or encoded; broken
// escapes; unicode; great length) must give the entry document. Every inserted piece adds at least one byte to
// the decoded path or breaks an escape, so no changed path can decode back to a key: each path has exactly
// one right answer.
TEST_F(AssetTableTest, GeneratedPathsGetTheirEntryOrTheDocument) {
  std::mt19937 rng(1234567);
  auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
  auto pick = [&](const auto& list) { return list[rng() % std::size(list)]; };
  auto encode = [&](unsigned char c) {
    const char* digits = chance(50) ? "0123456789ABCDEF" : "0123456789abcdef";
    return std::string{'%', digits[c >> 4], digits[c & 15]};
  };
  const std::string_view keys[] = {
      "/assets/index-abc.css", "/assets/index-abc.js", "/assets/inter-latin-400.woff2", "/hoonk.svg",
      "/index.html",           "/music/hoooonk.mp3"};
  const std::string_view noise[] = {"/..",      "/.",  "/%2e%2e",   "/%2E.",      "/.%2e",
                                    "%2f..%2f", "//",  "/",         "%00",        std::string_view("\0", 1),
                                    "%",        "%z",  "%4",        "%%",         "\\",
                                    "..\\",     "é",   "%C3%A9",    "🔈",          "%F0%9F%94%88",
                                    "\xff",     "%ff", "\xc0\xaf",  "%c0%af",     " ",
                                    "%20",      "+",   ";",         "etc/passwd", "%u002e",
                                    "\u202e",   "a",   "index.html"};
  const std::string doc(kDoc);

  int entries = 0, documents = 0;
  for (int i = 0; i < 100'000; ++i) {
    std::string key(pick(keys));
    std::string path;
    bool same_meaning = true;
    for (unsigned char c : key) path += chance(15) ? encode(c) : std::string(1, static_cast<char>(c));
    if (chance(40)) {
      same_meaning = false;
      int changes = 1 + static_cast<int>(rng() % 3);
      for (int k = 0; k < changes; ++k) {
        std::size_t at = rng() % (path.size() + 1);
        path.insert(at, pick(noise));
      }
    }
    if (chance(5)) {
      same_meaning = false;
      path += std::string(1000 + rng() % 100'000, chance(50) ? 'a' : '/');
    }
    if (chance(20)) path += pick(std::array<std::string_view, 4>{"?v=1", "#top", "?", "?a=%00#/../x"});

    auto served = serve_asset(m_table, path);
    ASSERT_TRUE(served) << path;
    const std::string expected_key = same_meaning ? key : std::string(kEntryDocument);
    auto expected = m_table.lookup(expected_key);
    ASSERT_TRUE(expected);
    ASSERT_EQ(served->bytes, *expected) << path;
    ASSERT_EQ(served->content_type, content_type_for(expected_key)) << path;
    ++(served->bytes == doc ? documents : entries);
  }
  // Both kinds of answer were exercised.
  EXPECT_GT(entries, 10'000);
  EXPECT_GT(documents, 10'000);
}

TEST(AssetTableWithoutDocument, ServesNothing) {
  std::vector<AssetEntry> none;
  AssetTable table(none);
  EXPECT_FALSE(serve_asset(table, "/"));
  EXPECT_FALSE(serve_asset(table, "/anything"));
}

}  // namespace
}  // namespace hoonk
