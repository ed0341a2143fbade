/*
 * Compares the permission table of the window "main" with lists written out by hand, so that a
 * grant added or lost makes a test fail. resolve_main_permissions builds the table, check_access
 * answers one request from it, and permission_catalogues holds what can be granted for each
 * service. The catalogues are wider than the grants: core:window has 78 commands, of which "main"
 * gets 28.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/permissions.hpp"

namespace orvel {
namespace {

// Gives commands the form that the table uses as its key: "opener" and "open_url" become
// "plugin:opener|open_url".
std::vector<std::string> prefixed(const std::string& service, const std::vector<std::string>& commands) {
    std::vector<std::string> out;
    for (const auto& c : commands) out.push_back("plugin:" + service + "|" + c);
    return out;
}

// The commands granted to the window "main", service by service.
std::set<std::string> expected_grants() {
    // Being a set, it compares directly with the commands found in the table, whatever the order
    // of the calls below. A command listed twice would count once.
    std::set<std::string> all;
    auto add = [&](const std::string& service, const std::vector<std::string>& commands) {
        for (const auto& c : prefixed(service, commands)) all.insert(c);
    };
    add("app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                "supports_multiple_windows", "framework_version", "version"});
    add("deep-link", {"get_current"});
    add("event", {"emit", "emit_to", "listen", "unlisten"});
    add("image", {"from_bytes", "from_path", "new", "rgba", "size"});
    add("menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items",
                 "new", "popup", "prepend", "remove", "remove_at", "set_accelerator",
                 "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
                 "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
                 "set_text", "text"});
    // The opener has three commands and only this one is granted; AccessCheck expects a refusal
    // for open_path and reveal_item_in_dir.
    add("opener", {"open_url"});
    add("path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                 "resolve_directory"});
    add("resources", {"close"});
    add("tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                 "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                 "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"});
    add("webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"});
    add("window", {"activity_name", "available_monitors", "current_monitor", "cursor_position",
                   "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
                   "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
                   "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
                   "is_minimized", "is_resizable", "is_visible", "monitor_from_point",
                   "outer_position", "outer_size", "primary_monitor", "scale_factor",
                   "scene_identifier", "theme", "title"});
    return all;
}

// Comparing whole sets catches a missing grant as well as one too many. The number 94 is the sum
// over the services in expected_grants, in their order: 8 + 1 + 4 + 5 + 22 + 1 + 8 + 1 + 12 + 4 +
// 28.
TEST(Permissions, MainIsGrantedExactlyTheNinetyFourCommands) {
    const ResolvedPermissions table = resolve_main_permissions();
    std::set<std::string> granted;
    for (const auto& [command, grants] : table.allowed) {
        granted.insert(command);
        // An empty list must stop the test, since grants[0] is read below, and a second entry
        // would otherwise go unchecked.
        ASSERT_EQ(grants.size(), 1u) << command;
        EXPECT_EQ(grants[0].context, ExecutionContext::Local);
        EXPECT_EQ(grants[0].windows, std::vector<std::string>{"main"});
        // An empty webview list does not block access: AccessCheck gets Granted for "main" from
        // this same table.
        EXPECT_TRUE(grants[0].webviews.empty());
        EXPECT_TRUE(grants[0].scope.allow.empty() && grants[0].scope.deny.empty());
    }
    EXPECT_EQ(granted.size(), 94u);
    EXPECT_EQ(granted, expected_grants());
    // With no deny entries, a command outside the list is refused simply because it is absent from
    // the table.
    EXPECT_TRUE(table.denied.empty());
    EXPECT_TRUE(table.command_scopes.empty());
    // Must stop the test when the map is empty, because begin() is dereferenced next.
    ASSERT_EQ(table.global_scopes.size(), 1u);
    EXPECT_EQ(table.global_scopes.begin()->first, "opener");
}

// Each command has an allow and a deny permission, so a catalogue normally holds twice as many
// permissions as commands: 15 in core:app make 30. The opener has 7 for its 3 commands, one more
// than the three pairs.
TEST(Permissions, CataloguesHoldAnAllowAndDenyPerCommand) {
    struct Case {
        std::string prefix;
        // defaults counts the permissions in the default set, which may cover only some of the
        // commands: 4 of 18 for core:webview.
        std::size_t permissions, commands, defaults;
    };
    const std::vector<Case> cases{
        {"core:app", 30, 15, 8},      {"core:event", 8, 4, 4},     {"core:image", 10, 5, 5},
        {"core:menu", 44, 22, 22},    {"core:path", 16, 8, 8},     {"core:resources", 2, 1, 1},
        {"core:tray", 24, 12, 12},    {"core:webview", 36, 18, 4}, {"core:window", 156, 78, 28},
        {"deep-link", 8, 4, 1},       {"opener", 7, 3, 3},
    };
    const auto& catalogues = permission_catalogues();
    // Together with the search for each prefix below, equal sizes rule out a catalogue that the
    // list does not mention.
    ASSERT_EQ(catalogues.size(), cases.size());
    for (const Case& c : cases) {
        const PermissionCatalogue* found = nullptr;
        for (const auto& cat : catalogues)
            if (cat.prefix == c.prefix) found = &cat;
        ASSERT_TRUE(found) << c.prefix;
        EXPECT_EQ(found->permissions.size(), c.permissions) << c.prefix;
        EXPECT_EQ(found->default_set.size(), c.defaults) << c.prefix;
        std::set<std::string> commands;
        for (const Permission& p : found->permissions) {
            for (const auto& cmd : p.commands_allow) {
                commands.insert(cmd);
                // Commands are spelled with underscores and permissions with hyphens: get_current
                // is allowed by "allow-get-current" and must have "deny-get-current" beside it.
                std::string tail = cmd;
                std::replace(tail.begin(), tail.end(), '_', '-');
                EXPECT_EQ(p.identifier, "allow-" + tail);
                EXPECT_TRUE(found->permission("deny-" + tail)) << cmd;
            }
        }
        EXPECT_EQ(commands.size(), c.commands) << c.prefix;
        // A default set holds identifiers only, so each one has to lead to a permission in the
        // same catalogue.
        for (const auto& id : found->default_set) EXPECT_TRUE(found->permission(id)) << id;
    }
    // The same number as the prefixes above that begin with "core:".
    EXPECT_EQ(core_default_set().size(), 9u);
}

// Names must match whole and in the same case, so "mainx" and "plugin:OPENER" are refused, and an
// unknown service gets the same answer as a known but ungranted command. A name without the
// "plugin:" form, even an empty one, is ShellOwn when it comes from a local page. From a remote
// page both kinds are NotAllowed, including commands that "main" may use locally.
TEST(Permissions, AccessCheck) {
    struct Case {
        std::string command;
        std::string window;
        ExecutionContext origin;
        AccessResult result;
    };
    using enum ExecutionContext;
    using enum AccessResult;
    const std::vector<Case> cases{
        {"plugin:opener|open_url", "main", Local, Granted},
        {"plugin:deep-link|get_current", "main", Local, Granted},
        {"plugin:tray|new", "main", Local, Granted},  // granted, though no service runs it
        {"plugin:window|title", "main", Local, Granted},
        {"plugin:opener|reveal_item_in_dir", "main", Local, NotAllowed},
        {"plugin:opener|open_path", "main", Local, NotAllowed},
        {"plugin:deep-link|register", "main", Local, NotAllowed},
        {"plugin:window|close", "main", Local, NotAllowed},
        {"plugin:window|set_title", "main", Local, NotAllowed},
        {"plugin:webview|create_webview", "main", Local, NotAllowed},
        {"plugin:app|app_hide", "main", Local, NotAllowed},
        {"plugin:nothing|here", "main", Local, NotAllowed},
        {"plugin:opener|open_url", "other", Local, NotAllowed},
        {"plugin:opener|open_url", "mainx", Local, NotAllowed},
        {"plugin:OPENER|open_url", "main", Local, NotAllowed},
        {"plugin:opener|open_url", "main", Remote, NotAllowed},
        {"plugin:deep-link|get_current", "main", Remote, NotAllowed},
        {"my_command", "main", Local, ShellOwn},
        {"", "main", Local, ShellOwn},
        {"my_command", "main", Remote, NotAllowed},
    };
    const ResolvedPermissions table = resolve_main_permissions();
    // The window's name is passed for both name arguments, so no row has a webview named
    // differently from its window.
    for (const Case& c : cases)
        EXPECT_EQ(check_access(table, c.command, c.window, c.window, c.origin), c.result)
            << c.command << " from " << c.window;
}

TEST(Permissions, RefusalTexts) {
    EXPECT_EQ(not_allowed_text("plugin:deep-link|register"),
              "Command plugin:deep-link|register not allowed by ACL");
    EXPECT_EQ(not_found_text("new"), "Command new not found");
}

}  // namespace
}  // namespace orvel
