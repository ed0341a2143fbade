#pragma once
// The URL scope of the link-opening service.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// One scope entry. It names no program, so it admits only requests naming none.
struct UrlScopeEntry {
    std::string url;  // wildcard pattern over the whole URL, case-sensitive
    friend bool operator==(const UrlScopeEntry&, const UrlScopeEntry&) = default;
};

struct UrlScope {
    std::vector<UrlScopeEntry> allow;
    std::vector<UrlScopeEntry> deny;
    friend bool operator==(const UrlScope&, const UrlScope&) = default;
};

// True when the whole URL matches the pattern: fnmatch(3) without FNM_PATHNAME.
bool url_pattern_matches(std::string_view pattern, std::string_view url);

// nullopt when the scope admits the request, else the refusal text:
// "Not allowed to open url <url>" plus " with <program>" when one was named.
std::optional<std::string> check_open_url(const UrlScope& scope, std::string_view url,
                                          const std::optional<std::string>& with);

// True when an admitted request goes to the system's default handler
// (no program, or "inAppBrowser").
bool opens_with_default_handler(const std::optional<std::string>& with);

}  // namespace orvel
