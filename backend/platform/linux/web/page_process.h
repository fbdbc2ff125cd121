// What a window hands the code of ours that WebKit loads into its page's process (a web process extension,
// such as page_idle/page_idle_extension.cc): the set-up, given once per process as the extensions'
// initialization data, and the application's named messages (Window::send_to_page_process), each sent as a
// WebKit user message of that name whose parameters are the message's bytes. The window knows none of the
// messages; the application and its extension agree on them. GVariant types:
//   initialization  "(saya{say})"  the page's origin, the application's set-up, the latest message of each
//   name message         "ay"           the message's bytes
// Both ends use these functions, so the wire format is written once. Pure GLib; callable from any thread.
#pragma once

#include <glib.h>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hoonk::linux {

struct PageProcessInit {
  // Only a page of this origin may be served: only it may use the bridge.
  std::string page_origin;
  // PageContent::page_process_setup, as the application gave it.
  std::vector<std::uint8_t> setup;
  // A process started after some messages (after a crash) hears the latest of each name this way.
  std::map<std::string, std::vector<std::uint8_t>> latest;

  bool operator==(const PageProcessInit&) const = default;
};

// Both return a new floating reference.
GVariant* init_to_variant(const PageProcessInit& init);
GVariant* bytes_to_variant(std::span<const std::uint8_t> bytes);

// nullopt when the value is null or of another type.
std::optional<PageProcessInit> init_from_variant(GVariant* value);
std::optional<std::vector<std::uint8_t>> bytes_from_variant(GVariant* value);

// A value's serialized bytes and back, for the application's own formats: serialize_variant sinks a floating
// value; deserialize_variant returns a new reference (unref it) or nullptr when the bytes are not a value of
// `type` in normal form.
std::vector<std::uint8_t> serialize_variant(GVariant* value);
GVariant* deserialize_variant(const GVariantType* type, std::span<const std::uint8_t> bytes);

}  // namespace hoonk::linux
