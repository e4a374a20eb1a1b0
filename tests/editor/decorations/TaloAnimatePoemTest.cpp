/*
 * Tests TTaloPoem, the zoom subtitle decoration. It checks the default text and duration, a
 * duration that follows the text record rather than the length the poem was built with, measuring
 * without redrawing, passing style and flags on to the glyph texture, running without a device,
 * and being built by CreateAnimate from an item's record. In these examples a record's life is 352
 * × Speed + 3480 ms. TSevenSecondPoem builds a 10 s poem and then assigns a seven-second record,
 * and Lay calls SetText so that the record is measured and drawn.
 */
#include "TaloAnimatePoem.h"
#include "TaloAnimateTypes.h"

#include "RecordingDx8.h"
#include "TaloPublic.h"
#include "TextFrameSettings.h"
#include "ZoomSubtitle.h"

#include <gtest/gtest.h>

#include <vector>

using namespace TaloAnimate;

namespace {

// A zoom subtitle of 352 × 10 + 3480 = 7000 ms.
TTaloPoemData SevenSeconds() {
    return ZoomSubtitle(3480, "春眠不觉晓");
}

// A subtitle created for 10 s and given the seven-second record.
struct TSevenSecondPoem {
    TSevenSecondPoem() : dx8(MakeRecordingDx8()), poem(dx8.get(), 10000) { poem.AssignData(&data); }
    void Lay() { poem.SetText(data.PoemText, true); }

    TTextFrameSettings settings;
    std::unique_ptr<TkvDx8> dx8;
    const TTaloPoemData data = SevenSeconds();
    // Fields are built in declaration order, so dx8 and data already exist when poem is
    // constructed and handed the record; moving poem above them would pass it an empty device and
    // record.
    TTaloPoem poem;
};

std::vector<uint8_t> AtlasBytes(const TTaloPoem& poem) {
    const auto& texture = *poem.Texture->Texture;
    // The atlas is copied as Width × Height texels of 4 bytes each, so two copies can be compared
    // byte for byte to prove that nothing was redrawn.
    return {texture.Bits(), texture.Bits() + size_t(texture.Width()) * texture.Height() * 4};
}

} // namespace

TEST(TTaloPoem, StartsWithTheDefaultTextAndItsDuration) {
    TTextFrameSettings settings;
    auto dx8 = MakeRecordingDx8();
    TTaloPoem poem(dx8.get(), 4000);
    EXPECT_EQ(poem.Data.PoemText, "雪花\r\n\r\n");
    EXPECT_EQ(poem.Data.Life, 4000);
    EXPECT_EQ(poem.Duration, 4000u);
    ASSERT_TRUE(poem.Texture);
    EXPECT_EQ(poem.Texture->Data, &poem.Data);
    // The frame width of 352 is the same factor that appears in the life formula.
    EXPECT_EQ(poem.FrameWidth, 352);
}

TEST(TTaloPoem, LastsAsLongAsItsTextWhateverItWasCreatedWith) {
    TSevenSecondPoem f;
    TTaloPoem& poem = f.poem;
    auto& dx8 = f.dx8;
    std::vector<int32_t> shown;
    // Records each value the poem reports through the linked display; a life of 7000 ms is
    // reported as 7.
    poem.LinkedLifeDisplay = [&](int32_t seconds) { shown.push_back(seconds); };
    f.Lay();
    EXPECT_EQ(poem.Data.Life, 7000);
    EXPECT_EQ(poem.Duration, 7000u);
    EXPECT_EQ(shown, std::vector<int32_t>{7});

    // Update draws only between BeginFrame and EndScene, and the draw is checked in the recorder.
    dx8->BeginFrame();
    EXPECT_TRUE(poem.Update(3500));
    EXPECT_FALSE(Recorder(*dx8).Draws().empty());
    Recorder(*dx8).Forget();
    // At exactly its duration the frame of progress 0 is drawn: the text is tiny then.
    EXPECT_TRUE(poem.Update(7000));
    ASSERT_GT(poem.Texture->VertexCount, 0);
    for (int v = 0; v < poem.Texture->VertexCount; ++v) {
        EXPECT_FLOAT_EQ(poem.Texture->Vertices[size_t(v)].x, 0);
        EXPECT_FLOAT_EQ(poem.Texture->Vertices[size_t(v)].y, 0);
    }
    // One millisecond past the duration, Update answers false.
    EXPECT_FALSE(poem.Update(7001));
    dx8->EndScene();
}

