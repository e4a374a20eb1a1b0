#include "BufferPreview.h"

#include "HelpConventions.h"
#include "PictureView.h"
#include "Registry.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace TaloHelp {
namespace {

// The largest frame a preview takes (the library's frame sizes stay well below it).
constexpr int kMaxSide = 4096;

TSlotPair<TBufferPreview>& Previews() {
    static TSlotPair<TBufferPreview> previews;
    return previews;
}

} // namespace

TPreviewFormat PreviewFormat() {
    TPreviewFormat format;
    talo::TRegistry store;
    if (!store.OpenKeyReadOnly("Software\\Quelvo\\Talo")) return format;
    const int width = store.ReadInteger("AviFrameWidth").value_or(0);
    const int height = store.ReadInteger("AviFrameHeight").value_or(0);
    const int rate = store.ReadInteger("AviFrameRate").value_or(0);
    if (width > 0 && width <= kMaxSide && height > 0 && height <= kMaxSide) {
        format.Width = width;
        format.Height = height;
    }
    if (rate > 0 && rate <= 100) format.Rate = rate;
    return format;
}

// The renderer: takes each picture out of the caller's buffer, holds it until its time and
// hands it to the view on the GUI thread.
class TPreviewScreen : public TFrameSink {
public:
    TPreviewScreen(const TPreviewFormat& format, void* window) : format_(format) {
        auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!application || QThread::currentThread() != application->thread()) return;
        auto* parent = static_cast<QWidget*>(window);
        view_ = new TPictureView(parent);
        if (parent)
            view_->setGeometry(parent->rect());
        else
            view_->resize(format.Width, format.Height);
        view_->show();
        hasView_ = true;
    }
    ~TPreviewScreen() override { delete view_.data(); }

    bool TakeFrame(const uint8_t* rows) override {
        if (!rows && !picture_.isNull()) return true; // the previous picture again
        picture_ = UprightPicture(rows, format_.Width, format_.Height);
        return true;
    }

    bool EncodeFrame() override {
        // Shown at its time, as a video renderer presents a stamped sample.
        const auto due =
            started_ + std::chrono::microseconds(shown_.load() * 1000000 / format_.Rate);
        std::this_thread::sleep_until(due);
        // Posted to the application, not to the view: the caller may close its window at any
        // time, and the view is looked at only on the GUI thread.
        if (hasView_)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [view = view_, picture = picture_] {
                    if (view) view->Show(picture);
                },
                Qt::QueuedConnection);
        shown_.fetch_add(1);
        return true;
    }

    uint32_t Shown() const { return uint32_t(shown_.load()); }

private:
    TPreviewFormat format_;
    QPointer<TPictureView> view_; // read on the GUI thread only, copied elsewhere
    bool hasView_ = false;
    QImage picture_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::atomic<int64_t> shown_{0};
};

TBufferPreview::TBufferPreview() = default;

TBufferPreview::~TBufferPreview() {
    End();
}

bool TBufferPreview::Begin(const TFrameHandoff& handoff, void* window) {
    End();
    running_ = true;
    clocks_.Zero();
    const TPreviewFormat format = PreviewFormat();
    screen_ = std::make_unique<TPreviewScreen>(format, window);
    TFrameSourceSetup setup;
    setup.Handoff = handoff;
    setup.Sync = false;
    setup.Rate = ExactFrameRate(format.Rate);
    source_ = std::make_unique<TFrameSource>(setup, clocks_, *screen_);
    source_->Start();
    return true;
}

void TBufferPreview::End() {
    if (source_) source_->Stop(); // joined: no picture is taken or posted after this
    source_.reset();
    screen_.reset();
    running_ = false;
}

uint32_t TBufferPreview::FramesShown() const {
    return screen_ ? screen_->Shown() : 0;
}

TBufferPreview* BufferPreviewAt(int32_t slot) {
    return Previews().At(slot);
}

int32_t FreeBufferPreviewSlot() {
    for (int32_t slot : {1, 2})
        if (!Previews().At(slot)->Running()) return slot;
    return 0;
}

} // namespace TaloHelp
