/*
 * Checks the reordering on two whole pixels followed by one stray byte, 0x99, which must not reach
 * the result, and on empty input.
 */
#include "platform/linux/tray/sni_pixmap.h"

#include <gtest/gtest.h>

namespace hoonk::linux {
namespace {

TEST(SniPixmap, AlphaFirstThenRedGreenBlue) {
  const std::uint8_t rgba[] = {0x11, 0x22, 0x33, 0xff, 0x44, 0x55, 0x66, 0x80, 0x99};
  EXPECT_EQ(rgba_to_argb32_network_order(rgba),
            (std::vector<std::uint8_t>{0xff, 0x11, 0x22, 0x33, 0x80, 0x44, 0x55, 0x66}));
  EXPECT_TRUE(rgba_to_argb32_network_order({}).empty());
}

}  // namespace
}  // namespace hoonk::linux
