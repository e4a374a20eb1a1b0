// The one prompt service: every message box and Yes/No/Cancel question of the programs goes
// through it with its exact text and caption. With a display it shows a dialog; without one it
// logs the text and answers the default; tests install a scripted service.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace talo {

enum class TPromptIcon { None, Information, Warning, Error, Question };
enum class TPromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class TPromptAnswer { Ok, Cancel, Yes, No };

struct TPromptRequest {
    std::string Text;    // UTF-8, shown as it stands
    std::string Caption; // window caption; "" for the program's own title
    TPromptIcon Icon = TPromptIcon::Information;
    TPromptButtons Buttons = TPromptButtons::Ok;
    TPromptAnswer Default = TPromptAnswer::Ok;
};

class TPromptService {
public:
    virtual ~TPromptService() = default;
    virtual TPromptAnswer Ask(const TPromptRequest& request) = 0;
};

// The service in use: the installed one, else a dialog when the application has a display,
// else the logging service.
TPromptService& Prompts();
// Installs `service` (nullptr restores the default). The caller keeps it alive while installed.
void SetPromptService(TPromptService* service);

// A plain message box with an OK button.
void ShowMessage(const std::string& text, const std::string& caption = "",
                 TPromptIcon icon = TPromptIcon::Information);
// A question; the answer is one of the buttons offered.
TPromptAnswer AskQuestion(const std::string& text, const std::string& caption,
                          TPromptButtons buttons, TPromptAnswer defaultAnswer);

// The text as a message box shows it: raw GBK file names decoded, and a zero-width space after
// each character of a run too long for a line with no place to break in it (a path, a long file
// name), so that such a run wraps at the box's edge instead of being cut there.
std::string ShownMessageText(const std::string& text);

// Writes the prompt to the log and answers its default.
class TLoggingPrompts : public TPromptService {
public:
    TPromptAnswer Ask(const TPromptRequest& request) override;
};

// For tests: records every request and answers from a queue (the default when it is empty).
class TScriptedPrompts : public TPromptService {
public:
    TPromptAnswer Ask(const TPromptRequest& request) override;
    void Answer(TPromptAnswer answer) { answers_.push_back(answer); }
    const std::vector<TPromptRequest>& Requests() const { return requests_; }
    std::vector<std::string> Texts() const;

private:
    std::deque<TPromptAnswer> answers_;
    std::vector<TPromptRequest> requests_;
};

// Installs a service for the lifetime of a scope.
class TScopedPrompts {
public:
    explicit TScopedPrompts(TPromptService& service) { SetPromptService(&service); }
    ~TScopedPrompts() { SetPromptService(nullptr); }
    TScopedPrompts(const TScopedPrompts&) = delete;
    TScopedPrompts& operator=(const TScopedPrompts&) = delete;
};

} // namespace talo
