// The event's photographs beside other programs' load: three processes spinning, each
// kept on one of the cores the photograph pool's workers use (the second to the fourth
// the process may use), as a desktop's real-time or high-priority programs may: at a
// real-time priority (/realtime, SCHED_FIFO 1) or at nice -10 in a session of its own
// (/nice_minus_10). Blocks of events run in turn without the loops and with them, at
// 768 x 1024 and at 1920 x 1080; each event is written in two ways:
// - fresh: twelve slots none of which is encoded yet, written by mover_fotos (as
//   BM_MoverFotosVsSerialEncode). Goals: with the real-time loops, the median within
//   2.5 times the idle one in every run (fresh_busy_to_idle); idle, at most 0.25 of
//   twelve encodes one after another on this thread (fresh_idle_to_serial). Beside the
//   slowest event with the loops (fresh_busy_max_ms), the longest this thread waited for
//   a core during one event (fresh_busy_main_queued_max_ms): a wait the scheduler made,
//   not the pool;
// - event: twelve frames stored through the per-frame handler while an event waits,
//   six at once and six a frame period apart, each handed to the pool as it is stored;
//   the time from the last one stored to the twelfth file, and again beside the slowest
//   with the loops the longest this thread waited for a core in one.
// Each repetition is one run with its own figures; the "max" row is the worst run.
// Needs root (real-time class, negative nice); on fewer than five cores it is skipped.
#include <benchmark/benchmark.h>

#include <gst/gst.h>
#include <gst/video/video.h>

#include <QElapsedTimer>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "bench/busy_cores.h"
#include "bench/event_pictures.h"
#include "bench/scratch_station.h"
#include "platform/threads/core_affinity.h"
#include "station/UMainCorvessa.h"
#include "tests/support/test_frames.h"

namespace {

using benchsupport::maximum;
using benchsupport::median;

constexpr int kRounds = 2;            // blocks without and with the loops, in turn
constexpr int kEventsPerBlock = 8;    // of each way
constexpr auto kFramePeriod = std::chrono::milliseconds(33);
constexpr auto kLoopLimit = std::chrono::seconds(60);

// A camera frame holding the picture's pixels, as the capture hands frames out.
capture::VideoFrame frameOf(const QImage& picture) {
    const GstVideoInfo info = testsupport::rgbInfo(picture.width(), picture.height());
    const auto caps = gst::CapsHandle::adopt(gst_video_info_to_caps(&info));
    const auto buffer = gst::BufferHandle::adopt(gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr));
    GstMapInfo map;
    gst_buffer_map(buffer.get(), &map, GST_MAP_WRITE);
    const auto rowBytes = static_cast<std::size_t>(picture.width()) * 3;
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(map.data + static_cast<std::size_t>(y) * GST_VIDEO_INFO_PLANE_STRIDE(&info, 0), picture.constScanLine(y), rowBytes);
    gst_buffer_unmap(buffer.get(), &map);
    return testsupport::frameOf(caps.get(), buffer.get());
}

double msSince(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e6; }

// How long this thread has waited, runnable, for a core since it started (milliseconds).
double queuedForACoreMs() {
    std::ifstream stat("/proc/thread-self/schedstat");
    double running = 0;
    double waiting = 0;
    stat >> running >> waiting;
    return waiting / 1e6;
}

struct Timed {
    double ms;
    double queuedMs;  // of which this thread waited for a core
};

// mover_fotos on twelve fresh slots.
Timed writeFreshSlots(TFFoto& w, const std::vector<QImage>& pictures) {
    for (int i = 1; i <= kRingSlots; ++i)
        w.fotos[static_cast<std::size_t>(i)] = ui::TPicture::fromImage(pictures[static_cast<std::size_t>(i - 1)]);
    const double queuedBefore = queuedForACoreMs();
    QElapsedTimer clock;
    clock.start();
    w.mover_fotos(QStringLiteral("FRESH"));
    const double ms = msSince(clock);
    return {ms, queuedForACoreMs() - queuedBefore};
}

