/*
 * Tests the packed alpha mask file (.bbb) and how particle papers load their texture lists. In a
 * packed file two int16 dimensions come first, then 128 × 128 mask bytes. LoadPackedAlphaTexture
 * accepts only that size and a full-length file, and it places each mask byte in the alpha of a
 * 32-bit texel. TTexturedPaper replaces SetTextureNames, so a test sets the texture count and the
 * packed flag through static fields before CreateParticles runs. LoadList sets those fields and
 * passes a CR LF separated list of file names.
 */
#include "TaloAnimatePacked.h"
#include "TaloAnimatePaper.h"

#include "RecordingDx8.h"
#include "TransitionPictures.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace TaloAnimate;

namespace {

// Mixes row and column so that neighbouring bytes differ; for example row 1, column 2 gives 1 × 3
// + 2 × 7 + 1 = 18, and the uint8_t cast wraps larger values.
uint8_t MaskByte(int row, int column) {
    return uint8_t(row * 3 + column * 7 + 1);
}

// A ".bbb" of `width` × `height` whose mask is MaskByte, cut to `size` bytes when given.
std::string WritePacked(const std::string& path, int16_t width = 128, int16_t height = 128,
                        size_t size = SIZE_MAX) {
    ZonFiles::TMemoryStream stream;
    ZonFiles::WriteInt16(stream, width);
    ZonFiles::WriteInt16(stream, height);
    // The body is always 128 × 128 bytes whatever header is written, so a bad header tests the
    // reader's checks and not a short body.
    for (int row = 0; row < 128; ++row)
        for (int column = 0; column < 128; ++column)
            ZonFiles::WriteByte(stream, MaskByte(row, column));
    std::vector<uint8_t> bytes = stream.Bytes();
    // A size past the length keeps every byte, so the default SIZE_MAX writes the whole file.
    bytes.resize(std::min(size, bytes.size()));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// A paper that loads the given texture list as the sprites do.
class TTexturedPaper : public TTaloPaper {
public:
    using TTaloPaper::TTaloPaper;
    // Stands in for the real name lookup during paper creation and only copies the two statics
    // into the paper.
    void SetTextureNames() override {
        TextureCount = Names;
        PackedTextures = Packed;
    }
    // Static because the override runs while the paper is being created, before the test holds the
    // object; LoadList sets both before each creation.
    static inline int Names = 0;
    static inline uint8_t Packed = 0;
};

std::unique_ptr<TTexturedPaper> LoadList(TkvDx8& dx8, const std::string& list, int names,
                                         bool packed) {
    TTexturedPaper::Names = names;
    TTexturedPaper::Packed = packed;
    TaloPublic::TTaloAnimatePar par;
    par.DecorationType = 1;
    par.Textures = list;
    return CreateParticles<TTexturedPaper>(&dx8, 1000, par);
}

} // namespace

TEST(PackedAlpha, AGoodFileLandsRowByRowInTheAlphaOfLevel0) {
    testpictures::TTempFolder folder;
    auto dx8 = MakeRecordingDx8();
    LPDIRECT3DTEXTURE8 texture;
    ASSERT_TRUE(LoadPackedAlphaTexture(dx8->Device.get(), WritePacked(folder / "a.BBB"), &texture));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Width(), 128u);
    EXPECT_EQ(texture->Height(), 128u);
    // Texels are 4 bytes, so a 128-wide row spans 512 bytes and byte 3 of each texel is its alpha;
    // row 64, column 5 is byte 64 × 512 + 5 × 4 + 3 = 32791.
    const uint8_t* bits = texture->Bits();
    for (int row : {0, 1, 64, 127})
        for (int column : {0, 5, 127})
            EXPECT_EQ(bits[row * 512 + column * 4 + 3], MaskByte(row, column))
                << row << "," << column;
}

TEST(PackedAlpha, MalformedFilesDoNotLoad) {
    testpictures::TTempFolder folder;
    auto dx8 = MakeRecordingDx8();
    const struct {
        const char* name;
        int16_t width, height;
        size_t size;
    } cases[] = {
        {"narrow.bbb", 64, 128, SIZE_MAX},
        {"low.bbb", 128, 64, SIZE_MAX},
        {"negative.bbb", -128, 128, SIZE_MAX},
        {"short.bbb", 128, 128, size_t(PackedFileBytes - 1)},
        {"empty.bbb", 128, 128, 0},
    };
    // Each case spoils one thing in an otherwise good file: the width, the height, the sign, the
    // length by one byte, or all of it.
    for (const auto& c : cases) {
        LPDIRECT3DTEXTURE8 texture;
        EXPECT_FALSE(LoadPackedAlphaTexture(
            dx8->Device.get(), WritePacked(folder / c.name, c.width, c.height, c.size), &texture))
            << c.name;
        // The out pointer must come back null on failure, so a caller can check the pointer alone.
        EXPECT_FALSE(texture) << c.name;
    }
    LPDIRECT3DTEXTURE8 texture;
    EXPECT_FALSE(LoadPackedAlphaTexture(dx8->Device.get(), folder / "missing.bbb", &texture));
    // Only the packed extension is read as a mask.
    EXPECT_FALSE(
        LoadPackedAlphaTexture(dx8->Device.get(), WritePacked(folder / "a.bmp"), &texture));
}

