/*
 * Checks small decisions about the window's interface: when a context menu appears and which
 * entries stay in it, which language the questions and buttons use, and which strings count as a
 * language tag.
 */
#include <gtest/gtest.h>

#include "core/page_ui.hpp"

namespace orvel {
namespace {

// Either flag is enough on its own to have a menu; with neither there is none.
TEST(PageUi, MenusOnlyForEditingAndOnlyItsEntries) {
    EXPECT_FALSE(context_menu_wanted(false, false));  // the bare page, a link, an image
    EXPECT_TRUE(context_menu_wanted(true, false));
    EXPECT_TRUE(context_menu_wanted(false, true));
    EXPECT_TRUE(context_menu_wanted(true, true));
    for (MenuEntry kept : {MenuEntry::Cut, MenuEntry::Copy, MenuEntry::Paste, MenuEntry::SelectAll})
        EXPECT_TRUE(context_menu_keeps(kept));
    EXPECT_FALSE(context_menu_keeps(MenuEntry::Other));  // Back, Reload, Inspect, spelling...
}

TEST(PageUi, TheCloseQuestionInTheUsersLanguage) {
    const CloseQuestion en = close_question("en_US.UTF-8");
    EXPECT_EQ(en.message, "Close Orvel?");
    EXPECT_EQ(en.cancel, "_Cancel");
    EXPECT_EQ(en.close, "_Close");
    const CloseQuestion fr = close_question("fr_FR.UTF-8");
    // French puts a space before the question mark; the no-break one keeps the mark from wrapping
    // onto a line of its own.
    EXPECT_EQ(fr.message, "Fermer Orvel\u00A0?");
    EXPECT_EQ(fr.cancel, "_Annuler");
    // A language without texts of its own falls back to English, as ko does for the dialog
    // buttons.
    EXPECT_EQ(close_question("de_DE").message, en.message);
}

TEST(PageUi, DialogButtonsInThePagesLanguage) {
    EXPECT_EQ(dialog_buttons("fr").cancel, "_Annuler");
    EXPECT_EQ(dialog_buttons("en").cancel, "_Cancel");
    EXPECT_EQ(dialog_buttons("ko").cancel, "_Cancel");
    EXPECT_EQ(dialog_buttons("fr").ok, "_OK");
}

// Anything that is not a plain tag gives an empty string, not an error: a space, a line break or
// markup is enough. Length counts as well: 34 characters pass unchanged, 37 do not.
TEST(PageUi, OnlyALanguageTagCountsAsThePagesLanguage) {
    const struct {
        std::string_view lang;
        std::string tag;
    } cases[] = {
        {"fr", "fr"}, {"pt-BR", "pt-BR"}, {"", ""}, {"fr FR", ""}, {"fr\n", ""}, {"<b>", ""},
        {std::string_view("0123456789012345678901234567890123"), "0123456789012345678901234567890123"},
        {std::string_view("0123456789012345678901234567890123456"), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(page_language_tag(c.lang), c.tag) << c.lang;
}

}  // namespace
}  // namespace orvel
