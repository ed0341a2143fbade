#pragma once
// The scripts the shell puts into the interface's pages, before the page's own.

#include <string>
#include <string_view>

namespace orvel {

// Name of the script message channel the bridge posts to.
inline constexpr std::string_view kMessageChannel = "orvel";

// The pages the scripts are added to: the asset origin's, and no other.
std::string asset_pages_pattern();

// The presence flag and the keyed request function (the per-run key written in).
std::string bridge_script(std::string_view run_key);
// `window.__ORVEL_IPC__` with invoke and listen, and the entry the shell calls to deliver events.
std::string event_bridge_script();
// Hands clicks on _blank (or ctrl/shift-clicked) web, mail and phone links to the opener.
std::string link_click_script();

// The script that delivers one event to one page callback.
std::string event_delivery_script(long long handler_id, std::string_view event_json);

}  // namespace orvel