TEST(PackedAlpha, ReaderAndWriterAgree) {
    TPackedAlpha mask;
    // Every byte is 9 except one, at row 3, column 4, so a reader that shifted or reordered bytes
    // would not match.
    mask.Alpha.assign(PackedMaskBytes, 9);
    mask.Alpha[128 * 3 + 4] = 200;
    ZonFiles::TMemoryStream stream;
    ASSERT_TRUE(WritePackedAlpha(stream, mask));
    // The writer must produce exactly the length the loader demands, header included.
    EXPECT_EQ(stream.Size(), PackedFileBytes);
    // The stream is rewound because writing left its position at the end.
    stream.Seek(0);
    const auto read = ReadPackedAlpha(stream);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Alpha, mask.Alpha);
}

TEST(TTaloBasePaper, TextureList) {
    testpictures::TTempFolder folder;
    auto dx8 = MakeRecordingDx8();
    const std::string one = transitionpictures::WriteBmp(
        folder, "one.bmp", transitionpictures::MarkedPicture(transitionpictures::picFirst, 32, 32));
    const std::string two = transitionpictures::WriteBmp(
        folder, "two.bmp",
        transitionpictures::MarkedPicture(transitionpictures::picSecond, 16, 16));
    const std::string missing = folder / "missing.bmp";
    // names is the count that SetTextureNames reports; loaded is how many textures the list should
    // yield.
    const struct {
        std::string list;
        int names, loaded;
    } cases[] = {
        {one + "\r\n" + two + "\r\n", 2, 2},
        {one + "\r\n" + two, 2, 1},              // a last name without CR LF is not read
        {missing + "\r\n" + two + "\r\n", 2, 0}, // the first missing file ends the list
        {one + "\r\n" + two + "\r\n", 1, 1},     // no more than the count
        {one, 1, 0},                             // no CR LF at all
        {"", 3, 0},
    };
    for (const auto& c : cases) {
        auto paper = LoadList(*dx8, c.list, c.names, false);
        EXPECT_EQ(paper->TextureCount, c.loaded) << c.list;
        for (int i = 0; i < c.loaded; ++i)
            EXPECT_TRUE(paper->Textures[size_t(i)]) << c.list;
    }
    // The widths show that the list order is kept: one.bmp is 32 wide and two.bmp is 16.
    auto paper = LoadList(*dx8, one + "\r\n" + two + "\r\n", 2, false);
    EXPECT_EQ(paper->Textures[0]->Width(), 32u);
    EXPECT_EQ(paper->Textures[1]->Width(), 16u);
}

TEST(TTaloBasePaper, APackedFileIsUsedOnlyWithThePackedFlag) {
    testpictures::TTempFolder folder;
    auto dx8 = MakeRecordingDx8();
    const std::string picture = transitionpictures::WriteBmp(
        folder, "Flare1.bmp",
        transitionpictures::MarkedPicture(transitionpictures::picFirst, 32, 32));
    // The .bbb shares the picture's base name, and with the packed flag it is loaded in place of
    // the picture.
    WritePacked(folder / "Flare1.bbb");
    auto packed = LoadList(*dx8, picture + "\r\n", 1, true);
    ASSERT_EQ(packed->TextureCount, 1);
    EXPECT_EQ(packed->Textures[0]->Width(), 128u);
    // The alpha of the first texel is the mask's first byte, so the packed file was read, not the
    // bitmap.
    EXPECT_EQ(packed->Textures[0]->Bits()[3], MaskByte(0, 0));
    auto plain = LoadList(*dx8, picture + "\r\n", 1, false);
    ASSERT_EQ(plain->TextureCount, 1);
    EXPECT_EQ(plain->Textures[0]->Width(), 32u);
    // A malformed packed file ends the list, as a missing picture does.
    WritePacked(folder / "Flare1.bbb", 64, 64);
    EXPECT_EQ(LoadList(*dx8, picture + "\r\n", 1, true)->TextureCount, 0);
}
