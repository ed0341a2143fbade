/*
 * Tests which URLs the shell agrees to open. A UrlScope holds allowed patterns and denied ones;
 * check_open_url returns nullopt when the URL may be opened and the refusal message otherwise, so
 * an empty result means yes. The scope under test is the one the application really builds, with
 * small hand-made scopes for denials and wildcards.
 */
#include <gtest/gtest.h>

#include "core/context.hpp"
#include "core/url_scope.hpp"

namespace orvel {
namespace {

// Returned by value, because the context it is taken from is a temporary that is gone when the
// function returns. at() throws if no "opener" scope is configured.
UrlScope opener_scope() { return build_context(AssetTable{}).permissions.global_scopes.at("opener"); }

TEST(UrlScope, TheOpenerAllowsFourPatternsInOrder) {
    // The first list is what is allowed, the second what is denied, here nothing.
    const UrlScope expected{{{"mailto:*"}, {"tel:*"}, {"http://*"}, {"https://*"}}, {}};
    EXPECT_EQ(opener_scope(), expected);
}

TEST(UrlScope, OpenUrlDecisions) {
    // with is the program the caller names, if any; refusal is the exact message expected, or
    // nullopt when opening is allowed.
    struct Case {
        std::string url;
        std::optional<std::string> with;
        std::optional<std::string> refusal;
    };
    const std::vector<Case> cases{
        {"https://example.com/", std::nullopt, std::nullopt},
        {"https://example.com/a/b?c=d#e", std::nullopt, std::nullopt},
        {"http://127.0.0.1:18787/sso/login?redirect=orvel://callback", std::nullopt, std::nullopt},
        {"mailto:support@orvel.example", std::nullopt, std::nullopt},
        {"tel:+33123456789", std::nullopt, std::nullopt},
        {"https://", std::nullopt, std::nullopt},  // "*" also matches nothing
        // Matching is case-sensitive and covers the whole URL.
        {"HTTPS://example.com/", std::nullopt, "Not allowed to open url HTTPS://example.com/"},
        {"Mailto:a@b", std::nullopt, "Not allowed to open url Mailto:a@b"},
        {"file:///etc/passwd", std::nullopt, "Not allowed to open url file:///etc/passwd"},
        {"ftp://example.com/", std::nullopt, "Not allowed to open url ftp://example.com/"},
        {"javascript:alert(1)", std::nullopt, "Not allowed to open url javascript:alert(1)"},
        {"orvel://callback", std::nullopt, "Not allowed to open url orvel://callback"},
        {" https://example.com", std::nullopt, "Not allowed to open url  https://example.com"},
        {"https:example.com", std::nullopt, "Not allowed to open url https:example.com"},
        {"", std::nullopt, "Not allowed to open url "},
        // Naming a program is refused: no entry admits one.
        {"https://example.com/", "firefox",
         "Not allowed to open url https://example.com/ with firefox"},
        {"https://example.com/", "inAppBrowser",
         "Not allowed to open url https://example.com/ with inAppBrowser"},
        {"file:///x", "sh", "Not allowed to open url file:///x with sh"},
    };
    const UrlScope scope = opener_scope();
    for (const Case& c : cases)
        EXPECT_EQ(check_open_url(scope, c.url, c.with), c.refusal) << c.url;
}

TEST(UrlScope, DenialsWinAndNoPatternRefuses) {
    const UrlScope scope{{{"https://*"}}, {{"https://evil.example/*"}}};
    EXPECT_FALSE(check_open_url(scope, "https://good.example/", std::nullopt));
    EXPECT_EQ(check_open_url(scope, "https://evil.example/x", std::nullopt),
              "Not allowed to open url https://evil.example/x");
    // A default scope has no patterns at all, and a URL that matches nothing is refused.
    EXPECT_TRUE(check_open_url(UrlScope{}, "https://good.example/", std::nullopt));
}

TEST(UrlScope, WildcardsCrossSlashes) {
    struct Case {
        std::string_view pattern, url;
        bool match;
    };
    const std::vector<Case> cases{
        {"https://*", "https://a/b/c", true},
        {"https://?", "https://a", true},
        {"https://?", "https://ab", false},
        {"https://[ab].example", "https://b.example", true},
        {"https://[ab].example", "https://c.example", false},
        {"https://*.example/", "https://a.b.example/", true},
        {"https://*", "http://a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(url_pattern_matches(c.pattern, c.url), c.match) << c.url;
}

// "inAppBrowser" counts as the default handler here, although the opener scope above refuses a
// request that names it; the two checks are separate.
TEST(UrlScope, DefaultHandlerUnlessAnotherProgramIsNamed) {
    EXPECT_TRUE(opens_with_default_handler(std::nullopt));
    EXPECT_TRUE(opens_with_default_handler("inAppBrowser"));
    EXPECT_FALSE(opens_with_default_handler("firefox"));
}

}  // namespace
}  // namespace orvel
