// The video recorder with camera-sized frames (768 x 1024, 24-bit RGB): what a frame
// costs the capture's streaming thread, and how many frames per second reach the file.
#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/capture/recorder/video_logger.h"
#include "platform/gst/handles.h"

namespace {

using capture::TVLDSVideoLogger;
using capture::VideoFrame;

constexpr std::uint64_t kFrameStep = GST_SECOND / 30;

// A few distinct camera frames; a frame with a later time shares one of their buffers.
class CameraFrames {
public:
    CameraFrames() {
        GstVideoInfo info;
        gst_video_info_set_format(&info, GST_VIDEO_FORMAT_RGB, 768, 1024);
        info.fps_n = 30;
        info.fps_d = 1;
        caps_ = gst::CapsHandle::adopt(gst_video_info_to_caps(&info));
        for (int i = 0; i < 4; ++i) {
            auto pixels =
                gst::BufferHandle::adopt(gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr));
            gst_buffer_memset(pixels.get(), 0, static_cast<guint8>(40 * i), GST_VIDEO_INFO_SIZE(&info));
            pixels_.push_back(std::move(pixels));
        }
    }

    VideoFrame frame(std::uint64_t sequence) const {
        const auto buffer = gst::BufferHandle::adopt(gst_buffer_copy(pixels_[sequence % pixels_.size()].get()));
        GST_BUFFER_PTS(buffer.get()) = sequence * kFrameStep;
        GST_BUFFER_DURATION(buffer.get()) = kFrameStep;
        const auto sample = gst::SampleHandle::adopt(gst_sample_new(buffer.get(), caps_.get(), nullptr, nullptr));
        return VideoFrame::fromSample(sample.get());
    }

private:
    gst::CapsHandle caps_;
    std::vector<gst::BufferHandle> pixels_;
};

// Time spent in frameArrived for 30 frames while recording, handed over faster than they
// can be written, so most are left out at the bound: the capture's streaming thread pays
// only this.
void BM_VideoLogger_FrameArrivedCost(benchmark::State& state) {
    const CameraFrames frames;
    QTemporaryDir dir;
    TVLDSVideoLogger logger(nullptr);
    logger.setFileName(dir.filePath("bench.mpeg"));
    std::vector<VideoFrame> batch;
    std::uint64_t sequence = 0;
    for (auto _ : state) {
        state.PauseTiming();
        batch.clear();
        for (int i = 0; i < 30; ++i) batch.push_back(frames.frame(sequence++));
        state.ResumeTiming();
        for (const VideoFrame& frame : batch) logger.frameArrived(frame);
    }
    state.SetItemsProcessed(state.iterations() * 30);
    logger.streamEnded();
    logger.waitForIdle(std::chrono::seconds(60));
}
BENCHMARK(BM_VideoLogger_FrameArrivedCost)->Unit(benchmark::kMicrosecond);

// Frames compressed and written per second: one second of camera video (30 frames) is
// handed over and the recorder is waited for until none is left waiting.
void BM_VideoLogger_WriteThroughput(benchmark::State& state) {
    const CameraFrames frames;
    QTemporaryDir dir;
    TVLDSVideoLogger logger(nullptr);
    if (state.range(0) == 0) logger.setEncoderFactory("");
    logger.setFileName(dir.filePath("bench.mpeg"));
    std::uint64_t sequence = 0;
    for (auto _ : state) {
        for (int i = 0; i < 30; ++i) logger.frameArrived(frames.frame(sequence++));
        logger.waitForIdle(std::chrono::seconds(60));
    }
    state.SetItemsProcessed(state.iterations() * 30);
    state.SetLabel(state.range(0) ? "motion JPEG" : "uncompressed");
    logger.streamEnded();
    logger.waitForIdle(std::chrono::seconds(60));
}
BENCHMARK(BM_VideoLogger_WriteThroughput)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
