// The two services the shell registers: the link opener and the deep link.
#include <gio/gio.h>

#include "app.hpp"
#include "core/navigation.hpp"
#include "core/page_scripts.hpp"

namespace orvel::gtk {

namespace {

struct OpenJob {
    std::string url;
    std::function<void(std::optional<std::string>)> done;
    std::optional<std::string> error;
};

}  // namespace

void open_with_default_handler(std::string url, std::function<void(std::optional<std::string>)> done) {
    GTask* task = g_task_new(nullptr, nullptr,
                             [](GObject*, GAsyncResult* result, gpointer) {
                                 auto* job = static_cast<OpenJob*>(g_task_get_task_data(G_TASK(result)));
                                 job->done(job->error);
                             },
                             nullptr);
    g_task_set_task_data(task, new OpenJob{std::move(url), std::move(done), std::nullopt},
                         [](gpointer job) { delete static_cast<OpenJob*>(job); });
    // The launch may wait on the desktop's handler look-up; it runs on a worker.
    g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
        auto* job = static_cast<OpenJob*>(data);
        GError* error = nullptr;
        // Handed to GIO as a URI: no command line is ever built from it.
        if (!g_app_info_launch_default_for_uri(job->url.c_str(), nullptr, &error)) {
            job->error = error ? error->message : "the URL could not be opened";
            g_clear_error(&error);
        }
        g_task_return_boolean(t, TRUE);
    });
    g_object_unref(task);
}

Plugin opener_plugin(bool link_click_script) {
    Plugin p;
    p.name = "opener";
    if (link_click_script) p.page_script = orvel::link_click_script();
    p.handle = [](Runtime& runtime, Call& call) {
        if (call.command != "open_url") return false;
        const auto& a = call.args;
        if (!a.contains("url") || !a["url"].is_string()) {
            call.reply->error("invalid args `url` for command `open_url`: a string is required");
            return true;
        }
        std::optional<std::string> with;
        if (a.contains("with") && a["with"].is_string()) with = a["with"].get<std::string>();
        HandOver hand_over = decide_hand_over(call.scope, a["url"].get<std::string>(), with, runtime.press_credit());
        if (hand_over.refusal) {
            call.reply->error(*hand_over.refusal);
            return true;
        }
        // Every admitted request names no program (the scope requires it), so the default handler opens it.
        auto reply = call.reply;
        open_with_default_handler(hand_over.url, [reply](std::optional<std::string> error) {
            if (error) reply->error(*error);
            else reply->ok(nullptr);
        });
        return true;
    };
    return p;
}

Plugin deep_link_plugin() {
    Plugin p;
    p.name = "deep-link";
    p.setup = [](Runtime& runtime, const nlohmann::json* config) {
        if (!config) return;
        std::vector<std::string> schemes = runtime.context().deep_link_schemes();
        if (auto url = capture_launch_url(runtime.args(), schemes)) {
            runtime.current_urls().set(*url);
            // No page exists yet: nobody receives this.
            runtime.emit(kNewUrlEvent, nlohmann::json::array({*url}));
        }
    };
    p.handle = [](Runtime& runtime, Call& call) {
        if (call.command != "get_current") return false;
        call.reply->ok(runtime.current_urls().answer());
        return true;
    };
    return p;
}

}  // namespace orvel::gtk
