#pragma once
// Synthetic camera frames for the frame ring and event tests: flat-coloured 24-bit RGB
// frames whose colour encodes a sequence number (readable back from a stored picture or
// a decoded JPEG below the banner), and a feeder thread that offers numbered frames to
// a frame sink the way the capture's streaming thread does.
#include <gst/gst.h>
#include <gst/video/video.h>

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
#include "platform/gst/handles.h"

namespace testsupport {

inline capture::VideoFrame makeFrame(int width, int height, QRgb colour) {
    GstVideoInfo info;
    gst_video_info_set_format(&info, GST_VIDEO_FORMAT_RGB, static_cast<guint>(width), static_cast<guint>(height));
    const auto caps = gst::CapsHandle::adopt(gst_video_info_to_caps(&info));
    const auto buffer = gst::BufferHandle::adopt(gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr));
    GstMapInfo map;
    gst_buffer_map(buffer.get(), &map, GST_MAP_WRITE);
    for (int y = 0; y < height; ++y) {
        guint8* row = map.data + static_cast<std::size_t>(y) * GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<guint8>(qRed(colour));
            row[3 * x + 1] = static_cast<guint8>(qGreen(colour));
            row[3 * x + 2] = static_cast<guint8>(qBlue(colour));
        }
    }
    gst_buffer_unmap(buffer.get(), &map);
    const auto sample = gst::SampleHandle::adopt(gst_sample_new(buffer.get(), caps.get(), nullptr, nullptr));
    return capture::VideoFrame::fromSample(sample.get());
}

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
