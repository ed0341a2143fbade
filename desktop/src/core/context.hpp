#pragma once
// The compiled-in application context: identity, the one window, package
// information, the window icon, the asset table and the command permissions.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets.hpp"
#include "permissions.hpp"

namespace orvel {

// The page's origin. Local storage belongs to it, so these never change.
inline constexpr std::string_view kAssetScheme = "orvel-asset";
inline constexpr std::string_view kAssetHost = "orvel.localhost";
inline constexpr std::string_view kAssetOrigin = "orvel-asset://orvel.localhost";

inline constexpr std::string_view kProductName = "Orvel";
inline constexpr std::string_view kShellVersion = "1.7.1";
inline constexpr std::string_view kIdentifier = "org.marrowvale.orvel.desktop";
inline constexpr std::string_view kMainWindowLabel = "main";

// Thrown by build_context; the caller reports it and exits with status 101.
class ContextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;    // pre-release part without its "-", empty when none
    std::string build;  // build metadata without its "+", empty when none
    friend bool operator==(const SemVer&, const SemVer&) = default;
};

// Parses a semantic version (2.0.0 grammar); nullopt when the text is not one.
std::optional<SemVer> parse_semver(std::string_view text);

// The window record; field names follow the window-configuration keys.
struct WindowConfig {
    std::string label = "main";
    bool create = true;
    std::string url = "index.html";
    std::string title = "Orvel";
    int width = 1280, height = 800;          // client area, logical pixels
    int min_width = 900, min_height = 600;   // smallest client area
    std::optional<int> max_width, max_height, x, y;
    bool center = false;
    bool resizable = true, maximizable = true, minimizable = true, closable = true;
    bool decorations = true;
    bool visible = true, focus = true, focusable = true;
    bool fullscreen = false, maximized = false, transparent = false;
    bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
    bool skip_taskbar = false, content_protected = false, shadow = true;
    bool drag_drop_enabled = true;
    bool zoom_hotkeys_enabled = false;
    bool incognito = false;
    bool use_https_scheme = false;
    bool devtools = false;
};

struct Config {
    std::string product_name{kProductName};
    std::string version{kShellVersion};
    std::string identifier{kIdentifier};
    std::vector<WindowConfig> windows;
    std::optional<std::string> csp;       // none: pages go out unchanged
    std::optional<std::string> dev_csp;   // none
    std::string frontend_dist = "../dist";
    std::vector<std::string> bundle_icons;
    nlohmann::json plugins = nlohmann::json::object();  // plug-in name -> configuration
};

struct PackageInfo {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string package_name;
};

// 32x32 RGBA pixels, rows from the top; empty span when the build had no icon.
struct WindowIcon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<const std::uint8_t> rgba;
};

struct Context {
    Config config;
    PackageInfo package;
    WindowIcon default_window_icon;
    AssetTable assets;
    ResolvedPermissions permissions;

    // The window record with this label, or nullptr.
    const WindowConfig* window(std::string_view label) const;
    // The deep-link service's configured schemes ({"orvel"}); empty when unconfigured.
    std::vector<std::string> deep_link_schemes() const;
    // The named plug-in's configuration entry, or nullptr when it has none.
    const nlohmann::json* plugin_config(std::string_view name) const;
};

// Builds the context from the compiled-in values; throws ContextError when
// the version text is not a semantic version. The version parameter exists
// so that the failure can be exercised; callers pass nothing.
Context build_context(AssetTable assets, WindowIcon icon = {},
                      std::string_view version_text = kShellVersion);

}  // namespace orvel
