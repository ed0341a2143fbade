/*
 * Runs the desktop shell on GTK and WebKit: Builder collects plugins and a set-up hook, and
 * App::run claims the single instance, builds the window inside the event loop and waits at the
 * end for WebKit to save its storage. Page messages enter through receive, which has
 * decide_bridge_request judge them before dispatch passes them to a plugin or a built-in service.
 * Asset requests go from the main thread to a worker pool and back. The committed address, the
 * event subscriptions and the press credit belong to the page shown and are renewed when another
 * page commits.
 */
#include "app.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <unistd.h>

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "core/bridge.hpp"
#include "core/navigation.hpp"
#include "core/page_scripts.hpp"
#include "core/permissions.hpp"
#include "core/press_credit.hpp"
#include "core/private_folders.hpp"
#include "core/serve.hpp"
#include "core/shell_commands.hpp"
#include "downloads.hpp"
#include "instance.hpp"
#include "page_ui.hpp"

namespace orvel::gtk {

namespace {

using nlohmann::json;

// The output is one line without indentation. The default error mode would throw on invalid text,
// and callers run inside GLib callbacks, which an exception must not cross.
std::string dump(const json& value) {
    // Page-supplied text may hold invalid UTF-8.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// "tel:123" gives "tel"; text without a scheme gives an empty string, since the parser then
// returns null.
std::string scheme_of(std::string_view uri) {
    gchar* scheme = g_uri_parse_scheme(std::string(uri).c_str());
    std::string text = scheme ? scheme : "";
    g_free(scheme);
    return text;
}

// Answers one page call, at most once. It holds its own references to the reply and the script
// context, so a plugin can keep it through Call and answer after receive has returned.
class ScriptReply final : public Reply {
public:
    ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
    ~ScriptReply() override {
        if (reply_) webkit_script_message_reply_unref(reply_);
        g_object_unref(context_);
    }
    void ok(const json& body) override { send(json{{"ok", true}, {"body", body}}); }
    void error(const std::string& text) override { send(json{{"ok", false}, {"body", text}}); }

private:
    // Always a value: the page's promise settles or rejects with the plain body itself.
    void send(const json& answer) {
        // The first answer clears reply_, so a later ok or error does nothing.
        if (!reply_) return;
        JSCValue* value = jsc_value_new_from_json(context_, dump(answer).c_str());
        webkit_script_message_reply_return_value(reply_, value);
        g_object_unref(value);
        webkit_script_message_reply_unref(reply_);
        reply_ = nullptr;
    }
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
};

// How long the shell waits at exit for WebKit's processes to save the page's storage, in microseconds.
constexpr gint64 kFlushWait = 1000 * 1000;

// WebKit's network processes started by this one: they keep the page's storage.
std::vector<pid_t> network_processes() {
    std::vector<pid_t> found;
    const std::string parent = std::to_string(::getpid());
    GDir* proc = g_dir_open("/proc", 0, nullptr);
    if (!proc) return found;
    while (const gchar* name = g_dir_read_name(proc)) {
        if (!g_ascii_isdigit(name[0])) continue;
        gchar* text = nullptr;
        if (!g_file_get_contents((std::string("/proc/") + name + "/stat").c_str(), &text, nullptr, nullptr)) continue;
        // "pid (comm) state ppid ...": comm may hold spaces and parentheses, so read from the last ')'.
        std::string stat(text);
        g_free(text);
        const auto open = stat.find('(');
        const auto close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        const std::string comm = stat.substr(open + 1, close - open - 1);
        // close + 2 steps over ") ", so "42 (WebKitNetworkPr) S 7 1" splits into "S", "7" and the
        // rest, and field 1 is the parent's id.
        gchar** fields = g_strsplit(stat.c_str() + close + 2, " ", 3);
        // A prefix is compared because Linux cuts comm to 15 characters.
        if (fields[0] && fields[1] && parent == fields[1] && comm.starts_with("WebKitNetwork"))
            found.push_back(pid_t(std::atoi(name)));
        g_strfreev(fields);
    }
    g_dir_close(proc);
    return found;
}

// Still running: neither gone nor a zombie waiting to be reaped.
bool process_running(pid_t pid) {
    gchar* text = nullptr;
    if (!g_file_get_contents(("/proc/" + std::to_string(pid) + "/stat").c_str(), &text, nullptr, nullptr))
        return false;
    std::string stat(text);
    g_free(text);
    auto close = stat.rfind(')');
    // A line without the expected state letter counts as ended, so let_web_processes_finish does
    // not wait on it.
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

// Requests with a wrong key kept unanswered at most; past it the oldest is let go.
constexpr std::size_t kUnansweredLimit = 64;

struct AssetJob;

class App final : public Runtime {
public:
    App(std::string run_key, std::vector<Plugin> plugins, std::function<void(Runtime&)> setup,
        Context context, std::vector<std::string> args)
        : run_key_(std::move(run_key)), plugins_(std::move(plugins)), setup_(std::move(setup)),
          context_(std::move(context)), args_(std::move(args)) {}

    // Waits for every queued asset job before the members go, because the workers read context_
    // through their job's app pointer. The replies still held are released here, as BoundedHold
    // only stores the pointers.
    ~App() override {
        if (asset_pool_) g_thread_pool_free(asset_pool_, FALSE, TRUE);
        for (WebKitScriptMessageReply* r : unanswered_.take_all()) webkit_script_message_reply_unref(r);
    }

    const Context& context() const override { return context_; }
    const std::vector<std::string>& args() const override { return args_; }
    CurrentUrls& current_urls() override { return current_urls_; }

    void emit(std::string_view event, const json& payload) override { deliver(events_.emit(event, payload)); }

    // Each delivery becomes one script run in the page, in list order, with no result awaited.
    // Before the view exists, deliveries are dropped.
    void deliver(const std::vector<EventDelivery>& deliveries) {
        if (!view_) return;
        for (const EventDelivery& d : deliveries) {
            std::string script = event_delivery_script(d.handler, dump(d.record));
            webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                                nullptr, nullptr);
        }
    }

    void present() override {
        if (window_) gtk_window_present(GTK_WINDOW(window_));
    }

    PressCredit& press_credit() override { return press_credit_; }

    // The order of the steps matters: plugins may fill current_urls_ before it is read, the
    // folders are made private before the instance is claimed, and only a start that did not hand
    // over goes on to open a window. Failures before the loop leave as exceptions; a failed set-up
    // inside it returns 101.
    int run() {
        // The toolkit gets no arguments: its count is zero, and args_ keeps the real ones for the
        // plugins.
        int argc = 0;
        char** argv = nullptr;
        // The event loop and the display, on the main thread.
        if (!gtk_init_check(&argc, &argv)) {
            const char* display = g_getenv("DISPLAY");
            throw StartError(std::string("failed to open the display") +
                             (display && *display ? std::string(" ") + display : std::string(": none is set")));
        }
        for (Plugin& p : plugins_)
            if (p.setup) p.setup(*this, context_.plugin_config(p.name));

        profile_dir_ = std::string(g_get_user_data_dir()) + "/" + context_.config.identifier;
        cache_dir_ = std::string(g_get_user_cache_dir()) + "/" + context_.config.identifier;
        // The profile holds the session's tokens: closed to other accounts before the engine writes there.
        for (const std::string& folder : {profile_dir_, cache_dir_})
            if (auto error = make_private_folder(folder)) throw StartError(*error);
        // Read after the plugins' set-up, so that an address one of them stored can be passed to
        // the instance already running.
        std::optional<std::vector<std::string>> launch = current_urls_.get();
        InstanceClaim claim;
        try {
            claim = claim_instance(instance_socket_path(profile_dir_, context_.config.identifier),
                                   launch ? launch->front() : std::string());
        } catch (const std::exception& e) {
            throw StartError(e.what());
        }
        if (claim.handed_over) return 0;
        // Only the start that opens a window cleans: a save of another profile's window holds its own folder.
        remove_stale_downloads();
        instance_ = std::move(claim.listener);
        instance_->start([this](const std::string& text) { handed_over(text); });

        // Set-up waits for the loop because gtk_main_quit, which ends a failed set-up, only works
        // while gtk_main is running.
        g_idle_add_full(G_PRIORITY_HIGH, on_first_ready, this, nullptr);
        gtk_main();
        let_web_processes_finish();
        if (!setup_error_.empty()) {
            std::fprintf(stderr, "Failed to setup app: %s\n", setup_error_.c_str());
            return 101;
        }
        return 0;
    }

private:
    // Letting go of the web context closes WebKit's connection to its network process, which then
    // writes the page's storage to disk and ends; the shell waits for that, briefly, before it goes.
    // (The web process keeps nothing: it ends by itself once its connections close.)
    void let_web_processes_finish() {
        if (!web_context_) return;
        // Listed before the context is let go, while the processes are still this one's children.
        std::vector<pid_t> children = network_processes();
        g_clear_object(&web_context_);
        const gint64 deadline = g_get_monotonic_time() + kFlushWait;
        while (g_get_monotonic_time() < deadline) {
            // Polls about every 2 ms for up to one second. Ended processes drop out of the list,
            // and a list empty from the start returns on the first pass.
            std::erase_if(children, [](pid_t pid) { return !process_running(pid); });
            if (children.empty()) return;
            // Runs pending main-loop work without blocking, since parts of WebKit's teardown may
            // be queued there.
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            g_usleep(2000);
        }
        std::fprintf(stderr, "the network process had not ended after %d ms\n", int(kFlushWait / 1000));
    }

    // The page's languages follow the user's: "fr_FR.UTF-8" becomes "fr-FR", then "fr".
    static void set_page_languages(WebKitWebContext* context) {
        std::vector<std::string> tags;
        for (const gchar* const* name = g_get_language_names(); *name; ++name) {
            std::string tag(*name);
            tag = tag.substr(0, tag.find_first_of(".@"));
            if (tag.empty() || tag == "C" || tag == "POSIX") continue;
            std::replace(tag.begin(), tag.end(), '_', '-');
            // "fr_FR.UTF-8" and "fr_FR" both become "fr-FR"; the first place is kept, so the
            // user's order of preference holds.
            if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
        }
        // A "C" locale alone leaves no tag, and the page then gets English.
        if (tags.empty()) tags.push_back("en-US");
        std::vector<const gchar*> list;
        // These pointers borrow from tags, which must not change until the call below; the null
        // pushed next ends the list.
        for (const std::string& t : tags) list.push_back(t.c_str());
        list.push_back(nullptr);
        webkit_web_context_set_preferred_languages(context, list.data());
    }

    // ---- set-up on the first ready event -------------------------------------------------
    static gboolean on_first_ready(gpointer data) {
        auto* app = static_cast<App*>(data);
        try {
            app->create_main_window();
            // Requests for the start page arrive through the main loop, so none is served before
            // this callback returns with the table prepared.
            app->context_.assets.prepare();
            if (app->setup_) app->setup_(*app);
        } catch (const std::exception& e) {
            // An exception must not pass into GLib, which calls this function. The message is kept
            // for run, which prints it and returns 101 once the loop has ended.
            app->setup_error_ = e.what();
            gtk_main_quit();
        }
        return G_SOURCE_REMOVE;
    }

    // The web context comes first and the view after it, since the view is constructed with the
    // context and the content manager. Throws StartError when there is no window record, which
    // on_first_ready turns into a failed start.
    void create_main_window() {
        const WindowConfig* record = context_.window(kMainWindowLabel);
        if (!record) throw StartError("no window record \"main\"");

        WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
            "base-data-directory", profile_dir_.c_str(), "base-cache-directory", cache_dir_.c_str(), nullptr);
        web_context_ = webkit_web_context_new_with_website_data_manager(data);
        g_object_unref(data);
        std::string scheme(kAssetScheme);
        webkit_web_context_register_uri_scheme(web_context_, scheme.c_str(), on_asset_request, this, nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
        // Secure and CORS-enabled, but not local: a local scheme breaks same-origin fetch.
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
        set_page_languages(web_context_);
        asset_pool_ = g_thread_pool_new(serve_in_pool, this, static_cast<gint>(g_get_num_processors()), FALSE,
                                        nullptr);

        WebKitUserContentManager* content = webkit_user_content_manager_new();
        // The bridge goes in first, then the event bridge, then the plugins' scripts in the order
        // they were registered. They are injected at document start, in the top frame only.
        std::vector<std::string> scripts{bridge_script(run_key_), event_bridge_script()};
        for (const Plugin& p : plugins_)
            if (!p.page_script.empty()) scripts.push_back(p.page_script);
        // Only the interface's own pages get them: a page of another origin has no shell.
        const std::string pattern = asset_pages_pattern();
        // A null-terminated list of one pattern; it borrows from pattern, which therefore has to
        // stay in scope for the calls below.
        const gchar* const allow[] = {pattern.c_str(), nullptr};
        for (const std::string& source : scripts) {
            WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                              allow, nullptr);
            webkit_user_content_manager_add_script(content, script);
            webkit_user_script_unref(script);
        }
        std::string channel(kMessageChannel);
        webkit_user_content_manager_register_script_message_handler_with_reply(content, channel.c_str(), nullptr);
        g_signal_connect(content, ("script-message-with-reply-received::" + channel).c_str(),
                         G_CALLBACK(on_script_message), this);

        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                             "user-content-manager", content, nullptr));
        track_page_language(content, view_, allow);
        g_object_unref(content);
        WebKitSettings* settings = webkit_web_view_get_settings(view_);
        webkit_settings_set_enable_developer_extras(settings, record->devtools);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        // Media may start without a gesture, as the Windows shell's browser arguments ask.
        webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
        g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
        g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
        g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);

        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWindow* window = GTK_WINDOW(window_);
        gtk_window_set_title(window, record->title.c_str());
        gtk_window_set_default_size(window, record->width, record->height);
        GdkGeometry hints{};
        hints.min_width = record->min_width;
        hints.min_height = record->min_height;
        gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
        gtk_window_set_resizable(window, record->resizable);
        gtk_window_set_decorated(window, record->decorations);
        const WindowIcon& icon = context_.default_window_icon;
        // A 32 by 32 icon needs 4096 bytes, four for each pixel. The cast to size_t before
        // multiplying keeps the product from overflowing in a narrower type. Too short a buffer
        // leaves the window without this icon.
        if (icon.width > 0 && icon.rgba.size() >= std::size_t(icon.width) * icon.height * 4) {
            // The pixbuf borrows the pixels and has no free function, so they must stay in
            // context_ as long as the icon is used.
            GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                         int(icon.width), int(icon.height), int(icon.width * 4),
                                                         nullptr, nullptr);
            gtk_window_set_icon(window, pixbuf);
            g_object_unref(pixbuf);
        }
        // Until the web view's first frame the window shows the page's own start colour, not the theme's grey.
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, "window { background-color: #A00000; }", -1, nullptr);
        gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(css),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
        // Destroying the window ends gtk_main, and run goes on to its clean-up.
        g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
        GtkWidget* overlay = gtk_overlay_new();
        gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view_));
        gtk_container_add(GTK_CONTAINER(window_), overlay);
        // Kept as a member because handle_downloads gets a plain pointer to it, as it does to
        // press_credit_.
        notice_ = std::make_unique<Notice>(GTK_OVERLAY(overlay));
        handle_downloads(web_context_, notice_.get(), &press_credit_);
        // Only the user's own clicks and keys let the page act outside the window.
        g_signal_connect(view_, "button-press-event", G_CALLBACK(on_user_action), this);
        g_signal_connect(view_, "key-press-event", G_CALLBACK(on_user_action), this);
        g_signal_connect(view_, "key-release-event", G_CALLBACK(on_user_action), this);
        g_signal_connect(view_, "focus-out-event", G_CALLBACK(on_user_action), this);
        trim_context_menus(view_);
        show_script_dialogs(view_, window);
        close_through_page(window, view_);

        // The start page "index.html" opens as the origin's root.
        std::string start = std::string(kAssetOrigin) + "/";
        if (record->url != "index.html") start += record->url;
        // Loaded only now, with the policy and load handlers connected, so the first commit sets
        // committed_uri_ and bridge calls from the page can be judged by it.
        webkit_web_view_load_uri(view_, start.c_str());
        gtk_widget_show_all(window_);
        gtk_widget_grab_focus(GTK_WIDGET(view_));
    }

    // ---- the asset origin ----------------------------------------------------------------
    struct AssetJob {
        // The job travels from the main thread to a worker and back, used by one of them at a
        // time. app is borrowed; request carries a reference of its own, released in
        // finish_asset_request.
        App* app;
        WebKitURISchemeRequest* request;
        std::string uri;
        AssetResponse response;
    };

    static void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
        auto* app = static_cast<App*>(data);
        // The address is copied here, on the main thread, so the worker has no need of the WebKit
        // request.
        auto* job = new AssetJob{app, WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
                                 webkit_uri_scheme_request_get_uri(request), {}};
        g_thread_pool_push(app->asset_pool_, job, nullptr);
    }

    // Decompression runs here, on a worker; WebKit objects are touched only on the main thread.
    static void serve_in_pool(gpointer data, gpointer) {
        auto* job = static_cast<AssetJob*>(data);
        job->response = serve_asset(job->app->context_.assets, job->uri);
        // Adding an idle source is allowed from any thread; it moves the job back to the main
        // loop.
        g_idle_add_full(G_PRIORITY_DEFAULT, finish_asset_request, job, nullptr);
    }

    static gboolean finish_asset_request(gpointer data) {
        auto* job = static_cast<AssetJob*>(data);
        // The body is moved to the heap and lent to GBytes without copying its bytes. The free
        // function deletes the vector when the last reference goes, which may be after this
        // function returns, because WebKit reads from the stream in its own time.
        auto* body = new std::vector<std::uint8_t>(std::move(job->response.body));
        GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                                   [](gpointer b) { delete static_cast<std::vector<std::uint8_t>*>(b); },
                                                   body);
        GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
        WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
        webkit_uri_scheme_response_set_status(response, guint(job->response.status), nullptr);
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        for (const auto& [name, value] : job->response.headers)
            soup_message_headers_append(headers, name.c_str(), value.c_str());
        std::string type(job->response.content_type());
        if (!type.empty()) webkit_uri_scheme_response_set_content_type(response, type.c_str());
        // The response takes over headers, so they are not released below.
        webkit_uri_scheme_response_set_http_headers(response, headers);
        webkit_uri_scheme_request_finish_with_response(job->request, response);
        g_object_unref(response);
        g_object_unref(stream);
        g_bytes_unref(bytes);
        g_object_unref(job->request);
        delete job;
        return G_SOURCE_REMOVE;
    }

    // ---- the bridge ----------------------------------------------------------------------
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer data) {
        static_cast<App*>(data)->receive(value, reply);
        // TRUE tells WebKit that the message is handled, even when its reply is sent later.
        return TRUE;
    }

    // Checks the shape of a message, has it judged and passes it on. Apart from Drop, each path
    // either answers here or leaves the answer to a handler. The key and the committed address are
    // judged before the arguments are looked at.
    void receive(JSCValue* value, WebKitScriptMessageReply* reply) {
        auto answer = std::make_shared<ScriptReply>(reply, jsc_value_get_context(value));
        json message;
        if (jsc_value_is_string(value)) {
            gchar* text = jsc_value_to_string(value);
            // Parsing without exceptions: malformed text gives a discarded value, which fails the
            // object test below just as the null left by a non-string message does.
            message = json::parse(text, nullptr, false);
            g_free(text);
        }
        if (!message.is_object() || !message.contains("command") || !message["command"].is_string()) {
            answer->error("invalid request");
            return;
        }
        std::string command = message["command"].get<std::string>();
        std::string key = message.value("key", json()).is_string() ? message["key"].get<std::string>() : "";
        // The origin is the address of the page now shown, never anything the page says. The view's
        // own URI already names a page that is still loading, while the old one may still be running.
        BridgeRequest request{command, key, committed_uri_};
        BridgeDecision decision = decide_bridge_request(context_, run_key_, request);
        switch (decision.action) {
        case BridgeAction::Drop:
            // No answer at all: the reply is kept so that the page's call never settles.
            std::fprintf(stderr, "%s\n", decision.message.c_str());
            // A second reference is taken, so the reply outlives answer. With 64 held, the next
            // one pushes out the oldest, whose reference is released here.
            if (auto released = unanswered_.keep(webkit_script_message_reply_ref(reply)))
                webkit_script_message_reply_unref(*released);
            return;
        case BridgeAction::Reject:
            answer->error(decision.message);
            return;
        case BridgeAction::Dispatch:
            break;
        }
        // Handlers get an object in every case; a missing or differently typed "args" becomes {}.
        json args = message.contains("args") && message["args"].is_object() ? message["args"] : json::object();
        Call call{decision.command, std::move(args), std::move(decision.scope), answer};
        // False means that nobody took the command, so the refusal is sent here. A handler that
        // returns true has taken on the answer.
        if (!dispatch(decision.service, call)) answer->error(not_found_text(decision.command));
    }

    // Plugins are searched before the built-in services, and the first with a matching name
    // decides: one without a handler, or whose handler returns false, does not fall through to the
    // services below.
    bool dispatch(const std::string& service, Call& call) {
        for (Plugin& p : plugins_)
            if (p.name == service) return p.handle && p.handle(*this, call);
        if (service == "event") return event_command(call);
        if (service == "app") return app_command(call);
        if (service == "window") return window_command(call);
        return false;
    }

    bool event_command(Call& call) {
        std::vector<EventDelivery> deliveries;
        std::optional<CommandAnswer> answer = events_.command(call.command, call.args, deliveries);
        if (!answer) return false;
        // The answer goes first, so a page that emits an event to itself has its call answered
        // before the callbacks' scripts are started.
        send(*call.reply, *answer);
        deliver(deliveries);
        return true;
    }

    bool app_command(Call& call) {
        std::optional<CommandAnswer> answer = orvel::app_command(context_, call.command);
        if (!answer) return false;
        send(*call.reply, *answer);
        return true;
    }

    bool window_command(Call& call) {
        // The name is checked first because the optional is dereferenced below without a test;
        // both functions go by the same list.
        if (!window_ || !is_window_query(call.command)) return false;
        send(*call.reply, *orvel::window_command(call.command, window_facts()));
        return true;
    }

    static void send(Reply& reply, const CommandAnswer& answer) {
        if (answer.ok) reply.ok(answer.body);
        else reply.error(answer.body.is_string() ? answer.body.get<std::string>() : dump(answer.body));
    }

    WindowFacts window_facts() const {
        GtkWindow* window = GTK_WINDOW(window_);
        // Null until the window is realized; the state flags then read as zero and the outer size
        // as 0 by 0.
        GdkWindow* gdk = gtk_widget_get_window(window_);
        GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
        WindowFacts f;
        f.title = gtk_window_get_title(window) ? gtk_window_get_title(window) : "";
        f.scale = gtk_widget_get_scale_factor(window_);
        GtkAllocation inner;
        gtk_widget_get_allocation(window_, &inner);
        // Logical units: orvel::window_command multiplies by the scale, so it must not be done
        // here as well.
        f.inner_width = inner.width;
        f.inner_height = inner.height;
        GdkRectangle outer{0, 0, 0, 0};
        if (gdk) gdk_window_get_frame_extents(gdk, &outer);
        f.outer_width = outer.width;
        f.outer_height = outer.height;
        f.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
        f.maximized = gtk_window_is_maximized(window);
        f.minimized = state & GDK_WINDOW_STATE_ICONIFIED;
        f.focused = gtk_window_has_toplevel_focus(window);
        f.decorated = gtk_window_get_decorated(window);
        f.resizable = gtk_window_get_resizable(window);
        f.closable = gtk_window_get_deletable(window);
        f.visible = gtk_widget_is_visible(window_);
        f.enabled = gtk_widget_is_sensitive(window_);
        return f;
    }

    // ---- leaving the page: new windows, mail and phone addresses, dropped files -----------
    // Every address a navigation or a new window hands to the system comes through here, under the opener's scope.
    void hand_to_system(const std::string& address) {
        // Used when no "opener" scope is configured: an empty scope has no allow entries. It is
        // static because scope may refer to it.
        static const UrlScope none;
        auto found = context_.permissions.global_scopes.find("opener");
        const UrlScope& scope = found == context_.permissions.global_scopes.end() ? none : found->second;
        HandOver hand_over = decide_hand_over(scope, address, std::nullopt, press_credit_);
        if (hand_over.refusal) {
            std::fprintf(stderr, "%s\n", hand_over.refusal->c_str());
            return;
        }
        // url is copied into the callback, which may run after hand_over is gone.
        open_with_default_handler(hand_over.url, [url = hand_over.url](std::optional<std::string> error) {
            if (error) std::fprintf(stderr, "opening %s failed: %s\n", url.c_str(), error->c_str());
        });
    }

    static gboolean on_user_action(GtkWidget*, GdkEvent* event, gpointer data) {
        PressCredit& credit = static_cast<App*>(data)->press_credit_;
        // A double click also comes as a second press of its own kind: one action all the same. Keys are told
        // apart by their place on the keyboard, which a modifier let go first does not change.
        switch (event->type) {
        case GDK_BUTTON_PRESS: credit.pressed(); break;
        case GDK_KEY_PRESS: credit.key_down(event->key.hardware_keycode); break;
        case GDK_KEY_RELEASE: credit.key_up(event->key.hardware_keycode); break;
        case GDK_FOCUS_CHANGE: credit.focus_lost(); break;
        default: break;
        }
        // FALSE lets the event go on to the web view, which still needs the click or key.
        return FALSE;
    }

    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
        // window.open and _blank links end here; the page never gets a second view.
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        if (uri && *uri && webkit_navigation_action_is_user_gesture(action))
            static_cast<App*>(data)->hand_to_system(uri);
        // A null view refuses the new window, whether or not the address was handed over.
        return nullptr;
    }

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer data) {
        // Other decisions, such as those for new windows and responses, keep WebKit's default
        // handling; on_create deals with new windows.
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        if (!uri) return FALSE;
        // The engine does not say which frame navigates: every frame is held to the app's own origin, so
        // that no page of another origin, a file dropped on the window among them, is ever shown.
        switch (decide_navigation(uri, webkit_navigation_action_is_user_gesture(action))) {
        case NavigationVerdict::Load:
            return FALSE;
        case NavigationVerdict::System:
            // The decision is settled here, and TRUE stops WebKit from applying its default, so
            // the page stays while the address goes to hand_to_system.
            webkit_policy_decision_ignore(decision);
            static_cast<App*>(data)->hand_to_system(uri);
            return TRUE;
        case NavigationVerdict::Stay:
            webkit_policy_decision_ignore(decision);
            std::fprintf(stderr, "a navigation to another %s address was kept out of the window\n",
                         scheme_of(uri).c_str());
            return TRUE;
        }
        return FALSE;
    }

    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        // Before the commit the earlier page may still be running, so its address and
        // subscriptions stay in force until then.
        if (event != WEBKIT_LOAD_COMMITTED) return;
        auto* app = static_cast<App*>(data);
        const char* uri = webkit_web_view_get_uri(view);
        app->committed_uri_ = uri ? uri : "";
        // Subscriptions and the press's credit belong to the page and end with it.
        app->events_.clear();
        app->press_credit_.page_loaded();
    }

    // ---- the hand-over from a later start --------------------------------------------------
    void handed_over(const std::string& text) {
        // Empty text carries no address, and text that does not parse is dropped; either way the
        // window is presented. The event's payload is a list holding the single address.
        if (!text.empty()) {
            if (auto url = parse_launch_url(text, context_.deep_link_schemes()))
                emit(kNewUrlEvent, json::array({*url}));
        }
        present();
    }

    std::string run_key_;
    std::vector<Plugin> plugins_;
    std::function<void(Runtime&)> setup_;
    Context context_;
    std::vector<std::string> args_;
    CurrentUrls current_urls_;
    std::string profile_dir_, cache_dir_;
    std::string committed_uri_;  // the page shown now; empty before the first one
    std::unique_ptr<InstanceListener> instance_;
    std::unique_ptr<Notice> notice_;
    WebKitWebContext* web_context_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWidget* window_ = nullptr;
    GThreadPool* asset_pool_ = nullptr;
    EventRegistry events_;
    PressCredit press_credit_;
    // Each entry is a reference taken in receive, released when it is pushed out or in the
    // destructor.
    BoundedHold<WebKitScriptMessageReply*> unanswered_{kUnansweredLimit};
    std::string setup_error_;
};

}  // namespace

Builder::Builder(std::string run_key) : run_key_(std::move(run_key)), setup_([](Runtime&) {}) {}

Builder& Builder::plugin(Plugin plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
}

Builder& Builder::setup(std::function<void(Runtime&)> hook) {
    setup_ = std::move(hook);
    return *this;
}

// Moves the plugins and the hook into App, so a Builder is good for one run. App is destroyed
// after the status is taken, and its destructor waits for workers still serving assets.
int Builder::run(Context context, std::vector<std::string> args) {
    auto app = std::make_unique<App>(run_key_, std::move(plugins_), std::move(setup_), std::move(context),
                                     std::move(args));
    return app->run();
}

}  // namespace orvel::gtk
