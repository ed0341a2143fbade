/*
 * Answers event, app and window commands by name, each of the three returning nullopt for a name
 * it does not know so that the caller can refuse it. Event commands work on one list of
 * subscriptions: listen adds to it, unlisten removes by id, and an emission turns the matching
 * entries into deliveries, which are handed back for the caller to run. App and window answers are
 * computed from the context or the facts passed in, with no state kept here.
 */
#include "shell_commands.hpp"

#include <algorithm>
#include <array>

namespace orvel {

namespace {

using nlohmann::json;

// The order of the tests matters: indexing a const json needs an object that holds the key, so
// both are checked before args[name] is read.
bool has_string(const json& args, const char* name) {
    return args.is_object() && args.contains(name) && args[name].is_string();
}

// A number written 3.0 parses as floating point and is refused; 3 is accepted.
bool has_integer(const json& args, const char* name) {
    return args.is_object() && args.contains(name) && args[name].is_number_integer();
}

}  // namespace

// Ids start at 1 and are not reused, even after clear(), so an id kept by an earlier page cannot
// end a later page's subscription.
long long EventRegistry::listen(std::string event, long long handler) {
    const long long id = next_id_++;
    listeners_.push_back({std::move(event), id, handler});
    return id;
}

void EventRegistry::unlisten(long long event_id) {
    std::erase_if(listeners_, [&](const Listener& l) { return l.id == event_id; });
}

std::vector<EventDelivery> EventRegistry::emit(std::string_view event, const json& payload) const {
    std::vector<EventDelivery> out;
    for (const Listener& l : listeners_)
        if (l.event == event)
            out.push_back({l.handler, json{{"event", std::string(event)}, {"id", l.id}, {"payload", payload}}});
    return out;
}

std::optional<CommandAnswer> EventRegistry::command(std::string_view name, const json& args,
                                                    std::vector<EventDelivery>& deliveries) {
    if (name == "listen") {
        if (!has_string(args, "event") || !has_integer(args, "handler"))
            return CommandAnswer::failure("invalid args for command listen: `event` and `handler` are required");
        return CommandAnswer::success(listen(args["event"].get<std::string>(), args["handler"].get<long long>()));
    }
    if (name == "unlisten") {
        // An unknown or missing id ends nothing; the page's unlisten still settles.
        if (has_integer(args, "eventId")) unlisten(args["eventId"].get<long long>());
        return CommandAnswer::success(nullptr);
    }
    if (name == "emit" || name == "emit_to") {
        if (!has_string(args, "event"))
            return CommandAnswer::failure("invalid args for command " + std::string(name) +
                                          ": `event` is required");
        // A missing payload becomes null, so the record still has its "payload" field.
        std::vector<EventDelivery> out = emit(args["event"].get<std::string>(),
                                              args.contains("payload") ? args["payload"] : json());
        deliveries.insert(deliveries.end(), out.begin(), out.end());
        return CommandAnswer::success(nullptr);
    }
    return std::nullopt;
}

std::optional<CommandAnswer> app_command(const Context& context, std::string_view name) {
    if (name == "name") return CommandAnswer::success(context.package.name);
    if (name == "version") return CommandAnswer::success(context.config.version);
    if (name == "identifier") return CommandAnswer::success(context.config.identifier);
    return std::nullopt;
}

namespace {
constexpr std::array<std::string_view, 16> kWindowQueries{
    "title",        "scale_factor", "inner_size",   "outer_size",     "is_fullscreen",  "is_maximized",
    "is_minimized", "is_focused",   "is_decorated", "is_resizable",   "is_maximizable", "is_minimizable",
    "is_closable",  "is_visible",   "is_enabled",   "is_always_on_top"};
}  // namespace

bool is_window_query(std::string_view name) {
    return std::find(kWindowQueries.begin(), kWindowQueries.end(), name) != kWindowQueries.end();
}

std::optional<CommandAnswer> window_command(std::string_view n, const WindowFacts& f) {
    // This guard is what lets the last line stand for is_always_on_top: a name added to
    // kWindowQueries without its own branch below would be answered false.
    if (!is_window_query(n)) return std::nullopt;
    auto ok = [](json body) { return CommandAnswer::success(std::move(body)); };
    if (n == "title") return ok(f.title);
    if (n == "scale_factor") return ok(double(f.scale));
    // Facts hold logical sizes: 800 by 600 at scale 2 is answered as 1600 by 1200.
    if (n == "inner_size") return ok(json{{"width", f.inner_width * f.scale}, {"height", f.inner_height * f.scale}});
    if (n == "outer_size") return ok(json{{"width", f.outer_width * f.scale}, {"height", f.outer_height * f.scale}});
    if (n == "is_fullscreen") return ok(f.fullscreen);
    if (n == "is_maximized") return ok(f.maximized);
    if (n == "is_minimized") return ok(f.minimized);
    if (n == "is_focused") return ok(f.focused);
    if (n == "is_decorated") return ok(f.decorated);
    if (n == "is_resizable" || n == "is_maximizable") return ok(f.resizable);
    if (n == "is_minimizable") return ok(true);
    if (n == "is_closable") return ok(f.closable);
    if (n == "is_visible") return ok(f.visible);
    if (n == "is_enabled") return ok(f.enabled);
    return ok(false);  // is_always_on_top: never set
}

}  // namespace orvel
