#include "page_ui.hpp"

#include <vector>

#include "core/downloads.hpp"
#include "core/navigation.hpp"
#include "core/page_ui.hpp"

namespace orvel::gtk {

std::string user_language() {
    for (const gchar* const* name = g_get_language_names(); *name; ++name)
        if (std::string(*name) != "C" && std::string(*name) != "POSIX") return *name;
    return "en";
}

namespace {

constexpr const char* kLanguageChannel = "orvelPageLanguage";
// A world of the shell's own: no script of any page, nor of any frame, can post on the channel.
constexpr const char* kShellWorld = "orvel-shell";

// The app's own page, on the asset origin: the only one the shell's dialogs and language follow.
bool shows_app_page(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri && is_app_page(uri);
}
// Posts the page's lang at start and at every change of it.
constexpr const char* kLanguageScript = R"js((() => {
  const post = () => {
    try {
      window.webkit.messageHandlers.orvelPageLanguage.postMessage(String(document.documentElement.lang || ''));
    } catch (e) {}
  };
  const watch = () => {
    post();
    new MutationObserver(post).observe(document.documentElement, { attributes: true, attributeFilter: ['lang'] });
  };
  if (document.documentElement) watch();
  else document.addEventListener('DOMContentLoaded', watch, { once: true });
})();)js";

std::string page_language;

void on_page_language(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    if (!shows_app_page(WEBKIT_WEB_VIEW(data))) return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!value || !jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    page_language = page_language_tag(text ? text : "");
    g_free(text);
}

MenuEntry entry_of(WebKitContextMenuItem* item) {
    if (webkit_context_menu_item_is_separator(item)) return MenuEntry::Other;
    switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT: return MenuEntry::Cut;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY: return MenuEntry::Copy;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE: return MenuEntry::Paste;
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL: return MenuEntry::SelectAll;
    default: return MenuEntry::Other;
    }
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
    const bool editable = webkit_hit_test_result_context_is_editable(hit);
    const bool selection = webkit_hit_test_result_context_is_selection(hit);
    if (!context_menu_wanted(editable, selection)) return TRUE;
    // Kept in WebKit's own order, with Select All set apart as usual.
    std::vector<WebKitContextMenuItem*> kept;
    for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
        if (context_menu_keeps(entry_of(item))) kept.push_back(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(item)));
    }
    webkit_context_menu_remove_all(menu);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0 && entry_of(kept[i]) == MenuEntry::SelectAll)
            webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
        webkit_context_menu_append(menu, kept[i]);
        g_object_unref(kept[i]);
    }
    return kept.empty();
}

constexpr auto kModal = GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);

// One script dialog on screen: the page waits until it is answered.
struct Open {
    WebKitScriptDialog* dialog;
    GtkWidget* entry;  // prompt only
};

void on_response(GtkDialog* widget, gint response, gpointer data) {
    auto* open = static_cast<Open*>(data);
    const bool accepted = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_ACCEPT;
    switch (webkit_script_dialog_get_dialog_type(open->dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(open->dialog, accepted);
        break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
        // Cancel answers null to the page; OK the text, even when empty.
        if (accepted) webkit_script_dialog_prompt_set_text(open->dialog, gtk_entry_get_text(GTK_ENTRY(open->entry)));
        break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
        break;
    }
    webkit_script_dialog_close(open->dialog);
    webkit_script_dialog_unref(open->dialog);
    delete open;
    gtk_widget_destroy(GTK_WIDGET(widget));
}

// "Close Orvel?" with Cancel (the default) and Close, in the interface's language; titled by the caller.
GtkWidget* new_close_question(GtkWindow* window) {
    const CloseQuestion q = close_question(interface_language());
    GtkWidget* widget = gtk_message_dialog_new(window, kModal, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                               q.message.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(widget), "%s", q.detail.c_str());
    gtk_dialog_add_button(GTK_DIALOG(widget), q.cancel.c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(widget), q.close.c_str(), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
    return widget;
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data) {
    // Another page gets no dialog under the shell's name: it is answered as if cancelled.
    if (!shows_app_page(view)) return TRUE;
    auto* window = GTK_WINDOW(data);
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    GtkWidget* widget;
    GtkWidget* entry = nullptr;
    if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
        // The page cannot word this question (browsers ignore its text): the shell asks its own.
        widget = new_close_question(window);
    } else {
        const bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
        widget = gtk_message_dialog_new(window, kModal, alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
                                        GTK_BUTTONS_NONE, "%s", webkit_script_dialog_get_message(dialog));
        // Worded in the page's language, not the system's: the question next to them is the page's.
        const DialogButtons b = dialog_buttons(interface_language());
        if (!alert) gtk_dialog_add_button(GTK_DIALOG(widget), b.cancel.c_str(), GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(widget), b.ok.c_str(), GTK_RESPONSE_OK);
        gtk_dialog_set_default_response(GTK_DIALOG(widget), GTK_RESPONSE_OK);
        if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
            entry = gtk_entry_new();
            const gchar* text = webkit_script_dialog_prompt_get_default_text(dialog);
            gtk_entry_set_text(GTK_ENTRY(entry), text ? text : "");
            gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
            GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(widget));
            gtk_container_add(GTK_CONTAINER(area), entry);
            gtk_widget_show(entry);
        }
    }
    const std::string title(kDialogTitle);
    gtk_window_set_title(GTK_WINDOW(widget), title.c_str());
    auto* open = new Open{webkit_script_dialog_ref(dialog), entry};
    g_signal_connect(widget, "response", G_CALLBACK(on_response), open);
    gtk_widget_show(widget);
    if (entry) gtk_widget_grab_focus(entry);
    return TRUE;
}

