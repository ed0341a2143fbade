/*
 * Answers a request for an embedded asset: the URI becomes a decoded path, the path a normalised
 * key, and the key a short list of candidates tried in order against the table. No state is kept
 * between requests.
 */
#include "serve.hpp"

#include <string>

#include "context.hpp"
#include "sniff.hpp"
#include "utf8.hpp"

namespace orvel {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX escapes become bytes; a "%" not followed by two hex digits stays as written.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound keeps both digit reads inside the text, so a trailing "%" or "%4" is copied as
        // it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(char(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

AssetResponse make_response(int status, std::string_view content_type) {
    AssetResponse r;
    r.status = status;
    r.headers.emplace_back("Access-Control-Allow-Origin", std::string(kAssetOrigin));
    r.headers.emplace_back("Content-Type", std::string(content_type));
    return r;
}

}  // namespace

// Names are compared exactly, case included; a missing header gives an empty view.
std::string_view AssetResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (key == name) return value;
    return {};
}

std::string requested_path(std::string_view uri) {
    // The query is cut before decoding, so an escaped "%3F" remains part of the path.
    if (auto cut = uri.find_first_of("?#"); cut != std::string_view::npos) uri = uri.substr(0, cut);
    std::string_view path;
    if (uri.starts_with(kAssetOrigin)) {
        std::string_view rest = uri.substr(kAssetOrigin.size());
        // "orvel-asset://orvel.localhost.evil/" or with a port is another origin.
        if (rest.empty() || rest.front() == '/') path = rest;
    }
    // A foreign origin has left the path empty by now, so it ends up at "index.html" like the bare
    // origin.
    if (path.ends_with('/')) path.remove_suffix(1);
    std::string decoded = utf8_lossy(percent_decode(path));
    if (decoded.empty()) return "index.html";
    if (decoded.front() == '/') decoded.erase(0, 1);
    return decoded;
}

// Empty and "." segments are dropped and both slashes separate: "a//./b\c" gives "/a/b/c". A ".."
// is kept as an ordinary segment.
std::string asset_key(std::string_view path) {
    std::string key;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view segment = path.substr(start, end - start);
        if (!segment.empty() && segment != ".") {
            key.push_back('/');
            key.append(segment);
        }
        start = end + 1;
    }
    if (key.empty()) key.push_back('/');
    return key;
}

AssetResponse serve_asset(const AssetTable& table, std::string_view uri) {
    const std::string path = requested_path(uri);
    const std::string key = asset_key(path);
    // For "/docs" these are "/docs", "/docs.html", "/docs/index.html" and "/index.html". The last
    // makes an unknown path answer with the start page and status 200; the 500 below is reached
    // only when that page is absent too.
    const std::string candidates[] = {key, key + ".html", key + "/index.html", "/index.html"};

    for (const std::string& candidate : candidates) {
        auto bytes = table.lookup(candidate);
        if (!bytes) continue;
        if (candidate.ends_with(".html")) utf8_lossy_in_place(*bytes);
        // The type is worked out from the requested path, not the candidate, and before the bytes
        // are moved away.
        AssetResponse r = make_response(200, content_type_for(path, *bytes));
        r.body = std::move(*bytes);
        r.served_key = candidate;
        return r;
    }

    AssetResponse r = make_response(500, "text/plain");
    const std::string text = "asset not found: " + path;
    r.body.assign(text.begin(), text.end());
    return r;
}

}  // namespace orvel
