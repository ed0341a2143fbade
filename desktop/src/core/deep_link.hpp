#pragma once
// The launch URL: captured once from the process arguments, read by the page.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvel {

inline constexpr std::string_view kNewUrlEvent = "deep-link://new-url";

// The launch URL of these arguments (argv[0] first), in its serialised form
// with the scheme lower-cased; nullopt unless exactly one argument follows the
// executable, it parses as an absolute URL and its scheme is one of `schemes`.
std::optional<std::string> capture_launch_url(const std::vector<std::string>& argv,
                                              const std::vector<std::string>& schemes);

// One argument alone: the URL in serialised form when it parses and its scheme
// is one of `schemes`. Also used for a URL handed over by a later start.
std::optional<std::string> parse_launch_url(std::string_view text,
                                            const std::vector<std::string>& schemes);

// The current-URL list: absent, then one URL, set at most once.
class CurrentUrls {
public:
    // Sets the list to this one URL; later calls do nothing.
    void set(std::string url);
    // A copy of the list; nullopt while absent.
    std::optional<std::vector<std::string>> get() const;
    // The answer of the launch-URL query: null or ["url"].
    nlohmann::json answer() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::vector<std::string>> urls_;
};

}  // namespace orvel
