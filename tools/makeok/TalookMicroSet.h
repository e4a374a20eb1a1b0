// TFormOkMicroSet, the fine-tune dialog "微调字幕" of the karaoke timing tool: the lyric text
// beside a grid of every timing mark, the upper track's first, each with its line's text and
// the time it starts and ends. It shows the marks; it changes nothing; "关闭" closes it.
#pragma once

#include "TaloOKTYPE.h"

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// One mark as the grid shows it.
struct TsOkState {
    int Index = 0; // of the mark in its track
    int32_t Time = 0;
    int16_t Line = 0;
    int16_t Pos = 0;
    int Track = 1;     // 1 upper, 2 lower
    std::string Lyric; // UTF-8: the text of the mark's line
    int32_t StartTime = 0;
    int32_t EndTime = 0; // the next mark of the track, the music's length after the last
};

class TFormOkMicroSet : public QDialog {
public:
    static constexpr int ColumnWidths[4] = {38, 45, 69, 69};

    explicit TFormOkMicroSet(QWidget* parent = nullptr);

    // One state per mark of `model`, read against the lines of the memo's text; the last mark of
    // a track ends at `musicLength` (milliseconds).
    void LoadMarks(const TTaloOkDemoer& model, int32_t musicLength);
    void FillGrid();
    const std::vector<TsOkState>& States() const { return states_; }

    QPlainTextEdit* Memo1 = nullptr;
    QTableWidget* StringGridStates = nullptr;
    QWidget* Panel1 = nullptr; // holds the close button
    QPushButton* BitBtnClose = nullptr;

private:
    std::vector<TsOkState> states_;
    std::vector<std::string> lines_;
    TTaloOkDemoer model_;
};
