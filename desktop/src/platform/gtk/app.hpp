#pragma once
// The application builder: the composition record that main fills, and the running application.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/context.hpp"
#include "core/deep_link.hpp"
#include "core/press_credit.hpp"
#include "core/url_scope.hpp"

namespace orvel::gtk {

class Runtime;

// Raised by a build or set-up step; main reports it and exits with status 101.
class StartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One answer to one page request; call exactly one of the two, on the main thread.
class Reply {
public:
    virtual ~Reply() = default;
    virtual void ok(const nlohmann::json& body) = 0;
    virtual void error(const std::string& text) = 0;
};

struct Call {
    std::string command;   // the part after "|"
    nlohmann::json args;   // always an object
    UrlScope scope;        // the grants' scopes and the service's global scope
    std::shared_ptr<Reply> reply;
};

// A registered service: its name, a page script, a set-up step and a command handler.
struct Plugin {
    std::string name;
    std::string page_script;  // injected after the bridge scripts; empty for none
    // Runs while the application is built, with the service's configuration entry (or nullptr).
    std::function<void(Runtime&, const nlohmann::json* config)> setup;
    // Answers a command; false when the service does not know it.
    std::function<bool(Runtime&, Call&)> handle;
};

// The link-opening service; `link_click_script` switches its click script on.
Plugin opener_plugin(bool link_click_script);
// The deep-link service: captures the launch URL and answers the launch-URL query.
Plugin deep_link_plugin();

// Opens a URL with the system's default handler off the main thread; `done` gets the
// error text (nullopt on success) back on the main thread.
void open_with_default_handler(std::string url, std::function<void(std::optional<std::string>)> done);

class Builder {
public:
    // The composition record: the per-run key, the bridge script built from it, the default
    // command handler (which knows no command) and the default set-up hook.
    explicit Builder(std::string run_key);
    Builder& plugin(Plugin plugin);
    Builder& setup(std::function<void(Runtime&)> hook);

    // Builds the application on the main thread and runs its event loop; returns the exit
    // status: 0 after the last window closed or after a hand-over to the running instance, 101
    // when the set-up on the first ready event failed (reported on standard error).
    // Throws StartError when a build step fails.
    int run(Context context, std::vector<std::string> args);

private:
    std::string run_key_;
    std::vector<Plugin> plugins_;
    std::function<void(Runtime&)> setup_;
};

// What services see of the running application.
class Runtime {
public:
    virtual ~Runtime() = default;
    virtual const Context& context() const = 0;
    virtual const std::vector<std::string>& args() const = 0;
    virtual CurrentUrls& current_urls() = 0;
    // Delivers an event to every page subscription of that name.
    virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
    // Raises the window (after a hand-over).
    virtual void present() = 0;
    // What the user's last press still allows the page to do outside the window.
    virtual PressCredit& press_credit() = 0;
};

}  // namespace orvel::gtk
