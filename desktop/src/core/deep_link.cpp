/*
 * Accepts a launch URL when its scheme is configured, and keeps the first one handed to
 * CurrentUrls for later readers. A mutex guards that stored list.
 */
#include "deep_link.hpp"

#include <algorithm>

#include <glib.h>

namespace orvel {

std::optional<std::string> parse_launch_url(std::string_view text,
                                            const std::vector<std::string>& schemes) {
    // The parser takes a C string and would stop at an embedded NUL, judging only part of the
    // text.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string owned(text);
    // ENCODED keeps %-escapes as written, so a token survives the round trip.
    GUri* uri = g_uri_parse(owned.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri) return std::nullopt;
    const std::string scheme = g_uri_get_scheme(uri);  // lower-cased by the parser
    std::optional<std::string> result;
    if (std::find(schemes.begin(), schemes.end(), scheme) != schemes.end()) {
        char* serialised = g_uri_to_string(uri);
        result = serialised;
        g_free(serialised);
    }
    g_uri_unref(uri);
    return result;
}

std::optional<std::string> capture_launch_url(const std::vector<std::string>& argv,
                                              const std::vector<std::string>& schemes) {
    // The program name plus exactly one argument; any other count is not treated as a link launch.
    if (argv.size() != 2) return std::nullopt;
    return parse_launch_url(argv[1], schemes);
}

void CurrentUrls::set(std::string url) {
    std::lock_guard lock(mutex_);
    // Later calls leave the first URL in place.
    if (!urls_) urls_ = std::vector<std::string>{std::move(url)};
}

std::optional<std::vector<std::string>> CurrentUrls::get() const {
    std::lock_guard lock(mutex_);
    return urls_;
}

nlohmann::json CurrentUrls::answer() const {
    auto urls = get();
    // JSON null means no URL was set; otherwise the answer is an array.
    if (!urls) return nullptr;
    return *urls;
}

}  // namespace orvel
