// Composes the shell from its services, in a fixed order, and hands the main thread to the event loop.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/embedded_assets.hpp"
#include "core/run_key.hpp"
#include "platform/gtk/app.hpp"
#include "platform/gtk/context_thread.hpp"

int main(int argc, char** argv) {
    // The deep-link service reads the arguments; copy them before the toolkit sees them.
    std::vector<std::string> args(argv, argv + argc);
    try {
        orvel::gtk::Builder builder(orvel::make_run_key());
        builder.plugin(orvel::gtk::opener_plugin(/*link_click_script=*/true));
        builder.plugin(orvel::gtk::deep_link_plugin());
#ifdef ORVEL_FIXTURE_LISTENER
        // The window tests' fixture build: its page reports to the loopback port the test chose free.
        if (const char* port = std::getenv("ORVEL_FIXTURE_LISTENER_PORT")) {
            const std::string digits(port);
            if (!digits.empty() && digits.size() <= 5 &&
                std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
                builder.plugin({"fixture", "window.__fixtureListenerPort = " + digits + ";", nullptr, nullptr});
        }
#endif
        builder.setup([](orvel::gtk::Runtime&) {});
        orvel::Context context =
            orvel::gtk::build_context_on_thread(orvel::embedded_asset_table(), orvel::embedded_window_icon());
        const int status = builder.run(std::move(context), std::move(args));
        // The page's storage is on disk by now; the toolkit's and WebKit's own teardown at exit
        // would only add a few hundred milliseconds after the window has gone.
        std::fflush(nullptr);
        _exit(status);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error while running Orvel desktop app: %s\n", e.what());
        return 101;
    }
}
