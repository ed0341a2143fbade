/*
 * Checks how a web page's call into the native side is judged: origin_of() sorts page addresses
 * into local and remote, and decide_bridge_request() turns a command, a run key and a page address
 * into Dispatch, Reject or Drop. The decision tests build their context from an empty asset table,
 * since the permissions they rely on do not depend on any page content.
 */
#include <gtest/gtest.h>

#include "core/bridge.hpp"
#include "core/run_key.hpp"

namespace orvel {
namespace {

const std::string kPage = std::string(kAssetOrigin) + "/login";

TEST(Bridge, OriginComesFromThePageUri) {
    struct Case {
        std::string uri;
        ExecutionContext origin;
    };
    using enum ExecutionContext;
    const std::string o(kAssetOrigin);
    // After the origin only the end, a slash or a query may follow. A bare prefix test would also
    // take the rows with a port, with a longer host name, and with @, where the origin text turns
    // into user information and the host is what comes after.
    const std::vector<Case> cases{
        {o, Local},
        {o + "/", Local},
        {o + "/card/42?x=1#y", Local},
        {o + "?x", Local},
        {o + ":8080/", Remote},
        {o + ".evil.example/", Remote},
        {o + "@evil.example/", Remote},
        {"http://orvel.localhost/", Remote},
        {"https://example.com/", Remote},
        {"orvel-asset://other.localhost/", Remote},
        {"", Remote},
    };
    for (const Case& c : cases) EXPECT_EQ(origin_of(c.uri), c.origin) << c.uri;
}

TEST(Bridge, DecisionsInOrderKeyOriginAclDispatch) {
    const Context context = build_context(AssetTable{});
    const std::string key = make_run_key();
    // The second call must give another key, or the rows that use it would not be dropped.
    const std::string wrong = make_run_key();
    struct Case {
        std::string command;
        std::string key;
        std::string page;
        BridgeAction action;
        std::string message;  // refusal, for Reject
        std::string service, command_part;
    };
    using enum BridgeAction;
    // The name is split at the bar: plugin:opener|open_url goes to service opener as open_url. The
    // unknown greet gets "not found" from a local page but "not allowed by ACL" from a remote one,
    // so the origin is judged before the command is looked up.
    const std::vector<Case> cases{
        {"plugin:opener|open_url", key, kPage, Dispatch, "", "opener", "open_url"},
        {"plugin:deep-link|get_current", key, kPage, Dispatch, "", "deep-link", "get_current"},
        {"plugin:event|listen", key, kPage, Dispatch, "", "event", "listen"},
        {"plugin:window|scale_factor", key, kPage, Dispatch, "", "window", "scale_factor"},
        // Granted, but no tray service exists.
        {"plugin:tray|new", key, kPage, Reject, "Command new not found", "", ""},
        {"plugin:deep-link|register", key, kPage, Reject,
         "Command plugin:deep-link|register not allowed by ACL", "", ""},
        {"plugin:opener|reveal_item_in_dir", key, kPage, Reject,
         "Command plugin:opener|reveal_item_in_dir not allowed by ACL", "", ""},
        {"plugin:window|close", key, kPage, Reject, "Command plugin:window|close not allowed by ACL", "", ""},
        {"plugin:webview|create_webview", key, kPage, Reject,
         "Command plugin:webview|create_webview not allowed by ACL", "", ""},
        {"greet", key, kPage, Reject, "Command greet not found", "", ""},
        // Another origin: nothing is allowed, prefixed or not.
        {"plugin:deep-link|get_current", key, "https://example.com/", Reject,
         "Command plugin:deep-link|get_current not allowed by ACL", "", ""},
        {"greet", key, "https://example.com/", Reject, "Command greet not allowed by ACL", "", ""},
        // The key is checked first, even for what would be refused anyway.
        {"plugin:opener|open_url", wrong, kPage, Drop, "", "", ""},
        {"plugin:deep-link|register", "", "https://example.com/", Drop, "", "", ""},
    };
    for (const Case& c : cases) {
        const BridgeDecision d =
            decide_bridge_request(context, key, BridgeRequest{c.command, c.key, c.page});
        EXPECT_EQ(d.action, c.action) << c.command;
        // A Drop carries a message too, so the empty text in those rows is not an expectation.
        if (c.action == Reject) EXPECT_EQ(d.message, c.message) << c.command;
        if (c.action == Dispatch) {
            EXPECT_EQ(d.service, c.service);
            EXPECT_EQ(d.command, c.command_part);
        }
    }
}

TEST(Bridge, OpenUrlCarriesTheOpenerScope) {
    const Context context = build_context(AssetTable{});
    const std::string key = make_run_key();
    const BridgeDecision d =
        decide_bridge_request(context, key, {"plugin:opener|open_url", key, kPage});
    ASSERT_EQ(d.action, BridgeAction::Dispatch);
    EXPECT_EQ(d.scope, context.permissions.global_scopes.at("opener"));
    const BridgeDecision other =
        decide_bridge_request(context, key, {"plugin:deep-link|get_current", key, kPage});
    // The scope follows the plugin called, so the opener's list must not turn up in another
    // plugin's decision.
    EXPECT_TRUE(other.scope.allow.empty());
}

TEST(Bridge, AWrongKeyIsLoggedWithoutEitherKey) {
    const Context context = build_context(AssetTable{});
    const std::string key = make_run_key();
    // A near miss: the key with its last character changed.
    const std::string near = key.substr(0, key.size() - 1) + (key.back() == 'x' ? 'y' : 'x');
    // The near miss differs whatever the key is, as a final x becomes y and anything else becomes
    // x. It catches a comparison that stops short of the end.
    for (const std::string received : {make_run_key(), near, std::string()}) {
        const BridgeDecision d =
            decide_bridge_request(context, key, {"plugin:opener|open_url", received, kPage});
        ASSERT_EQ(d.action, BridgeAction::Drop);
        EXPECT_FALSE(d.message.empty());
        EXPECT_EQ(d.message.find(key), std::string::npos);
        // Searching for an empty string matches at position 0, so this check would fail for the
        // empty key.
        if (!received.empty()) EXPECT_EQ(d.message.find(received), std::string::npos);
    }
}

}  // namespace
}  // namespace orvel
