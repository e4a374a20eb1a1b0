/*
 * Checks how a backtick-ended choice list splits into names, and how choices are answered with no
 * display and by a scripted dialog.
 */
#include "HelpUi.h"

#include <gtest/gtest.h>

using namespace TaloHelp;

// A name counts only if a backtick ends it, and an empty piece ends the list. So "a`b" keeps only
// "a", and "`a`" gives nothing.
TEST(HelpUi, ChoiceListPieces) {
    const struct {
        const char* list;
        std::vector<std::string> names;
    } cases[] = {
        {"a`b`", {"a", "b"}}, {"a``b`", {"a"}}, {"a`b", {"a"}}, {"", {}},
        {"x`", {"x"}},        {"`a`", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitFilterList(c.list), c.names) << c.list;
}

TEST(HelpUi, WithoutDisplayEveryChoiceIsCancelled) {
    EXPECT_EQ(HelpUi().ChooseCompressor("PCM`"), std::nullopt);
}

// One scripted answer is used once. The next choice is cancelled, but both lists and the message
// are still recorded.
TEST(HelpUi, ScriptedAnswersInOrderThenCancel) {
    TScriptedHelpUi scripted;
    TScopedHelpUi installed(scripted);
    scripted.Answer("PCM");
    EXPECT_EQ(HelpUi().ChooseCompressor("PCM`IMA ADPCM`"), "PCM");
    EXPECT_EQ(HelpUi().ChooseCompressor("PCM`"), std::nullopt);
    HelpUi().ShowMessage({"等待超时", "Kavo2002"});
    EXPECT_EQ(scripted.ChoiceLists(), (std::vector<std::string>{"PCM`IMA ADPCM`", "PCM`"}));
    ASSERT_EQ(scripted.Messages().size(), 1u);
    EXPECT_EQ(scripted.Messages()[0].Caption, "Kavo2002");
}
