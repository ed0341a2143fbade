/*
 * Turns fixed lists of command names into a table of grants for the window "main", and decides
 * single requests against that table. The catalogues are built once, on the first call of
 * permission_catalogues(); resolve_main_permissions() then walks the references in
 * kMainCapability, and grant() writes each permission it finds into the table. check_access() only
 * reads that table, so it has to be resolved beforehand. Names must agree across the steps: a
 * command is stored as "plugin:window|title" and is looked up by that same full string.
 */
#include "permissions.hpp"

#include <fnmatch.h>

#include <string>

namespace orvel {

namespace {

// Identifiers use dashes where commands use underscores: "open_url" gives "open-url", and so
// "allow-open-url". catalogue() and allow_ids() both go through here, which is what lets a default
// set's members be found again by permission().
std::string identifier_tail(std::string_view command) {
    std::string tail(command);
    for (char& c : tail)
        if (c == '_') c = '-';
    return tail;
}

// A catalogue whose permissions are the allow-/deny- pair of every command,
// plus any scope-only permissions; `defaults` are identifiers.
PermissionCatalogue catalogue(std::string prefix, std::string service,
                              std::vector<std::string> commands, std::vector<std::string> defaults,
                              std::vector<Permission> extra = {}) {
    // The extra permissions come first and the command pairs are added behind them. permission()
    // returns the first match, so an extra one named like a pair would hide that pair.
    PermissionCatalogue c{std::move(prefix), std::move(service), std::move(defaults), std::move(extra)};
    for (const std::string& command : commands) {
        c.permissions.push_back({"allow-" + identifier_tail(command), {command}, {}, {}});
        c.permissions.push_back({"deny-" + identifier_tail(command), {}, {command}, {}});
    }
    return c;
}

std::vector<std::string> allow_ids(const std::vector<std::string>& commands) {
    std::vector<std::string> ids;
    for (const std::string& command : commands) ids.push_back("allow-" + identifier_tail(command));
    return ids;
}

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The core services' commands: the default (granted) ones first, then the rest.
const std::vector<std::string> kAppDefault{
    "bundle_type", "framework_version", "identifier", "name", "register_listener",
    "remove_listener", "supports_multiple_windows", "version"};
// These commands get their allow-/deny- pair but stay out of the service's default set. Moving a
// name from here to kAppDefault would grant it to "main", because "core:default" takes in the
// default set of "core:app".
const std::vector<std::string> kAppOther{
    "app_hide", "app_show", "default_window_icon", "fetch_data_store_identifiers",
    "remove_data_store", "set_app_theme", "set_dock_visibility"};
// There is no second list for this service: the whole list serves as its default set, so a command
// added here is granted at once.
const std::vector<std::string> kEvent{"emit", "emit_to", "listen", "unlisten"};
const std::vector<std::string> kImage{"from_bytes", "from_path", "new", "rgba", "size"};
const std::vector<std::string> kMenu{
    "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
    "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
    "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
    "set_checked", "set_enabled", "set_icon", "set_text", "text"};
const std::vector<std::string> kPath{"basename", "dirname", "extname", "is_absolute",
                                     "join", "normalize", "resolve", "resolve_directory"};
const std::vector<std::string> kResources{"close"};
const std::vector<std::string> kTray{
    "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
    "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
    "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"};
const std::vector<std::string> kWebviewDefault{"get_all_webviews", "internal_toggle_devtools",
                                               "webview_position", "webview_size"};
const std::vector<std::string> kWebviewOther{
    "clear_all_browsing_data", "create_webview", "create_webview_window", "print", "reparent",
    "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus",
    "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
    "webview_hide", "webview_show"};
const std::vector<std::string> kWindowDefault{
    "activity_name", "available_monitors", "current_monitor", "cursor_position",
    "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
    "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
    "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
    "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
    "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"};
const std::vector<std::string> kWindowOther{
    "center", "close", "create", "destroy", "hide", "maximize", "minimize",
    "request_user_attention", "show", "start_dragging", "start_resize_dragging",
    "toggle_maximize", "unmaximize", "unminimize",
    "set_always_on_bottom", "set_always_on_top", "set_background_color", "set_badge_count",
    "set_badge_label", "set_closable", "set_content_protected", "set_cursor_grab",
    "set_cursor_icon", "set_cursor_position", "set_cursor_visible", "set_decorations",
    "set_effects", "set_enabled", "set_focus", "set_focusable", "set_fullscreen", "set_icon",
    "set_ignore_cursor_events", "set_max_size", "set_maximizable", "set_min_size",
    "set_minimizable", "set_overlay_icon", "set_position", "set_progress_bar",
    "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size", "set_size_constraints",
    "set_skip_taskbar", "set_theme", "set_title", "set_title_bar_style",
    "set_visible_on_all_workspaces"};

// Four allow patterns and no deny pattern. They name no command; they reach the table as the
// opener's service-wide scope.
const UrlScope kDefaultUrls{
    {{"mailto:*"}, {"tel:*"}, {"http://*"}, {"https://*"}},
    {}};

std::vector<PermissionCatalogue> make_catalogues() {
    std::vector<PermissionCatalogue> all;
    // The joined list gives each command its permissions, while only the first list feeds the
    // default set.
    all.push_back(catalogue("core:app", "app", join(kAppDefault, kAppOther), allow_ids(kAppDefault)));
    all.push_back(catalogue("core:event", "event", kEvent, allow_ids(kEvent)));
    all.push_back(catalogue("core:image", "image", kImage, allow_ids(kImage)));
    all.push_back(catalogue("core:menu", "menu", kMenu, allow_ids(kMenu)));
    all.push_back(catalogue("core:path", "path", kPath, allow_ids(kPath)));
    all.push_back(catalogue("core:resources", "resources", kResources, allow_ids(kResources)));
    all.push_back(catalogue("core:tray", "tray", kTray, allow_ids(kTray)));
    all.push_back(catalogue("core:webview", "webview", join(kWebviewDefault, kWebviewOther),
                            allow_ids(kWebviewDefault)));
    all.push_back(catalogue("core:window", "window", join(kWindowDefault, kWindowOther),
                            allow_ids(kWindowDefault)));
    all.push_back(catalogue("deep-link", "deep-link",
                            {"get_current", "is_registered", "register", "unregister"},
                            {"allow-get-current"}));
    // "allow-default-urls" is not derived from a command: it carries only the scope, so it has to
    // be passed as an extra permission. Granting it alone would open nothing, and "allow-open-url"
    // alone would bring no patterns.
    all.push_back(catalogue("opener", "opener", {"open_path", "open_url", "reveal_item_in_dir"},
                            {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"},
                            {Permission{"allow-default-urls", {}, {}, kDefaultUrls}}));
    return all;
}

// What the window "main" is given: the core defaults, the deep-link default,
// and of the opener only opening URLs within the default URL patterns.
const std::vector<std::string> kMainCapability{
    "core:default", "deep-link:default", "opener:allow-open-url", "opener:allow-default-urls"};

// The pointer leads into the static list of permission_catalogues(), so it stays valid after the
// call. "core" by itself has no catalogue and gives nullptr.
const PermissionCatalogue* catalogue_by_prefix(std::string_view prefix) {
    for (const PermissionCatalogue& c : permission_catalogues())
        if (c.prefix == prefix) return &c;
    return nullptr;
}

void grant(ResolvedPermissions& table, const PermissionCatalogue& c, const Permission& p) {
    // The one window pattern is "main" and there is no web-view pattern, so the grant depends on
    // the window label alone. Being Local, it does not apply to a Remote request.
    const Grant g{ExecutionContext::Local, {"main"}, {}, {}};
    // With service "opener" and command "open_url" the key is "plugin:opener|open_url". Grants are
    // appended, so a permission that is resolved twice leaves two equal entries, which does not
    // change the answer.
    for (const std::string& command : p.commands_allow)
        table.allowed["plugin:" + c.service + "|" + command].push_back(g);
    for (const std::string& command : p.commands_deny)
        table.denied["plugin:" + c.service + "|" + command].push_back(g);
    // Scope entries are kept per service, not per command, and those of several permissions add
    // up. The test matters because indexing the map would otherwise create an empty scope for
    // services that have none.
    if (!p.scope.allow.empty() || !p.scope.deny.empty()) {
        UrlScope& scope = table.global_scopes[c.service];
        scope.allow.insert(scope.allow.end(), p.scope.allow.begin(), p.scope.allow.end());
        scope.deny.insert(scope.deny.end(), p.scope.deny.begin(), p.scope.deny.end());
    }
}

// "prefix:identifier", where "default" names the catalogue's default set.
void resolve(ResolvedPermissions& table, std::string_view reference) {
    // "core" has no catalogue to look in, so its set is expanded here, before the split. Each
    // member, such as "core:window:default", comes back through this function once and takes the
    // ordinary path below.
    if (reference == "core:default") {
        for (const std::string& r : core_default_set()) resolve(table, r);
        return;
    }
    // The last colon is the one that separates, since a prefix may hold a colon itself:
    // "core:window:default" splits into "core:window" and "default", "opener:allow-open-url" into
    // "opener" and "allow-open-url".
    const auto colon = reference.rfind(':');
    const PermissionCatalogue* c = catalogue_by_prefix(reference.substr(0, colon));
    // An unknown prefix is passed over without an error, as is an unknown identifier below. A
    // misspelled reference therefore shows up only as a command that is refused.
    if (!c) return;
    const std::string_view id = reference.substr(colon + 1);
    if (id == "default") {
        for (const std::string& member : c->default_set) {
            if (const Permission* p = c->permission(member)) grant(table, *c, *p);
        }
        return;
    }
    if (const Permission* p = c->permission(id)) grant(table, *c, *p);
}

}  // namespace

const Permission* PermissionCatalogue::permission(std::string_view identifier) const {
    for (const Permission& p : permissions)
        if (p.identifier == identifier) return &p;
    return nullptr;
}

// Built on the first call and kept until the process ends, which the pointers handed out by
// catalogue_by_prefix() and permission() rely on.
const std::vector<PermissionCatalogue>& permission_catalogues() {
    static const std::vector<PermissionCatalogue> all = make_catalogues();
    return all;
}

const std::vector<std::string>& core_default_set() {
    static const std::vector<std::string> set{
        "core:path:default",      "core:event:default", "core:window:default",
        "core:webview:default",   "core:app:default",   "core:image:default",
        "core:resources:default", "core:menu:default",  "core:tray:default"};
    return set;
}

// For the opener this leaves "plugin:opener|open_url" allowed, with the four URL patterns as its
// service scope. open_path and reveal_item_in_dir get no entry and so are refused, although the
// latter is in the opener's own default set.
ResolvedPermissions resolve_main_permissions() {
    ResolvedPermissions table;
    for (const std::string& reference : kMainCapability) resolve(table, reference);
    return table;
}

std::string not_allowed_text(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}

std::string not_found_text(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

bool label_pattern_matches(std::string_view pattern, std::string_view label) {
    // fnmatch() takes C strings, which end at the first NUL. Without this test a label made of
    // "main", a NUL and more text would be cut to "main" and match.
    if (pattern.find('\0') != std::string_view::npos || label.find('\0') != std::string_view::npos)
        return false;
    // With no flags set, "*" also matches a slash or a leading dot. fnmatch() returns 0 for a
    // match.
    return fnmatch(std::string(pattern).c_str(), std::string(label).c_str(), 0) == 0;
}

namespace {
// The context must be equal first; after that one matching pattern in either list is enough. A
// grant with both lists empty applies to nothing.
bool grant_applies(const Grant& g, std::string_view window, std::string_view webview,
                   ExecutionContext origin) {
    if (g.context != origin) return false;
    for (const std::string& p : g.windows)
        if (label_pattern_matches(p, window)) return true;
    for (const std::string& p : g.webviews)
        if (label_pattern_matches(p, webview)) return true;
    return false;
}

bool any_applies(const std::map<std::string, std::vector<Grant>, std::less<>>& map,
                 std::string_view command, std::string_view window, std::string_view webview,
                 ExecutionContext origin) {
    // The map's transparent comparison lets the string_view be looked up without making a string
    // of it.
    auto it = map.find(command);
    if (it == map.end()) return false;
    for (const Grant& g : it->second)
        if (grant_applies(g, window, webview, origin)) return true;
    return false;
}
}  // namespace

AccessResult check_access(const ResolvedPermissions& table, std::string_view command,
                          std::string_view window_label, std::string_view webview_label,
                          ExecutionContext origin) {
    // A Remote request without the prefix goes on to the table as well. The resolved keys all
    // begin with "plugin:", so it finds no entry and is refused.
    const bool plugin = command.starts_with("plugin:");
    // The shell's own commands have no table; its handler answers them.
    if (!plugin && origin == ExecutionContext::Local) return AccessResult::ShellOwn;
    // Denials are asked first, so that one applying denial outweighs any number of grants for the
    // same command.
    if (any_applies(table.denied, command, window_label, webview_label, origin))
        return AccessResult::NotAllowed;
    if (any_applies(table.allowed, command, window_label, webview_label, origin))
        return AccessResult::Granted;
    // Refusal is the fallback: a command that is unknown, or granted only to another window or
    // context, ends here.
    return AccessResult::NotAllowed;
}

}  // namespace orvel
