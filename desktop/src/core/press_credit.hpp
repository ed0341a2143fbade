#pragma once
// What the user's presses let the page do outside the window: one act (a download, or one address handed to
// the system's handler) per press, for a bounded time, and never past a page load.

#include <chrono>
#include <functional>
#include <optional>
#include <set>

namespace orvel {

class PressCredit {
public:
    using Clock = std::chrono::steady_clock;
    // Long enough for the page's attachment download to fetch its file on a slow line.
    static constexpr Clock::duration kLifetime = std::chrono::seconds(30);

    explicit PressCredit(std::function<Clock::time_point()> now = Clock::now, Clock::duration lifetime = kLifetime)
        : now_(std::move(now)), lifetime_(lifetime) {}

    // A button press on the window: one act from now on. Presses never add up, so a double click or a word
    // typed in a field still allows one.
    void pressed() { since_ = now_(); }
    // A key going down is a press only when it was up: a held key's auto-repeat sends presses without releases.
    void key_down(unsigned key) {
        if (held_.insert(key).second) pressed();
    }
    void key_up(unsigned key) { held_.erase(key); }
    // Releases made while the window has no keyboard focus never reach it.
    void focus_lost() { held_.clear(); }
    // Spends the credit on one act; false when there is none or it has lapsed.
    bool take() {
        const bool live = since_ && now_() - *since_ < lifetime_;
        since_.reset();
        return live;
    }
    // A new page never inherits the press of the one before.
    void page_loaded() { since_.reset(); }

private:
    std::function<Clock::time_point()> now_;
    Clock::duration lifetime_;
    std::optional<Clock::time_point> since_;
    std::set<unsigned> held_;
};

}  // namespace orvel
