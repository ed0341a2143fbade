#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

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

TEST(Navigation, MailAddressesKeepOnlyTheirMessageFields) {
    for (const auto& [in, out] : std::initializer_list<std::pair<const char*, const char*>>{
             {"mailto:a@example.org?attach=/etc/passwd", "mailto:a@example.org"},
             {"mailto:a@example.org?subject=Hi&attach=/etc/passwd&body=See%20you",
              "mailto:a@example.org?subject=Hi&body=See%20you"},
             {"mailto:a@example.org?attachment=%2Fetc%2Fpasswd&cc=b@example.org&bcc=c@example.org",
              "mailto:a@example.org?cc=b@example.org&bcc=c@example.org"},
             // Names as the mail client reads them: any case, escapes decoded; a broken escape names nothing.
             {"MAILTO:a@example.org?SUBJECT=Hi&%73ubject=again&%zzsubject=x&subject%=y",
              "MAILTO:a@example.org?SUBJECT=Hi&%73ubject=again"},
             {"mailto:a@example.org?subject=x&&=y&body", "mailto:a@example.org?subject=x&body"},
             {"mailto:a@example.org?to=b@example.org&in-reply-to=x", "mailto:a@example.org"},
             {"mailto:a@example.org?subject=x#&attach=/etc/passwd", "mailto:a@example.org?subject=x"},
             {"mailto:a@example.org,b@example.org", "mailto:a@example.org,b@example.org"},
             // Every other address goes as it is.
             {"https://example.org/?attach=/etc/passwd#x", "https://example.org/?attach=/etc/passwd#x"},
             {"tel:+33123456789", "tel:+33123456789"},
         })
        EXPECT_EQ(address_for_system(in), out) << in;
}

TEST(Navigation, AnAddressGoesToTheSystemOnlyWhenTheScopeAdmitsItAndAPressAllowsIt) {
    const UrlScope scope{{{"https://*"}, {"mailto:*"}}, {}};
    PressCredit::Clock::time_point now{};
    PressCredit credit([&now] { return now; });
    struct Case {
        const char* name;
        bool press;
        const char* url;
        std::optional<std::string> with;
        const char* opened;   // nullptr: refused
        const char* refusal;  // nullptr: opened
    };
    for (const Case& c : std::initializer_list<Case>{
             {"no press at all", false, "https://example.org/", std::nullopt, nullptr,
              "Not allowed to open url https://example.org/ without a click or key press"},
             {"a press", true, "https://example.org/", std::nullopt, "https://example.org/", nullptr},
             {"the mail fields the shell lets through", true, "mailto:a@example.org?subject=Hi&attach=/etc/passwd",
              std::nullopt, "mailto:a@example.org?subject=Hi", nullptr},
             {"outside the scope", true, "file:///etc/passwd", std::nullopt, nullptr,
              "Not allowed to open url file:///etc/passwd"},
             {"with a program", true, "https://example.org/", "firefox", nullptr,
              "Not allowed to open url https://example.org/ with firefox"},
         }) {
        if (c.press) credit.pressed();
        const HandOver got = decide_hand_over(scope, c.url, c.with, credit);
        if (c.opened) {
            EXPECT_EQ(got.refusal, std::nullopt) << c.name;
            EXPECT_EQ(got.url, c.opened) << c.name;
            EXPECT_EQ(decide_hand_over(scope, c.url, c.with, credit).refusal,
                      "Not allowed to open url " + got.url + " without a click or key press")
                << c.name << ": the press allowed one";
        } else {
            EXPECT_EQ(got.refusal, c.refusal) << c.name;
        }
        // Whatever is left of a press does not reach the next case.
        credit.page_loaded();
    }
    // A refused address spends nothing: the act the user asked for still goes.
    credit.pressed();
    EXPECT_TRUE(decide_hand_over(scope, "javascript:alert(1)", std::nullopt, credit).refusal);
    EXPECT_EQ(decide_hand_over(scope, "https://example.org/asked", std::nullopt, credit).refusal, std::nullopt);
}

}  // namespace
}  // namespace orvel
