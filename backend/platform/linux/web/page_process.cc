/*
 * Packs a page process's initialization data and messages into GVariants and unpacks them, and
 * gives other formats a checked way to and from plain bytes. The readers test a value's type
 * before taking it apart, because g_variant_get requires a matching format. Results are copied
 * into C++ containers, so none of them depends on the life of the GVariant they came from.
 */
#include "platform/linux/web/page_process.h"

namespace hoonk::linux {

namespace {

constexpr char kInitType[] = "(saya{say})";

std::vector<std::uint8_t> copy_bytes(GVariant* value) {
  gsize size = 0;
  const auto* data = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(value, &size, 1));
  // GLib gives null for an array without elements, which becomes an empty vector.
  return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>{};
}

}  // namespace

GVariant* bytes_to_variant(std::span<const std::uint8_t> bytes) {
  return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
}

GVariant* init_to_variant(const PageProcessInit& init) {
  GVariantBuilder latest;
  g_variant_builder_init(&latest, G_VARIANT_TYPE("a{say}"));
  for (const auto& [name, bytes] : init.latest)
    g_variant_builder_add(&latest, "{s@ay}", name.c_str(), bytes_to_variant(bytes));
  // Each @ takes over a floating reference, so the parts need no unref here.
  return g_variant_new("(s@ay@a{say})", init.page_origin.c_str(), bytes_to_variant(init.setup),
                       g_variant_builder_end(&latest));
}

std::optional<std::vector<std::uint8_t>> bytes_from_variant(GVariant* value) {
  if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE_BYTESTRING)) return std::nullopt;
  return copy_bytes(value);
}

std::optional<PageProcessInit> init_from_variant(GVariant* value) {
  if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE(kInitType))) return std::nullopt;
  PageProcessInit init;
  const gchar* origin = nullptr;
  GVariant* setup = nullptr;
  GVariantIter* latest = nullptr;
  // The origin is borrowed from the value, while the byte array and the iterator are ours to
  // release.
  g_variant_get(value, "(&s@aya{say})", &origin, &setup, &latest);
  init.page_origin = origin;
  init.setup = copy_bytes(setup);
  g_variant_unref(setup);
  // g_variant_iter_loop releases the previous entry's bytes on each turn and at the end; leaving
  // the loop early would leak them.
  const gchar* name = nullptr;
  GVariant* bytes = nullptr;
  while (g_variant_iter_loop(latest, "{&s@ay}", &name, &bytes)) init.latest[name] = copy_bytes(bytes);
  g_variant_iter_free(latest);
  return init;
}

std::vector<std::uint8_t> serialize_variant(GVariant* value) {
  // Normal form is what deserialize_variant insists on. Sinking first means a freshly made value
  // is used up by this call.
  GVariant* normal = g_variant_get_normal_form(g_variant_ref_sink(value));
  const auto* data = static_cast<const std::uint8_t*>(g_variant_get_data(normal));
  std::vector<std::uint8_t> bytes(data, data + g_variant_get_size(normal));
  g_variant_unref(normal);
  g_variant_unref(value);
  return bytes;
}

GVariant* deserialize_variant(const GVariantType* type, std::span<const std::uint8_t> bytes) {
  // Copied: the value must not outlive a caller's buffer.
  GBytes* copy = g_bytes_new(bytes.data(), bytes.size());
  GVariant* value = g_variant_ref_sink(g_variant_new_from_bytes(type, copy, FALSE));
  g_bytes_unref(copy);
  // GLib reads malformed bytes as default values instead of failing, so without this check damaged
  // input would pass as a real message.
  if (!g_variant_is_normal_form(value)) {
    g_variant_unref(value);
    return nullptr;
  }
  return value;
}

}  // namespace hoonk::linux
