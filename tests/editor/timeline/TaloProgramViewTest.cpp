#include "TaloProgramView.h"

#include "Prompt.h"
#include "TaloBaseInterfaceAnimate.h"
#include "TaloImage.h"
#include "TaloItemWidget.h"
#include "TimelineFixtures.h"

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QToolTip>
#include <gtest/gtest.h>

using timelinefixtures::TTimelineFiles;

namespace {

struct ProgramView : ::testing::Test {
    TTimelineFiles files;
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts scoped{prompts};
    QWidget panel;
    TTaloProgramImage timeline{800, 200};
    std::unique_ptr<TTaloProgramView> view;

    void SetUp() override {
        panel.resize(800, 200);
        view = std::make_unique<TTaloProgramView>(timeline, &panel);
    }
    void TearDown() override {
        view.reset();
        TaloPublic::RulerUnit = 1;
    }

    bool Drop(int x, int y, const std::string& files) {
        QMimeData data;
        data.setData(TaloPathsMimeType, QByteArray::fromStdString(files));
        QDropEvent event(QPointF(x, y), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                         Qt::NoModifier);
        return view->SurfaceDragDrop(event);
    }

    TTaloItemWidget* WidgetAt(int x, int y) const {
        return dynamic_cast<TTaloItemWidget*>(view->Surface()->childAt(x, y));
    }
    // A mouse event at surface point (x, y) to `widget`: the widget pressed gets the moves and
    // the release, as Qt sends them.
    void Mouse(QWidget* widget, QEvent::Type type, int x, int y,
               Qt::MouseButton button = Qt::LeftButton) {
        const QPointF at = widget->mapFrom(view->Surface(), QPoint(x, y));
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, widget->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }
    // A press at (x, y) on the widget there, moves to each x of `path` and the release at the
    // last: a click without a path, a drag along the track with one.
    void Gesture(int x, int y, const std::vector<int>& path = {},
                 Qt::MouseButton button = Qt::LeftButton) {
        QWidget* widget = WidgetAt(x, y);
        ASSERT_NE(widget, nullptr) << x << "," << y;
        Mouse(widget, QEvent::MouseButtonPress, x, y, button);
        for (int to : path)
            Mouse(widget, QEvent::MouseMove, to, y, button);
        Mouse(widget, QEvent::MouseButtonRelease, path.empty() ? x : path.back(), y, button);
    }
    // The tip a widget shows at (x, y); empty for none.
    QString TipAt(QWidget* widget, int x, int y) {
        QToolTip::hideText();
        const QPoint at = widget->mapFrom(view->Surface(), QPoint(x, y));
        QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QCoreApplication::sendEvent(widget, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    // A decoration of track 4 laid down by hand.
    TTaloIBaseAnimate* AddDecoration(int start, int length, int top) {
        auto item = std::make_unique<TTaloIAnimate>(&timeline);
        item->SetHeight(TTrackGeometry::DecorationHeight);
        item->SetTop(top);
        item->SetStart(start);
        item->SetLength(length);
        item->Caption = "d" + std::to_string(start / 1000);
        TTaloIBaseAnimate& added = timeline.AppendItem(4, std::move(item));
        timeline.OrderTrack4();
        added.Show();
        return &added;
    }
    // The play cursor and range out of the way of the items.
    void ArmAside() {
        timeline.Arm->SetRangeEnd(TaloPublic::UnitsToMs(700));
        timeline.SetCursorTime(TaloPublic::UnitsToMs(700));
    }
    // Rows of decorations at "10秒", y 45: a 1.5 s one and a 50 s one both at 100 s, so that the
    // short one has no pixel of its own.
    std::pair<TTaloIBaseAnimate*, TTaloIBaseAnimate*> DecorationsStartingTogether() {
        panel.show();
        TaloPublic::RulerUnit = 5;
        ArmAside();
        return {AddDecoration(100000, 1500, 40), AddDecoration(100000, 50000, 40)};
    }
};

TEST_F(ProgramView, FillsThePanelAndLaysTheTracksOut) {
    EXPECT_EQ(view->size(), QSize(800, 200));
    EXPECT_EQ(timeline.ScrollBarHeight, 12);
    EXPECT_EQ(timeline.Tracks.Track1Top, 138);
    EXPECT_EQ(view->Surface()->width(), timeline.SurfaceWidthPx);
    EXPECT_EQ(view->RulerImage()->width(), 1600) << "twice the visible width";
    timeline.Remeasure(); // an empty program is one screen wide
    EXPECT_EQ(timeline.SurfaceWidthPx, 800);
    EXPECT_FALSE(view->Thumb()->isVisibleTo(view.get())) << "nothing to scroll";
}

TEST_F(ProgramView, DroppedFilesBecomeItemWidgetsOnTheirTracks) {
    TaloPublic::AutoAddExchange = false;
    EXPECT_TRUE(Drop(100, timeline.Tracks.Track1Top + 5, files.Picture("a.bmp") + "\r\n"));
    EXPECT_TRUE(Drop(50, timeline.Tracks.Track2Top + 5, files.Music("song.mp3") + "\r\n"));
    EXPECT_FALSE(Drop(50, timeline.Tracks.Track3Top + 5, files.Picture("b.bmp") + "\r\n"));
    ASSERT_EQ(timeline.Track(0).size(), 1u);
    ASSERT_EQ(timeline.Track(1).size(), 1u);
    for (const TTaloIBaseAnimate* item : {timeline.Track(0)[0].get(), timeline.Track(1)[0].get()}) {
        auto* widget = dynamic_cast<TTaloItemWidget*>(item->View());
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget(), view->Surface());
        EXPECT_EQ(widget->geometry(),
                  QRect(item->BoxLeft, item->BoxTop, item->BoxWidth, item->BoxHeight));
        EXPECT_TRUE(widget->isVisibleTo(view->Surface()));
    }
}

// A drag entering over the ruler is refused there but still followed, so it can be dropped on
// the track it reaches next; a drag without browser paths is refused as it enters.
TEST_F(ProgramView, ADragEnteringOverTheRulerIsFollowedToTheTracks) {
    QMimeData paths, text;
    paths.setData(TaloPathsMimeType, QByteArray::fromStdString(files.Picture("a.bmp") + "\r\n"));
    text.setText("a.bmp");
    const QPointF ruler(100, 5), track1(100, timeline.Tracks.Track1Top + 5);
    const auto send = [this](QDropEvent&& event) {
        event.setAccepted(false);
        QCoreApplication::sendEvent(view->Surface(), &event);
        return event.isAccepted();
    };
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    EXPECT_TRUE(send(QDragEnterEvent(ruler.toPoint(), actions, &paths, Qt::LeftButton, {})));
    EXPECT_FALSE(send(QDragMoveEvent(ruler.toPoint(), actions, &paths, Qt::LeftButton, {})));
    EXPECT_TRUE(send(QDragMoveEvent(track1.toPoint(), actions, &paths, Qt::LeftButton, {})));
    EXPECT_FALSE(send(QDragEnterEvent(track1.toPoint(), actions, &text, Qt::LeftButton, {})));
}

TEST_F(ProgramView, ScrollingToTheEndPutsTheThumbAtTheRight) {
    auto decoration = std::make_unique<TTaloIAnimate>(&timeline);
    decoration->SetLength(800000); // ten screens, and one more after the end
    timeline.AppendItem(4, std::move(decoration));
    timeline.Remeasure();
    timeline.ScrollTo(1 << 30);
    EXPECT_EQ(timeline.ScrollOffset, timeline.SurfaceWidthPx - 800);
    EXPECT_EQ(view->Surface()->x(), -timeline.ScrollOffset);
    EXPECT_TRUE(view->Thumb()->isVisibleTo(view.get()));
    EXPECT_EQ(view->Thumb()->x() + view->Thumb()->width(), 800);
    EXPECT_LE(view->RulerLeft(), timeline.ScrollOffset);
    EXPECT_GE(view->RulerLeft() + view->RulerImage()->width(), timeline.ScrollOffset + 800);
}

TEST_F(ProgramView, ItemsAndTheTimelineGoToTheRecycleBin) {
    TaloPublic::AutoAddExchange = false;
    Drop(0, timeline.Tracks.Track1Top + 5, files.Picture("a.bmp") + "\r\n");
    Drop(0, timeline.Tracks.Track2Top + 5, files.Music("song.mp3") + "\r\n");
    QObject* itemWidget = dynamic_cast<QObject*>(timeline.Track(0)[0]->View());
    auto* recyclable = dynamic_cast<TTaloRecyclable*>(itemWidget);
    ASSERT_NE(recyclable, nullptr);
    ASSERT_TRUE(recyclable->CanRecycle());
    recyclable->Recycle();
    EXPECT_EQ(timeline.PendingDeletion, timeline.Track(0)[0].get());
    timeline.AnimateTransitions();
    EXPECT_TRUE(timeline.Track(0).empty());

    auto* bin = dynamic_cast<TTaloRecyclable*>(static_cast<QObject*>(view.get()));
    ASSERT_NE(bin, nullptr);
    timeline.BackgroundMouseDown(5);
    EXPECT_FALSE(bin->CanRecycle()) << "the ruler is no track";
    timeline.BackgroundMouseDown(timeline.Tracks.Track2Top + 5);
    ASSERT_TRUE(bin->CanRecycle());
    bin->Recycle();
    EXPECT_TRUE(timeline.Track(1).empty());
}

TEST_F(ProgramView, PreviewShowsTheSelectedPictureAndTheRubberBand) {
    TTaloImage preview;
    preview.resize(352, 288);
    QAction savePhoto(QStringLiteral("保存照片位置"));
    view->BindPreview(&preview, &savePhoto);
    EXPECT_FALSE(savePhoto.isVisible());
    TaloPublic::AutoAddExchange = false;
    Drop(0, timeline.Tracks.Track1Top + 5, files.Picture("a.bmp") + "\r\n");
    timeline.SetSelected(timeline.Track(0)[0].get());
    EXPECT_TRUE(savePhoto.isVisible());
    EXPECT_EQ(preview.Picture().size(), QSize(352, 288));
    const QImage shown = preview.Picture();
    const ZonFiles::TRect band{10, 10, 100, 80};
    view->ShowRubberBand(&band);
    EXPECT_NE(preview.Picture(), shown);
    view->ShowRubberBand(nullptr);
    EXPECT_EQ(preview.Picture(), shown);
    timeline.SetSelected(nullptr);
    EXPECT_FALSE(savePhoto.isVisible());
    view->BindPreview(nullptr, nullptr);
}

TEST_F(ProgramView, ArmControlsFollowTheCursorAndRange) {
    timeline.Arm->SetRangeEnd(30000);
    timeline.Arm->SetRangeStart(10000);
    timeline.SetCursorTime(20000);
    EXPECT_EQ(timeline.Arm->CursorPx, 200);
    // The controls are children of the surface at the arm's places.
    const auto children = view->Surface()->findChildren<TTaloImage*>(Qt::FindDirectChildrenOnly);
    bool lineFound = false;
    for (TTaloImage* child : children)
        if (child->width() == TTaloArm::LineWidth && child->x() == timeline.Arm->LineLeft)
            lineFound = true;
    EXPECT_TRUE(lineFound);
}

// At every ruler unit a press on track 1 reaches the item whose time is under the mouse,
// whichever item was clicked (and raised) before: at a coarse unit an item narrower than 15 px
// is drawn wider only where no other item's time lies. A drag from there changes that item
// alone.
TEST_F(ProgramView, APressTakesTheItemWhoseTimeIsUnderTheMouse) {
    const std::string a = files.Picture("a.bmp");
    files.Exchange("cut.Exc");
    // A click highlights an item and raises it, as the editor's colours tell it from the others.
    const ZonFiles::TColor highlight = TaloPublic::HeighLightColor;
    TaloPublic::HeighLightColor = 0x00FF99;
    panel.show();
    const int y = timeline.Tracks.Track1Top + 5;
    const auto itemAt = [this](int x, int y) -> TTaloIBaseAnimate* {
        auto* widget = dynamic_cast<TTaloItemWidget*>(view->Surface()->childAt(x, y));
        return widget ? widget->Item() : nullptr;
    };
    const auto lengths = [this] {
        std::vector<int> result;
        for (const auto& item : timeline.Track(0))
            result.push_back(item->Length);
        return result;
    };
    // The program P 0-10 s, T 10-18 s, P 18-28 s, T 28-36 s, P 36-46 s, with the play cursor
    // out of the way.
    const auto build = [&] {
        timeline.Clear();
        ASSERT_TRUE(Drop(0, y, a + "\r\n" + a + "\r\n" + a + "\r\n"));
        ASSERT_EQ(timeline.Track(0).size(), 5u);
        ASSERT_EQ(timeline.Track(0).back()->EndTime, 46000);
        timeline.Arm->SetRangeEnd(TaloPublic::UnitsToMs(700));
        timeline.SetCursorTime(TaloPublic::UnitsToMs(700));
    };
    for (int unit : {1, 4, 5}) {
        SCOPED_TRACE("unit " + std::to_string(unit));
        TaloPublic::RulerUnit = static_cast<int16_t>(unit);
        build();
        const TTaloTrack& track = timeline.Track(0);
        // Each pixel of each item's time, and the box drawn on after the last one.
        struct TProbe {
            int x;
            size_t item;
        };
        std::vector<TProbe> probes;
        for (size_t i = 0; i < track.size(); ++i) {
            const int from = TaloPublic::MsToUnits(track[i]->StartTime);
            const int to = TaloPublic::MsToUnits(track[i]->EndTime);
            for (int x = from; x < to; ++x)
                probes.push_back({x, i});
        }
        const int lastEnd = TaloPublic::MsToUnits(track.back()->EndTime);
        for (int x = lastEnd; x < TaloPublic::MsToUnits(36000) + 15; ++x)
            probes.push_back({x, track.size() - 1});

        for (size_t clicked = 0; clicked <= track.size(); ++clicked) {
            timeline.SetSelected(clicked < track.size() ? track[clicked].get() : nullptr);
            for (const TProbe& probe : probes)
                EXPECT_EQ(itemAt(probe.x, y), track[probe.item].get())
                    << "x " << probe.x << ", item " << probe.item << " clicked before";
        }

        // A drag along the track from the first and the last pixel of each item's time, and
        // from just past a clicked item's end, after that item was clicked.
        for (size_t i = 0; i < track.size(); ++i) {
            for (bool first : {true, false}) {
                build();
                const int x = first ? TaloPublic::MsToUnits(track[i]->StartTime)
                                    : TaloPublic::MsToUnits(track[i]->EndTime) - 1;
                SCOPED_TRACE("x " + std::to_string(x) + ", item " + std::to_string(i));
                if (i > 0) timeline.SetSelected(track[i - 1].get());
                const std::vector<int> before = lengths();
                TTaloIBaseAnimate* item = itemAt(x, y);
                ASSERT_EQ(item, track[i].get());
                TItemMouse mouse;
                mouse.X = x - item->BoxLeft, mouse.Y = 5;
                item->MouseDown(TItemButton::Left, mouse);
                EXPECT_EQ(timeline.Selected, item);
                mouse.Shift.ButtonHeld = true;
                for (int step = 1; step <= 2; ++step) {
                    mouse.X = x + step - item->BoxLeft;
                    item->MouseMove(mouse);
                }
                item->MouseUp(mouse);
                const std::vector<int> after = lengths();
                ASSERT_EQ(after.size(), before.size());
                for (size_t j = 0; j < after.size(); ++j)
                    EXPECT_TRUE(j == i || after[j] == before[j])
                        << "item " << j << ": " << before[j] << " -> " << after[j];
            }
        }
    }
    TaloPublic::RulerUnit = 1;
    TaloPublic::HeighLightColor = highlight;
}

// At "10秒" a 3 s transition between two pictures is shorter than the pixel where the next
// picture's time begins, and has no pixel of its own. A press there takes the picture drawn
// there, or the selected item when it lies there: a right press, a drag or a drop on the bin
// after a click takes what that click selected. Only a click on the selected item moves the
// selection on to the next item lying there, which is then drawn a pixel wide and named in the
// tip there.
TEST_F(ProgramView, AtACoarseUnitAnEditTakesTheSelectedItemAndClicksMoveOnThroughTheHidden) {
    const std::string a = files.Picture("a.bmp");
    files.Exchange("cut.Exc");
    panel.show();
    TaloPublic::RulerUnit = 5;
    const int y = timeline.Tracks.Track1Top + 5;
    ASSERT_TRUE(Drop(0, y, a + "\r\n" + a + "\r\n" + a + "\r\n"));
    const TTaloTrack& track = timeline.Track(0);
    ASSERT_EQ(track.size(), 5u);
    track[1]->SetLength(3000);
    timeline.PackTrack1();
    ArmAside();
    TTaloIBaseAnimate *transition = track[1].get(), *picture = track[2].get();
    ASSERT_EQ(transition->BoxWidth, 0) << "10-13 s, where the picture at 13 s is drawn";
    ASSERT_EQ(picture->BoxLeft, 1);
    TTaloIBaseAnimate* opened = nullptr;
    view->OnItemDialog = [&](TTaloIBaseAnimate& item, int, int) { opened = &item; };

    timeline.SetSelected(nullptr);
    Gesture(1, y);
    EXPECT_EQ(timeline.Selected, picture) << "the item drawn there";
    Gesture(1, y, {}, Qt::RightButton);
    EXPECT_EQ(opened, picture);
    EXPECT_EQ(timeline.Selected, picture) << "a right press moves nothing on";
    EXPECT_EQ(TipAt(WidgetAt(1, y), 1, y), QStringLiteral("cut.Exc\n▶ a.bmp"));

    const TTaloIBaseAnimate* clicked[] = {transition, picture, transition};
    for (const TTaloIBaseAnimate* item : clicked) {
        Gesture(1, y);
        EXPECT_EQ(timeline.Selected, item);
        EXPECT_EQ(transition->BoxWidth, item == transition ? 1 : 0);
        ASSERT_NE(WidgetAt(1, y), nullptr);
        EXPECT_EQ(WidgetAt(1, y)->Item(), item) << "the selected item is drawn on top";
    }
    EXPECT_EQ(TipAt(WidgetAt(1, y), 1, y), QStringLiteral("▶ cut.Exc\na.bmp"));
    Gesture(1, y, {}, Qt::RightButton);
    EXPECT_EQ(opened, transition);
    Gesture(0, y);
    EXPECT_EQ(timeline.Selected, track[0].get()) << "a press elsewhere takes the item drawn";
    EXPECT_EQ(transition->BoxWidth, 0);

    // The picture clicked, then pressed again and carried to the bin: the bin takes it.
    Gesture(1, y);
    ASSERT_EQ(timeline.Selected, picture);
    QWidget* pressed = WidgetAt(1, y);
    Mouse(pressed, QEvent::MouseButtonPress, 1, y);
    auto* recyclable = dynamic_cast<TTaloRecyclable*>(pressed);
    ASSERT_NE(recyclable, nullptr);
    ASSERT_TRUE(recyclable->CanRecycle());
    recyclable->Recycle();
    EXPECT_EQ(timeline.PendingDeletion, picture);
    TaloPublic::RulerUnit = 1;
}

// Decorations: a 1.5 s decoration that starts with a 50 s one in the same rows has no pixel of
// its own. A drag after a click on the longer one trims that one, and leaves the short one where
// it was.
TEST_F(ProgramView, AtACoarseUnitADragAfterAClickTakesTheItemClicked) {
    const auto [shortOne, longOne] = DecorationsStartingTogether();
    const int y = 45;
    ASSERT_EQ(shortOne->BoxWidth, 0);
    ASSERT_EQ(longOne->BoxLeft, 10);
    Gesture(10, y);
    ASSERT_EQ(timeline.Selected, longOne);
    Gesture(10, y, {12});
    EXPECT_EQ(shortOne->StartTime, 100000);
    EXPECT_EQ(longOne->StartTime, 120000) << "its left edge, trimmed by 20 s";
    EXPECT_EQ(longOne->EndTime, 150000);
}

// At "10秒" a 1.5 s decoration at 100 s inside one from 50 to 250 s in the same rows has no pixel
// of its own: clicks on the pixel of its time reach it, and it is then opened and dragged like
// any other, the longer one staying where it is, at the same ruler unit.
TEST_F(ProgramView, ADecorationInsideALongerOneIsReachedAtItsTime) {
    panel.show();
    TaloPublic::RulerUnit = 5;
    ArmAside();
    const int y = 45;
    TTaloIBaseAnimate* longOne = AddDecoration(50000, 200000, 40);
    TTaloIBaseAnimate* shortOne = AddDecoration(100000, 1500, 40);
    ASSERT_EQ(shortOne->BoxWidth, 0);
    ASSERT_EQ(shortOne->BoxLeft, 10);
    TTaloIBaseAnimate* opened = nullptr;
    view->OnItemDialog = [&](TTaloIBaseAnimate& item, int, int) { opened = &item; };

    Gesture(10, y);
    EXPECT_EQ(timeline.Selected, longOne);
    Gesture(10, y);
    EXPECT_EQ(timeline.Selected, shortOne);
    EXPECT_EQ(shortOne->BoxWidth, 1);
    Gesture(10, y, {}, Qt::RightButton);
    EXPECT_EQ(opened, shortOne);
    Gesture(10, y, {14});
    EXPECT_EQ(shortOne->StartTime, 140000);
    EXPECT_EQ(shortOne->Length, 1500);
    EXPECT_EQ(longOne->StartTime, 50000);
    EXPECT_EQ(longOne->Length, 200000);
    EXPECT_EQ(TaloPublic::RulerUnit, 5);
    TaloPublic::RulerUnit = 1;
}

// A press may reach a widget other than the taken item's own (the item drawn under the selected
// one): its drag and its drop on the bin still go to the item the press took.
TEST_F(ProgramView, TheDragAndTheBinGoToTheItemThePressTook) {
    const auto [shortOne, longOne] = DecorationsStartingTogether();
    const int y = 45;
    timeline.SetSelected(shortOne);
    auto* under = dynamic_cast<QWidget*>(longOne->View());
    ASSERT_NE(under, nullptr);
    for (QWidget* widget : {static_cast<QWidget*>(WidgetAt(10, y)), under}) {
        ASSERT_NE(widget, nullptr);
        const int from = shortOne->BoxLeft;
        Mouse(widget, QEvent::MouseButtonPress, from, y);
        Mouse(widget, QEvent::MouseMove, from + 1, y);
        Mouse(widget, QEvent::MouseButtonRelease, from + 1, y);
        EXPECT_EQ(shortOne->BoxLeft, from + 1);
        EXPECT_EQ(longOne->StartTime, 100000);
        EXPECT_EQ(longOne->Length, 50000);
        timeline.SetSelected(shortOne);
    }
    Mouse(under, QEvent::MouseButtonPress, shortOne->BoxLeft, y);
    dynamic_cast<TTaloRecyclable*>(under)->Recycle();
    EXPECT_EQ(timeline.PendingDeletion, shortOne);
}

// At "1秒" a 10 s picture before a transition is a 10-px box: its middle is its body, and only
// its right edge trims it, by the time the mouse moved, off the ruler's grid as the length is.
TEST_F(ProgramView, AtOneSecondANarrowBoxIsGrabbedByItsBodyAndTrimmedByTheMousesTime) {
    const std::string a = files.Picture("a.bmp");
    files.Exchange("cut.Exc");
    panel.show();
    TaloPublic::RulerUnit = 4;
    const int y = timeline.Tracks.Track1Top + 5;
    const struct {
        const char* name;
        int length, x, to, expected;
    } cases[] = {
        {"the middle of a 10-px box", 10000, 5, 7, 10000},
        {"the right edge of a 10-px box", 10000, 8, 10, 12000},
        {"the right edge of a 7152-ms picture", 7152, 6, 8, 9152},
    };
    for (const auto& c : cases) {
        timeline.Clear();
        ASSERT_TRUE(Drop(0, y, a + "\r\n" + a + "\r\n"));
        const TTaloTrack& track = timeline.Track(0);
        ASSERT_EQ(track.size(), 3u);
        track[0]->SetLength(c.length);
        timeline.PackTrack1();
        ArmAside();
        ASSERT_EQ(track[0]->BoxWidth, TaloPublic::MsToUnits(c.length)) << c.name;
        Gesture(c.x, y, {c.to});
        EXPECT_EQ(track[0]->Length, c.expected) << c.name;
    }
    TaloPublic::RulerUnit = 1;
}

TEST_F(ProgramView, MarkersShowTheirShapeAndNotTheirKeyColour) {
    TTaloImage* start = nullptr;
    for (TTaloImage* child : view->Surface()->findChildren<TTaloImage*>())
        if (child->toolTip() == QStringLiteral("播放开始")) start = child;
    ASSERT_NE(start, nullptr);
    const QRegion visible = start->mask();
    EXPECT_TRUE(visible.contains(QPoint(25, 5)));  // the marker's square
    EXPECT_FALSE(visible.contains(QPoint(0, 18))); // the key colour around it
    EXPECT_FALSE(visible.contains(QPoint(2, 2)));
}

} // namespace
