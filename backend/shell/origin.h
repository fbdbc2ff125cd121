// The page's origin: where the app's own page lives, and the test of whether an address belongs to it.
// GUI-free.
#pragma once

#include <string>
#include <string_view>

namespace hoonk {

// The private scheme and host on which the built-in assets are served.
inline constexpr std::string_view kAssetScheme = "hoonk";
inline constexpr std::string_view kAssetOrigin = "hoonk://localhost";

// Whether `uri` is on `origin` (scheme://host[:port], no trailing slash): exactly the origin, or the origin
// followed by a path, query or fragment. "hoonk://localhost.evil" and "hoonk://localhost@x" are not.
bool is_on_origin(std::string_view uri, std::string_view origin);

// The origin part of an http(s) address given with or without a path ("http://localhost:5173/" ->
// "http://localhost:5173").
std::string origin_of(std::string_view url);

}  // namespace hoonk
