// Hand-over of camera-sized frames (1024 x 768, 24-bit RGB) from a streaming thread
// to the per-frame handler on the main thread, through the per-frame filter.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <semaphore>
#include <thread>
#include <vector>

#include "platform/capture/camera/generic_filter.h"
#include "tests/support/test_frames.h"

namespace {

using capture::TVLGenericFilter;
using capture::VideoFrame;
using Clock = std::chrono::steady_clock;

// A few distinct frames, offered in turn; each offer shares its frame's buffer.
const std::vector<VideoFrame>& cameraFrames() {
    static const std::vector<VideoFrame> frames = [] {
        std::vector<VideoFrame> made;
        for (std::uint64_t i = 0; i < 8; ++i) made.push_back(testsupport::greyFrame(1024, 768, static_cast<guint8>(i), i));
        return made;
    }();
    return frames;
}

// Runs the main thread's event loop, sleeping while nothing is posted, until `done`.
template <class Condition>
void dispatchUntil(Condition done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Frames per second through the filter when the streaming thread offers as fast as it
// can: the queue fills to its bound and the main thread drains it in batches.
void BM_GenericFilterThroughput(benchmark::State& state) {
    const auto& frames = cameraFrames();
    const auto batch = static_cast<std::uint64_t>(state.range(0));
    TVLGenericFilter filter(nullptr);
    std::uint64_t delivered = 0;
    std::uint64_t checksum = 0;
    filter.OnProcessData = [&](const VideoFrame& frame) {
        ++delivered;
        checksum += static_cast<std::uint64_t>(frame.width());
    };
    for (auto _ : state) {
        delivered = 0;
        std::thread producer([&] {
            for (std::uint64_t i = 0; i < batch; ++i) filter.frameArrived(frames[i % frames.size()]);
        });
        dispatchUntil([&] { return delivered == batch; });
        producer.join();
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * batch));
}
BENCHMARK(BM_GenericFilterThroughput)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

// Time from the offer on the streaming thread to the handler's start on the main thread,
// one frame at a time with the main thread idle in its event loop (the camera-rate case).
void BM_GenericFilterLatency(benchmark::State& state) {
    const auto& frames = cameraFrames();
    TVLGenericFilter filter(nullptr);
    std::atomic<Clock::time_point> offeredAt{};
    std::uint64_t delivered = 0;
    Clock::duration latency{};
    filter.OnProcessData = [&](const VideoFrame&) {
        latency = Clock::now() - offeredAt.load();
        ++delivered;
    };

    std::counting_semaphore<> offer(0);
    std::atomic<bool> quit{false};
    std::thread producer([&] {
        for (std::uint64_t i = 0;; ++i) {
            offer.acquire();
            if (quit.load()) return;
            offeredAt.store(Clock::now());
            filter.frameArrived(frames[i % frames.size()]);
        }
    });

    std::vector<double> micros;
    for (auto _ : state) {
        const std::uint64_t target = delivered + 1;
        offer.release();
        dispatchUntil([&] { return delivered == target; });
        const double seconds = std::chrono::duration<double>(latency).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
    }
    quit.store(true);
    offer.release();
    producer.join();

    if (!micros.empty()) {
        std::sort(micros.begin(), micros.end());
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
        state.counters["max_us"] = micros.back();
    }
}
BENCHMARK(BM_GenericFilterLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
