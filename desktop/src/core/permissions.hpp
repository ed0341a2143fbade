#pragma once
// Command permissions: the services' catalogues and the table resolved from
// them for the window "main", and the check a request meets.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "url_scope.hpp"

namespace orvel {

enum class ExecutionContext { Local, Remote };

struct Permission {
    std::string identifier;               // "allow-open-url"
    std::vector<std::string> commands_allow;
    std::vector<std::string> commands_deny;
    UrlScope scope;                       // entries it allows or denies
};

// One service's catalogue, keyed by its permission prefix ("core:window", "opener").
struct PermissionCatalogue {
    std::string prefix;
    std::string service;                  // the service name in commands ("window")
    std::vector<std::string> default_set; // permission identifiers
    std::vector<Permission> permissions;
    const Permission* permission(std::string_view identifier) const;
};

struct Grant {
    ExecutionContext context = ExecutionContext::Local;
    std::vector<std::string> windows;   // window label patterns ("main")
    std::vector<std::string> webviews;  // web-view label patterns (none)
    UrlScope scope;                     // the command's own scope (none)
};

struct ResolvedPermissions {
    std::map<std::string, std::vector<Grant>, std::less<>> allowed;  // full command name
    std::map<std::string, std::vector<Grant>, std::less<>> denied;
    std::map<std::string, UrlScope, std::less<>> command_scopes;
    std::map<std::string, UrlScope, std::less<>> global_scopes;      // service name
};

// The compiled-in catalogues ("core" set aside: it holds only its default set).
const std::vector<PermissionCatalogue>& permission_catalogues();
// The identifiers of the "core" default set ("core:path:default", ...).
const std::vector<std::string>& core_default_set();
// The table for the window "main", derived from the catalogues.
ResolvedPermissions resolve_main_permissions();

// "Command <name> not allowed by ACL"
std::string not_allowed_text(std::string_view command);
// "Command <name> not found"
std::string not_found_text(std::string_view command);

enum class AccessResult {
    Granted,     // hand to its service with the scopes
    NotAllowed,  // refuse with not_allowed_text(full name)
    ShellOwn,    // no "plugin:" prefix, local: the shell's own handler (knows none)
};

// The access check for one command from a window/web view, Local or not.
AccessResult check_access(const ResolvedPermissions& table, std::string_view command,
                          std::string_view window_label, std::string_view webview_label,
                          ExecutionContext origin);

// True when a label matches a label pattern (wildcards as in fnmatch).
bool label_pattern_matches(std::string_view pattern, std::string_view label);

}  // namespace orvel
