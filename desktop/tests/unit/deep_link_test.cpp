/*
 * Covers the path of a launch link: capture_launch_url() takes it from the command line if its
 * scheme is a configured one, and CurrentUrls keeps one link and answers readers with it as JSON.
 * The first set() wins, and reading does not use the link up.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/context.hpp"
#include "core/deep_link.hpp"

namespace orvel {
namespace {

const std::vector<std::string> kSchemes{"orvel"};

TEST(LaunchUrl, CapturedOnlyFromExactlyOneUrlOfTheScheme) {
    struct Case {
        std::vector<std::string> argv;
        std::optional<std::string> url;
    };
    // argv[0] is the program, and exactly one argument must follow. Only the scheme is
    // lower-cased: ORVEL becomes orvel, while a%2Bb%3D stays escaped. The last row passes its
    // length, 11, because a plain literal would end at the NUL and test a shorter link instead.
    const std::vector<Case> cases{
        {{"orvel", "orvel://callback?token=abc"}, "orvel://callback?token=abc"},
        {{"orvel", "ORVEL://callback?token=abc"}, "orvel://callback?token=abc"},
        {{"orvel", "Orvel://callback?token=a%2Bb%3D"}, "orvel://callback?token=a%2Bb%3D"},
        {{"orvel", "orvel:callback"}, "orvel:callback"},
        {{"orvel", "orvel://card/42#x"}, "orvel://card/42#x"},
        {{"orvel"}, std::nullopt},
        {{}, std::nullopt},
        {{"orvel", "https://example.com/callback?token=abc"}, std::nullopt},
        {{"orvel", "orvelx://callback"}, std::nullopt},
        {{"orvel", "not a url"}, std::nullopt},
        {{"orvel", "callback?token=abc"}, std::nullopt},
        {{"orvel", ""}, std::nullopt},
        {{"orvel", "--help"}, std::nullopt},
        {{"orvel", "orvel://callback?token=abc", "orvel://callback?token=def"}, std::nullopt},
        {{"orvel", "orvel://callback?token=abc", "--flag"}, std::nullopt},
        {{"orvel", std::string("orvel://a\0b", 11)}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.argv) shown += "[" + a + "]";
        EXPECT_EQ(capture_launch_url(c.argv, kSchemes), c.url) << shown;
    }
}

TEST(LaunchUrl, NeedsAConfiguredScheme) {
    EXPECT_FALSE(capture_launch_url({"orvel", "orvel://callback"}, {}));
    EXPECT_EQ(capture_launch_url({"orvel", "other://x"}, {"orvel", "other"}), "other://x");
    // Configured schemes are compared byte for byte with the lower-cased scheme.
    EXPECT_FALSE(capture_launch_url({"orvel", "orvel://x"}, {"Orvel"}));
}

TEST(LaunchUrl, TheContextConfiguresTheOrvelScheme) {
    const Context context = build_context(AssetTable{});
    EXPECT_EQ(context.deep_link_schemes(), kSchemes);
}

TEST(CurrentUrls, AbsentThenOneUrlForever) {
    CurrentUrls urls;
    EXPECT_FALSE(urls.get());
    // No link is JSON null, not an empty list.
    EXPECT_EQ(urls.answer(), nlohmann::json(nullptr));
    urls.set("orvel://callback?token=abc");
    urls.set("orvel://callback?token=other");
    EXPECT_EQ(urls.get(), std::vector<std::string>{"orvel://callback?token=abc"});
    EXPECT_EQ(urls.answer().dump(), R"(["orvel://callback?token=abc"])");
    EXPECT_EQ(urls.answer(), urls.answer());
}

TEST(CurrentUrls, ReadersSeeEitherAbsentOrTheWholeList) {
    CurrentUrls urls;
    std::thread writer([&] { urls.set("orvel://x"); });
    // The loop may run before, during or after the write, so both outcomes are accepted and only a
    // half-made list fails.
    for (int i = 0; i < 1000; ++i) {
        auto got = urls.get();
        if (got) ASSERT_EQ(*got, std::vector<std::string>{"orvel://x"});
    }
    // Joined first, so that set() has surely finished when the last check reads.
    writer.join();
    EXPECT_TRUE(urls.get());
}

}  // namespace
}  // namespace orvel
