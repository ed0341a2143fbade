/*
 * Checks what happens to an address before it leaves the window. decide_navigation sorts it into
 * load, stay or system, address_for_system rewrites it, and decide_hand_over weighs a scope and a
 * press and gives either the address to open or a refusal text. The helper handed_over chains the
 * first and the last, so that one address can be sent by both roads and the results compared. A
 * PressCredit carries the user's action and is spent by a granted hand-over, so a further one
 * needs another press.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/context.hpp"
#include "core/navigation.hpp"

namespace orvel {
namespace {

// Each address is judged twice, with and without a user's action. The action changes only the
// http, https, mailto and tel rows, from Stay to System; the app's own pages and the two about:
// pages load either way. The mailto row gets System in spite of its attach field, because
// decide_navigation returns a verdict only and the fields are filtered at the hand-over.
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

// The origin inside a blob: address decides, not the blob: prefix, so a blob: of another origin is
// refused while the app's own passes. A data: address names no origin and is refused too.
TEST(Navigation, DownloadsComeOnlyFromTheAppsOwnOrigin) {
    EXPECT_TRUE(download_source_allowed("blob:orvel-asset://orvel.localhost/3f2a-11"));
    EXPECT_TRUE(download_source_allowed("orvel-asset://orvel.localhost/privacy.html"));
    EXPECT_FALSE(download_source_allowed("blob:http://127.0.0.1:8080/3f2a-11"));
    EXPECT_FALSE(download_source_allowed("http://127.0.0.1:8080/frame.html"));
    EXPECT_FALSE(download_source_allowed("data:application/pdf;base64,AAAA"));
}

// Fields are kept by name: the rows let subject, body, cc and bcc through and drop attach,
// attachment, to and in-reply-to. Kept fields stay in their order and spelling, so %73ubject is
// matched as subject but comes out still escaped. In subject=x&&=y&body the empty field and the
// nameless =y go, while body without a value stays. When no field is left the question mark goes
// too, and a # ends the fields, so what follows it is dropped.
TEST(Navigation, MailAddressesKeepOnlyTheirMessageFields) {
    for (const auto& [in, out] : std::initializer_list<std::pair<const char*, const char*>>{
             {"mailto:a@example.org?attach=/etc/passwd", "mailto:a@example.org"},
             {"mailto:a@example.org?subject=Hi&attach=/etc/passwd&body=See%20you",
              "mailto:a@example.org?subject=Hi&body=See%20you"},
             {"mailto:a@example.org?attachment=%2Fetc%2Fpasswd&cc=b@example.org&bcc=c@example.org",
              "mailto:a@example.org?cc=b@example.org&bcc=c@example.org"},
             // Names as the mail client reads them: any case, escapes decoded; a broken escape names nothing.
             {"MAILTO:a@example.org?SUBJECT=Hi&%73ubject=again&%zzsubject=x&subject%=y",
              "mailto:a@example.org?SUBJECT=Hi&%73ubject=again"},
             {"mailto:a@example.org?subject=x&&=y&body", "mailto:a@example.org?subject=x&body"},
             {"mailto:a@example.org?to=b@example.org&in-reply-to=x", "mailto:a@example.org"},
             {"mailto:a@example.org?subject=x#&attach=/etc/passwd", "mailto:a@example.org?subject=x"},
             {"mailto:a@example.org,b@example.org", "mailto:a@example.org,b@example.org"},
             // Every other address goes as it is, but for the case of its scheme.
             {"https://example.org/?attach=/etc/passwd#x", "https://example.org/?attach=/etc/passwd#x"},
             {"HTTPS://Example.org/Path", "https://Example.org/Path"},
             {"tel:+33123456789", "tel:+33123456789"},
         })
        EXPECT_EQ(address_for_system(in), out) << in;
}

// What the system's handler gets for an address, by either road: the opener's `open_url`, or a navigation
// (a link, a new window, a location) that the window hands on; nullopt when it is refused.
std::optional<std::string> handed_over(std::string_view url, bool by_navigation) {
    // The scope comes from the app's built context, not from a list made for the test, so the
    // results also show which schemes the app admits. at() throws if there is no "opener" scope,
    // which fails the test.
    const UrlScope scope = build_context(AssetTable{}).permissions.global_scopes.at("opener");
    PressCredit credit;
    // Without a press even an admitted address would be refused, and a nullopt would say nothing
    // about the address itself.
    credit.pressed();
    // Only this road has a verdict to pass first. With open_url the address goes straight to
    // decide_hand_over, so a file: address is stopped by a different check on each road.
    if (by_navigation && decide_navigation(url, true) != NavigationVerdict::System) return std::nullopt;
    HandOver hand_over = decide_hand_over(scope, url, std::nullopt, credit);
    if (hand_over.refusal) return std::nullopt;
    return hand_over.url;
}

// A raw control character and its percent escape must both leave as the escape. With a line feed
// in the second row, either spelling comes out as subject=x%0Aattach:%20/etc/passwd, so it cannot
// start a new line for the handler. The loops cover 33 characters, 7 places, 2 spellings and 2
// roads, 924 addresses in all.
TEST(Navigation, NoControlCharacterReachesTheSystemsHandler) {
    // 0x7F lies apart from the range below 0x20, so it is put in by hand; with 0 to 31 that makes
    // 33 values.
    std::vector<unsigned char> controls{0x7F};
    for (unsigned char c = 0; c < 0x20; ++c) controls.push_back(c);
    // Every part of a mail address that is kept, and the other schemes' addresses.
    const std::vector<std::pair<std::string, std::string>> places{
        {"mailto:a", "@example.org"},
        {"mailto:a@example.org?subject=x", "attach:%20/etc/passwd"},
        {"mailto:a@example.org?body=", "y&subject=z"},
        {"mailto:a@example.org?cc=b@example.org", ""},
        {"mailto:a@example.org?bcc=", "c@example.org"},
        {"https://example.org/?q=", "x"},
        {"tel:+33", "123"},
    };
    for (unsigned char c : controls) {
        // A percent sign, two digits and the closing zero fill the four bytes exactly. The digits
        // are upper case because the result is compared as text: 10 must come out as %0A, not %0a.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        for (const auto& [before, after] : places) {
            const std::string encoded = before + hex + after;
            // std::string(1, char(c)) keeps the zero byte as a real character; a C string would
            // end there and the case would test nothing.
            for (const std::string& sent : {before + std::string(1, char(c)) + after, encoded}) {
                for (bool by_navigation : {false, true}) {
                    const std::string what =
                        "control " + std::to_string(c) + " in " + before + (by_navigation ? " by navigation" : " by open_url");
                    const auto got = handed_over(sent, by_navigation);
                    // A refusal must stop the test here, since *got is read next.
                    ASSERT_TRUE(got) << what;
                    EXPECT_EQ(*got, encoded) << what;
                    // The cast is needed where char is signed: a byte of 0x80 or more would be
                    // negative there and count as below 0x20.
                    EXPECT_TRUE(std::none_of(got->begin(), got->end(),
                                             [](char b) { return static_cast<unsigned char>(b) < 0x20 || b == 0x7F; }))
                        << what;
                }
            }
        }
    }
    // A control character in a field's name names none of the kept ones.
    EXPECT_EQ(handed_over("mailto:a@example.org?sub\nject=x&attach\r=/etc/passwd&body=y", false),
              "mailto:a@example.org?body=y");
}

// Only the scheme is put in lower case. Subject and the path /A keep their spelling, while ATTACH
// is still recognised as a field to drop.
TEST(Navigation, TheSchemeIsTheSameInAnyCaseByEitherRoad) {
    for (const auto& [sent, opened] : std::initializer_list<std::pair<const char*, const char*>>{
             {"MAILTO:a@example.org?Subject=Hi&ATTACH=/etc/passwd", "mailto:a@example.org?Subject=Hi"},
             {"MailTo:a@example.org?attach=/etc/passwd", "mailto:a@example.org"},
             {"HTTPS://example.org/A", "https://example.org/A"},
             {"Tel:+33123456789", "tel:+33123456789"},
         }) {
        EXPECT_EQ(handed_over(sent, false), opened) << sent << " by open_url";
        EXPECT_EQ(handed_over(sent, true), opened) << sent << " by navigation";
    }
    // The refusals hold in any case too, by the verdict on one road and by the scope on the other.
    for (bool by_navigation : {false, true}) {
        EXPECT_EQ(handed_over("FILE:///etc/passwd", by_navigation), std::nullopt);
        EXPECT_EQ(handed_over("JavaScript:alert(1)", by_navigation), std::nullopt);
    }
}

// Takes decide_hand_over through its outcomes with a small scope of its own. The texts show the
// order of its checks: an address outside the scope is refused without a word about a press,
// though one was made, and only an admitted address can fail for want of a press.
TEST(Navigation, AnAddressGoesToTheSystemOnlyWhenTheScopeAdmitsItAndAPressAllowsIt) {
    const UrlScope scope{{{"https://*"}, {"mailto:*"}}, {}};
    PressCredit::Clock::time_point now{};
    // The clock reads now by reference and now never moves, so no press lapses here. A refusal for
    // want of a press therefore means that there was none or that it is already spent.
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
    // If the credit were taken before the scope is checked, this call would use up the press and
    // the next one would be refused.
    EXPECT_TRUE(decide_hand_over(scope, "javascript:alert(1)", std::nullopt, credit).refusal);
    EXPECT_EQ(decide_hand_over(scope, "https://example.org/asked", std::nullopt, credit).refusal, std::nullopt);
}

}  // namespace
}  // namespace orvel
