#include "shell/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hoonk {
namespace {

std::vector<std::uint8_t> brotli(std::string_view data) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
  size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                    reinterpret_cast<const uint8_t*>(data.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// A small table like the page's build: a document, a stylesheet, a script, an icon, a sound, a font, and one
// entry whose stream is corrupt.
class AssetTableTest : public testing::Test {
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

class ServeTest : public AssetTableTest, public testing::WithParamInterface<ServeCase> {};

TEST_P(ServeTest, ServesEntryOrDocument) {
  auto served = serve_asset(m_table, GetParam().path);
  ASSERT_TRUE(served);
  EXPECT_EQ(served->bytes, GetParam().body);
  EXPECT_EQ(served->content_type, GetParam().type);
}

constexpr std::string_view kDoc = "<!doctype html><title>doc</title>";
INSTANTIATE_TEST_SUITE_P(
    Paths, ServeTest,
    testing::Values(ServeCase{"/", kDoc, "text/html"}, ServeCase{"", kDoc, "text/html"},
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

TEST(AssetTableWithoutDocument, ServesNothing) {
  std::vector<AssetEntry> none;
  AssetTable table(none);
  EXPECT_FALSE(serve_asset(table, "/"));
  EXPECT_FALSE(serve_asset(table, "/anything"));
}

}  // namespace
}  // namespace hoonk
