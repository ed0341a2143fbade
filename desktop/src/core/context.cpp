/*
 * Builds the application context from fixed values and answers questions about it. build_context
 * fills the configuration, parses the version text and throws if that fails, so a caller never
 * gets a half-filled context. The accessors then read the stored configuration and return null or
 * an empty list when something is absent.
 */
#include "context.hpp"

#include <charconv>

namespace orvel {

namespace {

bool is_ident_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::optional<std::uint64_t> numeric(std::string_view s) {
    // A lone "0" is valid, but "01" is not.
    if (!all_digits(s) || (s.size() > 1 && s.front() == '0')) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Digits alone can still overflow: 18446744073709551616 is one above the 64-bit maximum and is
    // refused instead of wrapping.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Dot-separated, non-empty identifiers; numeric ones without leading zeros when asked.
bool identifiers_valid(std::string_view s, bool numeric_no_leading_zero) {
    if (s.empty()) return false;
    std::size_t start = 0;
    while (true) {
        std::size_t end = s.find('.', start);
        std::string_view id = s.substr(start, end == std::string_view::npos ? s.npos : end - start);
        // Catches leading, doubled and trailing dots: "a." leaves an empty identifier after its
        // last dot.
        if (id.empty()) return false;
        for (char c : id)
            if (!is_ident_char(c)) return false;
        if (numeric_no_leading_zero && all_digits(id) && id.size() > 1 && id.front() == '0')
            return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
    SemVer v;
    // The build part must be cut off first because it may contain dashes: in "1.0.0+a-b" the dash
    // does not start a pre-release. A bare trailing "+" fails, as the empty text is not a valid
    // identifier list.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        v.build = std::string(text.substr(plus + 1));
        if (!identifiers_valid(v.build, false)) return std::nullopt;
        text = text.substr(0, plus);
    }
    // Only the first dash separates, so "1.2.3-rc-1" has the pre-release "rc-1".
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        v.pre = std::string(text.substr(dash + 1));
        if (!identifiers_valid(v.pre, true)) return std::nullopt;
        text = text.substr(0, dash);
    }
    std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
    for (int i = 0; i < 3; ++i) {
        std::size_t dot = text.find('.');
        if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
        auto value = numeric(text.substr(0, dot));
        if (!value) return std::nullopt;
        *parts[i] = *value;
        text = i < 2 ? text.substr(dot + 1) : std::string_view{};
    }
    return v;
}

// The pointer refers into config.windows, so adding or removing windows can invalidate it.
const WindowConfig* Context::window(std::string_view label) const {
    for (const WindowConfig& w : config.windows)
        if (w.label == label) return &w;
    return nullptr;
}

const nlohmann::json* Context::plugin_config(std::string_view name) const {
    auto it = config.plugins.find(name);
    return it == config.plugins.end() ? nullptr : &*it;
}

std::vector<std::string> Context::deep_link_schemes() const {
    std::vector<std::string> schemes;
    const nlohmann::json* entry = plugin_config("deep-link");
    // Each level's type is checked before going deeper, so a malformed configuration gives an
    // empty list instead of an exception. Items that are not strings are skipped.
    if (!entry || !entry->is_object()) return schemes;
    auto desktop = entry->find("desktop");
    if (desktop == entry->end() || !desktop->is_object()) return schemes;
    auto list = desktop->find("schemes");
    if (list == desktop->end() || !list->is_array()) return schemes;
    for (const auto& s : *list)
        if (s.is_string()) schemes.push_back(s.get<std::string>());
    return schemes;
}

Context build_context(AssetTable assets, WindowIcon icon, std::string_view version_text) {
    Context c;
    c.config.version = std::string(version_text);
    c.config.windows.push_back(WindowConfig{});
    c.config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                             "icons/icon.ico", "icons/icon.icns"};
    // The JSON library turns lists of name-value pairs into objects and keeps {"orvel"} as an
    // array, giving the desktop, schemes nesting that deep_link_schemes reads.
    c.config.plugins["deep-link"] = {{"desktop", {{"schemes", {"orvel"}}}}};

    auto version = parse_semver(version_text);
    if (!version)
        throw ContextError("invalid version \"" + std::string(version_text) +
                           "\": not a semantic version");
    c.package = PackageInfo{std::string(kProductName), *version, "Marrowvale",
                            "Orvel - GTD desktop app", "orvel-desktop"};
    c.default_window_icon = icon;
    c.assets = assets;
    c.permissions = resolve_main_permissions();
    return c;
}

}  // namespace orvel
