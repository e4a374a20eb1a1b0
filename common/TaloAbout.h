// TFormAbout: the about box of the editor and the tools. A borderless box with the title
// picture, over which a colour mask sweeps column by column, two slogans whose characters pass
// their colours along, notice lines that scroll when they do not fit, a web line that opens
// the makers' site, a contact line, a version line and an OK panel. TaloPublic::ShowAbout
// shows it.
#pragma once

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QFrame;
class QLabel;
class QTimer;

namespace TaloAbout {

// The lines of a notice text written as "{line}{line}...": the list ends at the first line
// that is empty or not closed.
std::vector<std::string> SplitNoticeLines(std::string text);
// The mask of a colour sweep by its count (0x00BBGGRR): 1 grey, 2 cyan, 3 magenta, 4 yellow,
// 5 blue, 6 green, 7 red, 0 white.
uint32_t SweepMaskColor(int count);
// A bright colour for a slogan character, drawn from the shared random generator.
uint32_t RandomSloganColor();

} // namespace TaloAbout

class TFormAbout : public QDialog {
public:
    static constexpr int LinePitch = 24; // from the web line to the contact line
    static constexpr int FastestSweep = 50;

    explicit TFormAbout(QWidget* parent = nullptr);
    ~TFormAbout() override;

    // One colour sweep over the title picture, then the slogan colours move one step.
    void Timer1Timer();
    // Lays out the notice lines of a "{line}{line}..." text; they scroll when they do not fit.
    void SetNotice(const std::string& notice);
    // One scroll step of the notice lines.
    void Timer2Timer();
    // Opens the makers' web site.
    void LabelHttpClick();
    void PanelCancelMouseDown();
    void PanelCancelMouseUp();
    void PanelCancelClick();

    // Runs between the columns of a sweep, so the box stays responsive; tests replace it.
    std::function<void()> PumpMessages;

    QLabel* ImageCaption = nullptr;
    QLabel* LabelC1 = nullptr;
    QLabel* LabelC2 = nullptr;
    QFrame* PanelSale = nullptr;
    QLabel* LabelHttp = nullptr;
    QLabel* LabelEmail = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* PanelCancel = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

    QImage Picture;  // the title picture as shown
    QImage Original; // as loaded: the source of every sweep
    int SweepColumn = 0;
    int SweepCount = 0;
    uint32_t MaskColor = 0x888888;
    bool Busy = false;
    bool StopFlag = false;
    std::vector<QLabel*> CharLabels; // eight per slogan
    std::vector<QLabel*> NoticeLabels;
    int ScrollOffset = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void BuildSloganCharacters(QLabel* slogan);
    void ShowPicture();
    static void SetLabelColour(QLabel* label, uint32_t colour);
    static uint32_t LabelColour(const QLabel* label);
};

namespace TaloPublic {
// The about box while it is shown; null otherwise.
extern TFormAbout* FormAbout;
} // namespace TaloPublic
