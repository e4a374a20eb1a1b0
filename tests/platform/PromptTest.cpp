/*
 * Tests the prompt helpers. Scripted answers stand in for the user, a question asked with no
 * display gets its default, and message text is prepared so that long names wrap inside the box.
 * TScopedPrompts installs the script for its scope; each call then records its request and takes
 * the next queued answer, or its default once the queue is empty.
 */
#include "Prompt.h"

#include "TestApp.h"

#include <QApplication>
#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace talo;

TEST(Prompt, ScriptedAnswersInOrderThenTheDefault) {
    TScriptedPrompts script;
    TScopedPrompts installed(script);
    script.Answer(TPromptAnswer::No);
    const std::string question = "您制作的节目还没有存盘，现在要保存吗？";
    EXPECT_EQ(AskQuestion(question, "Talo5", TPromptButtons::YesNoCancel, TPromptAnswer::Yes),
              TPromptAnswer::No);
    // Only one answer was queued, so this second question gets its default, Cancel.
    EXPECT_EQ(AskQuestion(question, "Talo5", TPromptButtons::YesNoCancel, TPromptAnswer::Cancel),
              TPromptAnswer::Cancel);
    ShowMessage("成功制作电影文件：a.mpg", "", TPromptIcon::Information);

    ASSERT_EQ(script.Requests().size(), 3u);
    EXPECT_EQ(script.Requests()[0].Text, question);
    EXPECT_EQ(script.Requests()[0].Caption, "Talo5");
    EXPECT_EQ(script.Requests()[0].Buttons, TPromptButtons::YesNoCancel);
    // ShowMessage is recorded as the third request, with just an Ok button.
    EXPECT_EQ(script.Requests()[2].Buttons, TPromptButtons::Ok);
}

TEST(Prompt, WithoutADisplayTheDefaultIsAnswered) {
    // No application object exists in this test program: the logging service answers.
    EXPECT_EQ(AskQuestion("q", "c", TPromptButtons::YesNo, TPromptAnswer::No), TPromptAnswer::No);
    EXPECT_EQ(AskQuestion("q", "c", TPromptButtons::YesNoCancel, TPromptAnswer::Cancel),
              TPromptAnswer::Cancel);
}

// A message naming a long file wraps inside the box's width, however few spaces the name holds;
// the text shown is the message's own.
TEST(Prompt, ALongFileNameInAMessageWraps) {
    testapp::EnsureApp();
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a long name", "不能创建文件：/home/user/" + std::string(200, 'n') + ".mpg"},
        {"a path of long folders",
         "文件不存在：/home/user/" + std::string(60, 'a') + "/" + std::string(60, 'b') + "/x.jpg"},
        {"a long Chinese name", "文件不存在：/tmp/" +
                                    [] {
                                        std::string name;
                                        for (int i = 0; i < 60; ++i)
                                            name += "月亮船";
                                        return name;
                                    }() +
                                    ".jpg"},
        {"words with spaces", "您制作的节目还没有存盘，现在要保存吗？ a b c"},
    };
    const QFontMetrics metrics(QApplication::font());
    constexpr int BoxWidth = 400;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Zero-width spaces (U+200B) may be inserted as break points. With them removed the text
        // must equal the message, and laid out with word wrap in a 400-pixel box it must not
        // overflow.
        const QString shown = QString::fromStdString(ShownMessageText(c.text));
        QString read = shown;
        read.remove(QChar(0x200B));
        EXPECT_EQ(read.toStdString(), c.text);
        const QRect laid =
            metrics.boundingRect(QRect(0, 0, BoxWidth, 100000), Qt::TextWordWrap, shown);
        EXPECT_LE(laid.width(), BoxWidth);
    }
    // Raw GBK bytes in a message are shown as their UTF-8 reading.
    EXPECT_EQ(ShownMessageText("/photos/\xB8\xE8\xC7\xFA.jpg"), "/photos/歌曲.jpg") << "raw GBK";
}
