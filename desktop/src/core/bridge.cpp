/*
 * Decides what happens to one page request without running it. The per-run key is compared first,
 * then the page's origin feeds the permission check, and only a granted command is split into
 * service and command and given its scopes. Each refusal returns at once, so a Dispatch decision
 * has passed every step.
 */
#include "bridge.hpp"

#include <array>

#include "run_key.hpp"

namespace orvel {

bool service_registered(std::string_view service) {
    // The framework's core services, then the two the shell registers. No tray.
    static constexpr std::array<std::string_view, 10> kServices{
        "path", "event", "window", "webview", "app", "resources", "image", "menu",
        "opener", "deep-link"};
    for (std::string_view s : kServices)
        if (s == service) return true;
    return false;
}

ExecutionContext origin_of(std::string_view page_uri) {
    if (!page_uri.starts_with(kAssetOrigin)) return ExecutionContext::Remote;
    std::string_view rest = page_uri.substr(kAssetOrigin.size());
    // Anything else after the host (a port, userinfo, a longer host) is another origin.
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#')
        return ExecutionContext::Local;
    return ExecutionContext::Remote;
}

BridgeDecision decide_bridge_request(const Context& context, std::string_view run_key,
                                     const BridgeRequest& request) {
    BridgeDecision d;
    if (!run_keys_equal(run_key, request.key)) {
        // Neither key is written: a log must never carry the secret.
        d.action = BridgeAction::Drop;
        d.message = "bridge: ignored a request with a wrong per-run key";
        return d;
    }

    const ExecutionContext origin = origin_of(request.page_uri);
    switch (check_access(context.permissions, request.command, request.window_label,
                         request.webview_label, origin)) {
    case AccessResult::NotAllowed:
        d.action = BridgeAction::Reject;
        d.message = not_allowed_text(request.command);
        return d;
    // Answered as not found rather than not allowed, with the full command text.
    case AccessResult::ShellOwn:
        d.action = BridgeAction::Reject;
        d.message = not_found_text(request.command);
        return d;
    case AccessResult::Granted:
        break;
    }

    // "plugin:<service>|<command>"
    std::string_view rest = request.command.substr(std::string_view("plugin:").size());
    // "plugin:opener|open_url" gives service "opener" and command "open_url". Without a bar the
    // whole rest is the service and the command stays empty.
    const auto bar = rest.find('|');
    const std::string_view service = bar == rest.npos ? rest : rest.substr(0, bar);
    const std::string_view command = bar == rest.npos ? std::string_view{} : rest.substr(bar + 1);
    // A permission can be granted for a service that has no handler here: "plugin:tray|new" would
    // be refused with the text for "new", without the prefix.
    if (!service_registered(service)) {
        d.action = BridgeAction::Reject;
        d.message = not_found_text(command);
        return d;
    }
    d.action = BridgeAction::Dispatch;
    d.service = std::string(service);
    d.command = std::string(command);
    // Relies on Granted meaning that the command has an entry in allowed, as the result of find is
    // used directly. Scopes of all its grants are joined, allow and deny kept apart.
    for (const Grant& g : context.permissions.allowed.find(request.command)->second) {
        d.scope.allow.insert(d.scope.allow.end(), g.scope.allow.begin(), g.scope.allow.end());
        d.scope.deny.insert(d.scope.deny.end(), g.scope.deny.begin(), g.scope.deny.end());
    }
    if (auto it = context.permissions.global_scopes.find(service);
        it != context.permissions.global_scopes.end()) {
        d.scope.allow.insert(d.scope.allow.end(), it->second.allow.begin(), it->second.allow.end());
        d.scope.deny.insert(d.scope.deny.end(), it->second.deny.begin(), it->second.deny.end());
    }
    return d;
}

}  // namespace orvel
