/*
 * Drives the settings form TFormParameter against the store of its own that SetFixture gives each
 * test. StoreIntegers and TRegistry write values under SettingsKey before FormCreate reads them.
 * BitBtnOkClick writes the form back, and SetDefaults followed by LoadSettings reads the store
 * into the TaloPublic globals, so a saved value can be checked the way the editor would see it.
 * The tests also cover how the video type fills the bit-rate list, the spin-edit ranges, failed
 * saves that leave the store file unchanged, the default button, the file-dialog hook, and the
 * application running on after a dialog closes.
 */
#include "TaloParameter.h"
#include "FileDialogs.h"
#include "Registry.h"
#include "SetFixture.h"
#include "TaloPublic.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <functional>
#include <sstream>

using namespace TaloPublic;

namespace {

// Opens the settings key, creating it when needed, and writes each pair as an integer. Because
// this helper returns void, an ASSERT failure inside it ends only the helper, not the calling
// test.
void StoreIntegers(const std::vector<std::pair<const char*, uint32_t>>& values) {
    talo::TRegistry store;
    ASSERT_TRUE(store.OpenKey(SettingsKey, true));
    for (const auto& [name, value] : values)
        store.WriteInteger(name, value);
    ASSERT_TRUE(store.CloseKey());
}

// Reads the whole file as bytes. The tests compare the store before and after an action this way
// to prove that nothing was written.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns the combo box's item texts in list order.
QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace

using Parameter = SetFixture;

// Each case stores a size and a rate and then creates a new form. For example, 352x288 at 25
// selects index 0, while the same size at 30 selects index 6. The panel of custom fields is shown
// only when the chosen index is CustomVideoType. The three spin edits always show the stored
// values.
TEST_F(Parameter, StoredSizeAndRateChooseTheVideoType) {
    const struct {
        uint32_t width, height, rate;
        int type;
    } cases[] = {{352, 288, 25, 0}, {352, 288, 30, 6}, {720, 480, 30, 5}, {640, 360, 24, 6}};
    for (const auto& c : cases) {
        StoreIntegers({{"MakeWidth", c.width}, {"MakeHeight", c.height}, {"AviFrameRate", c.rate}});
        TFormParameter form;
        form.FormCreate();
        EXPECT_EQ(form.ComboBoxAviType->currentIndex(), c.type) << c.width << "x" << c.height;
        EXPECT_EQ(!form.PanelAviType->isHidden(), c.type == CustomVideoType);
        EXPECT_EQ(form.SpinEditAviFrameWidth->value(), int(c.width));
        EXPECT_EQ(form.SpinEditAviFrameHeight->value(), int(c.height));
        EXPECT_EQ(form.SpinEditAviFrameRate->value(), int(c.rate));
    }
}

// Calling ComboBoxAviTypeChange directly refills the list and proposes a rate. A type with a
// single rate, such as 0 or 3, also disables the box. None of these types shows the custom panel.
TEST_F(Parameter, ChangingTheTypeRefillsTheBitRates) {
    TFormParameter form;
    form.FormCreate();
    const struct {
        int type;
        QStringList rates;
        QString proposed;
        bool enabled;
    } cases[] = {
        {2, {"3000000", "4000000", "5000000", "6000000", "7000000"}, "5000000", true},
        {0, {"1150000"}, "1150000", false},
        {3, {"1150000"}, "1150000", false},
        {4, {"2400000", "2500000", "2550000", "3000000"}, "2500000", true},
    };
    for (const auto& c : cases) {
        form.ComboBoxAviTypeChange(c.type);
        EXPECT_EQ(Items(form.ComboBoxBitrate), c.rates) << c.type;
        EXPECT_EQ(form.ComboBoxBitrate->currentText(), c.proposed);
        EXPECT_EQ(form.ComboBoxBitrate->isEnabled(), c.enabled);
        EXPECT_TRUE(form.PanelAviType->isHidden());
    }
    // The custom type offers 12 rates in an enabled box and shows the custom panel.
    form.ComboBoxAviTypeChange(CustomVideoType);
    EXPECT_EQ(form.ComboBoxBitrate->count(), 12);
    EXPECT_TRUE(form.ComboBoxBitrate->isEnabled());
    EXPECT_FALSE(form.PanelAviType->isHidden());
}

// These cases come from the validators alone. The width accepts 16 and 1024 but rejects 0, 15, 17
// and 1026. The height rejects 17 and accepts 288. The rate accepts 29 and 60 and rejects 0 and
// 61.
TEST_F(Parameter, SpinEditsTakeTheEditorsRanges) {
    TFormParameter form;
    const struct {
        TStepSpinEdit* spin;
        const char* text;
        bool accepted;
    } cases[] = {
        {form.SpinEditAviFrameWidth, "0", false},   {form.SpinEditAviFrameWidth, "15", false},
        {form.SpinEditAviFrameWidth, "17", false},  {form.SpinEditAviFrameWidth, "1026", false},
        {form.SpinEditAviFrameWidth, "16", true},   {form.SpinEditAviFrameWidth, "1024", true},
        {form.SpinEditAviFrameHeight, "17", false}, {form.SpinEditAviFrameHeight, "288", true},
        {form.SpinEditAviFrameRate, "61", false},   {form.SpinEditAviFrameRate, "0", false},
        {form.SpinEditAviFrameRate, "60", true},    {form.SpinEditAviFrameRate, "29", true},
    };
    for (const auto& c : cases) {
        QString text = c.text;
        // The cursor is placed after the last character, as it would be after typing the text.
        int position = text.size();
        EXPECT_EQ(c.spin->validate(text, position) == QValidator::Acceptable, c.accepted) << c.text;
    }
}

// Two values are written outside the form: one before the form is created and one after it has
// read the store. Both must survive the save, which shows that OK writes only the form's own
// fields.
TEST_F(Parameter, SavedValuesOfEveryPageAreWhatTheEditorReads) {
    {
        talo::TRegistry store;
        ASSERT_TRUE(store.OpenKey(SettingsKey, true));
        store.WriteString("MpegEncoderPreset", "slow");
        ASSERT_TRUE(store.CloseKey());
    }
    TFormParameter form;
    form.FormCreate();
    const std::string video = (root / "新视频").string();
    form.EditBackFaceBmpFile->setText("/skins/a.bmp");
    form.CheckBoxDrawRulerLine->setChecked(true);
    form.PanelHeighLightColor->SetColor(0x80000005); // a system colour keeps its top byte
    form.ComboBoxRulerUnit->setCurrentIndex(3);
    form.EditVideoDirectory->setText(QString::fromStdString(video));
    form.CheckBoxVideoBrowMode->setChecked(true);
    form.EditAviDefaultFile->setText("片.mpg");
    form.ListBoxAutoFmDirectory->addItem("/frames/花");
    form.ListBoxAutoFmDirectory->addItem("/frames/叶");
    form.CheckBoxAutoIndexPhoto->setChecked(false);
    form.ComboBoxAviTypeChange(CustomVideoType);
    form.SpinEditAviFrameWidth->setValue(640);
    form.SpinEditAviFrameHeight->setValue(360);
    form.SpinEditAviFrameRate->setValue(24);
    form.PanelBackColor->SetColor(0x123456);
    form.ComboBoxAviVComp->setEditText("Other Codec");
    form.SpinEditMoveSpeed->setValue(20);
    form.ComboBoxBitrate->setEditText("8000000");
    {
        // The editor started from elsewhere meanwhile.
        talo::TRegistry store;
        ASSERT_TRUE(store.OpenKey(SettingsKey, true));
        store.WriteString("WorkDirectory", "/elsewhere/");
        ASSERT_TRUE(store.CloseKey());
    }

    ASSERT_TRUE(form.BitBtnOkClick());
    // A successful save shows exactly one prompt, the restart notice.
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{TaloParameterText::Restart});
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Saving creates the video folder, including a name that is not ASCII.
    EXPECT_TRUE(std::filesystem::is_directory(video));
    {
        talo::TRegistry store;
        ASSERT_TRUE(store.OpenKeyReadOnly(SettingsKey));
        EXPECT_EQ(store.ReadString("MpegEncoderPreset"), "slow");
        EXPECT_EQ(store.ReadString("WorkDirectory"), "/elsewhere/");
        EXPECT_FALSE(store.ValueExists("AviVCompSet"));
        EXPECT_FALSE(store.ValueExists("AviACompSet"));
        // The frame size is edited through the make size; the written frame size is the one read.
        EXPECT_EQ(store.ReadInteger("AviFrameWidth"), 352u);
        EXPECT_EQ(store.ReadInteger("MakeWidth"), 640u);
        EXPECT_EQ(store.GetDataType("DrawRulerLine"), talo::TRegDataType::Integer);
    }

