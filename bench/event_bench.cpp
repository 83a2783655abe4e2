// The event's photographs.
// - mover_fotos writing twelve 768 x 1024 slots not encoded yet (encoded on the pool)
//   against twelve single-threaded libjpeg-turbo encodes of the same pictures in the same
//   run (goal: at most 0.25 of the serial time). Beside it, floor_ratio: the same twelve
//   encodes spread over as many threads as the pool has, all of them running before the
//   clock starts, no files written; on an otherwise idle machine no schedule of
//   whole-picture encodes does better.
// - With the virtual camera at 30 frames a second: the time from a trigger to the twelfth
//   file (goal: six frame periods plus 20 ms); from the last frame stored to the twelfth
//   file (goal: at most 3 ms median: the other slots were encoded while the event
//   waited), beside the time that last frame alone takes to encode again on this thread,
//   which that wait includes; and how many camera frames were skipped between the six
//   frames stored after the trigger (goal: none).
//
// The camera benchmark needs GST_PLUGIN_PATH to reach the virtual camera plugin
// (<build>/plugins/vcam); without a camera it reports an error and is skipped.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "bench/event_pictures.h"
#include "bench/scratch_station.h"
#include "platform/capture/camera/generic_filter.h"
#include "station/UMainCorvessa.h"
#include "tests/support/pump.h"

