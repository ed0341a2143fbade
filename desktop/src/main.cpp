// Composes the shell from its services, in a fixed order, and hands the main thread to the event loop.
#include <cstdio>
#include <string>
#include <vector>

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
        builder.setup([](orvel::gtk::Runtime&) {});
        orvel::Context context =
            orvel::gtk::build_context_on_thread(orvel::embedded_asset_table(), orvel::embedded_window_icon());
        return builder.run(std::move(context), std::move(args));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error while running Orvel desktop app: %s\n", e.what());
        return 101;
    }
}
