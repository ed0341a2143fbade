/*
 * Picks the window's fixed texts and small yes-or-no answers from plain values, without keeping
 * any state, so each function can be called alone and in any order.
 */
#include "page_ui.hpp"

namespace orvel {

bool context_menu_wanted(bool editable, bool selection) { return editable || selection; }

bool context_menu_keeps(MenuEntry entry) { return entry != MenuEntry::Other; }

CloseQuestion close_question(std::string_view language) {
    // Only the prefix counts: "fr" and "fr-CA" both get French, and an empty language gets
    // English.
    if (language.starts_with("fr"))
        return {"Fermer Orvel\u00A0?", "Les modifications que vous n\u2019avez pas enregistr\u00E9es seront perdues.", "_Annuler",
                "_Fermer"};
    return {"Close Orvel?", "Changes you have not saved will be lost.", "_Cancel", "_Close"};
}

DialogButtons dialog_buttons(std::string_view language) {
    if (language.starts_with("fr")) return {"_Annuler", "_OK"};
    return {"_Cancel", "_OK"};
}

std::string page_language_tag(std::string_view lang) {
    if (lang.empty() || lang.size() > 35) return {};
    // One foreign character drops the whole tag, so "fr-CA" is kept and "fr_CA" gives "".
    for (char c : lang)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return {};
    return std::string(lang);
}

}  // namespace orvel