TEST(TTaloPoem, SetTextWithoutRedrawMeasuresAgainButKeepsTheAtlas) {
    TSevenSecondPoem f;
    TTaloPoem& poem = f.poem;
    const TTaloPoemData& data = f.data;
    f.Lay();
    const std::vector<uint8_t> atlas = AtlasBytes(poem);
    poem.Data.Speed = 20; // 352 × 20 + 3480
    // With redraw false the new speed is measured, but the old text and the atlas both stay.
    poem.SetText("别的字", false);
    EXPECT_EQ(poem.Data.Life, 10520);
    EXPECT_EQ(poem.Duration, 10520u);
    EXPECT_EQ(poem.Data.PoemText, data.PoemText);
    EXPECT_EQ(AtlasBytes(poem), atlas);
    // Wider edges measure wider cells, still without redrawing.
    const int width = poem.Texture->Glyphs[0].CellWidth;
    poem.SetEdgeWidths(9, 9, 9, 9);
    EXPECT_EQ(poem.Texture->Glyphs[0].CellWidth, width + 8);
    EXPECT_EQ(AtlasBytes(poem), atlas);
}

TEST(TTaloPoem, StyleAndStillFlagReachTheTexture) {
    TTextFrameSettings settings;
    auto dx8 = MakeRecordingDx8();
    TTaloPoem poem(dx8.get(), 10000);
    poem.SetOutlineColour(0x00FF00);
    EXPECT_EQ(poem.Data.Style->EdgeColor, 0x00FF00u);
    poem.SetTextureFlag(true);
    EXPECT_TRUE(poem.Texture->Still);
}

TEST(TTaloPoem, WithoutADeviceTheDataStillWorks) {
    TTextFrameSettings settings;
    // Without a device no texture is made, and every call below must still work on the data alone.
    TTaloPoem poem(nullptr, 5000);
    EXPECT_FALSE(poem.Texture);
    const TTaloPoemData data = SevenSeconds();
    poem.AssignData(&data);
    // A null record must be accepted.
    poem.AssignData(nullptr);
    poem.SetText("新的", true);
    EXPECT_EQ(poem.Data.PoemText, "新的");
    EXPECT_EQ(poem.Data.Speed, 10);
    poem.SetTextureFlag(true);
    poem.SetEdgeWidths(1, 1, 1, 1);
    EXPECT_FALSE(poem.Update(100)); // no clock without a device
}

TEST(TTaloPoem, TheTypeTableBuildsASubtitleFromTheItemsRecord) {
    TTextFrameSettings settings;
    auto dx8 = MakeRecordingDx8();
    TaloPublic::TTaloAnimatePar par;
    // Type 35 must build a subtitle, and the same type maps to SubtitleLayer below.
    par.DecorationType = 35;
    const TTaloPoemData data = SevenSeconds();
    TTaloAnimateSource source;
    source.Dx8 = dx8.get();
    source.Duration = 10000;
    source.Par = &par;
    // The Poem field carries the item's record; the poem built from it takes its text and its
    // seven-second life, not the 10 s Duration.
    source.Poem = &data;
    auto decoration = CreateAnimate(source);
    ASSERT_TRUE(decoration);
    auto* poem = dynamic_cast<TTaloPoem*>(decoration.get());
    ASSERT_TRUE(poem);
    EXPECT_EQ(poem->Data.PoemText, data.PoemText);
    EXPECT_EQ(poem->Duration, 7000u);
    EXPECT_GT(poem->Texture->GlyphCapacity, 0);
    EXPECT_EQ(AnimateLayer(35), SubtitleLayer);
}
