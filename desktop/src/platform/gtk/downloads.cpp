/*
 * Saves the page's downloads into the user's download folder and reports the outcome in a notice
 * that hides itself. A record attached to each download when it starts carries its state between
 * the signal handlers. Choosing the destination checks the source, takes a press credit and points
 * the engine at a private staging folder; finishing moves the file out, and failing drops the
 * folder. The handlers, the notice and its timer share state without locks, so they belong on the
 * main loop's thread.
 */
#include "downloads.hpp"

#include <cstdio>
#include <optional>
#include <string>

#include <unistd.h>

#include "core/downloads.hpp"
#include "core/navigation.hpp"
#include "core/press_credit.hpp"
#include "page_ui.hpp"

namespace orvel::gtk {

namespace {

constexpr guint kNoticeSeconds = 5;

// Both pointers are borrowed and copied into each Saving, so their targets must outlive the
// downloads.
struct DownloadParts {
    Notice* notice;
    PressCredit* credit;
};

std::string user_download_folder() {
    const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return download_folder(configured ? configured : "", g_get_home_dir());
}

// What the shell knows of one download, kept on the download object.
struct Saving {
    Notice* notice;
    PressCredit* credit;
    // Its private folder inside the download folder, until the download ends; whatever the outcome, even a
    // download still running at exit, it goes with this record.
    std::optional<StagingFolder> staging;
    std::string name;
    std::string folder;
    bool failed = false;
    bool refused = false;  // not the app's own, or not after a user's action: nothing is shown
};

Saving* saving_of(WebKitDownload* download) {
    return static_cast<Saving*>(g_object_get_data(G_OBJECT(download), "orvel-saving"));
}

// Only the folder's last component is shown: /home/user/Downloads becomes "Downloads".
void tell(Saving* s, DownloadOutcome outcome) {
    gchar* folder = g_path_get_basename(s->folder.c_str());
    // The interface may speak another language than the system: the notice speaks the page's.
    std::string text = download_notice_text(interface_language(), outcome, s->name, folder);
    g_free(folder);
    s->notice->show(text.c_str());
}

void refuse(WebKitDownload* download, Saving* s, const char* why) {
    std::fprintf(stderr, "a download was refused: %s\n", why);
    // Set before cancelling, because the cancellation arrives in on_failed, which stays silent for
    // refused downloads.
    s->refused = true;
    webkit_download_cancel(download);
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    Saving* s = saving_of(download);
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* source = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!source || !download_source_allowed(source)) {
        refuse(download, s, "it does not come from the app's own page");
        return TRUE;
    }
    // Asked only after the source has passed, so a download from elsewhere never uses up the
    // user's press.
    if (!s->credit->take()) {
        refuse(download, s, "no click or key of the user's asked for it");
        return TRUE;
    }
    s->folder = user_download_folder();
    s->name = clean_download_name(suggested ? suggested : "");
    // Mode 0700 applies only to directories created here; an existing folder keeps its
    // permissions.
    g_mkdir_with_parents(s->folder.c_str(), 0700);
    // The engine writes through any link standing at the names it uses: it gets a folder nobody else can
    // write to, and the finished file is moved from there without replacing anything.
    s->staging = StagingFolder::make(s->folder);
    // Unlike refuse(), this leaves `refused` false, so the cancellation reaches the user as a
    // failure notice.
    if (!s->staging) {
        webkit_download_cancel(download);
        return TRUE;
    }
    // on_finished rebuilds this path from the same staging folder and name, so neither may change
    // in between.
    gchar* path = g_build_filename(s->staging->path().c_str(), s->name.c_str(), nullptr);
    gchar* uri = g_filename_to_uri(path, nullptr, nullptr);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    g_free(path);
    return TRUE;
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
    Saving* s = saving_of(download);
    // WebKit emits "finished" after "failed" as well; this flag makes on_finished return early, so
    // one download never gives two notices.
    s->failed = true;
    s->staging.reset();
    if (s->refused) return;
    std::fprintf(stderr, "download of %s failed: %s\n", s->name.c_str(), error ? error->message : "unknown error");
    tell(s, DownloadOutcome::Failed);
}

void on_finished(WebKitDownload* download, gpointer) {
    Saving* s = saving_of(download);
    if (s->failed) return;
    if (!s->staging) return;
    gchar* staged = g_build_filename(s->staging->path().c_str(), s->name.c_str(), nullptr);
    // The move has to come before the staging reset, which discards the folder the file still lies
    // in.
    const Placed placed = place_download(staged, s->folder, s->name);
    g_free(staged);
    s->staging.reset();
    if (!placed.ok) {
        std::fprintf(stderr, "download of %s failed: %s\n", s->name.c_str(), placed.error.c_str());
        tell(s, DownloadOutcome::Failed);
        return;
    }
    // The file may have been placed under another name than the one requested, and the notice must
    // give the real one.
    s->name = placed.name;
    tell(s, DownloadOutcome::Saved);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* parts = static_cast<DownloadParts*>(data);
    // The download owns this record and deletes it when finalized. It is attached before the
    // handlers are connected, since they use it without a null check.
    auto* s = new Saving{parts->notice, parts->credit, {}, {}, {}};
    g_object_set_data_full(G_OBJECT(download), "orvel-saving", s, [](gpointer p) { delete static_cast<Saving*>(p); });
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

Notice::Notice(GtkOverlay* overlay) {
    // A GTK label has no window of its own, so the event box carries the background.
    box_ = gtk_event_box_new();
    label_ = gtk_label_new(nullptr);
    gtk_label_set_ellipsize(GTK_LABEL(label_), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_max_width_chars(GTK_LABEL(label_), 80);
    gtk_container_add(GTK_CONTAINER(box_), label_);
    gtk_widget_set_name(box_, "orvel-notice");
    gtk_widget_set_halign(box_, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(box_, GTK_ALIGN_END);
    gtk_widget_set_margin_bottom(box_, 24);
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        css, "#orvel-notice { background-color: rgba(32,32,32,0.92); border-radius: 8px; }"
             "#orvel-notice label { color: #FFFFFF; padding: 10px 18px; font-size: 14px; }",
        -1, nullptr);
    // The provider applies to the whole screen, so its selectors are tied to the widget name set
    // above.
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    gtk_overlay_add_overlay(overlay, box_);
    // Keeps a show_all on the window from revealing the empty notice; show() therefore shows label
    // and box itself.
    gtk_widget_set_no_show_all(box_, TRUE);
}

Notice::~Notice() {
    // The pending timeout holds a raw pointer to this object and would otherwise fire after its
    // destruction.
    if (timer_) g_source_remove(timer_);
}

void Notice::show(const char* text) {
    gtk_label_set_text(GTK_LABEL(label_), text);
    gtk_widget_show(label_);
    gtk_widget_show(box_);
    // A new text restarts the full delay: shown at 0 s and again at 3 s, the notice hides at about
    // 8 s, not 5.
    if (timer_) g_source_remove(timer_);
    timer_ = g_timeout_add_seconds(kNoticeSeconds, hide, this);
}

gboolean Notice::hide(gpointer data) {
    auto* notice = static_cast<Notice*>(data);
    gtk_widget_hide(notice->box_);
    // Returning G_SOURCE_REMOVE destroys the source, so its ID must be forgotten before show() or
    // the destructor tries to remove it again.
    notice->timer_ = 0;
    return G_SOURCE_REMOVE;
}

void handle_downloads(WebKitWebContext* context, Notice* notice, PressCredit* credit) {
    // Kept for the life of the process, as the context is.
    auto* parts = new DownloadParts{notice, credit};
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), parts);
}

// A process that dies abruptly runs no destructors, so its staging folders stay behind until this
// sweep.
void remove_stale_downloads() {
    const std::string folder = user_download_folder();
    for (const std::string& path : remove_stale_staging_folders(folder, ::getuid()))
        std::fprintf(stderr, "removed %s, left by a save that never ended\n", path.c_str());
}

}  // namespace orvel::gtk
