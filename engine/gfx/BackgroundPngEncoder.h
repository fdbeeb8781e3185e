// PNG (and, for shares, JPEG) encodes away from the main thread, so a large picture never holds
// a frame up.
//
// The platform says how (a worker thread natively, a Web Worker in the browser) by setting its
// encoder at start-up. Without one, Start encodes at once on the calling thread, so the result
// is the same everywhere and only the waiting differs.
//
// A job is polled from the main thread (Done, then Take), or tells when its PNG is done
// (WhenDone); the picture it was given stays untouched until it is done, which the shared
// pointer guarantees.
#pragma once

#include "engine/gfx/PixelImage.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace studio {

// What one job makes of a picture.
struct EncodeRequest {
    bool png = true;
    // 1..100 for a JPEG as well (opaque: alpha is dropped); 0 for none.
    int jpegQuality = 0;
    // Every RGBA value kept exactly, translucent ones included (a draft's working copy); an
    // encoder that stores premultiplied colour must not take such a picture.
    bool exact = false;
    // The picture's texture holds exactly what an exact PNG keeps: its CPU pixels, if any, came
    // from its texels (or are transparent black). An encoder may then read the texture instead,
    // so no CPU copy has to exist. A picture with no CPU pixels is always read from its texture.
    bool textureHoldsIt = false;
};

// The PNG and the JPEG of a job may finish at different times (the PNG first, as the save
// waits for it); each is set once.
class EncodeJob {
public:
    // The PNG is made (or failed, or was not asked for).
    bool Done() const { return pngDone.load(std::memory_order_acquire); }
    bool JpegDone() const { return jpegDone.load(std::memory_order_acquire); }
    // Whether the encoder already holds all it needs of the picture, which may then change (a
    // working copy shared, not copied); otherwise the picture must stay untouched until Done.
    bool TookPicture() const { return Done() || taken.load(std::memory_order_acquire); }
    void MarkPictureTaken() { taken.store(true, std::memory_order_release); }
    // The PNG file, once done; empty when it failed or was not asked for. Call once.
    std::optional<std::vector<uint8_t>> Take()
    {
        std::lock_guard lock(mutex);
        return std::move(bytes);
    }
    // The JPEG file, once JpegDone, likewise.
    std::optional<std::vector<uint8_t>> TakeJpeg()
    {
        std::lock_guard lock(mutex);
        return std::move(jpegBytes);
    }
    // Set by the encoder, from any thread.
    void FinishPng(std::optional<std::vector<uint8_t>> png)
    {
        std::function<void()> callback;
        {
            std::lock_guard lock(mutex);
            bytes = std::move(png);
            pngDone.store(true, std::memory_order_release);
            callback = std::move(onPngDone);
        }
        if (callback)
            callback();
    }
    // Runs `callback` once the PNG is done (at once when it is done already), on the thread that
    // finishes it: the page's own in the browser, where waiting this way needs no frames.
    void WhenDone(std::function<void()> callback)
    {
        {
            std::lock_guard lock(mutex);
            if (!Done()) {
                onPngDone = std::move(callback);
                return;
            }
        }
        callback();
    }
    void FinishJpeg(std::optional<std::vector<uint8_t>> jpeg)
    {
        {
            std::lock_guard lock(mutex);
            jpegBytes = std::move(jpeg);
        }
        jpegDone.store(true, std::memory_order_release);
    }
    void Finish(std::optional<std::vector<uint8_t>> png, std::optional<std::vector<uint8_t>> jpeg = std::nullopt)
    {
        FinishJpeg(std::move(jpeg));
        FinishPng(std::move(png));
    }

private:
    std::atomic<bool> pngDone{false};
    std::atomic<bool> jpegDone{false};
    std::atomic<bool> taken{false};
    std::mutex mutex;
    std::optional<std::vector<uint8_t>> bytes;
    std::optional<std::vector<uint8_t>> jpegBytes;
    std::function<void()> onPngDone;
};

// The files of a picture that is still being filled a band of rows at a time: an encoder that
// can work on part of a picture starts on each band as soon as it is final, so the encode runs
// while later bands are drawn. Rows not yet handed over may change meanwhile; a band handed over
// does not.
class BandedEncode {
public:
    virtual ~BandedEncode() = default;
    // Rows [y, y + rows) of the picture (its own order, bottom row first) are final. Each row is
    // handed over once, in any order.
    virtual void RowsReady(int y, int rows) = 0;
    // Once every row is in: the job its files come in (started now where it was not yet).
    virtual std::shared_ptr<EncodeJob> Job() = 0;
};

class BackgroundPngEncoder {
public:
    virtual ~BackgroundPngEncoder() = default;
    virtual std::shared_ptr<EncodeJob> Start(std::shared_ptr<const PixelImage> image, EncodeRequest request) = 0;
    // By default the whole picture is encoded (Start) once its last row is in.
    virtual std::unique_ptr<BandedEncode> StartBanded(std::shared_ptr<const PixelImage> image, EncodeRequest request);
};

// Main thread only; null goes back to encoding on the calling thread.
void SetPlatformBackgroundPngEncoder(std::shared_ptr<BackgroundPngEncoder> encoder);
// The files of the picture through the platform's background encoder (see above).
std::shared_ptr<EncodeJob> StartBackgroundPng(std::shared_ptr<const PixelImage> image, EncodeRequest request = {});
// Likewise for a picture filled band by band (see BandedEncode).
std::unique_ptr<BandedEncode> StartBandedPng(std::shared_ptr<const PixelImage> image, EncodeRequest request = {});

// JPEG bytes of a picture at a quality, on the calling thread; empty on failure. Platforms that
// have a JPEG encoder set it; without one no JPEG is made (a share then sends the PNG).
using JpegEncodeFunction = std::function<std::vector<uint8_t>(const PixelImage&, int quality)>;
void SetPlatformJpegEncoder(JpegEncodeFunction encode);
std::optional<std::vector<uint8_t>> EncodeJpeg(const PixelImage& image, int quality);

} // namespace studio
