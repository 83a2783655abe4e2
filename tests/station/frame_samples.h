#pragma once
// Synthetic camera frames for the frame ring and event tests: flat-coloured 24-bit RGB
// frames whose colour encodes a sequence number (readable back from a stored picture or
// a decoded JPEG below the banner), and a feeder thread that offers numbered frames to
// a frame sink the way the capture's streaming thread does.
#include <QImage>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/capture/video_frame.h"
#include "tests/support/test_frames.h"

namespace testsupport {

// Frame n (0 to 255) is coloured in steps of 16, so JPEG's small errors do not blur two numbers.
inline QRgb colourOf(int n) { return qRgb((n % 16) * 16 + 8, (n / 16 % 16) * 16 + 8, 128); }

// The number a stored or decoded frame carries, read below the banner; nothing when the
// pixel is not one of colourOf's colours (an empty picture, a placeholder).
inline std::optional<int> sequenceOf(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    const QRgb p = image.pixel(image.width() / 2, image.height() - 4);
    auto step = [](int v) -> std::optional<int> {
        const int s = v / 16;
        if (s < 0 || s > 15 || std::abs(v - (s * 16 + 8)) > 6) return std::nullopt;
        return s;
    };
    const auto r = step(qRed(p));
    const auto g = step(qGreen(p));
    if (!r || !g || std::abs(qBlue(p) - 128) > 6) return std::nullopt;
    return *g * 16 + *r;
}

// Offers frames numbered first, first + 1, ... to a sink from a thread of its own, one
// every `period`, until destroyed. Frames are made before the thread starts.
class FrameFeeder {
public:
    FrameFeeder(capture::FrameSink& sink, int width, int height, int first, int count, std::chrono::milliseconds period)
        : sink_(sink) {
        for (int i = 0; i < count; ++i) frames_.push_back(makeFrame(width, height, colourOf(first + i)));
        thread_ = std::thread([this, period] {
            for (const capture::VideoFrame& frame : frames_) {
                {
                    std::unique_lock lock(mutex_);
                    if (stopped_.wait_for(lock, period, [this] { return stop_; })) return;
                }
                sink_.frameArrived(frame);
                ++offered_;
            }
        });
    }
    ~FrameFeeder() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        thread_.join();
    }
    int offered() const { return offered_.load(); }

private:
    capture::FrameSink& sink_;
    std::vector<capture::VideoFrame> frames_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;  // guarded by mutex_
    std::atomic<int> offered_{0};
    std::thread thread_;
};

}  // namespace testsupport