// The window's close: the page is asked whether it holds unsaved text, and the shell asks the
// user. WebKit's own close request was not used for this: its before-unload answer was not
// always kept, and a Cancel could still close the window.
struct Closer {
    GtkWindow* window;
    WebKitWebView* view;
    bool busy = false;      // a probe or a question is under way
    guint deadline = 0;     // a page that does not answer cannot hold the window; 0 once it has fired
};

// Runs the page's own before-unload listeners on a synthetic event; one that refuses marks unsaved text.
constexpr const char* kUnsavedProbe =
    "(function () { var e = new Event('beforeunload', { cancelable: true }); window.dispatchEvent(e); "
    "return e.defaultPrevented === true; })()";

void close_now(Closer* c) {
    if (c->deadline) g_source_remove(c->deadline);
    c->deadline = 0;
    gtk_widget_destroy(GTK_WIDGET(c->window));
}

void on_question(GtkDialog* dialog, gint response, gpointer data) {
    auto* c = static_cast<Closer*>(data);
    gtk_widget_destroy(GTK_WIDGET(dialog));
    if (response == GTK_RESPONSE_OK) {
        close_now(c);
        return;
    }
    c->busy = false;
}

void ask(Closer* c) {
    GtkWidget* widget = new_close_question(c->window);
    const std::string title(kDialogTitle);
    gtk_window_set_title(GTK_WINDOW(widget), title.c_str());
    g_signal_connect(widget, "response", G_CALLBACK(on_question), c);
    gtk_widget_show(widget);
}

void on_probe(GObject* source, GAsyncResult* result, gpointer data) {
    auto* c = static_cast<Closer*>(data);
    // No second probe starts while one runs (the close is busy), so only the deadline can overtake it.
    const bool current = c->deadline != 0;
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    const bool unsaved = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
    if (value) g_object_unref(value);
    if (error) g_error_free(error);
    if (!current) return;  // the deadline has already closed the window
    g_source_remove(c->deadline);
    c->deadline = 0;
    if (unsaved)
        ask(c);
    else
        close_now(c);
}

gboolean on_deadline(gpointer data) {
    auto* c = static_cast<Closer*>(data);
    c->deadline = 0;  // this source ends with this call
    close_now(c);
    return G_SOURCE_REMOVE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* c = static_cast<Closer*>(data);
    if (c->busy) return TRUE;  // the question is already on screen
    // A page that no longer answers cannot agree: the window closes at once.
    if (!webkit_web_view_get_is_web_process_responsive(c->view)) return FALSE;
    c->busy = true;
    c->deadline = g_timeout_add(1000, on_deadline, c);
    webkit_web_view_evaluate_javascript(c->view, kUnsavedProbe, -1, nullptr, nullptr, nullptr, on_probe, c);
    return TRUE;
}

void on_view_close(WebKitWebView*, gpointer data) { gtk_widget_destroy(GTK_WIDGET(data)); }

}  // namespace

std::string interface_language() { return notice_language(page_language, user_language()); }

void track_page_language(WebKitUserContentManager* content, WebKitWebView* view, const gchar* const* allow) {
    WebKitUserScript* script =
        webkit_user_script_new_for_world(kLanguageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kShellWorld, allow, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    g_signal_connect(content, (std::string("script-message-received::") + kLanguageChannel).c_str(),
                     G_CALLBACK(on_page_language), view);
    webkit_user_content_manager_register_script_message_handler_in_world(content, kLanguageChannel, kShellWorld);
}

void trim_context_menus(WebKitWebView* view) {
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

void show_script_dialogs(WebKitWebView* view, GtkWindow* window) {
    g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), window);
}

void close_through_page(GtkWindow* window, WebKitWebView* view) {
    // Kept for the life of the process: a probe may answer after the window is gone.
    auto* closer = new Closer{window, view};
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), closer);
    // The page may still close itself.
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), window);
}

}  // namespace orvel::gtk
