#pragma once
// The window's side of the page: its context menu, its script dialogs and closing through it.

#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace orvel::gtk {

// The user's first language name ("fr_FR.UTF-8"), "en" when none is set.
std::string user_language();

// The language of the window's own texts: the one the interface's page says it speaks (its
// `lang`, followed as it changes), else the user's.
std::string interface_language();

// Follows the `lang` of the interface's pages (those matching `allow`, in the top frame of `view`) for
// interface_language().
void track_page_language(WebKitUserContentManager* content, WebKitWebView* view, const gchar* const* allow);

// Only editing entries, and only over editable text or a selection.
void trim_context_menus(WebKitWebView* view);

// alert, confirm, prompt and the leave question of the app's own page as dialogs of `window` titled "Orvel".
void show_script_dialogs(WebKitWebView* view, GtkWindow* window);

// Closing the window asks the page first: when its beforeunload listeners refuse (unsaved text),
// the user is asked, and Cancel keeps the window. A page that does not answer within 1 s is closed.
void close_through_page(GtkWindow* window, WebKitWebView* view);

}  // namespace orvel::gtk
