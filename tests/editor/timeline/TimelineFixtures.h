// Small media and preset files for the timeline tests, made in a temporary folder: pictures,
// transition and decoration presets, a music file whose length a stand-in measurement gives,
// and a video file that a stand-in reader opens.
#pragma once

#include "BmpFile.h"
#include "TaloAnimateFlyData.h"
#include "TaloAnimateText.h"
#include "TaloBaseInterfaceAnimate.h"
#include "TaloBaseInterfaceMusic.h"
#include "TaloItemVideo.h"
#include "TaloMediaKind.h"
#include "TaloMixer.h"
#include "TaloProgramImage.h"
#include "TaloPublic.h"
#include "TaloPublicRecords.h"
#include "TaloPublicResources.h"
#include "TestApp.h"
#include "TestBytes.h"
#include "TestPictures.h"
#include "ZonFiles.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace timelinefixtures {

// A video of 20 s with small frames.
class TFakeVideo : public TTaloItemVideo {
public:
    bool Open(const std::string&) override { return true; }
    int LengthMs() const override { return 20000; }
    int FrameWidth() const override { return 16; }
    int FrameHeight() const override { return 12; }
    bool GetFrame(int ms, talo::TBitmap& frame) override {
        frame.Fill(static_cast<uint32_t>(ms / 100));
        return true;
    }
};

// What a timeline with its four tracks empty writes: for each track its presence byte and an
// item count of 0, then the play range.
inline std::vector<uint8_t> EmptyTimelineBytes(int32_t rangeStart, int32_t rangeEnd) {
    testbytes::TBytes bytes;
    for (int track = 0; track < 4; ++track)
        bytes.U8(1).I16(0);
    return bytes.I32(rangeStart).I32(rangeEnd).Bytes();
}

inline talo::TBitmap Filled(int w, int h, uint32_t colour) {
    talo::TBitmap b(w, h);
    b.Fill(colour);
    return b;
}

inline TaloPublic::TTaloAnimatePar DecorationPar(int type, int life) {
    TaloPublic::TTaloAnimatePar par;
    par.DecorationType = static_cast<int16_t>(type);
    par.Life = life;
    par.DefaultLife = life;
    par.Count = 5;
    par.DefaultCount = 40;
    return par;
}

// A transition preset with a two-frame strip.
inline void WriteExchangePreset(const std::string& path) {
    ZonFiles::TFileStream out(path, ZonFiles::TFileStream::TMode::Write);
    TaloPublic::TTaloExchangeParameter parameter;
    parameter.Family = 1;
    parameter.SaveToStream(out);
    ZonFiles::WriteInt16(out, 2);
    ZonFiles::WriteBmp(out, Filled(8, 12, 0x00FF00));
}

// A decoration preset of `life` ms with a one-frame strip.
inline void WriteAnimatePreset(const std::string& path, int life) {
    ZonFiles::TFileStream out(path, ZonFiles::TFileStream::TMode::Write);
    DecorationPar(3, life).SaveToStream(out);
    ZonFiles::WriteInt16(out, 1);
    ZonFiles::WriteBmp(out, Filled(8, 6, 0xFF0000));
}

// Settings of a fresh editor at 10 px a second, temporary pictures in `folder`.
class TTimelineFiles {
public:
    TTimelineFiles() {
        testapp::EnsureApp();
        using namespace TaloPublic;
        RulerUnit = 1;
        AviFrameWidth = 352;
        AviFrameHeight = 288;
        AviFrameRate = 25;
        AutoAddForm = false;
        AutoAddExchange = true;
        AutoIndexPhoto = true;
        AutoProgramLength = true;
        TempDirectory = folder / "temp";
        TempPictureCounter = 0;
        WorkDirectory = folder / "work/";
        FormMixer = &mixer;
        ExchangeList.clear();
        AltExchangesActive = false;
        SetItemVideoFactory([] { return std::make_unique<TFakeVideo>(); });
        talo::SetMediaLengthReader([](const std::string& path) -> int64_t {
            return ZonFiles::UpperExt(path) == ".MP3" ? 30000LL * 10000 : -1;
        });
    }
    ~TTimelineFiles() {
        FormMixer = nullptr;
        SetItemVideoFactory({});
        talo::SetMediaLengthReader({});
        TaloPublic::ExchangeList.clear();
    }

