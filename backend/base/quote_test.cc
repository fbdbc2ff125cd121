/*
 * Checks quoted_path against a table of paths and their exact quoted forms.
 */
#include "base/quote.h"

#include <gtest/gtest.h>

namespace hoonk {
namespace {

struct QuoteCase {
  std::string_view path;
  std::string_view quoted;
};

class QuoteTest : public testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTest, QuotesAndEscapes) { EXPECT_EQ(quoted_path(GetParam().path), GetParam().quoted); }

// The NUL row gives its length, 3, because a plain literal would end at the NUL. The literal after
// \x01 is split so that b is not read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Paths, QuoteTest,
    testing::Values(QuoteCase{"/home/u/a.mp3", R"("/home/u/a.mp3")"}, QuoteCase{"", R"("")"},
                    QuoteCase{R"(/a "b".mp3)", R"("/a \"b\".mp3")"}, QuoteCase{R"(C:\x)", R"("C:\\x")"},
                    QuoteCase{"a\nb\tc", R"("a\nb\tc")"}, QuoteCase{"a\x01" "b", R"("a\u{1}b")"},
                    QuoteCase{"caf\xc3\xa9 \xff", "\"caf\xc3\xa9 \xff\""},
                    QuoteCase{std::string_view("a\0b", 3), R"("a\0b")"}));

}  // namespace
}  // namespace hoonk
