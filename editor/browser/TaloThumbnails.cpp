#include "TaloThumbnails.h"

#include "DecodeStop.h"
#include "Log.h"
#include "TaloMixer.h"
#include "ZonGraphic.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>

namespace TaloBrowser {
namespace {

bool IsPictureExt(const std::string& ext) {
    return ext == ".BMP" || ext == ".JPG" || ext == ".JPEG" || ext == ".GIF";
}

bool IsFrameExt(const std::string& ext) {
    return ext == ".SFM" || ext == ".HFM" || ext == ".SO" || ext == ".HO";
}

// A few threads for all browsers: thumbnails are small, and more decodes at once would only
// hold more memory while the window waits for the first ones.
QThreadPool& ThumbnailThreads() {
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 3));
        return true;
    }();
    (void)sized;
    return pool;
}

} // namespace

bool IsDecodedThumbnail(const std::string& upperExt) {
    return IsPictureExt(upperExt) || IsFrameExt(upperExt);
}

talo::TBitmap DecodeThumbnail(const TThumbnailJob& job, std::stop_token) {
    talo::TBitmap picture(job.Box.width(), job.Box.height());
    if (IsPictureExt(job.UpperExt)) {
        ZonGraphic::TPictureSize size;
        if (!ZonGraphic::LoadPictureFile(picture, job.Path, size)) picture.Release();
    } else if (IsFrameExt(job.UpperExt)) {
        const bool frame = job.UpperExt == ".SFM" || job.UpperExt == ".HFM";
        const auto size = TFormMixer::DrawFrameInto(
            picture, job.Path, frame ? TFormMixer::fmComplete : TFormMixer::fmMask);
        if (size.Width <= 0 || size.Height <= 0) picture.Release();
    } else {
        picture.Release();
    }
    return picture;
}

TThumbnailMaker::TThumbnailMaker(QObject* owner, TReady ready)
    : owner_(owner), ready_(std::move(ready)) {}

TThumbnailMaker::~TThumbnailMaker() {
    DropAll();
    for (QFuture<talo::TBitmap>& decode : dropped_)
        decode.waitForFinished();
}

void TThumbnailMaker::Request(int key, TThumbnailJob job) {
    std::erase_if(dropped_, [](const QFuture<talo::TBitmap>& f) { return f.isFinished(); });
    // A newer request for the same key supersedes the one before: that one never comes back.
    std::erase_if(requests_, [&](const auto& entry) {
        if (entry.second.Key != key) return false;
        dropped_.push_back(entry.second.Result);
        return true;
    });
    const int id = nextId_++;
    QFuture<talo::TBitmap> result = QtConcurrent::run(
        &ThumbnailThreads(), [decoder = Decoder, job = std::move(job), stop = stop_.get_token()]() {
            if (stop.stop_requested()) return talo::TBitmap();
            const talo::TDecodeStopScope scope([stop] { return stop.stop_requested(); });
            try {
                return decoder(job, stop);
            } catch (const std::exception& error) {
                talo::LogLine("thumbnail not made: " + job.Path + ": " + error.what());
                return talo::TBitmap();
            }
        });
    requests_.emplace(id, TRequest{key, result});
    // A decode that has ended by now continues at once, inside this call: the thumbnail comes
    // back from the event loop all the same, after what the caller does next.
    result.then(owner_, [this, id](QFuture<talo::TBitmap>) {
        QMetaObject::invokeMethod(
            owner_, [this, id] { Deliver(id); }, Qt::QueuedConnection);
    });
}

void TThumbnailMaker::Deliver(int id) {
    const auto found = requests_.find(id);
    if (found == requests_.end()) return; // dropped, or handed over by FinishAll
    const int key = found->second.Key;
    talo::TBitmap thumbnail = found->second.Result.result();
    requests_.erase(found);
    ready_(key, std::move(thumbnail));
}

void TThumbnailMaker::DropAll() {
    stop_.request_stop();
    stop_ = std::stop_source();
    for (auto& [id, request] : requests_)
        dropped_.push_back(request.Result);
    requests_.clear();
}

void TThumbnailMaker::FinishAll() {
    while (!requests_.empty()) {
        const int id = requests_.begin()->first;
        requests_.begin()->second.Result.waitForFinished();
        Deliver(id); // the owner may drop or add requests from its callback
    }
}

} // namespace TaloBrowser
