#pragma once
// What the window lets its frames do: it shows only the app's own origin, and hands addresses to the
// system only on a user's action.

#include <optional>
#include <string>
#include <string_view>

#include "press_credit.hpp"
#include "url_scope.hpp"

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

// The address as it goes to the system's handler: its scheme lower-cased and its control characters
// percent-encoded; a mail address keeps its recipients and only its subject, body, cc and bcc fields, as the
// page's own links do (the mail client is never asked to attach a file, say).
std::string address_for_system(std::string_view uri);

// One address the page hands to the system (a navigation, a new window or the opener's `open_url`): it goes as
// address_for_system makes it, when the opener's `scope` admits it and a press's credit is left to spend on it.
struct HandOver {
    std::string url;                     // what to open, when admitted
    std::optional<std::string> refusal;  // the refusal text otherwise
};
HandOver decide_hand_over(const UrlScope& scope, std::string_view url, const std::optional<std::string>& with,
                          PressCredit& credit);

}  // namespace orvel
