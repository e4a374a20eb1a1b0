#include "Prompt.h"

#include <gtest/gtest.h>

using namespace talo;

TEST(Prompt, ScriptedAnswersInOrderThenTheDefault) {
    TScriptedPrompts script;
    TScopedPrompts installed(script);
    script.Answer(TPromptAnswer::No);
    const std::string question = "您制作的节目还没有存盘，现在要保存吗？";
    EXPECT_EQ(AskQuestion(question, "Talo5", TPromptButtons::YesNoCancel, TPromptAnswer::Yes),
              TPromptAnswer::No);
    EXPECT_EQ(AskQuestion(question, "Talo5", TPromptButtons::YesNoCancel, TPromptAnswer::Cancel),
              TPromptAnswer::Cancel);
    ShowMessage("成功制作电影文件：a.mpg", "", TPromptIcon::Information);

    ASSERT_EQ(script.Requests().size(), 3u);
    EXPECT_EQ(script.Requests()[0].Text, question);
    EXPECT_EQ(script.Requests()[0].Caption, "Talo5");
    EXPECT_EQ(script.Requests()[0].Buttons, TPromptButtons::YesNoCancel);
    EXPECT_EQ(script.Requests()[2].Buttons, TPromptButtons::Ok);
}

TEST(Prompt, WithoutADisplayTheDefaultIsAnswered) {
    // No application object exists in this test program: the logging service answers.
    EXPECT_EQ(AskQuestion("q", "c", TPromptButtons::YesNo, TPromptAnswer::No), TPromptAnswer::No);
    EXPECT_EQ(AskQuestion("q", "c", TPromptButtons::YesNoCancel, TPromptAnswer::Cancel),
              TPromptAnswer::Cancel);
}
