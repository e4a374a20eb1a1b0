// A program for the player tests: items made in the test, a play range and a cursor the player
// reads and moves, in place of the timeline.
#pragma once

#include "ITaloPlayProgram.h"
#include "TaloBaseInterfaceMusic.h"
#include "TaloBaseInterfacePhoto.h"
#include "TaloExchanging.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class TFakeProgram : public ITaloPlayProgram {
public:
    explicit TFakeProgram(int rangeEnd = 10000) : RangeEnd(rangeEnd) {}

    std::vector<TTaloIBaseAnimate*> MergeByStart() const override {
        std::vector<TTaloIBaseAnimate*> items;
        for (const auto& item : Items)
            items.push_back(item.get());
        std::stable_sort(items.begin(), items.end(),
                         [](auto* a, auto* b) { return a->StartTime < b->StartTime; });
        return items;
    }
    int GetRangeStart() const override { return RangeStart; }
    int GetRangeEnd() const override { return RangeEnd; }
    int GetCursorTime() const override { return Cursor; }
    void SetCursorTime(int ms) override { Cursor = ms; }

    // An item of kind T from `start` for `length` ms.
    template <class T> T& Add(int start, int length) {
        auto item = std::make_unique<T>(nullptr);
        item->StartTime = start;
        item->Length = length;
        item->EndTime = start + length;
        T& added = *item;
        Items.push_back(std::move(item));
        return added;
    }
    TTaloIPhoto& AddPicture(int start, int length, const std::string& file) {
        TTaloIPhoto& photo = Add<TTaloIPhoto>(start, length);
        photo.Kind = TTaloIPhoto::kindPicture;
        photo.ComposedFile = file;
        return photo;
    }
    // A video clip of `file` from `start` for `length` ms, its clip [inPoint, outPoint), its
    // sound kept.
    TTaloIPhoto& AddVideo(int start, int length, const std::string& file, int inPoint,
                          int outPoint) {
        TTaloIPhoto& video = Add<TTaloIPhoto>(start, length);
        video.Kind = TTaloIPhoto::kindVideo;
        video.FileName = file;
        video.KeepAudio = 1;
        video.InPoint = inPoint;
        video.OutPoint = outPoint;
        return video;
    }
    // A cross fade.
    TTaloIExchange& AddAlpha(int start, int length) {
        TTaloIExchange& exchange = Add<TTaloIExchange>(start, length);
        exchange.Strip = std::make_unique<TTaloExchanging>(nullptr, ZonFiles::TRect{});
        TaloPublic::TTaloExchangeParameter parameter;
        parameter.Family = 0;
        parameter.Kind = 1;
        exchange.Strip->Parameter = parameter;
        return exchange;
    }
    // Music of `file` on `channel` (0 background, 1 foreground) from `start`, its clip
    // [clipIn, clipOut), with no fades.
    TTaloIMusic& AddMusic(int channel, const std::string& file, int start, int clipIn,
                          int clipOut) {
        TTaloIMusic& music = Add<TTaloIMusic>(start, clipOut - clipIn);
        music.Channel = channel;
        music.FileName = file;
        music.ClipIn = clipIn;
        music.ClipOut = clipOut;
        music.FadeIn = music.FadeOut = 0;
        return music;
    }

    std::vector<std::unique_ptr<TTaloIBaseAnimate>> Items;
    int RangeStart = 0, RangeEnd, Cursor = 0;
};