// Twelve frames stored while an event waits, then its files; from the last frame stored
// to the twelfth file.
Timed writeEvent(TFFoto& w, const std::vector<capture::VideoFrame>& frames) {
    w.en_evento = true;
    w.indice_final = 0;  // no slot: the ring does not hold
    QElapsedTimer clock;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i >= frames.size() / 2) std::this_thread::sleep_for(kFramePeriod);
        w.VLGenericFilter1ProcessData(frames[i]);
    }
    const double queuedBefore = queuedForACoreMs();
    clock.start();
    w.mover_fotos(QStringLiteral("EVENT"));
    const double ms = msSince(clock);
    w.en_evento = false;
    return {ms, queuedForACoreMs() - queuedBefore};
}

struct Figures {
    std::vector<double> fresh;
    std::vector<double> freshQueued;
    std::vector<double> event;
    std::vector<double> eventQueued;
};

void BM_EventPhotographsBesideBusyCores(benchmark::State& state, benchsupport::BusyPriority priority) {
    const std::vector<int> cores = threads::allowedCores();
    if (cores.size() < 5) {
        state.SkipWithError("needs five or more cores");
        return;
    }
    const std::vector<int> busyCores{cores[1], cores[2], cores[3]};
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    benchsupport::ScratchStation station;
    TFFoto& w = station.window();
    std::vector<QImage> pictures;
    std::vector<capture::VideoFrame> frames;
    for (int i = 1; i <= kRingSlots; ++i) {
        pictures.push_back(benchsupport::cameraLikePicture(width, height, i));
        frames.push_back(frameOf(pictures.back()));
    }
    std::vector<double> serialMs;
    Figures idle;
    Figures busy;
    std::string error;
    const auto block = [&](Figures& figures) {
        for (int e = 0; e < kEventsPerBlock; ++e) {
            const Timed fresh = writeFreshSlots(w, pictures);
            figures.fresh.push_back(fresh.ms);
            figures.freshQueued.push_back(fresh.queuedMs);
            std::this_thread::sleep_for(kFramePeriod);
            const Timed event = writeEvent(w, frames);
            figures.event.push_back(event.ms);
            figures.eventQueued.push_back(event.queuedMs);
        }
    };
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer serial;
            serial.start();
            for (const QImage& p : pictures) benchsupport::encodeForBench(p);
            serialMs.push_back(msSince(serial));
            block(idle);
            const benchsupport::BusyLoops loops(busyCores, priority, kLoopLimit);
            error = loops.error();
            if (!error.empty()) break;
            // The scheduler moves this thread off a core a loop has just taken.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            block(busy);
        }
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.SetLabel(std::string(nameOf(priority)) + " on cores " + std::to_string(busyCores[0]) + "-" +
                   std::to_string(busyCores[2]));
    state.counters["serial_median_ms"] = median(serialMs);
    state.counters["fresh_idle_median_ms"] = median(idle.fresh);
    state.counters["fresh_busy_median_ms"] = median(busy.fresh);
    state.counters["fresh_busy_max_ms"] = maximum(busy.fresh);
    state.counters["fresh_busy_main_queued_max_ms"] = maximum(busy.freshQueued);
    state.counters["fresh_busy_to_idle"] = median(busy.fresh) / std::max(1e-9, median(idle.fresh));
    state.counters["fresh_idle_to_serial"] = median(idle.fresh) / std::max(1e-9, median(serialMs));
    state.counters["event_idle_median_ms"] = median(idle.event);
    state.counters["event_busy_median_ms"] = median(busy.event);
    state.counters["event_busy_max_ms"] = maximum(busy.event);
    state.counters["event_busy_main_queued_max_ms"] = maximum(busy.eventQueued);
}
void withStatistics(benchmark::internal::Benchmark* b) {
    b->Args({768, 1024})
        ->Args({1920, 1080})
        ->Iterations(1)
        ->Repetitions(5)
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return maximum(v); })
        ->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_EventPhotographsBesideBusyCores, realtime, benchsupport::BusyPriority::realtime)->Apply(withStatistics);
BENCHMARK_CAPTURE(BM_EventPhotographsBesideBusyCores, nice_minus_10, benchsupport::BusyPriority::niceMinus10)->Apply(withStatistics);

}  // namespace
