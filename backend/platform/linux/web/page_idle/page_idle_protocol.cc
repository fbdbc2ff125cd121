/*
 * Turns the page idle messages into bytes and back as GVariants, using the serializing helpers of
 * page_process.h. Each message has one type string for the writer and for the reader's type check,
 * so a changed field has to change on both sides. An end time crosses as whole microseconds, and
 * anything finer is cut off: 1999 ns is sent as 1.
 */
#include "platform/linux/web/page_idle/page_idle_protocol.h"

#include <chrono>

#include "platform/linux/web/page_process.h"

namespace hoonk::linux {

namespace {

constexpr char kPresenceType[] = "(bbx)";
constexpr char kSetupType[] = "(ss)";

using std::chrono::microseconds;
using std::chrono::steady_clock;

gint64 to_micros(const std::optional<steady_clock::time_point>& at) {
  if (!at) return -1;
  return std::chrono::duration_cast<microseconds>(at->time_since_epoch()).count();
}

std::optional<steady_clock::time_point> from_micros(gint64 micros) {
  if (micros < 0) return std::nullopt;
  return steady_clock::time_point(std::chrono::duration_cast<steady_clock::duration>(microseconds(micros)));
}

}  // namespace

std::vector<std::uint8_t> presence_to_bytes(const PresenceState& state) {
  return serialize_variant(
      g_variant_new(kPresenceType, state.enabled, state.present, to_micros(state.ended_at)));
}

std::vector<std::uint8_t> setup_to_bytes(const PageIdleSetup& setup) {
  return serialize_variant(g_variant_new(kSetupType, setup.idle_source.c_str(), setup.x11_display.c_str()));
}

std::optional<PresenceState> presence_from_bytes(std::span<const std::uint8_t> bytes) {
  GVariant* value = deserialize_variant(G_VARIANT_TYPE(kPresenceType), bytes);
  if (!value) return std::nullopt;
  gboolean enabled = FALSE, present = FALSE;
  gint64 ended_at = -1;
  // The format's b writes a gboolean, which is wider than a bool, so the flags are read into
  // gbooleans and converted afterwards.
  g_variant_get(value, kPresenceType, &enabled, &present, &ended_at);
  g_variant_unref(value);
  return PresenceState{enabled != FALSE, present != FALSE, from_micros(ended_at)};
}

std::optional<PageIdleSetup> setup_from_bytes(std::span<const std::uint8_t> bytes) {
  GVariant* value = deserialize_variant(G_VARIANT_TYPE(kSetupType), bytes);
  if (!value) return std::nullopt;
  const gchar *source = nullptr, *display = nullptr;
  // With & the strings point into the value, so the set-up copies them before the value is
  // released.
  g_variant_get(value, "(&s&s)", &source, &display);
  PageIdleSetup setup{source, display};
  g_variant_unref(value);
  return setup;
}

}  // namespace hoonk::linux
