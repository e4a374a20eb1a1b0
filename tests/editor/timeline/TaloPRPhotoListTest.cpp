/*
 * Tests the list of source pictures that a timeline program collects, and the writing back of
 * edited paths. Add builds entries and keeps counts and a semicolon-joined path string. Replace
 * changes one entry's path and size and marks it changed. The fixture builds a program with
 * pictures, a video and a transition on track 1 (Track(0)) and a flying decoration on track 4
 * (Track(3)). CollectPhotos fills the list, flying pictures first, each entry holding its item's
 * index and Identity. ApplyPhotos writes changed entries back onto the items they still match and
 * marks the program modified when it writes.
 */
#include "TaloPRPhotoList.h"

#include "Prompt.h"
#include "TaloBaseInterfaceAnimate.h"
#include "TaloBaseInterfacePhoto.h"
#include "TaloFrameFile.h"
#include "TimelineFixtures.h"

#include <gtest/gtest.h>

using timelinefixtures::TTimelineFiles;

namespace {

TEST(PRPhotoList, AddCountsAndJoinsReplaceMarksOnlyTheEntry) {
    TPRPhotoList list;
    list.Add("/f.jpg", false, 0, 2, 0, 7, true, 0, 0);
    list.Add("/a.bmp", true, 0, 0, 5, 0, false, 0, 0);
    list.Add("/b.bmp", false, 3, 0, 6, 0, false, 0, 0);
    // The flying entry counts only as flying. Landscape and portrait are counted among the two
    // still pictures.
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.FlyingCount, 1);
    EXPECT_EQ(list.PictureCount, 2);
    EXPECT_EQ(list.LandscapeCount, 1);
    EXPECT_EQ(list.PortraitCount, 1);
    EXPECT_EQ(list.JoinedPaths, "/f.jpg;/a.bmp;/b.bmp");
    EXPECT_EQ(list.Get(0)->DecorationSlot, 7u);
    EXPECT_EQ(list.Get(2)->PictureIndex, 3);
    // Index Count() and −1 both lie outside and give null.
    EXPECT_EQ(list.Get(list.Count()), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);

    // 640 × 480 is wider than tall, so the entry becomes landscape. Only this entry is marked
    // changed.
    list.Replace(2, "/wide.jpg", 640, 480);
    const TPRPhoto& b = *list.Get(2);
    EXPECT_EQ(b.Path, "/wide.jpg");
    EXPECT_EQ(b.Landscape, 1);
    EXPECT_EQ(b.Width, 640);
    EXPECT_EQ(b.Changed, 1);
    EXPECT_EQ(list.Get(1)->Changed, 0);
    // The counts and the joined paths stay as collected.
    EXPECT_EQ(list.LandscapeCount, 1);
    EXPECT_EQ(list.JoinedPaths, "/f.jpg;/a.bmp;/b.bmp");
    // Index 3 equals Count(), so the call is ignored.
    list.Replace(3, "/x.bmp", 1, 1); // outside: nothing
    EXPECT_EQ(list.Count(), 3);

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.FlyingCount + list.PictureCount + list.LandscapeCount + list.PortraitCount, 0);
    EXPECT_EQ(list.JoinedPaths, "");
}

struct SourcePictures : ::testing::Test {
    TTimelineFiles files;
    TTaloProgramImage timeline{800, 200};
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts scoped{prompts};
    TPRPhotoList list;

    void SetUp() override { TaloPublic::AutoAddExchange = false; }
    // One test fills these global frame lists; they are cleared so later tests start without
    // frames.
    void TearDown() override {
        TaloPublic::FrameListH.clear();
        TaloPublic::FrameListS.clear();
    }
    TTaloIPhoto& Photo(size_t i) { return static_cast<TTaloIPhoto&>(*timeline.Track(0)[i]); }
    // The index in track 1 of the item showing `name`.
    size_t IndexOf(const std::string& name) {
        for (size_t i = 0; i < timeline.Track(0).size(); ++i)
            if (timeline.Track(0)[i]->FileName == files.folder / name) return i;
        // A missing name is reported as a test failure and 0 is returned, so callers go on.
        ADD_FAILURE() << name << " is not on track 1";
        return 0;
    }
    TTaloIAnimate& Decoration(size_t i) {
        return static_cast<TTaloIAnimate&>(*timeline.Track(3)[i]);
    }
    // Two pictures, a video and a transition on track 1; a flying picture of `flyFile`.
    void BuildProgram(const std::string& flyFile) {
        // Files are passed as one CRLF-separated string; the transition at 250 makes the fourth
        // track 1 item.
        timeline.AddToTrack1(0, files.Picture("wide.bmp", 400, 300) + "\r\n" +
                                    files.Video("clip.mpg") + "\r\n" +
                                    files.Picture("tall.bmp", 300, 400) + "\r\n");
        timeline.AddToTrack1(250, files.Exchange("cut.Exc") + "\r\n");
        timeline.AddDecoration(100, 30, files.Flying("fly.Fni", 9000) + "\r\n");
        ASSERT_EQ(timeline.Track(0).size(), 4u);
        ASSERT_EQ(timeline.Track(3).size(), 1u);
        // Each test sets the decoration's flying file itself, since that decides whether it is
        // listed.
        Decoration(0).FlyBmpData->FlyFile = flyFile;
    }
};

