// The per-frame handler on camera-sized frames (768 x 1024, 24-bit RGB): copy, stamp
// and store into the ring, on a real main window that is created but not shown. The
// goal is a median of at most 1 ms a frame, so the camera sets the stored-frame rate.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QLabel>
#include <algorithm>
#include <atomic>
#include <vector>

#include "bench/scratch_station.h"
#include "platform/capture/camera/capture.h"
#include "station/UMainCorvessa.h"
#include "station/frame_stamp.h"
#include "tests/station/frame_samples.h"
#include "tests/support/pump.h"

namespace {

using benchsupport::ScratchStation;

constexpr int kWidth = 768;
constexpr int kHeight = 1024;

// A window in a temporary working folder, the previous folder restored afterwards.
void reportMedian(benchmark::State& state, std::vector<double>& millis) {
    if (millis.empty()) return;
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
}

void BM_PerFrameHandler(benchmark::State& state) {
    ScratchStation scratch;
    TFFoto& w = scratch.window();
    std::vector<capture::VideoFrame> frames;
    for (int i = 0; i < 8; ++i) frames.push_back(testsupport::makeFrame(kWidth, kHeight, testsupport::colourOf(i)));
    std::vector<double> millis;
    std::size_t n = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        w.VLGenericFilter1ProcessData(frames[n++ % frames.size()]);
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1e3);
        millis.push_back(ms);
    }
    reportMedian(state, millis);
}
BENCHMARK(BM_PerFrameHandler)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The two parts of the handler that touch every pixel, alone.
void BM_FrameCopy(benchmark::State& state) {
    const capture::VideoFrame frame = testsupport::makeFrame(kWidth, kHeight, testsupport::colourOf(1));
    for (auto _ : state) {
        QImage copy = frame.image().copy();
        benchmark::DoNotOptimize(copy.constBits());
    }
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

void BM_DrawFrameStamp(benchmark::State& state) {
    QImage image = testsupport::makeFrame(kWidth, kHeight, testsupport::colourOf(1)).image().copy();
    const QString text = stampText(QStringLiteral("ABC-1234"), QDateTime::currentDateTime(), QLocale(), kTriggerMarker);
    for (auto _ : state) {
        drawFrameStamp(image, text);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DrawFrameStamp)->Unit(benchmark::kMicrosecond);

// With the virtual camera at 30 frames a second, the share of the frames the capture
// offers that the ring stores (goal: all, the gate never closing between frames), and
// the mean the window shows.
class CountingSink : public capture::FrameSink {
public:
    void frameArrived(const capture::VideoFrame&) override { ++count_; }
    void streamEnded() override {}
    int count() const { return count_.load(); }

private:
    std::atomic<int> count_{0};
};

void BM_StoredShareAt30Fps(benchmark::State& state) {
    const benchsupport::VirtualCameraRate rate(30);
    ScratchStation scratch;
    TFFoto& w = scratch.window();
    w.show();
    testsupport::pumpFor(std::chrono::milliseconds(1000));
    double offered = 0;
    double stored = 0;
    double shownMean = 0;
    for (auto _ : state) {
        CountingSink counter;
        w.VLDSCapture1->linkSink(&counter);
        const int before = w.contador_fotos;
        testsupport::pumpFor(std::chrono::milliseconds(3000));
        shownMean = w.ltiempo->text().trimmed().toDouble();
        w.VLDSCapture1->unlinkSink(&counter);
        testsupport::pumpFor(std::chrono::milliseconds(100));  // frames already queued
        offered += counter.count();
        stored += w.contador_fotos - before;
    }
    state.counters["offered"] = offered;
    state.counters["stored_share"] = offered > 0 ? stored / offered : 0;
    state.counters["ltiempo_ms"] = shownMean;
    if (offered == 0) state.SkipWithError("no frames from a camera: set GST_PLUGIN_PATH to <build>/plugins/vcam");
}
BENCHMARK(BM_StoredShareAt30Fps)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
