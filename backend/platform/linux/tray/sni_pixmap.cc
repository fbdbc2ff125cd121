/*
 * Moves each pixel's bytes one by one instead of shifting whole 32-bit words, so the result is the
 * same on any host byte order.
 */
#include "platform/linux/tray/sni_pixmap.h"

namespace hoonk::linux {

std::vector<std::uint8_t> rgba_to_argb32_network_order(std::span<const std::uint8_t> rgba) {
  std::vector<std::uint8_t> argb;
  argb.reserve(rgba.size() / 4 * 4);
  for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4) {
    argb.push_back(rgba[i + 3]);
    argb.push_back(rgba[i]);
    argb.push_back(rgba[i + 1]);
    argb.push_back(rgba[i + 2]);
  }
  return argb;
}

}  // namespace hoonk::linux
