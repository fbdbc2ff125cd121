/*
 * Turns a request path into the bytes and content type of a compiled-in file. serve_asset() cuts
 * the query and fragment, decodes the path once and looks the result up as an exact key. A bad
 * escape, an unknown key and a corrupt stream all end at the entry document. The path is only
 * compared with keys and never resolved, so dot segments have no special meaning.
 */
#include "shell/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace hoonk {

namespace {

std::optional<std::string> decompress(std::span<const std::uint8_t> stream) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  const std::uint8_t* next_in = stream.data();
  std::size_t avail_in = stream.size();
  // This starting value lets the loop in; each round then moves what the decoder put in the buffer
  // to out.
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  std::array<std::uint8_t, 16384> buffer;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t* next_out = buffer.data();
    std::size_t avail_out = buffer.size();
    result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - avail_out);
  }
  BrotliDecoderDestroyInstance(state);
  // A stream that ends early asks for more input; one with bytes after its end is corrupt as well.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
  return out;
}

// Percent-decodes a path. Nothing for a malformed escape or an encoded NUL: such a path names no entry.
std::optional<std::string> percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.push_back(in[i]);
      continue;
    }
    // Both digits must lie inside the input: "%4" has i + 2 = 2 and size 2 and is refused, while
    // "%41" has size 3 and goes on.
    if (i + 2 >= in.size()) return std::nullopt;
    int hi = hex(in[i + 1]), lo = hex(in[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    char c = static_cast<char>(hi * 16 + lo);
    if (c == '\0') return std::nullopt;
    out.push_back(c);
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<std::string> AssetTable::lookup(std::string_view key) const {
  // A binary search, so an entry out of key order can be missed. It gives the first key not less
  // than the one asked for, hence the equality check below.
  auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  if (it == m_entries.end() || it->key != key) return std::nullopt;
  return decompress(it->compressed);
}

std::string_view content_type_for(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"},   {".css", "text/css"},         {".js", "text/javascript"},
      {".mjs", "text/javascript"}, {".svg", "image/svg+xml"}, {".mp3", "audio/mpeg"},
      {".json", "application/json"}, {".png", "image/png"},   {".ico", "image/x-icon"},
      {".woff2", "font/woff2"}, {".woff", "font/woff"},       {".ttf", "font/ttf"},
      {".wav", "audio/wav"},    {".txt", "text/plain"},
  };
  // The comparison is case sensitive, so ".PNG" gets the fallback type. The dot is part of each
  // extension, so ".mjs" does not match ".js" and the table's order does not matter.
  for (auto [ext, type] : kTypes)
    if (key.size() >= ext.size() && key.substr(key.size() - ext.size()) == ext) return type;
  return "application/octet-stream";
}

std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view url_path) {
  // Cut before decoding, so an encoded "%3F" stays part of the path instead of starting a query.
  std::string_view path = url_path.substr(0, url_path.find_first_of("?#"));
  std::optional<std::string> key = percent_decode(path);
  if (key && (key->empty() || *key == "/")) key = std::string(kEntryDocument);
  if (key) {
    if (auto bytes = table.lookup(*key)) return ServedAsset{std::move(*bytes), std::string(content_type_for(*key))};
  }
  if (auto doc = table.lookup(kEntryDocument))
    return ServedAsset{std::move(*doc), std::string(content_type_for(kEntryDocument))};
  return std::nullopt;
}

}  // namespace hoonk
