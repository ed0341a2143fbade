#pragma once
// Answers the web view's requests on the asset origin from the asset table.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets.hpp"

namespace orvel {

struct AssetResponse {
    int status = 200;
    // In order: "Access-Control-Allow-Origin", then "Content-Type".
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::uint8_t> body;
    std::string served_key;  // the key that answered; empty for the 500 answer

    // The value of the named header (exact name), or "" when absent.
    std::string_view header(std::string_view name) const;
    std::string_view content_type() const { return header("Content-Type"); }
};

// Serves one request. `uri` is the full request URI as the web view gives it
// (e.g. "orvel-asset://orvel.localhost/login?x#y"); query and fragment are cut.
// Safe to call from any thread; decompresses afresh each time.
AssetResponse serve_asset(const AssetTable& table, std::string_view uri);

// The requested path of a URI: origin, query, fragment, one trailing "/" and
// the leading "/" removed, %-escapes decoded; "index.html" for the root.
std::string requested_path(std::string_view uri);

// The table key of a requested path: segments split at "/" and "\", empty and
// "." segments dropped, joined after a leading "/".
std::string asset_key(std::string_view path);

}  // namespace orvel
