#include "HelpUi.h"

#include "Log.h"
#include "Prompt.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <atomic>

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
        if (names_->count() == 1) names_->setCurrentRow(0);

        auto* ok = new QPushButton("OK", this);
        ok->setGeometry(195, 128, 75, 23);
        ok->setDefault(true);
        auto* cancel = new QPushButton("Cancel", this);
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
    void ShowMessage(const THelpMessage& message) override {
        if (OnGuiThread()) {
            talo::ShowMessage(message.Text, message.Caption);
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [message] { talo::ShowMessage(message.Text, message.Caption); }, Qt::QueuedConnection);
    }
};

bool HasDisplay() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

THeadlessHelpUi headlessUi;
TDialogHelpUi dialogUi;
std::atomic<THelpUi*> installedUi{nullptr};

} // namespace

THelpUi& HelpUi() {
    if (THelpUi* ui = installedUi.load()) return *ui;
    if (HasDisplay()) return dialogUi;
    return headlessUi;
}

void SetHelpUi(THelpUi* ui) {
    installedUi.store(ui);
}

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

std::optional<std::string> TScriptedHelpUi::ChooseCompressor(const std::string& list) {
    std::lock_guard lock(mutex_);
    lists_.push_back(list);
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
