#include <gtest/gtest.h>

#include <initializer_list>

#include "core/navigation.hpp"

namespace orvel {
namespace {

TEST(Navigation, OnlyTheAppsOwnPagesLoadAndTheSystemGetsAddressesOnlyAfterAUsersAction) {
    using V = NavigationVerdict;
    struct Case {
        const char* uri;
        V with_gesture;
        V without;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"orvel-asset://orvel.localhost/", V::Load, V::Load},
             {"orvel-asset://orvel.localhost/card/12?x=1#y", V::Load, V::Load},
             {"blob:orvel-asset://orvel.localhost/3f2a-11", V::Load, V::Load},
             {"about:blank", V::Load, V::Load},
             {"about:srcdoc", V::Load, V::Load},
             // Another origin, however close to the app's.
             {"orvel-asset://orvel.localhost.evil.example/", V::Stay, V::Stay},
             {"orvel-asset://orvel.localhost:81/", V::Stay, V::Stay},
             {"blob:http://127.0.0.1:8080/3f2a-11", V::Stay, V::Stay},
             {"http://127.0.0.1:8080/page.html", V::System, V::Stay},
             {"HTTPS://example.org/", V::System, V::Stay},
             {"mailto:a@example.org?attach=/etc/passwd", V::System, V::Stay},
             {"tel:+33123456789", V::System, V::Stay},
             // Never shown, never handed on: a dropped file, a data page, any other scheme.
             {"file:///home/ana/notes.txt", V::Stay, V::Stay},
             {"data:text/html,<p>x</p>", V::Stay, V::Stay},
             {"ftp://example.org/file.txt", V::Stay, V::Stay},
             {"javascript:alert(1)", V::Stay, V::Stay},
             {"", V::Stay, V::Stay},
         }) {
        EXPECT_EQ(decide_navigation(c.uri, true), c.with_gesture) << c.uri;
        EXPECT_EQ(decide_navigation(c.uri, false), c.without) << c.uri;
    }
}

TEST(Navigation, DownloadsComeOnlyFromTheAppsOwnOrigin) {
    EXPECT_TRUE(download_source_allowed("blob:orvel-asset://orvel.localhost/3f2a-11"));
    EXPECT_TRUE(download_source_allowed("orvel-asset://orvel.localhost/privacy.html"));
    EXPECT_FALSE(download_source_allowed("blob:http://127.0.0.1:8080/3f2a-11"));
    EXPECT_FALSE(download_source_allowed("http://127.0.0.1:8080/frame.html"));
    EXPECT_FALSE(download_source_allowed("data:application/pdf;base64,AAAA"));
}

TEST(Navigation, EachUserActionAllowsOneDownloadAndOnlyAFewPileUp) {
    UserActions actions;
    EXPECT_FALSE(actions.take()) << "no download before any action";
    actions.acted();
    EXPECT_TRUE(actions.take());
    EXPECT_FALSE(actions.take());
    for (int i = 0; i < 50; ++i) actions.acted();
    for (unsigned i = 0; i < UserActions::kMostPending; ++i) EXPECT_TRUE(actions.take());
    EXPECT_FALSE(actions.take()) << "fifty key presses do not allow fifty downloads";
}

}  // namespace
}  // namespace orvel
