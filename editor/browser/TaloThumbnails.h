// The thumbnails of a browser's pictures and frame files, made beside the window: a few worker
// threads that every browser shares decode them, each decode under the decoding allowance as
// any other. A thumbnail comes back on the window's thread through the owner's callback as soon
// as it is made; requests that are dropped (the folder left, the browser gone) stop their decodes
// between rows and never come back.
#pragma once

#include "Bitmap.h"

#include <QFuture>
#include <QObject>
#include <QSize>

#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

namespace TaloBrowser {

struct TThumbnailJob {
    std::string Path;
    std::string UpperExt; // with its dot
    QSize Box;            // the picture box the thumbnail is fitted into
};

// Makes a job's picture on a worker thread; an empty bitmap when the file gives none. A decoder
// that runs long watches `stop`.
using TThumbnailDecoder =
    std::function<talo::TBitmap(const TThumbnailJob& job, std::stop_token stop)>;

// Whether the browser shows a thumbnail of a file with this extension that is decoded from the
// file (pictures and frame files), as opposed to an icon or a strip player.
bool IsDecodedThumbnail(const std::string& upperExt);

// Pictures read at the smallest scale that still covers the box, frame files drawn
// into a bitmap of the box's size.
talo::TBitmap DecodeThumbnail(const TThumbnailJob& job, std::stop_token stop);

class TThumbnailMaker {
public:
    using TReady = std::function<void(int key, talo::TBitmap thumbnail)>;

    // `ready` runs on `owner`'s thread while `owner` lives.
    TThumbnailMaker(QObject* owner, TReady ready);
    // Drops every request and waits for the decodes still running, which stop between rows.
    ~TThumbnailMaker();
    TThumbnailMaker(const TThumbnailMaker&) = delete;
    TThumbnailMaker& operator=(const TThumbnailMaker&) = delete;

    // Queues a decode whose thumbnail comes back under `key`, always from the event loop.
    void Request(int key, TThumbnailJob job);
    // Forgets every request: decodes running stop, queued ones never start.
    void DropAll();
    // The requests whose thumbnails have not come back yet.
    int Pending() const { return int(requests_.size()); }
    // Waits for every pending request and hands its thumbnail over now, in the order requested.
    void FinishAll();

    TThumbnailDecoder Decoder = DecodeThumbnail;

private:
    void Deliver(int id);

    QObject* owner_;
    TReady ready_;
    std::stop_source stop_;
    int nextId_ = 0;
    struct TRequest {
        int Key;
        QFuture<talo::TBitmap> Result;
    };
    std::map<int, TRequest> requests_;            // by id, the order requested
    std::vector<QFuture<talo::TBitmap>> dropped_; // still to be waited for at the end
};

} // namespace TaloBrowser
