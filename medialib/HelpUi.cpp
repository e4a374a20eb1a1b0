/*
 * Shows the library's compressor choice, settings dialogs and messages through whichever THelpUi
 * is in use: an installed one, else the Qt dialogs when a widget application runs on a visible
 * platform, else the headless one that logs and declines. The Qt dialogs run modally and only on
 * the GUI thread; off it a choice or settings request returns at once and a message is queued to
 * the application object. TScriptedHelpUi answers from queues filled beforehand and records each
 * request under one mutex, so streaming threads may call it.
 */
#include "HelpUi.h"

#include "Log.h"
#include "Prompt.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <climits>

namespace TaloHelp {
namespace {

// The compressor choice dialog: a list of the names, OK and Cancel.
class CCompressorDialog : public QDialog {
public:
    explicit CCompressorDialog(const std::string& list) {
        setWindowTitle(QString::fromUtf8("选择压缩器算法"));
        // 187 x 100 dialog units of the 10-point system font.
        setFixedSize(281, 163);
        names_ = new QListWidget(this);
        names_->setObjectName("ListBox");
        names_->setGeometry(11, 11, 259, 114);
        for (const std::string& name : SplitFilterList(list))
            names_->addItem(QString::fromStdString(name));
        // With a single name it is preselected, so OK alone chooses it; with several names and
        // none clicked, OK accepts with nothing chosen and Chosen stays empty, which
        // ChooseCompressor passes on like a cancel.
        if (names_->count() == 1) names_->setCurrentRow(0);

        auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
        ok->setGeometry(195, 128, 75, 23);
        ok->setDefault(true);
        auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
        cancel->setGeometry(11, 128, 75, 23);
        connect(ok, &QPushButton::clicked, this, [this] {
            if (QListWidgetItem* item = names_->currentItem()) chosen_ = item->text().toStdString();
            accept();
        });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    std::optional<std::string> Chosen() const { return chosen_; }

private:
    QListWidget* names_ = nullptr;
    std::optional<std::string> chosen_;
};

// A settings dialog: one spin box a field, OK and Cancel.
class CSettingsDialog : public QDialog {
public:
    explicit CSettingsDialog(const TSettingsForm& form) {
        setWindowTitle(QString::fromStdString(form.Caption));
        auto* layout = new QFormLayout(this);
        for (const TSettingField& field : form.Fields) {
            auto* box = new QSpinBox(this);
            box->setObjectName(QString::fromStdString(field.Label));
            // QSpinBox holds int, so the 64-bit bounds and value are clamped into int range first;
            // the spin box then pulls a value outside the field's range into it.
            box->setRange(int(std::clamp<int64_t>(field.Min, INT_MIN, INT_MAX)),
                          int(std::clamp<int64_t>(field.Max, INT_MIN, INT_MAX)));
            box->setValue(int(std::clamp<int64_t>(field.Value, INT_MIN, INT_MAX)));
            layout->addRow(QString::fromStdString(field.Label), box);
            boxes_.push_back(box);
        }
        auto* buttons = new QDialogButtonBox(this);
        // Named here: a program without Qt's translations would show them in English.
        buttons->addButton(QString::fromUtf8("确定"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole);
        layout->addRow(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    // Writes back by position, box i to field i, so it must get the same form the dialog was built
    // from, and only after the dialog was accepted.
    void Store(TSettingsForm& form) const {
        for (size_t i = 0; i < boxes_.size(); ++i)
            form.Fields[i].Value = boxes_[i]->value();
    }

private:
    std::vector<QSpinBox*> boxes_;
};

// False also when no application object exists, so no dialog is built without one.
bool OnGuiThread() {
    QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

class TDialogHelpUi : public THelpUi {
public:
    std::optional<std::string> ChooseCompressor(const std::string& list) override {
        if (!OnGuiThread()) return std::nullopt;
        CCompressorDialog dialog(list);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.Chosen();
    }
    TFormAnswer EditSettings(TSettingsForm& form) override {
        if (!OnGuiThread()) {
            talo::LogLine("settings of " + form.Caption + " not shown off the GUI thread");
            return TFormAnswer::NotShown;
        }
        CSettingsDialog dialog(form);
        if (dialog.exec() != QDialog::Accepted) return TFormAnswer::Cancelled;
        dialog.Store(form);
        return TFormAnswer::Accepted;
    }
    void ShowMessage(const THelpMessage& message) override {
        if (OnGuiThread()) {
            talo::ShowMessage(message.Text, message.Caption);
            return;
        }
        // The message is captured by value, so the queued call still has it after this returns; it
        // runs later on the application object's thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [message] { talo::ShowMessage(message.Text, message.Caption); }, Qt::QueuedConnection);
    }
};

// Dialogs need a widget application; the offscreen and minimal platforms show nothing to a user,
// so they count as no display.
bool HasDisplay() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

// Library-owned defaults that live for the whole program, so the reference HelpUi returns for them
// stays valid.
THeadlessHelpUi headlessUi;
TDialogHelpUi dialogUi;
std::atomic<THelpUi*> installedUi{nullptr};

} // namespace

// The installed interface wins; otherwise the display is checked on each call, so the choice
// follows an application created later.
THelpUi& HelpUi() {
    if (THelpUi* ui = installedUi.load()) return *ui;
    if (HasDisplay()) return dialogUi;
    return headlessUi;
}

void SetHelpUi(THelpUi* ui) {
    installedUi.store(ui);
}

// Example: "a`b``c`" gives a and b, because the empty piece between the two accents stops the
// loop; "a`b" gives only a, since b has no closing accent. An empty list, or one that starts with
// an accent, gives no names.
std::vector<std::string> SplitFilterList(const std::string& list) {
    std::vector<std::string> names;
    size_t from = 0;
    for (size_t accent; (accent = list.find('`', from)) != std::string::npos; from = accent + 1) {
        if (accent == from) break;
        names.push_back(list.substr(from, accent - from));
    }
    return names;
}

std::optional<std::string> THeadlessHelpUi::ChooseCompressor(const std::string& list) {
    talo::LogLine("compressor choice answered with cancel: " + list);
    return std::nullopt;
}

void THeadlessHelpUi::ShowMessage(const THelpMessage& message) {
    talo::LogLine("[" + message.Caption + "] " + message.Text);
}

// The form is left unchanged; the log shows the values that stay in force.
TFormAnswer THeadlessHelpUi::EditSettings(TSettingsForm& form) {
    std::string values;
    for (const TSettingField& field : form.Fields)
        values += " " + field.Label + "=" + std::to_string(field.Value);
    talo::LogLine("settings of " + form.Caption + " stand without a display:" + values);
    return TFormAnswer::NotShown;
}

// The form is recorded before the edits, so Forms holds the values the dialog was given. Edits
// find fields by label: a label not in the form is ignored, one on several fields sets each of
// them, and every value is clamped to the field's Min and Max.
TFormAnswer TScriptedHelpUi::EditSettings(TSettingsForm& form) {
    std::lock_guard lock(mutex_);
    forms_.push_back(form);
    if (edits_.empty()) return TFormAnswer::Cancelled;
    for (const auto& [label, value] : edits_.front())
        for (TSettingField& field : form.Fields)
            if (field.Label == label) field.Value = std::clamp(value, field.Min, field.Max);
    edits_.erase(edits_.begin());
    return TFormAnswer::Accepted;
}

void TScriptedHelpUi::AnswerSettings(std::vector<std::pair<std::string, int64_t>> edits) {
    std::lock_guard lock(mutex_);
    edits_.push_back(std::move(edits));
}

std::vector<TSettingsForm> TScriptedHelpUi::Forms() const {
    std::lock_guard lock(mutex_);
    return forms_;
}

std::optional<std::string> TScriptedHelpUi::ChooseCompressor(const std::string& list) {
    std::lock_guard lock(mutex_);
    lists_.push_back(list);
    // Each queued answer is used once, in order; a queued empty answer comes back as a cancel too.
    if (answers_.empty()) return std::nullopt;
    std::optional<std::string> answer = answers_.front();
    answers_.erase(answers_.begin());
    return answer;
}

void TScriptedHelpUi::ShowMessage(const THelpMessage& message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
}

void TScriptedHelpUi::Answer(std::optional<std::string> choice) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(choice));
}

std::vector<std::string> TScriptedHelpUi::ChoiceLists() const {
    std::lock_guard lock(mutex_);
    return lists_;
}

std::vector<THelpMessage> TScriptedHelpUi::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

} // namespace TaloHelp
