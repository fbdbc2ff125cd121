// The page's files, compiled into the executable as Brotli streams, and the rules by which a request of the
// web view finds one. GUI-free; callable from any thread (the table is immutable).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hoonk {

struct AssetEntry {
  std::string_view key;  // "/" + path relative to the page's build folder
  std::span<const std::uint8_t> compressed;
};

class AssetTable {
 public:
  // `entries` must stay valid for the table's life (the generated table is static data) and be sorted by key.
  explicit AssetTable(std::span<const AssetEntry> entries) : m_entries(entries) {}

  // The decompressed bytes of `key`; nothing when the key is absent or its stream does not decompress.
  std::optional<std::string> lookup(std::string_view key) const;
  std::span<const AssetEntry> entries() const { return m_entries; }

 private:
  std::span<const AssetEntry> m_entries;
};

inline constexpr std::string_view kEntryDocument = "/index.html";

struct ServedAsset {
  std::string bytes;
  std::string content_type;
};

// Answers a request for `url_path` (the part of the URL after the host, query and fragment included or not).
// The query and fragment play no part; "" and "/" mean the entry document, and so does any path that names no
// entry. Nothing only when the entry document itself is missing or corrupt.
std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view url_path);

// The content type for a key, by its extension.
std::string_view content_type_for(std::string_view key);

}  // namespace hoonk