TEST_F(SourcePictures, CollectListsFlyingPicturesFirstThenStillPictures) {
    const struct {
        const char* flyFile;
        bool listed;
    } cases[] = {
        {"/media/clip.mpg", false}, {"/media/clip.MPV", false}, {"/media/clip.Dat", false},
        {"/media/fly.jpg", true},   {"/media/fly.GIF", true},   {"/media/fly.jpeg", true},
        {"/media/fly.png", true},   {"/media/fly.tif", true},
    };
    BuildProgram("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flyFile);
        Decoration(0).FlyBmpData->FlyFile = c.flyFile;
        // The same list is collected into on every pass, and the exact-match checks show each pass
        // starts it afresh.
        timeline.CollectPhotos(&list);
        std::vector<std::string> expected;
        if (c.listed) expected.push_back(c.flyFile);
        expected.push_back(files.folder / "wide.bmp");
        expected.push_back(files.folder / "tall.bmp");
        EXPECT_EQ(list.Paths(), expected);
        EXPECT_EQ(list.FlyingCount, c.listed ? 1 : 0);
        EXPECT_EQ(list.LandscapeCount, 1);
        EXPECT_EQ(list.PortraitCount, 1);
        const TPRPhoto& tall = *list.Get(list.Count() - 1);
        EXPECT_EQ(tall.PictureIndex, int(IndexOf("tall.bmp")));
        // The Identity kept as the slot is what lets ApplyPhotos tell later whether the item at
        // that index is still the same one.
        EXPECT_EQ(tall.PictureSlot, Photo(IndexOf("tall.bmp")).Identity);
        EXPECT_EQ(tall.IsFlying, 0);
        if (c.listed) {
            EXPECT_EQ(list.Get(0)->IsFlying, 1);
            EXPECT_EQ(list.Get(0)->DecorationSlot, Decoration(0).Identity);
        }
    }
    // A null list is accepted and nothing is collected.
    timeline.CollectPhotos(nullptr); // nothing without a list
}

TEST_F(SourcePictures, ApplyingTheSamePathMarksTheProgramModified) {
    BuildProgram("/media/fly.jpg");
    timeline.MarkSaved();
    timeline.CollectPhotos(&list);
    // No entry was replaced, so none is changed and nothing is written.
    timeline.ApplyPhotos(&list); // nothing changed: nothing written
    EXPECT_FALSE(timeline.IsModified());

    const std::string same = list.Get(1)->Path;
    // Replace marks the entry changed even with an unchanged path, so it is written and the
    // program counts as modified.
    list.Replace(1, same, 400, 300);
    timeline.ApplyPhotos(&list);
    EXPECT_EQ(Photo(0).FileName, same);
    EXPECT_TRUE(timeline.IsModified());
}

TEST_F(SourcePictures, ApplyWritesFlyingAndStillPicturesBack) {
    BuildProgram("/media/fly.jpg");
    timeline.CollectPhotos(&list);
    const std::string newFly = files.Picture("bird.bmp", 20, 20);
    const std::string newWide = files.Picture("sea.bmp", 320, 200);
    // Entry 0 is the flying picture, because flying pictures come first; entry 1 is wide.bmp.
    list.Replace(0, newFly, 20, 20);
    list.Replace(1, newWide, 320, 200);
    timeline.ApplyPhotos(&list);
    EXPECT_EQ(Decoration(0).FlyBmpData->FlyFile, newFly);
    EXPECT_EQ(Photo(0).FileName, newWide);
    IndexOf("tall.bmp"); // still there
}

