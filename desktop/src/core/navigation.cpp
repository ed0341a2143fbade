#include "navigation.hpp"

#include <array>
#include <cctype>
#include <string>

#include "bridge.hpp"

namespace orvel {

namespace {

std::string scheme_of(std::string_view uri) {
    const auto colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme;
    for (char c : uri.substr(0, colon)) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return {};
        scheme += char(std::tolower(u));
    }
    return std::isalpha(static_cast<unsigned char>(scheme.front())) ? scheme : std::string();
}

// "blob:<origin>/<id>": an object URL carries the origin of the page that made it.
bool own_object_url(std::string_view uri) {
    constexpr std::string_view blob = "blob:";
    return uri.size() > blob.size() && scheme_of(uri) == "blob" && is_app_page(uri.substr(blob.size()));
}

}  // namespace

bool is_app_page(std::string_view uri) { return origin_of(uri) == ExecutionContext::Local; }

NavigationVerdict decide_navigation(std::string_view uri, bool user_gesture) {
    if (is_app_page(uri) || own_object_url(uri)) return NavigationVerdict::Load;
    // A frame the app's page makes itself starts blank and takes its parent's origin.
    if (uri == "about:blank" || uri == "about:srcdoc") return NavigationVerdict::Load;
    static constexpr std::array<std::string_view, 4> kSystem{"http", "https", "mailto", "tel"};
    const std::string scheme = scheme_of(uri);
    for (std::string_view s : kSystem)
        if (scheme == s) return user_gesture ? NavigationVerdict::System : NavigationVerdict::Stay;
    return NavigationVerdict::Stay;
}

bool download_source_allowed(std::string_view uri) { return is_app_page(uri) || own_object_url(uri); }

}  // namespace orvel