    std::string Picture(const std::string& name, int w = 400, int h = 300) {
        const std::string path = folder / name;
        ZonFiles::SaveBmpFile(path, Filled(w, h, 0x3366CC));
        return path;
    }
    // A transition preset with a two-frame strip; it becomes the only random transition when
    // `random`.
    std::string Exchange(const std::string& name, bool random = true) {
        const std::string path = folder / name;
        WriteExchangePreset(path);
        if (random) TaloPublic::ExchangeList.push_back(path);
        return path;
    }
    std::string Music(const std::string& name) {
        const std::string path = folder / name;
        std::ofstream(path, std::ios::binary) << std::string(1000, 'm');
        return path;
    }
    std::string Video(const std::string& name) {
        const std::string path = folder / name;
        std::ofstream(path, std::ios::binary) << std::string(1000, 'v');
        return path;
    }
    TaloPublic::TTaloAnimatePar Decoration(int type, int life) { return DecorationPar(type, life); }
    std::string Animate(const std::string& name, int life) {
        const std::string path = folder / name;
        WriteAnimatePreset(path, life);
        return path;
    }
    // A flying-picture preset whose key frames span `span` ms.
    std::string Flying(const std::string& name, uint32_t span) {
        const std::string path = folder / name;
        ZonFiles::TFileStream out(path, ZonFiles::TFileStream::TMode::Write);
        Decoration(36, 9000).SaveToStream(out);
        ZonFiles::WriteInt16(out, 1);
        ZonFiles::WriteBmp(out, Filled(8, 6, 0xFF0000));
        TaloAnimate::WriteCreativeHeader(out, path);
        TaloAnimate::TTaloFlyBmpData fly;
        fly.FlyFile = Picture("fly.bmp", 40, 40);
        fly.KeyFrames.resize(2);
        fly.KeyFrames[1].KeyTime = span;
        fly.SaveToStream(out);
        return path;
    }

    testpictures::TTempFolder folder;
    TFormMixer mixer;
};

// One item of every class and every record an item carries: a picture, a transition and a
// video on track 1, karaoke on track 2, music on track 3, a subtitle and a flying picture on
// track 4.
inline void BuildFullProgram(TTimelineFiles& files, TTaloProgramImage& program) {
    TaloPublic::AutoAddExchange = false;
    program.AddToTrack1(0, files.Picture("a.bmp") + "\r\n" + files.Video("clip.mpg") + "\r\n");
    program.AddToTrack1(50, files.Exchange("cut.Exc") + "\r\n");
    files.Music("karaoke.mp3");
    program.AddBackgroundMusic(0, files.Music("karaoke.Vok") + "\r\n");
    program.AddForegroundMusic(0, files.Music("song.mp3") + "\r\n");
    program.AddDecoration(100, 30, files.Animate("poem.Ani", 9000) + "\r\n");
    program.AddDecoration(200, 30, files.Flying("fly.Fni", 12000) + "\r\n");
    ASSERT_EQ(program.Track(0).size(), 3u);
    ASSERT_EQ(program.Track(1).size(), 1u);
    ASSERT_EQ(program.Track(2).size(), 1u);
    ASSERT_EQ(program.Track(3).size(), 2u);
    auto& poem = static_cast<TTaloIAnimate&>(*program.Track(3)[0]);
    poem.PoemData.emplace();
    poem.PoemData->Speed = 77;
    poem.FlyBmpData.reset();
    auto& karaoke = static_cast<TTaloIMusic&>(*program.Track(1)[0]);
    karaoke.OkType.emplace(TaloAnimate::TTaloOkType::TSource::BuiltIn);
}

} // namespace timelinefixtures
