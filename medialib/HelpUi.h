// The library's dialogs and message boxes, behind an interface the program can hand in. Without
// one, the library shows Qt dialogs when the application has a display and answers by default
// (cancel, message logged) without one. Streaming threads never block on it: off the GUI thread
// a choice is cancelled and a message is posted to the GUI thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TaloHelp {

struct THelpMessage {
    std::string Text;
    std::string Caption;
};

// A settings dialog: whole-number fields under a caption, edited in place.
struct TSettingField {
    std::string Label;
    int64_t Value = 0;
    int64_t Min = 0, Max = 0;
};
struct TSettingsForm {
    std::string Caption;
    std::vector<TSettingField> Fields;
};
enum class TFormAnswer { Accepted, Cancelled, NotShown };

class THelpUi {
public:
    virtual ~THelpUi() = default;
    // The compressor choice: `list` holds friendly names, each followed by '`'. The chosen name,
    // or nothing when the user cancels.
    virtual std::optional<std::string> ChooseCompressor(const std::string& list) = 0;
    // A message box with an OK button; may be called from any thread and never waits there.
    virtual void ShowMessage(const THelpMessage& message) = 0;
    // A settings dialog; the fields change only when it is accepted. Not shown off the GUI
    // thread or without a display.
    virtual TFormAnswer EditSettings(TSettingsForm& form) = 0;
};

// The interface in use: the installed one, else the dialogs or the default answers.
THelpUi& HelpUi();
// Installs `ui` (nullptr restores the library's own). The caller keeps it alive while installed.
void SetHelpUi(THelpUi* ui);

// The pieces of a name list as the choice dialog lists them: cut at each '`'; an empty piece
// ends the list, and text after the last '`' is not a name.
std::vector<std::string> SplitFilterList(const std::string& list);

// Answers every choice with cancel and logs every message.
class THeadlessHelpUi : public THelpUi {
public:
    std::optional<std::string> ChooseCompressor(const std::string& list) override;
    void ShowMessage(const THelpMessage& message) override;
    TFormAnswer EditSettings(TSettingsForm& form) override;
};

// For tests: answers choices from a queue (cancel when it is empty) and records everything.
class TScriptedHelpUi : public THelpUi {
public:
    std::optional<std::string> ChooseCompressor(const std::string& list) override;
    void ShowMessage(const THelpMessage& message) override;
    // Settings dialogs take the queued edits (field label, value) in order and are accepted;
    // with none queued they are cancelled.
    TFormAnswer EditSettings(TSettingsForm& form) override;

    void Answer(std::optional<std::string> choice);
    void AnswerSettings(std::vector<std::pair<std::string, int64_t>> edits);
    std::vector<std::string> ChoiceLists() const;
    std::vector<THelpMessage> Messages() const;
    // The settings dialogs shown, as they were shown.
    std::vector<TSettingsForm> Forms() const;

private:
    mutable std::mutex mutex_; // messages arrive from streaming threads
    std::vector<std::optional<std::string>> answers_;
    std::vector<std::vector<std::pair<std::string, int64_t>>> edits_;
    std::vector<TSettingsForm> forms_;
    std::vector<std::string> lists_;
    std::vector<THelpMessage> messages_;
};

// Installs a UI for the lifetime of a scope.
class TScopedHelpUi {
public:
    explicit TScopedHelpUi(THelpUi& ui) { SetHelpUi(&ui); }
    ~TScopedHelpUi() { SetHelpUi(nullptr); }
    TScopedHelpUi(const TScopedHelpUi&) = delete;
    TScopedHelpUi& operator=(const TScopedHelpUi&) = delete;
};

} // namespace TaloHelp