    // The whole store is read back into the globals.
    SetDefaults();
    LoadSettings();
    EXPECT_EQ(BackFaceBmpFile, "/skins/a.bmp");
    EXPECT_TRUE(DrawRulerLine);
    EXPECT_EQ(HeighLightColor, 0x80000005u);
    // Ruler-unit index 3 reads back as 4.
    EXPECT_EQ(RulerUnit, 4);
    EXPECT_EQ(VideoDirectory, video);
    EXPECT_TRUE(VideoBrowMode);
    EXPECT_EQ(AviDefaultFile, "片.mpg");
    // The folder list is stored as one value, with its lines joined by CRLF.
    EXPECT_EQ(AutoFmDirectory, "/frames/花\r\n/frames/叶");
    EXPECT_FALSE(AutoIndexPhoto);
    EXPECT_EQ(AviFrameWidth, 640);
    EXPECT_EQ(AviFrameHeight, 360);
    EXPECT_EQ(AviFrameRate, 24);
    EXPECT_EQ(BackColor, 0x123456u);
    EXPECT_EQ(AviVCompName, "Other Codec");
    EXPECT_EQ(MoveSpeed, 20);
    EXPECT_EQ(BitRate, 8000000);
}

// On a fresh store the tool shows the editor's music folder, and a first 确定 that changed only the
// ruler unit leaves the editor's music pane where it was.
TEST_F(Parameter, AFirstOkOnAFreshStoreKeepsTheEditorsMusicFolder) {
    // After SetDefaults, MusicDir is the editor's own folder. It is created here so the form has
    // an existing folder to show.
    SetDefaults();
    const std::string editorsFolder = MusicDir;
    std::filesystem::create_directories(editorsFolder);
    TFormParameter form;
    form.FormCreate();
    EXPECT_EQ(form.EditMusicDir->text().toStdString(), editorsFolder);
    form.ComboBoxRulerUnit->setCurrentIndex(3);
    ASSERT_TRUE(form.BitBtnOkClick());

    SetDefaults();
    LoadSettings();
    // Only the ruler unit changed, yet the music folder reads back as the editor's folder, not as
    // some other default.
    EXPECT_EQ(RulerUnit, 4);
    EXPECT_EQ(MusicDir, editorsFolder);
}