namespace {

using benchsupport::encodeForBench;
using benchsupport::median;
using benchsupport::ScratchStation;
using testsupport::pumpFor;

constexpr int kWidth = 768;
constexpr int kHeight = 1024;

// Milliseconds for the pictures' encodes spread over `threads` threads (this one among
// them), each taking the next picture in turn. The other threads are started and spinning
// before the clock starts, so no thread's start or wake-up is counted.
double spreadEncodeMs(const std::vector<QImage>& pictures, std::size_t threads) {
    std::atomic<bool> go{false};
    std::atomic<std::size_t> ready{0};
    std::atomic<std::size_t> finished{0};
    std::atomic<std::size_t> next{0};
    const auto encodeTurns = [&] {
        for (std::size_t i = next++; i < pictures.size(); i = next++) encodeForBench(pictures[i]);
    };
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back([&] {
            ++ready;
            while (!go) {
            }
            encodeTurns();
            ++finished;
        });
    while (ready < helpers.size()) std::this_thread::yield();
    QElapsedTimer clock;
    clock.start();
    go = true;
    encodeTurns();
    while (finished < helpers.size()) {
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void BM_MoverFotosVsSerialEncode(benchmark::State& state) {
    ScratchStation station;
    TFFoto& w = station.window();
    std::vector<QImage> pictures;
    for (int i = 1; i <= kRingSlots; ++i) pictures.push_back(benchsupport::cameraLikePicture(kWidth, kHeight, i));
    std::vector<double> moverMs;
    std::vector<double> serialMs;
    std::vector<double> rewriteMs;
    std::vector<double> spreadMs;
    const std::size_t poolThreads = PhotographPool::defaultWorkerCount() + 1;  // its workers and this thread
    for (auto _ : state) {
        // Twelve encodes, one after another, on this thread.
        QElapsedTimer serial;
        serial.start();
        for (const QImage& p : pictures) encodeForBench(p);
        serialMs.push_back(static_cast<double>(serial.nsecsElapsed()) / 1e6);
        spreadMs.push_back(spreadEncodeMs(pictures, poolThreads));
        // Fresh slots, not encoded yet, written as an event's photographs.
        for (int i = 1; i <= kRingSlots; ++i)
            w.fotos[static_cast<std::size_t>(i)] = ui::TPicture::fromImage(pictures[static_cast<std::size_t>(i - 1)]);
        QElapsedTimer mover;
        mover.start();
        w.mover_fotos(QStringLiteral("BENCH"));
        const double ms = static_cast<double>(mover.nsecsElapsed()) / 1e6;
        moverMs.push_back(ms);
        state.SetIterationTime(ms / 1e3);
        // A joined run writes the same, already encoded slots: files only.
        QElapsedTimer again;
        again.start();
        w.mover_fotos(QStringLiteral("BENCH2"));
        rewriteMs.push_back(static_cast<double>(again.nsecsElapsed()) / 1e6);
    }
    state.counters["mover_median_ms"] = median(moverMs);
    state.counters["serial_median_ms"] = median(serialMs);
    state.counters["encoded_rewrite_median_ms"] = median(rewriteMs);
    state.counters["ratio"] = median(moverMs) / std::max(1e-9, median(serialMs));
    state.counters["goal_ratio"] = 0.25;
    state.counters["spread_median_ms"] = median(spreadMs);
    state.counters["floor_ratio"] = median(spreadMs) / std::max(1e-9, median(serialMs));
    state.counters["cores"] = QThread::idealThreadCount();
}
BENCHMARK(BM_MoverFotosVsSerialEncode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Trigger through the code box's key handler (as a TCP line does) while the virtual
// camera runs at 30 frames a second; the key handler returns once the twelfth file is written.
void BM_TriggerToFiles(benchmark::State& state) {
    const benchsupport::VirtualCameraRate rate(30);
    ScratchStation station;
    TFFoto& w = station.window();
    w.show();
    pumpFor(std::chrono::milliseconds(1500));
    if (w.contador_fotos < 10) {
        state.SkipWithError("no frames from a camera: set GST_PLUGIN_PATH to <build>/plugins/vcam");
        return;
    }

    // Records the presentation time of each stored frame while an event runs.
    struct Stored {
        std::uint64_t pts;
        std::uint64_t duration;
        qint64 atNs;
    };
    std::vector<Stored> stored;
    bool recording = false;
    QElapsedTimer clock;
    clock.start();
    const auto handler = w.VLGenericFilter1->OnProcessData;
    w.VLGenericFilter1->OnProcessData = [&](const capture::VideoFrame& frame) {
        const int before = w.contador_fotos;
        handler(frame);
        if (recording && w.contador_fotos != before) stored.push_back({frame.pts(), frame.duration(), clock.nsecsElapsed()});
    };

    std::vector<double> totalMs, firstFrameMs, writeMs, lastEncodeMs;
    double skipped = 0;
    double events = 0;
    int n = 0;
    for (auto _ : state) {
        // The previous event's timer tick has run and the gate is open again.
        pumpFor(std::chrono::milliseconds(1300 + 7 * (n % 5)));
        w.edObra->setText(QStringLiteral("T%1").arg(++n));
        stored.clear();
        recording = true;
        const qint64 start = clock.nsecsElapsed();
        w.edObraKeyUp(w.edObra, kEnterKey, Qt::NoModifier);
        const qint64 end = clock.nsecsElapsed();
        recording = false;
        state.SetIterationTime(static_cast<double>(end - start) / 1e9);
        totalMs.push_back(static_cast<double>(end - start) / 1e6);
        if (stored.size() == kFramesAfterTrigger) {
            firstFrameMs.push_back(static_cast<double>(stored.front().atNs - start) / 1e6);
            writeMs.push_back(static_cast<double>(end - stored.back().atNs) / 1e6);
            // Camera frames between the first and the sixth stored frame that were not stored.
            const double period = static_cast<double>(stored.front().duration);
            for (std::size_t i = 1; i < stored.size(); ++i)
                skipped += std::round(static_cast<double>(stored[i].pts - stored[i - 1].pts) / period) - 1;
            events += 1;
            // The event's last frame again, alone: the slot written last holds it.
            QElapsedTimer encode;
            encode.start();
            encodeForBench(w.fotos[static_cast<std::size_t>(w.indice_foto)].image());
            lastEncodeMs.push_back(static_cast<double>(encode.nsecsElapsed()) / 1e6);
        }
    }
    w.VLGenericFilter1->OnProcessData = handler;
    state.counters["median_ms"] = median(totalMs);
    state.counters["max_ms"] = benchsupport::maximum(totalMs);
    state.counters["goal_ms"] = kFramesAfterTrigger * 1000.0 / 30.0 + 20;
    state.counters["first_frame_ms"] = median(firstFrameMs);
    state.counters["last_frame_to_files_ms"] = median(writeMs);
    state.counters["last_frame_goal_ms"] = 3;
    state.counters["last_frame_encode_ms"] = median(lastEncodeMs);
    state.counters["skipped_per_event"] = events > 0 ? skipped / events : -1;
    state.counters["complete_events"] = events;
}
BENCHMARK(BM_TriggerToFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace
