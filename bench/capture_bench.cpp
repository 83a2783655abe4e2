// Capture throughput: the virtual camera at 768x1024 and 60 frames per second,
// through the capture's pipeline (videoconvert to RGB, appsink) to a sink that
// posts each frame to the main thread, as the live display and the filter do.
// Reports the frames per second the main thread receives and the process's CPU
// time per frame. Two floors for comparison: the camera alone into a fakesink, and
// the camera's frames in YUY2 (what a real camera usually gives) converted to RGB.
// For cameras of motion JPEG only: the same capture from the virtual camera set to
// motion JPEG, and the decode alone, frame after frame on one streaming thread.
//
// GST_PLUGIN_PATH defaults to <build>/plugins/vcam beside this binary's folder; the
// shared bench main provides the QApplication and gst_init.

#include <benchmark/benchmark.h>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include "platform/capture/camera/capture.h"
#include "platform/gst/handles.h"
#include "bench/scratch_station.h"

namespace {

// Before main: the virtual camera must be on the plugin path when GStreamer first scans it.
const bool kEnvironmentSet = [] {
    std::error_code ignored;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ignored);
    if (!exe.empty()) setenv("GST_PLUGIN_PATH", (exe.parent_path().parent_path() / "plugins/vcam").c_str(), 0);
    setenv("LUMBRANO_VCAM_COUNT", "1", 1);
    return true;
}();

