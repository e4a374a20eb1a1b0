// A clip reader for tests: grey frames of a fixed size, and a note of every play, seek, stop and
// frame asked for. Installed as the factory's product for one scope, so textures made there read
// "clips" that need not be decodable.
#pragma once

#include "TaloVideoSource.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TFakeClip : TTaloVideoSource {
    std::string name;
    std::vector<uint8_t> frame;
    std::vector<uint32_t> plays, seeks, wanted;
    int* stops = nullptr; // counted where the test can read it after the clip is freed
    std::function<void()> onWait;

    bool Open(const std::string& fileName) override {
        name = fileName;
        return true;
    }
    const std::string& FileName() const override { return name; }
    uint32_t Length() const override { return 8000; }
    int VideoWidth() const override { return 64; }
    int VideoHeight() const override { return 48; }
    void SetFrameSize(int w, int h) override { frame.assign(size_t(w) * h * 3, 0x80); }
    const uint8_t* FrameBuffer() const override { return frame.data(); }
    void Play(uint32_t from) override { plays.push_back(from); }
    void Stop() override {
        if (stops) ++*stops;
    }
    void Seek(uint32_t time) override { seeks.push_back(time); }
    bool WaitFrame() override {
        if (onWait) onWait();
        return true;
    }
    void WantFrame(uint32_t time, bool) override { wanted.push_back(time); }
    int64_t Position() const override { return 0; }
    int64_t SeekBase() const override { return 0; }
    bool CopyFrame(talo::TBitmap&) override { return true; }
};

// Textures made while it lives read fake clips; `Last` is the one made last.
struct TFakeClipFactory {
    TFakeClipFactory() {
        SetVideoSourceFactory([this] {
            auto made = std::make_unique<TFakeClip>();
            made->stops = &Stops;
            Last = made.get();
            return made;
        });
    }
    ~TFakeClipFactory() { SetVideoSourceFactory(nullptr); }
    TFakeClipFactory(const TFakeClipFactory&) = delete;
    TFakeClipFactory& operator=(const TFakeClipFactory&) = delete;
    TFakeClip* Last = nullptr;
    int Stops = 0;
};