TEST_F(SourcePictures, LandscapeReplacedByPortraitGetsAPortraitFrame) {
    TaloFrame::TFrameFile frame;
    frame.Picture = timelinefixtures::Filled(80, 60, 0x00FF00);
    const std::string landscapeFrame = files.folder / "wide.Hfm";
    const std::string portraitFrame = files.folder / "tall.Sfm";
    ASSERT_TRUE(TaloFrame::SaveFrameFile(landscapeFrame, frame));
    ASSERT_TRUE(TaloFrame::SaveFrameFile(portraitFrame, frame));
    // One landscape frame (Hfm) and one portrait frame (Sfm) are the only choices, so the switch
    // is plain to see.
    TaloPublic::FrameListH = {landscapeFrame};
    TaloPublic::FrameListS = {portraitFrame};
    BuildProgram("");
    Photo(0).SetFile(landscapeFrame);
    ASSERT_EQ(Photo(0).FrameFile, landscapeFrame);
    ASSERT_EQ(Photo(0).Landscape, 1);
    const std::string composedBefore = Photo(0).ComposedFile;

    timeline.CollectPhotos(&list);
    // 200 × 300 is taller than wide, so applying this must swap the landscape frame for the
    // portrait one and compose the picture again.
    list.Replace(0, files.Picture("portrait.bmp", 200, 300), 200, 300);
    timeline.ApplyPhotos(&list);
    EXPECT_EQ(Photo(0).Landscape, 0);
    EXPECT_EQ(Photo(0).FrameFile, portraitFrame);
    EXPECT_EQ(Photo(0).MaskFile, portraitFrame);
    talo::TBitmap composed;
    ASSERT_TRUE(ZonFiles::LoadBmpFile(Photo(0).ComposedFile, composed));
    // The composed picture is rebuilt at the program's frame width.
    EXPECT_EQ(composed.Width(), TaloPublic::AviFrameWidth);
}

TEST_F(SourcePictures, ApplyStopsAtTheFirstEntryWhoseItemIsGone) {
    timeline.AddToTrack1(0, files.Picture("p0.bmp") + "\r\n" + files.Picture("p1.bmp") + "\r\n" +
                                files.Picture("p2.bmp") + "\r\n");
    ASSERT_EQ(timeline.Track(0).size(), 3u);
    timeline.CollectPhotos(&list);
    for (int i = 0; i < 3; ++i)
        list.Replace(i, files.Picture("n" + std::to_string(i) + ".bmp"), 400, 300);

    // Item 1 is deleted: item 2 moves to index 1, where entry 1 finds another item.
    timeline.Track(0)[1]->MarkForDeletion();
    timeline.DeleteItem(timeline.Track(0)[1].get());
    ASSERT_EQ(timeline.Track(0).size(), 2u);
    timeline.MarkSaved();
    timeline.ApplyPhotos(&list);
    EXPECT_EQ(Photo(0).FileName, files.folder / "n0.bmp");
    EXPECT_EQ(Photo(1).FileName, files.folder / "p2.bmp");
    EXPECT_TRUE(timeline.IsModified());
}

TEST_F(SourcePictures, AnItemMadeAfterCollectingNeverMatchesAnOldEntry) {
    timeline.AddToTrack1(0, files.Picture("p0.bmp") + "\r\n");
    timeline.CollectPhotos(&list);
    list.Replace(0, files.Picture("n0.bmp"), 400, 300);
    // The item is freed and a new one takes its place (perhaps at the same address).
    timeline.ClearTrack(1);
    timeline.AddToTrack1(0, files.Picture("q0.bmp") + "\r\n");
    timeline.MarkSaved();
    timeline.ApplyPhotos(&list);
    EXPECT_EQ(Photo(0).FileName, files.folder / "q0.bmp");
    EXPECT_FALSE(timeline.IsModified());
}

TEST_F(SourcePictures, EntriesWithoutSlotOrOutsideTheTrackAreSkipped) {
    timeline.AddToTrack1(0, files.Picture("p0.bmp") + "\r\n");
    // Three handmade entries with no matching item come before the collected one; they must be
    // passed over without ending the pass.
    list.Add("/x.bmp", true, 5, 0, 99, 0, false, 0, 0); // index outside track 1
    list.Add("/y.bmp", true, 0, 0, 0, 0, false, 0, 0);  // no slot
    list.Add("/z.bmp", true, 0, 0, 0, 3, true, 0, 0);   // flying, index outside track 4
    TPRPhotoList collected;
    timeline.CollectPhotos(&collected);
    for (const TPRPhoto& entry : collected.Entries)
        list.Entries.push_back(entry);
    const std::string replacement = files.Picture("n0.bmp");
    for (int i = 0; i < list.Count(); ++i)
        list.Replace(i, i == 3 ? replacement : "/none.bmp", 400, 300);
    timeline.MarkSaved();
    timeline.ApplyPhotos(&list);
    EXPECT_EQ(Photo(0).FileName, replacement); // the skipped entries did not stop the pass
}

} // namespace
