/*
 * Creates item video readers: the installed factory when one is set, otherwise a reader that only
 * asks the media library for the length and reads no frames.
 */
#include "TaloItemVideo.h"

#include "TaloMediaKind.h"

namespace {

// Knows only the length, measured by the media library.
class TLengthOnlyVideo : public TTaloItemVideo {
public:
    bool Open(const std::string& path) override {
        length_ = talo::MediaLengthOf(path);
        // A length of 0 or less counts as a failed open.
        return length_ > 0;
    }
    int LengthMs() const override { return length_; }
    int FrameWidth() const override { return 0; }
    int FrameHeight() const override { return 0; }
    bool GetFrame(int, talo::TBitmap&) override { return false; }

private:
    int length_ = 0;
};

TTaloItemVideoFactory& Factory() {
    static TTaloItemVideoFactory factory;
    return factory;
}

} // namespace

void SetItemVideoFactory(TTaloItemVideoFactory factory) {
    Factory() = std::move(factory);
}

std::unique_ptr<TTaloItemVideo> MakeItemVideo() {
    if (Factory()) return Factory()();
    return std::make_unique<TLengthOnlyVideo>();
}
