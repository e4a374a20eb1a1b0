/*
 * Routes every prompt to one TPromptService: an installed one, else a Qt message box when a widget
 * application with a real screen runs, else a log line that answers the default. The dialog
 * service turns the request's icon, buttons and default into QMessageBox values, shows the text
 * through ShownMessageText as plain text, and maps the clicked button back. ShowMessage and
 * AskQuestion only build requests; the scripted service queues answers and keeps every request for
 * tests.
 */
#include "Prompt.h"

#include "Log.h"
#include "TextCodec.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <atomic>

namespace talo {
namespace {

// Names the default answer in the log line; "?" appears only for a value outside the enum.
const char* AnswerName(TPromptAnswer answer) {
    switch (answer) {
    case TPromptAnswer::Ok:
        return "OK";
    case TPromptAnswer::Cancel:
        return "Cancel";
    case TPromptAnswer::Yes:
        return "Yes";
    case TPromptAnswer::No:
        return "No";
    }
    return "?";
}

QMessageBox::StandardButton ToButton(TPromptAnswer answer) {
    switch (answer) {
    case TPromptAnswer::Ok:
        return QMessageBox::Ok;
    case TPromptAnswer::Cancel:
        return QMessageBox::Cancel;
    case TPromptAnswer::Yes:
        return QMessageBox::Yes;
    case TPromptAnswer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButtons ToButtons(TPromptButtons buttons) {
    switch (buttons) {
    case TPromptButtons::Ok:
        return QMessageBox::Ok;
    case TPromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case TPromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case TPromptButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon ToIcon(TPromptIcon icon) {
    switch (icon) {
    case TPromptIcon::None:
        return QMessageBox::NoIcon;
    case TPromptIcon::Information:
        return QMessageBox::Information;
    case TPromptIcon::Warning:
        return QMessageBox::Warning;
    case TPromptIcon::Error:
        return QMessageBox::Critical;
    case TPromptIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// exec() returns the clicked standard button; any other result gets `fallback`.
TPromptAnswer FromButton(int button, TPromptAnswer fallback) {
    switch (button) {
    case QMessageBox::Ok:
        return TPromptAnswer::Ok;
    case QMessageBox::Cancel:
        return TPromptAnswer::Cancel;
    case QMessageBox::Yes:
        return TPromptAnswer::Yes;
    case QMessageBox::No:
        return TPromptAnswer::No;
    default:
        return fallback;
    }
}

class TDialogPrompts : public TPromptService {
public:
    TPromptAnswer Ask(const TPromptRequest& request) override {
        QMessageBox box(ToIcon(request.Icon), QString::fromStdString(request.Caption),
                        QString::fromStdString(ShownMessageText(request.Text)),
                        ToButtons(request.Buttons));
        box.setTextFormat(Qt::PlainText); // shown as it stands, whatever a file name holds
        box.setDefaultButton(ToButton(request.Default));
        // Closing the box with Escape or its close button answers Cancel where that is offered.
        TPromptAnswer closed = request.Buttons == TPromptButtons::YesNoCancel ||
                                       request.Buttons == TPromptButtons::OkCancel
                                   ? TPromptAnswer::Cancel
                                   : request.Default;
        // With only Ok or Yes/No offered, closing the box gives the request's default.
        return FromButton(box.exec(), closed);
    }
};

// Without a QApplication (no application, or one without widgets) no dialog can be shown; the
// offscreen and minimal platforms have no screen either.
bool HasDisplay() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

TLoggingPrompts loggingPrompts;
TDialogPrompts dialogPrompts;
// nullptr means none is installed; the pointer is atomic, so installing and reading need no lock.
std::atomic<TPromptService*> installedPrompts{nullptr};

} // namespace

// The service is chosen anew on each call, so one installed or removed applies from the next
// prompt.
TPromptService& Prompts() {
    if (TPromptService* service = installedPrompts.load()) return *service;
    if (HasDisplay()) return dialogPrompts;
    return loggingPrompts;
}

void SetPromptService(TPromptService* service) {
    installedPrompts.store(service);
}

// The answer is dropped; only OK is offered.
void ShowMessage(const std::string& text, const std::string& caption, TPromptIcon icon) {
    Prompts().Ask({text, caption, icon, TPromptButtons::Ok, TPromptAnswer::Ok});
}

// Always uses the question icon.
TPromptAnswer AskQuestion(const std::string& text, const std::string& caption,
                          TPromptButtons buttons, TPromptAnswer defaultAnswer) {
    return Prompts().Ask({text, caption, TPromptIcon::Question, buttons, defaultAnswer});
}

// Copies whitespace as it is and measures each run between whitespace in characters, counting the
// bytes that are not UTF-8 continuations. A run of up to 32 characters is copied whole. A
// 40-character path gets a zero-width space before each character but the first, 39 in all, never
// inside a multi-byte character.
std::string ShownMessageText(const std::string& text) {
    // Longer than a box's line holds of the widest characters.
    constexpr size_t LongRun = 32;
    const std::string shown = DisplayText(text);
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::string result;
    result.reserve(shown.size() * 2);
    for (size_t at = 0; at < shown.size();) {
        if (isSpace(shown[at])) {
            result += shown[at++];
            continue;
        }
        size_t end = at;
        size_t characters = 0;
        for (; end < shown.size() && !isSpace(shown[end]); ++end)
            characters += !IsUtf8Continuation(shown[end]);
        if (characters <= LongRun) {
            result.append(shown, at, end - at);
        } else {
            for (size_t i = at; i < end; ++i) {
                if (i > at && !IsUtf8Continuation(shown[i])) result += "\u200B";
                result += shown[i];
            }
        }
        at = end;
    }
    return result;
}

// Logs the request's raw text, not ShownMessageText: caption "Save", text "Replace?" and default
// No give "[Save] Replace? -> No".
TPromptAnswer TLoggingPrompts::Ask(const TPromptRequest& request) {
    LogLine("[" + request.Caption + "] " + request.Text + " -> " + AnswerName(request.Default));
    return request.Default;
}

// Every request is kept, answered or not; queued answers go out first-in first-out and are not
// checked against the buttons offered.
TPromptAnswer TScriptedPrompts::Ask(const TPromptRequest& request) {
    requests_.push_back(request);
    if (answers_.empty()) return request.Default;
    TPromptAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

// The texts are in the order the prompts were asked.
std::vector<std::string> TScriptedPrompts::Texts() const {
    std::vector<std::string> texts;
    for (const auto& request : requests_)
        texts.push_back(request.Text);
    return texts;
}

} // namespace talo
