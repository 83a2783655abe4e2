#pragma once
// Camera frames made in memory for the tests and the benchmarks: 24-bit RGB frames
// wrapped in a GStreamer sample the way the capture wraps the frames it hands out.
// Header-only, so the benchmarks use it without the test support library. Any thread.
#include <gst/gst.h>
#include <gst/video/video.h>

#include <QRgb>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/capture/video_frame.h"
#include "platform/gst/handles.h"

namespace testsupport {

// `buffer` with `caps`, in a sample as the capture's sink receives it; the frame shares
// the buffer (no copy).
inline capture::VideoFrame frameOf(GstCaps* caps, GstBuffer* buffer) {
    const auto sample = gst::SampleHandle::adopt(gst_sample_new(buffer, caps, nullptr, nullptr));
    return capture::VideoFrame::fromSample(sample.get());
}

inline GstVideoInfo rgbInfo(int width, int height) {
    GstVideoInfo info;
    gst_video_info_set_format(&info, GST_VIDEO_FORMAT_RGB, static_cast<guint>(width), static_cast<guint>(height));
    return info;
}

inline gst::BufferHandle greyPixels(const GstVideoInfo& info, guint8 level) {
    auto buffer = gst::BufferHandle::adopt(gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr));
    gst_buffer_memset(buffer.get(), 0, level, GST_VIDEO_INFO_SIZE(&info));
    return buffer;
}

// A frame of one colour; each row starts at the stride GStreamer gives RGB rows.
inline capture::VideoFrame makeFrame(int width, int height, QRgb colour) {
    const GstVideoInfo info = rgbInfo(width, height);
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
    return frameOf(caps.get(), buffer.get());
}

// A frame whose every byte is `level`, presented at `pts` (tests use it to number
// frames).
inline capture::VideoFrame greyFrame(int width, int height, guint8 level, std::uint64_t pts) {
    const GstVideoInfo info = rgbInfo(width, height);
    const auto caps = gst::CapsHandle::adopt(gst_video_info_to_caps(&info));
    const auto buffer = greyPixels(info, level);
    GST_BUFFER_PTS(buffer.get()) = pts;
    return frameOf(caps.get(), buffer.get());
}

// Frames of one size as a camera at 30 frames per second delivers them: frame n is
// presented n periods after frame 0 and lasts one period. Its pixels are grey, at
// the levels given in turn; frames of one level share one block of pixels.
class CameraFrames {
public:
    static constexpr std::uint64_t kPeriod = GST_SECOND / 30;

    CameraFrames(int width, int height, std::initializer_list<guint8> greyLevels = {120}) {
        GstVideoInfo info = rgbInfo(width, height);
        info.fps_n = 30;
        info.fps_d = 1;
        caps_ = gst::CapsHandle::adopt(gst_video_info_to_caps(&info));
        for (guint8 level : greyLevels) pixels_.push_back(greyPixels(info, level));
    }

    capture::VideoFrame frame(std::uint64_t index) const {
        // A copy of the buffer's metadata only: the pixels stay shared.
        const auto buffer = gst::BufferHandle::adopt(gst_buffer_copy(pixels_[index % pixels_.size()].get()));
        GST_BUFFER_PTS(buffer.get()) = index * kPeriod;
        GST_BUFFER_DURATION(buffer.get()) = kPeriod;
        return frameOf(caps_.get(), buffer.get());
    }

private:
    gst::CapsHandle caps_;
    std::vector<gst::BufferHandle> pixels_;
};

}  // namespace testsupport
