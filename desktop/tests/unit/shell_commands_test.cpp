/*
 * Exercises the shell's logic without a window or a running page: the event registry, the
 * application and window queries, a bounded queue, the reader of handed-over lines and the
 * generated scripts. Command functions return an optional answer, where nullopt means that the
 * name is not theirs, while a known command with bad arguments gets a failure answer. The two must
 * stay apart, since a caller can tell an unknown command from a refused one only by that
 * difference.
 */
#include <gtest/gtest.h>

#include "core/hand_over.hpp"
#include "core/page_scripts.hpp"
#include "core/shell_commands.hpp"

namespace orvel {
namespace {

using nlohmann::json;

// Follows three subscriptions, handlers 11 and 12 on "ping" and 13 on the deep-link event, through
// emission, removal and clearing. Deliveries caused by a page command land in out; emit() called
// directly returns them.
TEST(Events, ListenEmitUnlistenThroughThePageCommands) {
    EventRegistry events;
    std::vector<EventDelivery> out;
    const auto a = events.command("listen", {{"event", "ping"}, {"target", {{"kind", "Any"}}}, {"handler", 11}}, out);
    // No target is given here, and the subscription is accepted just like the one before it.
    const auto b = events.command("listen", {{"event", "ping"}, {"handler", 12}}, out);
    const auto other = events.command("listen", {{"event", "deep-link://new-url"}, {"handler", 13}}, out);
    ASSERT_TRUE(a && b && other);
    ASSERT_TRUE(a->ok && b->ok);
    // Ids differ even for the same event, so one subscription can be ended without touching the
    // other.
    EXPECT_NE(a->body, b->body);

    EXPECT_EQ(events.command("emit", {{"event", "ping"}, {"payload", {{"n", 7}}}}, out), CommandAnswer::success(nullptr));
    // Every subscription of that event, in the order made, and no other.
    ASSERT_EQ(out.size(), 2u);
    // The record carries the id that listen answered with, next to the event name and the payload.
    EXPECT_EQ(out[0], (EventDelivery{11, {{"event", "ping"}, {"id", a->body}, {"payload", {{"n", 7}}}}}));
    EXPECT_EQ(out[1].handler, 12);

    // Emptied so that the next count covers the second emission alone.
    out.clear();
    EXPECT_EQ(events.command("unlisten", {{"event", "ping"}, {"eventId", a->body}}, out),
              CommandAnswer::success(nullptr));
    // Handler 11 is gone, so 12 is the one left to receive this. An emission without a payload is
    // still delivered.
    events.command("emit_to", {{"target", {{"kind", "Any"}}}, {"event", "ping"}}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].handler, 12);
    EXPECT_TRUE(out[0].record["payload"].is_null());

