/*
 * Sends values through the GVariant helpers and back, comparing the result with what went in, and
 * checks that null or wrongly typed values are refused. The make functions return floating
 * references, so own sinks them and the smart pointer releases them even when an assertion leaves
 * the test early.
 */
#include "platform/linux/web/page_process.h"

#include <gtest/gtest.h>

#include <memory>

namespace hoonk::linux {
namespace {

struct Unref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, Unref>;
VariantPtr own(GVariant* v) { return VariantPtr(g_variant_ref_sink(v)); }

TEST(PageProcessInit, ComesBackAsSent) {
  // The first case leaves set-up and messages empty; the second has a message with bytes beside
  // one without, whose name must survive too.
  const PageProcessInit cases[] = {
      {"hoonk://localhost", {}, {}},
      {"http://localhost:5173", {1, 2, 3}, {{"presence", {0, 255}}, {"other", {}}}},
  };
  for (const auto& init : cases) {
    auto value = own(init_to_variant(init));
    EXPECT_EQ(init_from_variant(value.get()), init);
  }
}

TEST(PageProcessInit, RefusesValuesOfAnotherShape) {
  EXPECT_EQ(init_from_variant(nullptr), std::nullopt);
  auto text = own(g_variant_new_string("hoonk://localhost"));
  EXPECT_EQ(init_from_variant(text.get()), std::nullopt);
  EXPECT_EQ(bytes_from_variant(text.get()), std::nullopt);
}

TEST(PageProcessMessage, BytesComeBackAsSent) {
  // Zeros inside the data show that the length is carried and nothing stops at a terminator.
  const std::vector<std::uint8_t> bytes{0, 1, 2, 0, 200};
  auto value = own(bytes_to_variant(bytes));
  EXPECT_EQ(bytes_from_variant(value.get()), bytes);
}

TEST(SerializedVariant, ComesBackOnlyAsItsOwnType) {
  auto bytes = serialize_variant(g_variant_new("(si)", "name", 7));
  // Already a full reference, so it goes straight into the pointer; own would add a second one and
  // leak.
  auto value = VariantPtr(deserialize_variant(G_VARIANT_TYPE("(si)"), bytes));
  ASSERT_TRUE(value);
  const gchar* name = nullptr;
  gint32 number = 0;
  g_variant_get(value.get(), "(&si)", &name, &number);
  EXPECT_STREQ(name, "name");
  EXPECT_EQ(number, 7);
  EXPECT_FALSE(deserialize_variant(G_VARIANT_TYPE("(bbx)"), bytes));
}

}  // namespace
}  // namespace hoonk::linux
