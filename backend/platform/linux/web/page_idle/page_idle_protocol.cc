#include "platform/linux/web/page_idle/page_idle_protocol.h"

#include <chrono>

namespace hoonk::linux {

namespace {

constexpr char kPresenceType[] = "(bbx)";
constexpr char kSetupType[] = "(sss(bbx))";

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

PresenceState unpack_presence(gboolean enabled, gboolean present, gint64 ended_at) {
  return {enabled != FALSE, present != FALSE, from_micros(ended_at)};
}

}  // namespace

GVariant* presence_to_variant(const PresenceState& state) {
  return g_variant_new(kPresenceType, state.enabled, state.present, to_micros(state.ended_at));
}

GVariant* setup_to_variant(const PageIdleSetup& setup) {
  const PresenceState& p = setup.presence;
  return g_variant_new(kSetupType, setup.page_origin.c_str(), setup.idle_source.c_str(),
                       setup.x11_display.c_str(), p.enabled, p.present, to_micros(p.ended_at));
}

std::optional<PresenceState> presence_from_variant(GVariant* value) {
  if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE(kPresenceType))) return std::nullopt;
  gboolean enabled = FALSE, present = FALSE;
  gint64 ended_at = -1;
  g_variant_get(value, kPresenceType, &enabled, &present, &ended_at);
  return unpack_presence(enabled, present, ended_at);
}

std::optional<PageIdleSetup> setup_from_variant(GVariant* value) {
  if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE(kSetupType))) return std::nullopt;
  const gchar *origin = nullptr, *source = nullptr, *display = nullptr;
  gboolean enabled = FALSE, present = FALSE;
  gint64 ended_at = -1;
  g_variant_get(value, "(&s&s&s(bbx))", &origin, &source, &display, &enabled, &present, &ended_at);
  return PageIdleSetup{origin, source, display, unpack_presence(enabled, present, ended_at)};
}

}  // namespace hoonk::linux