    // The shell's own emission reaches the page's subscription.
    EXPECT_EQ(events.emit("deep-link://new-url", json::array({"orvel://x"})).at(0).handler, 13);
    // Drops the subscriptions still open, those of handlers 12 and 13.
    events.clear();
    EXPECT_TRUE(events.emit("ping", nullptr).empty());
    EXPECT_EQ(events.size(), 0u);
}

// A handler must be an integer: the string "1" and the number 1.5 are refused. An emission needs
// an event name, while unlisten succeeds whatever it is given, so ending a subscription twice does
// no harm.
TEST(Events, ArgumentChecks) {
    struct Case {
        std::string command;
        json args;
        std::optional<CommandAnswer> answer;  // nullopt: not an event command
    };
    const std::string listen_error = "invalid args for command listen: `event` and `handler` are required";
    const std::vector<Case> cases{
        {"listen", json::object(), CommandAnswer::failure(listen_error)},
        {"listen", {{"event", "ping"}}, CommandAnswer::failure(listen_error)},
        {"listen", {{"event", 5}, {"handler", 1}}, CommandAnswer::failure(listen_error)},
        {"listen", {{"event", "ping"}, {"handler", "1"}}, CommandAnswer::failure(listen_error)},
        {"listen", {{"event", "ping"}, {"handler", 1.5}}, CommandAnswer::failure(listen_error)},
        {"emit", json::object(), CommandAnswer::failure("invalid args for command emit: `event` is required")},
        {"emit_to", {{"event", nullptr}}, CommandAnswer::failure("invalid args for command emit_to: `event` is required")},
        // Ending what does not exist still settles.
        {"unlisten", json::object(), CommandAnswer::success(nullptr)},
        {"unlisten", {{"event", "ping"}, {"eventId", 999}}, CommandAnswer::success(nullptr)},
        {"unlisten", {{"eventId", "x"}}, CommandAnswer::success(nullptr)},
        {"subscribe", json::object(), std::nullopt},
        {"", json::object(), std::nullopt},
    };
    for (const Case& c : cases) {
        // A new registry for each case, so that the zero size below shows that this very call left
        // no subscription behind.
        EventRegistry events;
        std::vector<EventDelivery> out;
        EXPECT_EQ(events.command(c.command, c.args, out), c.answer) << c.command << " " << c.args.dump();
        EXPECT_EQ(events.size(), 0u) << c.command;
        EXPECT_TRUE(out.empty());
    }
}

TEST(AppAndWindowCommands, Answers) {
    // An empty asset table is enough, since name, version and identifier do not come from the
    // assets.
    const Context context = build_context(AssetTable{});
    EXPECT_EQ(app_command(context, "name"), CommandAnswer::success("Orvel"));
    EXPECT_EQ(app_command(context, "version"), CommandAnswer::success("1.7.1"));
    EXPECT_EQ(app_command(context, "identifier"), CommandAnswer::success("org.marrowvale.orvel.desktop"));
    EXPECT_EQ(app_command(context, "tauri_version"), std::nullopt);

    // The facts hold sizes before scaling and the answers hold them after: with scale 2, an inner
    // 1280 by 800 is reported as 2560 by 1600, and an outer 1290 by 830 as 2580 by 1660.
    WindowFacts f;
    f.title = "Orvel";
    f.scale = 2;
    f.inner_width = 1280;
    f.inner_height = 800;
    f.outer_width = 1290;
    f.outer_height = 830;
    f.maximized = true;
    // No separate fact is set for maximizing or minimizing; a window that cannot be resized is
    // expected to answer false to the first and true to the second.
    f.resizable = false;
    const std::vector<std::pair<std::string, json>> cases{
        {"title", "Orvel"},
        {"scale_factor", 2.0},
        {"inner_size", {{"width", 2560}, {"height", 1600}}},
        {"outer_size", {{"width", 2580}, {"height", 1660}}},
        {"is_maximized", true},
        {"is_resizable", false},
        {"is_maximizable", false},
        {"is_minimizable", true},
        {"is_fullscreen", false},
        {"is_always_on_top", false},
    };
    // is_window_query and window_command must agree on the names they know: true goes with an
    // answer, and false with nullopt in the loop after this one.
    for (const auto& [command, body] : cases) {
        EXPECT_TRUE(is_window_query(command)) << command;
        EXPECT_EQ(window_command(command, f), CommandAnswer::success(body)) << command;
    }
    for (const std::string command : {"close", "set_title", "", "theme"}) {
        EXPECT_FALSE(is_window_query(command)) << command;
        EXPECT_EQ(window_command(command, f), std::nullopt) << command;
    }
}

// keep() returns what it had to push out, or nullopt while there is room. With a limit of 3,
// keeping 4 returns 1 and keeping 5 returns 2; take_all() then gives 3, 4, 5, oldest first, and
// leaves the hold empty.
TEST(BoundedHold, LetsTheOldestGoPastTheLimit) {
    BoundedHold<int> hold(3);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(hold.keep(i), std::nullopt);
    EXPECT_EQ(hold.keep(4), 1);
    EXPECT_EQ(hold.keep(5), 2);
    EXPECT_EQ(hold.size(), 3u);
    EXPECT_EQ(hold.take_all(), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(hold.size(), 0u);
}

// feed() takes the bytes in whatever pieces they arrive and reports the state reached. Line and
// TooLong are final: later input changes neither the state nor the line.
TEST(HandOver, StopsAtTheNewlineOrPastTheLimit) {
    using State = HandOverReader::State;
    {
        HandOverReader r;
        EXPECT_EQ(r.feed("orvel://call"), State::NeedMore);
        // The newline ends the message in mid-piece; "rest" after it is dropped, and so is "more"
        // in the next call.
        EXPECT_EQ(r.feed("back?token=1\nrest"), State::Line);
        EXPECT_EQ(r.line(), "orvel://callback?token=1");
        EXPECT_EQ(r.feed("more\n"), State::Line);
        EXPECT_EQ(r.line(), "orvel://callback?token=1");
    }
    {
        HandOverReader r;  // an empty line: only present the window
        EXPECT_EQ(r.feed("\n"), State::Line);
        EXPECT_EQ(r.line(), "");
    }
    {
        // Exactly the limit, in pieces, then the newline.
        HandOverReader r;
        // Two halves add up to the limit only while kHandOverLimit is even, which the size check
        // below relies on. The newline itself does not count towards the limit.
        const std::string half(kHandOverLimit / 2, 'a');
        EXPECT_EQ(r.feed(half), State::NeedMore);
        EXPECT_EQ(r.feed(half), State::NeedMore);
        EXPECT_EQ(r.feed("\n"), State::Line);
        EXPECT_EQ(r.line().size(), kHandOverLimit);
    }
    {
        // One byte over: refused at once, before any newline comes.
        HandOverReader r;
        EXPECT_EQ(r.feed(std::string(kHandOverLimit, 'a')), State::NeedMore);
        EXPECT_EQ(r.feed("b"), State::TooLong);
        EXPECT_EQ(r.feed("\n"), State::TooLong);
        EXPECT_EQ(r.finish(), State::TooLong);
    }
    {
        HandOverReader r(4);
        // Five bytes stand before the newline and the limit is 4, so the message is refused
        // although its newline is in the same piece.
        EXPECT_EQ(r.feed("abcde\n"), State::TooLong);
    }
    {
        // The sender closed without a newline: what came is the line; nothing at all is no message.
        HandOverReader r;
        r.feed("orvel://x");
        EXPECT_EQ(r.finish(), State::Line);
        EXPECT_EQ(r.line(), "orvel://x");
        HandOverReader empty;
        // NeedMore after finish() tells a silent sender from one that sent an empty line, which
        // gives Line.
        EXPECT_EQ(empty.finish(), State::NeedMore);
    }
}

// First and last position of the key are compared, so a second copy anywhere in the script fails
// the test.
TEST(PageScripts, TheKeyIsOnlyJoinedIntoText) {
    const std::string key = "0123456789abcdefghij";
    const std::string script = bridge_script(key);
    // Written once, and never inside an object handed to a function the page could replace.
    EXPECT_EQ(script.find(key), script.rfind(key));
    EXPECT_EQ(script.find("key: KEY"), std::string::npos);
    // The message is built as JSON text by joining strings, so the key never passes through a
    // serializer.
    EXPECT_NE(script.find("'{\"key\":\"' + KEY + '\""), std::string::npos);
    EXPECT_EQ(asset_pages_pattern(), std::string(kAssetOrigin) + "/*");
    // The second argument is pasted in as it stands and must therefore be a valid JavaScript
    // expression. The && guard makes the script do nothing in a page that lacks the internals
    // object.
    EXPECT_EQ(event_delivery_script(4, "{\"id\":1}"),
              "window.__ORVEL_INTERNALS__&&window.__ORVEL_INTERNALS__.run(4,{\"id\":1});");
}

}  // namespace
}  // namespace orvel