constexpr int kFramesPerIteration = 120;  // two seconds at 60 fps
constexpr qint64 kDeadlineMs = 20000;

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs the main thread's event loop until `counter` reaches `target` (or a deadline).
bool pumpUntilCount(const std::atomic<long>& counter, long target) {
    QTimer wake;  // WaitForMoreEvents must not sleep past the deadline
    wake.start(50);
    QElapsedTimer clock;
    clock.start();
    while (counter.load() < target) {
        if (clock.elapsed() > kDeadlineMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Takes each frame on the streaming thread and posts it to the main thread.
class PostingSink : public capture::FrameSink {
public:
    void frameArrived(const capture::VideoFrame& frame) override {
        QMetaObject::invokeMethod(
            &context_,
            [this, frame] {
                benchmark::DoNotOptimize(frame.image().constBits());
                received.fetch_add(1);
            },
            Qt::QueuedConnection);
    }
    void streamEnded() override {}
    std::atomic<long> received{0};

private:
    QObject context_;
};

void reportFrames(benchmark::State& state, long frames, double cpuSeconds) {
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["cpu_ms_per_frame"] = frames > 0 ? 1000.0 * cpuSeconds / static_cast<double>(frames) : 0.0;
    state.counters["frames"] = static_cast<double>(frames);
}

// The virtual camera's format (LUMBRANO_VCAM_FORMAT) for one run.
class VirtualCameraFormat {
public:
    explicit VirtualCameraFormat(const char* format) { qputenv("LUMBRANO_VCAM_FORMAT", format); }
    ~VirtualCameraFormat() { qunsetenv("LUMBRANO_VCAM_FORMAT"); }
    VirtualCameraFormat(const VirtualCameraFormat&) = delete;
    VirtualCameraFormat& operator=(const VirtualCameraFormat&) = delete;
};

void runCaptureToMainThread(benchmark::State& state) {
    PostingSink sink;
    capture::TVLDSCapture capture(nullptr);
    capture.linkSink(&sink);
    capture.VideoCaptureDevice().setDeviceName(QStringLiteral("Lumbrano Virtual Camera"));
    capture.AudioCaptureDevice().setDeviceName(QString::fromLatin1(capture::kShareVideoDevice));
    capture.Start();
    if (!capture.Running() || !pumpUntilCount(sink.received, 30)) {  // warm up
        state.SkipWithError(("the virtual camera gives no frames: " + capture.lastError().toStdString()).c_str());
        return;
    }
    long frames = 0;
    double cpu = 0;
    for (auto _ : state) {
        const long start = sink.received.load();
        const double cpuStart = processCpuSeconds();
        if (!pumpUntilCount(sink.received, start + kFramesPerIteration)) {
            state.SkipWithError("frames stopped coming");
            break;
        }
        cpu += processCpuSeconds() - cpuStart;
        frames += sink.received.load() - start;
    }
    capture.Close(true);
    reportFrames(state, frames, cpu);
}
void BM_CaptureToMainThread_768x1024_60fps(benchmark::State& state) {
    const benchsupport::VirtualCameraRate rate(60);
    runCaptureToMainThread(state);
}
BENCHMARK(BM_CaptureToMainThread_768x1024_60fps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A camera of motion JPEG only: its frames decoded in the capture. The CPU time per
// frame includes the virtual camera's own encoding.
void BM_CaptureMotionJpegToMainThread_768x1024_30fps(benchmark::State& state) {
    const benchsupport::VirtualCameraRate rate(30);
    const VirtualCameraFormat format("jpeg");
    runCaptureToMainThread(state);
}
BENCHMARK(BM_CaptureMotionJpegToMainThread_768x1024_30fps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One motion JPEG frame of the virtual camera at 768x1024, or null.
gst::SampleHandle motionJpegFrame() {
    const VirtualCameraFormat format("jpeg");
    auto pipeline = gst::ElementHandle::sinkFloating(
        gst_parse_launch("lumbranovcamsrc ! image/jpeg,width=768,height=1024 ! appsink name=out", nullptr));
    if (!pipeline) return {};
    const auto out = gst::ElementHandle::adopt(gst_bin_get_by_name(GST_BIN(pipeline.get()), "out"));
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    auto sample = gst::SampleHandle::adopt(gst_app_sink_try_pull_sample(GST_APP_SINK(out.get()), 10 * GST_SECOND));
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return sample;
}

// The decode the capture adds for such a camera, alone: jpegdec and the conversion to
// RGB, as many frames as it can take, on the one streaming thread that runs them.
void BM_MotionJpegDecodeToRgb_768x1024_perFrame(benchmark::State& state) {
    const gst::SampleHandle frame = motionJpegFrame();
    if (!frame) {
        state.SkipWithError("the virtual camera gives no motion JPEG frame");
        return;
    }
    auto pipeline = gst::ElementHandle::sinkFloating(gst_parse_launch(
        "appsrc name=in format=time ! jpegdec ! videoconvert ! video/x-raw,format=RGB ! fakesink name=out sync=false",
        nullptr));
    const auto in = gst::ElementHandle::adopt(gst_bin_get_by_name(GST_BIN(pipeline.get()), "in"));
    g_object_set(in.get(), "caps", gst_sample_get_caps(frame.get()), "max-buffers", guint64(4), "block", TRUE, nullptr);
    const auto bus = gst::BusHandle::adopt(gst_element_get_bus(pipeline.get()));
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    long frames = 0;
    std::uint64_t pts = 0;
    QElapsedTimer clock;  // from the first frame to the last one decoded
    clock.start();
    for (auto _ : state) {
        for (int i = 0; i < kFramesPerIteration; ++i, ++frames) {
            GstBuffer* buffer = gst_buffer_copy(gst_sample_get_buffer(frame.get()));
            GST_BUFFER_PTS(buffer) = pts;
            pts += GST_SECOND / 30;
            gst_app_src_push_buffer(GST_APP_SRC(in.get()), buffer);
        }
    }
    // Every frame pushed is decoded before the end of the stream arrives.
    gst_app_src_end_of_stream(GST_APP_SRC(in.get()));
    const auto end = gst::MessageHandle::adopt(gst_bus_timed_pop_filtered(
        bus.get(), 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    const double elapsedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (!end || GST_MESSAGE_TYPE(end.get()) != GST_MESSAGE_EOS) state.SkipWithError("the decode did not finish");
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    state.counters["ms_per_frame"] = frames > 0 ? elapsedMs / static_cast<double>(frames) : 0.0;
    state.counters["jpeg_kb"] = static_cast<double>(gst_buffer_get_size(gst_sample_get_buffer(frame.get()))) / 1024.0;
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_MotionJpegDecodeToRgb_768x1024_perFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A parsed pipeline whose fakesink "out" counts the frames: the floors the capture's cost sits on.
void runCountedPipeline(benchmark::State& state, const char* description) {
    GError* rawError = nullptr;
    auto pipeline = gst::ElementHandle::sinkFloating(gst_parse_launch(description, &rawError));
    const auto error = gst::ErrorHandle::adopt(rawError);
    if (!pipeline || error) {
        state.SkipWithError("the virtual camera element is missing");
        return;
    }
    std::atomic<long> received{0};
    const auto out = gst::ElementHandle::adopt(gst_bin_get_by_name(GST_BIN(pipeline.get()), "out"));
    g_object_set(out.get(), "sync", FALSE, "signal-handoffs", TRUE, nullptr);
    g_signal_connect(out.get(), "handoff",
                     G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, gpointer counter) {
                         static_cast<std::atomic<long>*>(counter)->fetch_add(1);
                     }),
                     &received);
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    pumpUntilCount(received, 30);
    long frames = 0;
    double cpu = 0;
    for (auto _ : state) {
        const long start = received.load();
        const double cpuStart = processCpuSeconds();
        if (!pumpUntilCount(received, start + kFramesPerIteration)) {
            state.SkipWithError("frames stopped coming");
            break;
        }
        cpu += processCpuSeconds() - cpuStart;
        frames += received.load() - start;
    }
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    reportFrames(state, frames, cpu);
}

// The virtual camera alone. It draws RGB itself when asked for it, so in the capture
// above videoconvert passes its frames through.
void BM_CameraAloneIntoFakesink_768x1024_60fps(benchmark::State& state) {
    const benchsupport::VirtualCameraRate rate(60);
    runCountedPipeline(state, "lumbranovcamsrc ! video/x-raw,width=768,height=1024 ! fakesink name=out");
}
BENCHMARK(BM_CameraAloneIntoFakesink_768x1024_60fps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// What a real camera adds: its usual YUY2 frames converted to RGB as the capture converts them.
void BM_CameraYuy2ConvertedToRgb_768x1024_60fps(benchmark::State& state) {
    const benchsupport::VirtualCameraRate rate(60);
    runCountedPipeline(state,
                       "lumbranovcamsrc ! video/x-raw,format=YUY2,width=768,height=1024 ! videoconvert ! "
                       "video/x-raw,format=RGB ! fakesink name=out");
}
BENCHMARK(BM_CameraYuy2ConvertedToRgb_768x1024_60fps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
