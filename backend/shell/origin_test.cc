/*
 * Pins down where an origin ends, both in recognising it and in cutting it out.
 */
#include "shell/origin.h"

#include <gtest/gtest.h>

namespace hoonk {
namespace {

// Several refused addresses begin with the whole origin, so the character after it decides: a dot,
// '@' or ':' continues the host part, while '/', '?' or '#' ends it.
TEST(Origin, OnlyTheExactOriginCounts) {
  struct Case {
    std::string_view uri;
    bool on;
  } cases[] = {
      {"hoonk://localhost", true},          {"hoonk://localhost/", true},
      {"hoonk://localhost/index.html", true}, {"hoonk://localhost?x", true},
      {"hoonk://localhost#x", true},        {"hoonk://localhost.evil.com/", false},
      {"hoonk://localhost@evil.com/", false}, {"hoonk://localhost:80/", false},
      {"https://localhost/", false},        {"about:blank", false},
      {"about:srcdoc", false},              {"", false},
  };
  for (auto [uri, on] : cases) EXPECT_EQ(is_on_origin(uri, kAssetOrigin), on) << uri;
}

// With or without a path the result is the same, port included.
TEST(Origin, OriginOfStripsThePath) {
  EXPECT_EQ(origin_of("http://localhost:5173/"), "http://localhost:5173");
  EXPECT_EQ(origin_of("http://localhost:5173"), "http://localhost:5173");
  EXPECT_EQ(origin_of("http://localhost:5173/index.html?x#y"), "http://localhost:5173");
}

}  // namespace
}  // namespace hoonk
