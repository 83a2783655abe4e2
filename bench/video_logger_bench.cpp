// The video recorder with camera-sized frames (768 x 1024, 24-bit RGB): what a frame
// costs the capture's streaming thread, and how many frames per second reach the file.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/capture/recorder/video_logger.h"
#include "tests/support/test_frames.h"

namespace {

using capture::TVLDSVideoLogger;
using capture::VideoFrame;

// A few distinct camera frames; a frame with a later time shares one of their buffers.
testsupport::CameraFrames cameraFrames() { return testsupport::CameraFrames(768, 1024, {0, 40, 80, 120}); }

// Time spent in frameArrived for 30 frames while recording, handed over faster than they
// can be written, so most are left out at the bound: the capture's streaming thread pays
// only this.
void BM_VideoLogger_FrameArrivedCost(benchmark::State& state) {
    const testsupport::CameraFrames frames = cameraFrames();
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
    const testsupport::CameraFrames frames = cameraFrames();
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
