#include "navigation.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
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

int hex_digit(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isxdigit(u)) return -1;
    return std::isdigit(u) ? u - '0' : std::tolower(u) - 'a' + 10;
}

// A query field's name with its %XX escapes decoded, lower-cased; nullopt when an escape is malformed.
std::optional<std::string> field_name(std::string_view pair) {
    const std::string_view name = pair.substr(0, pair.find('='));
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '%') {
            const int hi = i + 2 < name.size() ? hex_digit(name[i + 1]) : -1;
            const int lo = i + 2 < name.size() ? hex_digit(name[i + 2]) : -1;
            if (hi < 0 || lo < 0) return std::nullopt;
            c = char(hi * 16 + lo);
            i += 2;
        }
        out += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The address as the engine's parser would give it: its scheme lower-cased, and every control character
// (C0 and DEL) percent-encoded, so that no line break or NUL of the page's reaches the system's handler.
std::string plain_address(std::string_view uri) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(uri.size());
    for (char c : uri) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            out += c;
            continue;
        }
        out += '%';
        out += kHex[u >> 4];
        out += kHex[u & 0xF];
    }
    const std::string scheme = scheme_of(out);
    out.replace(0, scheme.size(), scheme);
    return out;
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

std::string address_for_system(std::string_view uri) {
    std::string plain = plain_address(uri);
    if (!plain.starts_with("mailto:")) return plain;
    static constexpr std::array<std::string_view, 4> kMailFields{"subject", "body", "cc", "bcc"};
    // Nothing after a "#" is part of the address.
    const std::string_view address = std::string_view(plain).substr(0, plain.find('#'));
    const auto question = address.find('?');
    std::string out(address.substr(0, question));
    if (question == std::string_view::npos) return out;
    std::string_view query = address.substr(question + 1);
    char separator = '?';
    while (true) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const auto name = field_name(pair);
        if (name && std::find(kMailFields.begin(), kMailFields.end(), *name) != kMailFields.end()) {
            out += separator;
            out.append(pair);
            separator = '&';
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return out;
}

HandOver decide_hand_over(const UrlScope& scope, std::string_view url, const std::optional<std::string>& with,
                          PressCredit& credit) {
    HandOver out{address_for_system(url), std::nullopt};
    // A refused address spends nothing: the press still allows the act the user asked for.
    if ((out.refusal = check_open_url(scope, out.url, with))) return out;
    if (!credit.take()) out.refusal = "Not allowed to open url " + out.url + " without a click or key press";
    return out;
}

}  // namespace orvel
