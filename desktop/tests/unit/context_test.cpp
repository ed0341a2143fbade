/*
 * Pins the values that build_context() compiles in and how it treats the icon and version it may
 * be given. The version text ends up parsed in package.version, and a malformed one stops the
 * build of the context with ContextError. A change to the product's settings or permissions has to
 * be matched by the expectations here.
 */
#include <gtest/gtest.h>

#include "core/context.hpp"
#include "core/embedded_assets.hpp"

namespace orvel {
namespace {

TEST(Context, CompiledInValues) {
    const Context c = build_context(embedded_asset_table());
    EXPECT_EQ(c.config.product_name, "Orvel");
    EXPECT_EQ(c.config.version, "1.7.1");
    EXPECT_EQ(c.config.identifier, "org.marrowvale.orvel.desktop");
    EXPECT_FALSE(c.config.csp);
    EXPECT_FALSE(c.config.dev_csp);
    EXPECT_EQ(c.config.frontend_dist, "../dist");
    EXPECT_EQ(c.config.plugins.dump(), R"({"deep-link":{"desktop":{"schemes":["orvel"]}}})");
    EXPECT_EQ(c.plugin_config("opener"), nullptr);

    ASSERT_EQ(c.config.windows.size(), 1u);
    const WindowConfig* w = c.window("main");
    ASSERT_NE(w, nullptr);
    // The pointer leads into the context's own window list, not to a copy, so it is good only
    // while that context lives.
    EXPECT_EQ(w, &c.config.windows[0]);
    EXPECT_EQ(c.window("other"), nullptr);
    EXPECT_TRUE(w->create);
    EXPECT_EQ(w->url, "index.html");
    EXPECT_EQ(w->title, "Orvel");
    EXPECT_EQ(std::make_pair(w->width, w->height), std::make_pair(1280, 800));
    EXPECT_EQ(std::make_pair(w->min_width, w->min_height), std::make_pair(900, 600));
    EXPECT_FALSE(w->max_width || w->max_height || w->x || w->y);
    EXPECT_TRUE(w->resizable && w->maximizable && w->minimizable && w->closable && w->decorations);
    EXPECT_TRUE(w->visible && w->focus && w->drag_drop_enabled);
    EXPECT_FALSE(w->fullscreen || w->maximized || w->transparent || w->always_on_top ||
                 w->skip_taskbar || w->center);
    EXPECT_FALSE(w->zoom_hotkeys_enabled || w->incognito || w->use_https_scheme);

    EXPECT_EQ(c.package.name, "Orvel");
    EXPECT_EQ(c.package.version, (SemVer{1, 7, 1, "", ""}));
    EXPECT_EQ(c.package.authors, "Marrowvale");
    EXPECT_EQ(c.package.description, "Orvel - GTD desktop app");
    EXPECT_EQ(c.package.package_name, "orvel-desktop");

    EXPECT_EQ(c.assets.list_entries().size(), embedded_asset_table().list_entries().size());
    // A count alone: adding or removing a permission shows here, swapping one for another does
    // not.
    EXPECT_EQ(c.permissions.allowed.size(), 94u);
    EXPECT_EQ(kAssetOrigin, std::string(kAssetScheme) + "://" + std::string(kAssetHost));
}

TEST(Context, CarriesTheWindowIconItIsGiven) {
    // Four bytes for each pixel make 32 * 32 * 4 = 4096. The context keeps a view of this buffer,
    // as the data() check shows, so the pixels must outlive it; static sees to that.
    static const std::vector<std::uint8_t> pixels(32 * 32 * 4, 0xA0);
    const Context c = build_context(AssetTable{}, WindowIcon{32, 32, pixels});
    EXPECT_EQ(c.default_window_icon.width, 32u);
    EXPECT_EQ(c.default_window_icon.rgba.size(), 4096u);
    EXPECT_EQ(c.default_window_icon.rgba.data(), pixels.data());
}

TEST(Context, ABadVersionFailsTheBuild) {
    // Covers missing and extra numbers, leading zeros (also in the pre-release part 01), empty
    // parts and stray characters. The 20 nines exceed a 64-bit integer, which must give an error
    // and not a wrapped number.
    for (std::string_view bad : {"", "1.7", "1.7.1.0", "01.7.1", "1.7.x", "v1.7.1", "1.7.1-", "1.7.1+",
                                 "1.7.1-01", "1..1", "1.7.1 ", "99999999999999999999.0.0"}) {
        EXPECT_THROW(build_context(AssetTable{}, {}, bad), ContextError) << bad;
    }
}

TEST(Context, SemanticVersions) {
    struct Case {
        std::string_view text;
        SemVer version;
    };
    // 0a may start with a zero because it is not purely numeric, and build metadata such as 007
    // has no such rule.
    const std::vector<Case> cases{
        {"1.7.1", {1, 7, 1, "", ""}},
        {"0.0.0", {0, 0, 0, "", ""}},
        {"10.20.30", {10, 20, 30, "", ""}},
        {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
        {"1.0.0-0a.x-y", {1, 0, 0, "0a.x-y", ""}},
        {"1.0.0+build.007", {1, 0, 0, "", "build.007"}},
        {"1.0.0-rc.1+sha.5114f85", {1, 0, 0, "rc.1", "sha.5114f85"}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_semver(c.text), c.version) << c.text;
    EXPECT_EQ(build_context(AssetTable{}, {}, "2.0.0-beta").package.version.pre, "beta");
}

}  // namespace
}  // namespace orvel
