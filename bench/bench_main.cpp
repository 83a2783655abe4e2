// Main of the benchmark binary: a headless QApplication and GStreamer, shared by every
// benchmark file, so benchmarks can run the main thread's event loop and real pipelines.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <gst/gst.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    gst_init(&argc, &argv);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
