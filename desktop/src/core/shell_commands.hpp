#pragma once
// The commands the shell answers itself (event, app, window): their argument checks and answers,
// and the page's event subscriptions. The platform layer only reads the window and runs scripts.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "context.hpp"

namespace orvel {

// One answer to a page request: "ok" with a body, or "error" with a plain string.
struct CommandAnswer {
    bool ok = true;
    nlohmann::json body;
    static CommandAnswer success(nlohmann::json body) { return {true, std::move(body)}; }
    static CommandAnswer failure(std::string text) { return {false, std::move(text)}; }
    bool operator==(const CommandAnswer&) const = default;
};

// One emission to hand to one page callback, as the event record the page receives.
struct EventDelivery {
    long long handler = 0;
    nlohmann::json record;  // {"event", "id", "payload"}
    bool operator==(const EventDelivery&) const = default;
};

// The page's subscriptions; they belong to the page shown and end with it (clear()).
class EventRegistry {
public:
    // `plugin:event|listen`, `unlisten`, `emit`, `emit_to`. nullopt: not an event command.
    // An emission's deliveries are appended to `deliveries` (to run after the answer is sent).
    std::optional<CommandAnswer> command(std::string_view name, const nlohmann::json& args,
                                         std::vector<EventDelivery>& deliveries);

    long long listen(std::string event, long long handler);
    void unlisten(long long event_id);
    // One delivery per subscription of that event, in the order they were made.
    std::vector<EventDelivery> emit(std::string_view event, const nlohmann::json& payload) const;
    void clear() { listeners_.clear(); }
    std::size_t size() const { return listeners_.size(); }

private:
    struct Listener {
        std::string event;
        long long id;
        long long handler;
    };
    std::vector<Listener> listeners_;
    long long next_id_ = 1;
};

// `plugin:app|name`, `version`, `identifier`. nullopt: not an app command.
std::optional<CommandAnswer> app_command(const Context& context, std::string_view name);

// What the window commands report, read from the window by the platform layer; sizes in pixels
// of the screen (logical size times the scale).
struct WindowFacts {
    std::string title;
    int scale = 1;
    int inner_width = 0, inner_height = 0;
    int outer_width = 0, outer_height = 0;
    bool fullscreen = false, maximized = false, minimized = false, focused = false;
    bool decorated = true, resizable = true, closable = true, visible = true, enabled = true;
};

// Whether `plugin:window|<name>` is a query the shell answers (none takes an argument).
bool is_window_query(std::string_view name);
// The answer of a query; nullopt when is_window_query(name) is false.
std::optional<CommandAnswer> window_command(std::string_view name, const WindowFacts& facts);

// The kept requests that get no answer (wrong key): the oldest is let go once `limit` are held,
// so a page that keeps sending them cannot make the shell hold them without end.
template <typename T>
class BoundedHold {
public:
    explicit BoundedHold(std::size_t limit) : limit_(limit ? limit : 1) {}
    // Keeps `item`; returns the one to release when that went over the limit.
    std::optional<T> keep(T item) {
        items_.push_back(std::move(item));
        if (items_.size() <= limit_) return std::nullopt;
        T oldest = std::move(items_.front());
        items_.erase(items_.begin());
        return oldest;
    }
    // Everything held, oldest first, for release; the hold is empty afterwards.
    std::vector<T> take_all() { return std::exchange(items_, {}); }
    std::size_t size() const { return items_.size(); }
    std::size_t limit() const { return limit_; }

private:
    std::size_t limit_;
    std::vector<T> items_;
};

}  // namespace orvel
