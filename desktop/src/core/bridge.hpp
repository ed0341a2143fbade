#pragma once
// What the page-to-shell bridge does with one request, before any service runs.

#include <string>
#include <string_view>

#include "context.hpp"
#include "url_scope.hpp"

namespace orvel {

// The services that exist in the shell; a granted command of any other
// service (tray) finds no handler.
bool service_registered(std::string_view service);

struct BridgeRequest {
    std::string_view command;        // "plugin:opener|open_url"
    std::string_view key;            // the per-run key the page sent
    std::string_view page_uri;       // URI of the page that sent it (never page-supplied)
    std::string_view window_label = "main";
    std::string_view webview_label = "main";
};

enum class BridgeAction {
    Drop,      // wrong key: no answer at all; write `message` to standard error
    Reject,    // answer with the error `message` (a plain string)
    Dispatch,  // hand `command` to `service` with `scope`
};

struct BridgeDecision {
    BridgeAction action = BridgeAction::Reject;
    std::string message;  // Drop: the log line (never a key); Reject: the refusal
    std::string service;  // Dispatch: "opener", "deep-link", "event", "window", ...
    std::string command;  // Dispatch: the part after "|" ("open_url")
    UrlScope scope;       // Dispatch: the grants' scopes followed by the service's global scope
};

// Local when the page URI is on the asset origin.
ExecutionContext origin_of(std::string_view page_uri);

// Key, origin, denied, allowed, dispatch, in that order. A dispatched service
// that does not know the command answers not_found_text(decision.command).
BridgeDecision decide_bridge_request(const Context& context, std::string_view run_key,
                                     const BridgeRequest& request);

}  // namespace orvel
