#pragma once
// What the window offers around the page: the editing menu and the question before closing.

#include <string>
#include <string_view>

namespace orvel {

// The entries of the page's context menu that the shell keeps; everything else is dropped.
enum class MenuEntry { Cut, Copy, Paste, SelectAll, Other };

// A menu is shown only over editable text or a selection, and then with only the editing entries.
bool context_menu_wanted(bool editable, bool selection);
bool context_menu_keeps(MenuEntry entry);

// The question asked when the page holds unsaved text and the window is closed.
struct CloseQuestion {
    std::string message;
    std::string detail;
    std::string cancel;
    std::string close;
};

// In French when the user's language is French, else in English.
CloseQuestion close_question(std::string_view language);

// The buttons of the page's confirm and prompt dialogs (mnemonic labels), in the same languages.
struct DialogButtons {
    std::string cancel;
    std::string ok;
};
DialogButtons dialog_buttons(std::string_view language);

// The language a page says its texts are in (its `lang`), kept only when it looks like a language
// tag: letters, digits and "-", at most 35 characters; anything else gives "".
std::string page_language_tag(std::string_view lang);

// The dialogs' title, whatever the page.
inline constexpr std::string_view kDialogTitle = "Orvel";

}  // namespace orvel
