#pragma once
// The page's downloads: saved in the user's download folder, never over a file, with a notice.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace orvel {
class PressCredit;
}

namespace orvel::gtk {

// A small text over the bottom of the window, gone after a few seconds.
class Notice {
public:
    // `overlay` holds the web view; the notice is added above it.
    explicit Notice(GtkOverlay* overlay);
    ~Notice();
    Notice(const Notice&) = delete;
    Notice& operator=(const Notice&) = delete;
    void show(const char* text);

private:
    static gboolean hide(gpointer data);
    GtkWidget* box_;
    GtkWidget* label_;
    guint timer_ = 0;
};

// Saves every download of `context` that the app's own page starts on the user's press (it spends the press's
// `credit`), and reports each outcome on `notice`.
void handle_downloads(WebKitWebContext* context, Notice* notice, PressCredit* credit);

// Removes the staging folders that saves of earlier runs, killed on the way, left in the download folder,
// and says so on standard error.
void remove_stale_downloads();

}  // namespace orvel::gtk
