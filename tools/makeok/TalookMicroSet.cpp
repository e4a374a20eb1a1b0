/*
 * Builds the fine-tune dialog and fills its grid. LoadMarks parses the memo's text into the
 * dialog's own lyric model. It turns each mark of the given model into a TsOkState holding the
 * lyric of the line it names and its start and end times. FillGrid then writes those states to the
 * table. The memo must hold the lyric text before LoadMarks is called, because the marks' line
 * numbers are read against that text.
 */
#include "TalookMicroSet.h"

#include "TextCodec.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

TFormOkMicroSet::TFormOkMicroSet(QWidget* parent) : QDialog(parent) {
    setObjectName("FormOkMicroSet");
    setWindowTitle(QStringLiteral("微调字幕"));
    resize(620, 400);
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName("Memo1");
    StringGridStates = new QTableWidget(0, 4);
    StringGridStates->setObjectName("StringGridStates");
    StringGridStates->setHorizontalHeaderLabels({"序号", "歌词", "开始时间", "结束时间"});
    StringGridStates->verticalHeader()->hide();
    StringGridStates->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The grid only shows marks. Its cells cannot be edited.
    StringGridStates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int column = 0; column < 4; ++column)
        StringGridStates->setColumnWidth(column, ColumnWidths[column]);
    Panel1 = new QWidget;
    Panel1->setObjectName("Panel1");
    BitBtnClose = new QPushButton(QStringLiteral("关闭"), Panel1);
    BitBtnClose->setObjectName("BitBtnClose");
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::accept);
    auto* panel = new QVBoxLayout(Panel1);
    panel->addStretch(1);
    panel->addWidget(BitBtnClose);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addWidget(StringGridStates, 1);
    layout->addWidget(Panel1);
}

void TFormOkMicroSet::LoadMarks(const TTaloOkDemoer& model, int32_t musicLength) {
    // The memo's text is converted to GBK, as the model keeps it, before it is split into lines.
    lines_ = SplitOkText(talo::Utf8ToGbkOnly(Memo1->toPlainText().toStdString()));
    model_.ClearLines();
    model_.ClearMarks();
    model_.SetLines(lines_);
    states_.clear();
    // The upper track comes first, then the lower track. Their Track numbers are 1 and 2.
    const struct {
        const std::vector<TTaloOkMark>& marks;
        const std::vector<OkLine>& lines;
        int track;
    } tracks[] = {{model.UpperMarks, model_.UpperLines, 1},
                  {model.LowerMarks, model_.LowerLines, 2}};
    for (const auto& track : tracks) {
        for (size_t i = 0; i < track.marks.size(); ++i) {
            const TTaloOkMark& mark = track.marks[i];
            TsOkState state;
            state.Index = int(i);
            state.Time = state.StartTime = mark.Time;
            state.Line = mark.Line;
            state.Pos = mark.Pos;
            state.Track = track.track;
            // A damaged file's mark may name no line.
            if (ValidOkLine(track.lines, mark.Line)) {
                // The lyric without its singer tag ("男:").
                const OkLine& line = track.lines[size_t(mark.Line)];
                // Taking the min keeps substr in range when the singer tag is longer than the
                // text.
                state.Lyric = talo::GbkOnlyToUtf8(line.Text.substr(
                    std::min(line.SingerTag.size(), line.Text.size())));
            }
            // A mark ends where the next mark of its track starts. The last mark ends at
            // musicLength. For example, marks at 0 and 1500 with a length of 3000 give 0–1500 and
            // 1500–3000.
            state.EndTime = i + 1 < track.marks.size() ? track.marks[i + 1].Time : musicLength;
            states_.push_back(std::move(state));
        }
    }
    FillGrid();
}

void TFormOkMicroSet::FillGrid() {
    // One empty row stands for no marks.
    StringGridStates->setRowCount(std::max<int>(int(states_.size()), 1));
    StringGridStates->clearContents();
    for (int row = 0; row < int(states_.size()); ++row) {
        const TsOkState& state = states_[size_t(row)];
        // The number shown is the grid row, which runs on across both tracks. It is not
        // state.Index, which starts again at 0 for the lower track.
        const QString cells[4] = {QString::number(row), Q(state.Lyric),
                                  QString::number(state.StartTime), QString::number(state.EndTime)};
        for (int column = 0; column < 4; ++column)
            StringGridStates->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    // The lyric column widens to its longest lyric, so no lyric is cut short.
    StringGridStates->resizeColumnToContents(1);
    // The lyric column is never narrower than its starting width of 45.
    StringGridStates->setColumnWidth(1,
                                     std::max(ColumnWidths[1], StringGridStates->columnWidth(1)));
}
