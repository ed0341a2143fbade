#include "downloads.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <glib/gstdio.h>

#include "core/downloads.hpp"
#include "page_ui.hpp"

namespace orvel::gtk {

namespace {

constexpr guint kNoticeSeconds = 5;

std::string user_download_folder() {
    const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return download_folder(configured ? configured : "", g_get_home_dir());
}

// What the shell knows of one download, kept on the download object.
struct Saving {
    Notice* notice;
    std::string path;  // the file reserved for it; empty until then
    std::string name;
    std::string folder;
    bool failed = false;
};

Saving* saving_of(WebKitDownload* download) {
    return static_cast<Saving*>(g_object_get_data(G_OBJECT(download), "orvel-saving"));
}

void tell(Saving* s, DownloadOutcome outcome) {
    gchar* folder = g_path_get_basename(s->folder.c_str());
    // The interface may speak another language than the system: the notice speaks the page's.
    std::string text = download_notice_text(interface_language(), outcome, s->name, folder);
    g_free(folder);
    s->notice->show(text.c_str());
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    Saving* s = saving_of(download);
    s->folder = user_download_folder();
    s->name = clean_download_name(suggested ? suggested : "");
    g_mkdir_with_parents(s->folder.c_str(), 0700);
    // The name is taken by creating the file: two downloads of one name never get the same file,
    // and nothing that exists is ever written over.
    for (unsigned n = 0; n < 10000; ++n) {
        std::string name = numbered_download_name(s->name, n);
        gchar* path = g_build_filename(s->folder.c_str(), name.c_str(), nullptr);
        int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        int error = errno;
        if (fd >= 0) {
            ::close(fd);
            s->path = path;
            s->name = name;
            g_free(path);
            break;
        }
        g_free(path);
        if (error != EEXIST) break;
    }
    if (s->path.empty()) {
        webkit_download_cancel(download);
        return TRUE;
    }
    // The file is ours now (empty): WebKit may write it.
    webkit_download_set_allow_overwrite(download, TRUE);
    gchar* uri = g_filename_to_uri(s->path.c_str(), nullptr, nullptr);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
    Saving* s = saving_of(download);
    s->failed = true;
    std::fprintf(stderr, "download of %s failed: %s\n", s->name.c_str(), error ? error->message : "unknown error");
    // What was reserved or half-written is of no use.
    if (!s->path.empty()) g_unlink(s->path.c_str());
    tell(s, DownloadOutcome::Failed);
}

void on_finished(WebKitDownload* download, gpointer) {
    Saving* s = saving_of(download);
    if (!s->failed) tell(s, DownloadOutcome::Saved);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* s = new Saving{static_cast<Notice*>(data), {}, {}, {}};
    g_object_set_data_full(G_OBJECT(download), "orvel-saving", s, [](gpointer p) { delete static_cast<Saving*>(p); });
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

Notice::Notice(GtkOverlay* overlay) {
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
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    gtk_overlay_add_overlay(overlay, box_);
    gtk_widget_set_no_show_all(box_, TRUE);
}

Notice::~Notice() {
    if (timer_) g_source_remove(timer_);
}

void Notice::show(const char* text) {
    gtk_label_set_text(GTK_LABEL(label_), text);
    gtk_widget_show(label_);
    gtk_widget_show(box_);
    if (timer_) g_source_remove(timer_);
    timer_ = g_timeout_add_seconds(kNoticeSeconds, hide, this);
}

gboolean Notice::hide(gpointer data) {
    auto* notice = static_cast<Notice*>(data);
    gtk_widget_hide(notice->box_);
    notice->timer_ = 0;
    return G_SOURCE_REMOVE;
}

void handle_downloads(WebKitWebContext* context, Notice* notice) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), notice);
}

}  // namespace orvel::gtk
