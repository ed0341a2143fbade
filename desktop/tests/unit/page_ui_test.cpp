#include <gtest/gtest.h>

#include "core/page_ui.hpp"

namespace orvel {
namespace {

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
    EXPECT_EQ(fr.message, "Fermer Orvel\u00A0?");
    EXPECT_EQ(fr.cancel, "_Annuler");
    EXPECT_EQ(close_question("de_DE").message, en.message);
}

}  // namespace
}  // namespace orvel
