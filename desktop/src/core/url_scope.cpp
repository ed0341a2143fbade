#include "url_scope.hpp"

#include <fnmatch.h>

#include <string>

namespace orvel {

bool url_pattern_matches(std::string_view pattern, std::string_view url) {
    // fnmatch works on C strings: a URL with an embedded NUL matches nothing.
    if (pattern.find('\0') != std::string_view::npos || url.find('\0') != std::string_view::npos)
        return false;
    return fnmatch(std::string(pattern).c_str(), std::string(url).c_str(), 0) == 0;
}

namespace {
// The four entries name no program: they hold only for requests naming none.
bool entry_admits(const UrlScopeEntry& entry, std::string_view url,
                  const std::optional<std::string>& with) {
    return !with.has_value() && url_pattern_matches(entry.url, url);
}
}  // namespace

std::optional<std::string> check_open_url(const UrlScope& scope, std::string_view url,
                                          const std::optional<std::string>& with) {
    bool denied = false, allowed = false;
    for (const UrlScopeEntry& e : scope.deny) denied = denied || entry_admits(e, url, with);
    if (!denied)
        for (const UrlScopeEntry& e : scope.allow) allowed = allowed || entry_admits(e, url, with);
    if (!denied && allowed) return std::nullopt;
    std::string text = "Not allowed to open url ";
    text.append(url);
    if (with) {
        text.append(" with ");
        text.append(*with);
    }
    return text;
}

bool opens_with_default_handler(const std::optional<std::string>& with) {
    return !with || *with == "inAppBrowser";
}

}  // namespace orvel