// In each case the form also has a valid change, move speed 30. The store file must keep its exact
// bytes, so a failed check or write may not leave a partial save behind.
TEST_F(Parameter, AFailedCheckOrWriteSavesNothingAndKeepsTheForm) {
    std::ofstream(root / "plain") << "x";
    const std::string plain = (root / "plain").string();
    const struct {
        const char* what;
        std::function<void(TFormParameter&)> change;
        std::string named; // what the message must name
    } cases[] = {
        {"bit rate", [](TFormParameter& f) { f.ComboBoxBitrate->setEditText("12a"); }, "12a"},
        {"zero bit rate", [](TFormParameter& f) { f.ComboBoxBitrate->setEditText("0"); }, "0"},
        {"folder under a file",
         [&](TFormParameter& f) {
             f.EditMusicDir->setText(QString::fromStdString(plain + "/音乐"));
         },
         plain + "/音乐"},
        {"store under a file",
         [&](TFormParameter&) { ::setenv("TALO_REGISTRY", (plain + "/store.json").c_str(), 1); },
         plain + "/store.json"},
    };
    for (const auto& c : cases) {
        ::setenv("TALO_REGISTRY", storeFile.c_str(), 1);
        StoreIntegers({{"MoveSpeed", 9}});
        TFormParameter form;
        form.FormCreate(); // records the program folder in the store
        const std::string before = FileText(storeFile);
        form.SpinEditMoveSpeed->setValue(30);
        c.change(form);
        const size_t asked = prompts.Requests().size();
        EXPECT_FALSE(form.BitBtnOkClick()) << c.what;
        // Exactly one new prompt is shown, and it is the error, not the restart notice.
        ASSERT_EQ(prompts.Texts().size(), asked + 1) << c.what;
        const std::string message = prompts.Texts().back();
        EXPECT_NE(message.find(c.named), std::string::npos) << c.what << ": " << message;
        EXPECT_NE(message, TaloParameterText::Restart);
        EXPECT_NE(form.result(), QDialog::Accepted);
        EXPECT_EQ(FileText(storeFile), before) << c.what;
    }
}

// The default button only refills the controls. The store file keeps its bytes, and 9 becomes the
// default 6 on screen only.
TEST_F(Parameter, DefaultsAreShownButNotWritten) {
    StoreIntegers({{"MoveSpeed", 9}});
    TFormParameter form;
    form.FormCreate();
    const std::string before = FileText(storeFile);
    EXPECT_EQ(form.SpinEditMoveSpeed->value(), 9);
    form.BitBtnDefaultClick();
    EXPECT_EQ(form.SpinEditMoveSpeed->value(), 6);
    EXPECT_EQ(form.ComboBoxAviVComp->currentText(), "DivX Codec 4.0");
    EXPECT_EQ(form.ComboBoxAviAComp->currentText(), "MPEG Layer-3");
    // The default music folder lies under the program folder the fixture set.
    EXPECT_EQ(form.EditMusicDir->text().toStdString(), program + "音乐/歌词曲目1");
    EXPECT_EQ(FileText(storeFile), before);
    // The defaults name compressors this build offers.
    EXPECT_TRUE(Items(form.ComboBoxAviVComp).contains("DivX Codec 4.0"));
    EXPECT_TRUE(Items(form.ComboBoxAviAComp).contains("MPEG Layer-3"));
}

