#pragma once
// What the window lets its frames do: it shows only the app's own origin, and hands addresses to the
// system only on a user's action.

#include <cstddef>
#include <string_view>

namespace orvel {

// A page of the asset origin: the app's own.
bool is_app_page(std::string_view uri);

enum class NavigationVerdict {
    Load,    // the frame goes there
    Stay,    // the frame stays where it is, and nothing else happens
    System,  // the frame stays where it is, and the address goes to the URL opener's rules
};

// A navigation of any frame of the window (the engine does not say which frame asks): only pages of the
// asset origin, and the app's own object URLs and blank frames, load. Addresses of the four schemes
// the opener takes go to the system after a user's action, and are dropped without one; every other
// address is dropped.
NavigationVerdict decide_navigation(std::string_view uri, bool user_gesture);

// A download the window takes: only of the asset origin (the app's object URLs among them).
bool download_source_allowed(std::string_view uri);

// Downloads the user's actions allow: each click or key press on the window allows one, up to a few at
// once; a page cannot pile them up, nor start one without any action at all.
class UserActions {
public:
    static constexpr unsigned kMostPending = 4;
    void acted() {
        if (pending_ < kMostPending) ++pending_;
    }
    // Spends one; false when none is left.
    bool take() {
        if (pending_ == 0) return false;
        --pending_;
        return true;
    }

private:
    unsigned pending_ = 0;
};

}  // namespace orvel
