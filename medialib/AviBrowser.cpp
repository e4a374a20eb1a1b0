/*
 * Plays a media file while blocking the caller: a video decoder and an audio preview player are
 * opened on the same file, and either may be missing but not both. A loop every 10 ms reads the
 * play clock, shows the picture at that time, reports the position to the watch and follows its
 * pause and stop commands. The clock follows the sound's position while there is sound to play and
 * a steady clock otherwise, so the pictures keep pace with the sound.
 */
#include "AviBrowser.h"

#include "AudioPreview.h"
#include "MediaProbe.h"
#include "PictureView.h"
#include "PlaybackWatch.h"
#include "VideoDecoder.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace TaloHelp {
namespace {

constexpr auto kPass = std::chrono::milliseconds(10);

// A view only where widgets may be made: on the GUI thread of a widget application.
QPointer<TPictureView> MakeView(void* host, const TPictureSize& size) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Without a view the file still plays, with sound only.
    if (!application || QThread::currentThread() != application->thread()) return nullptr;
    auto* parent = static_cast<QWidget*>(host);
    auto* view = new TPictureView(parent);
    // With a host the view fills it; without one it becomes a window of the picture's size.
    if (parent)
        view->setGeometry(parent->rect());
    else
        view->resize(size.Width, size.Height);
    view->show();
    return view;
}

// Time of the play: the sound's position while there is sound to play, else a clock that
// stands while paused.
class TPlayClock {
public:
    explicit TPlayClock(TAudioPreviewPlayer* sound) : sound_(sound) {}
    // Each call sets `started_` to now minus the sound's position, so once the sound finishes the
    // steady clock goes on from there. Example: the sound last stood at 5000 ms; 200 ms after it
    // finished this returns about 5200.
    int64_t Ms() {
        if (sound_ && !sound_->Finished()) {
            // The clock goes on from the sound's position once the sound has ended.
            started_ =
                std::chrono::steady_clock::now() - std::chrono::milliseconds(sound_->PositionMs());
            return sound_->PositionMs();
        }
        const auto now = paused_ ? pausedAt_ : std::chrono::steady_clock::now();
        return std::chrono::duration_cast<std::chrono::milliseconds>(now - started_).count();
    }
    void Pause() {
        if (sound_) sound_->Command(1);
        if (!paused_) pausedAt_ = std::chrono::steady_clock::now();
        paused_ = true;
    }
    void Resume() {
        if (sound_) sound_->Command(2);
        // Moves the start forward by the time paused. Example: paused at 3000 ms for 2 s, Ms
        // resumes at 3000 instead of jumping to 5000.
        if (paused_) started_ += std::chrono::steady_clock::now() - pausedAt_;
        paused_ = false;
    }

private:
    TAudioPreviewPlayer* sound_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point pausedAt_;
    bool paused_ = false;
};

} // namespace

bool BrowseMedia(const TBrowseArgs& args) {
    TPlaybackWatch watch(args.Command, args.Window, args.Message, 0);
    const int64_t length = MediaLength(args.File);
    if (length < 0) return false;
    // A negative MediaLength means the file could not be probed; a value that divides to zero or
    // less means it tells no length.
    const int64_t durationMs = length / 10000;
    if (durationMs <= 0) {
        watch.NoLength();
        return false;
    }
    std::unique_ptr<TVideoDecoder> video = TVideoDecoder::Open(args.File);
    auto sound = std::make_unique<TAudioPreviewPlayer>();
    // No sound stream, or one that cannot be played, leaves the pictures alone on the steady
    // clock.
    if (!sound->Begin(args.File, nullptr, 0)) sound.reset();
    if (!video && !sound) return false;

    // Made again with the length, now that playing can start.
    watch = TPlaybackWatch(args.Command, args.Window, args.Message, durationMs);
    QPointer<TPictureView> view = video ? MakeView(args.VideoWindow, video->Size()) : nullptr;
    // Three bytes per pixel; empty when there is no video.
    std::vector<uint8_t> picture(video ? size_t(video->Size().Width) * video->Size().Height * 3
                                       : 0);
    TPlayClock clock(sound.get());
    clock.Resume();
    bool ended = false;
    while (true) {
        const int64_t at = clock.Ms();
        // A picture that cannot be sought or copied leaves the last one shown.
        if (video && view && video->SeekPicture(at) && video->CopyPicture(picture.data()))
            view->Show(UprightPicture(picture.data(), video->Size().Width, video->Size().Height));
        ended = at >= durationMs;
        if (ended) break;
        TWatchCommand command = watch.Pass(at);
        if (command == TWatchCommand::Pause) {
            clock.Pause();
            // While paused the watch is still passed the stopped clock, so progress goes on being
            // reported.
            while ((command = watch.Pass(clock.Ms())) == TWatchCommand::Pause)
                watch.Idle();
            clock.Resume();
        }
        if (command == TWatchCommand::Stop) break;
        std::this_thread::sleep_for(kPass);
    }
    if (sound) sound->End();
    // QPointer turns null if the view was already destroyed, and deleting null does nothing.
    delete view.data();
    // Finished is sent only when the end was reached, not after a stop.
    if (ended) watch.Finished();
    return true;
}

} // namespace TaloHelp