// The "更改" button beside a path row's edit box.
QPushButton* ChangeButtonOf(QLineEdit* edit) {
    // Finds the edit's row in its parent's grid layout and returns the push button in column 3 of
    // that row. It returns null when the parent has no grid layout or that cell is empty.
    auto* grid = qobject_cast<QGridLayout*>(edit->parentWidget()->layout());
    if (!grid) return nullptr;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(edit), &row, &column, &rows, &columns);
    QLayoutItem* item = grid->itemAtPosition(row, 3);
    return item ? qobject_cast<QPushButton*>(item->widget()) : nullptr;
}

TEST_F(Parameter, PicturesAreChosenInTheProgramsFileDialog) {
    TFormParameter form;
    form.FormCreate();
    const std::string current = (root / "back.bmp").string(), chosen = (root / "new.bmp").string();
    std::ofstream(current) << "BM";
    TFileDialogSpec asked;
    bool answered = true;
    // The hook stands in for the file dialog. It records the request and always puts the chosen
    // file in spec.FileName, so the return value alone decides whether the form takes the file.
    talo::TScopedFileDialogs dialogs([&](TFileDialogSpec& spec) {
        asked = spec;
        spec.FileName = chosen;
        return answered;
    });
    const std::pair<const char*, QLineEdit*> rows[] = {{"界面底图", form.EditBackFaceBmpFile},
                                                       {"专场图片1", form.EditExchangePhoto1},
                                                       {"专场图片2", form.EditExchangePhoto2},
                                                       {"背景图片", form.EditBackPhoto}};
    for (const auto& [label, edit] : rows) {
        SCOPED_TRACE(label);
        QPushButton* change = ChangeButtonOf(edit);
        ASSERT_NE(change, nullptr);
        edit->setText(QString::fromStdString(current));
        // With a refusal, the edit must keep its text even though the hook changed FileName.
        answered = false;
        change->click();
        EXPECT_EQ(asked.Filter, "Bitmaps (*.bmp)|*.bmp");
        EXPECT_EQ(asked.FileName, current); // starts at the edit's file
        EXPECT_EQ(edit->text().toStdString(), current);
        answered = true;
        change->click();
        EXPECT_EQ(edit->text().toStdString(), chosen);
    }
}

// The form is a tool window, which Qt does not count as a window of the application: the about
// box and the folder picker it opens without a parent, each closed, leave the tool running with
// its form shown, and the form's close button ends it.
TEST_F(Parameter, ClosingADialogItOpenedLeavesTheToolRunning) {
    QApplication& application = testapp::EnsureApp();
    TFormParameter form;
    form.FormCreate();
    // Ties the application's end to this form.
    EndApplicationWithForm(application, form);
    form.show();
    const std::pair<std::string, QPushButton*> openers[] = {
        {"关于", form.BitBtnAbout}, {"照片文件夹", ChangeButtonOf(form.EditPhotoDir)}};
    std::vector<std::string> survived;
    bool endedByForm = false, timedOut = false;
    // Each dialog is closed as soon as it shows; a moment later the tool must still be there.
    // Timers belong to the form, so none outlives this test.
    std::function<void(size_t)> open = [&](size_t i) {
        if (i == std::size(openers)) {
            endedByForm = true;
            form.close();
            return;
        }
        // Posted before the click, because the click blocks until the dialog closes. Fifty
        // milliseconds later, this timer closes whatever modal widget is active.
        QTimer::singleShot(50, &form, [] {
            if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
        });
        openers[i].second->click(); // returns when its dialog has closed
        QTimer::singleShot(200, &form, [&, i] {
            if (form.isVisible()) survived.push_back(openers[i].first);
            open(i + 1);
        });
    };
    QTimer::singleShot(0, &form, [&] { open(0); });
    // A safety stop, so the test cannot hang if closing the form does not end the event loop.
    QTimer::singleShot(20000, &form, [&] {
        timedOut = true;
        application.quit();
    });
    application.exec();
    // The quit-on-last-window setting is set back to true after the loop, whatever state the loop
    // left it in.
    application.setQuitOnLastWindowClosed(true);
    EXPECT_EQ(survived, (std::vector<std::string>{"关于", "照片文件夹"}));
    EXPECT_TRUE(endedByForm);
    EXPECT_FALSE(timedOut) << "closing the form did not end the tool";
}
