// A camera that fails while the capture runs (the virtual camera unplugged after a few
// frames): one report to the failure handler, the capture stopped as a stop does, a
// recording completed, and frames again after close, open and start.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/capture/camera/capture.h"
#include "platform/capture/recorder/video_logger.h"
#include "tests/capture/capture_test_support.h"
#include "tests/support/avi_reader.h"
#include "tests/support/failure_recorder.h"
#include "tests/support/pump.h"

namespace {

using capture::TVLDSCapture;
using capturetest::kVcamName;
using capturetest::RecordingSink;
using capturetest::ScopedEnv;
using testsupport::FailureRecorder;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using namespace std::chrono_literals;

constexpr int kFramesBeforeFailure = 20;

TEST(CaptureFailure, ReachesTheFailureHandlerOnceStopsTheCaptureAndCompletesTheRecording) {
    QTemporaryDir dir;
    const QString file = dir.filePath("video-ultima-captura.mpeg");
    ScopedEnv cameras("LUMBRANO_VCAM_COUNT", "1");
    FailureRecorder::clear();

    TVLDSCapture capture(nullptr);
    RecordingSink sink;
    capture::TVLDSVideoLogger recorder(nullptr);
    capture.linkSink(&sink);
    capture.linkSink(&recorder);
    capture.VideoCaptureDevice().setDeviceName(QString::fromLatin1(kVcamName));
    recorder.setFileName(file);
    int errors = 0;
    QObject::connect(&capture, &TVLDSCapture::errorOccurred, [&] { ++errors; });
    {
        ScopedEnv failing("LUMBRANO_VCAM_FAIL_AFTER", QByteArray::number(kFramesBeforeFailure));
        capture.Start();
    }
    ASSERT_TRUE(capture.Running());
    ASSERT_TRUE(pumpUntil([&] { return !FailureRecorder::messages().isEmpty(); }, 30s)) << "no failure reported";
    EXPECT_FALSE(capture.Running()) << "the capture stops as a stop does";
    EXPECT_TRUE(capture.Opened());
    EXPECT_EQ(sink.events(), (QStringList{"stopWaiting", "streamEnded"}));
    EXPECT_EQ(sink.frames(), kFramesBeforeFailure);
    // The source's own error is followed by the pipeline's "streaming stopped": still one report.
    pumpFor(500ms);
    ASSERT_EQ(FailureRecorder::messages().size(), 1) << FailureRecorder::messages().join('\n').toStdString();
    const QString message = FailureRecorder::messages().front();
    EXPECT_TRUE(message.contains(QLatin1String(kVcamName))) << message.toStdString();
    EXPECT_TRUE(message.contains("it was unplugged")) << "GStreamer's message: " << message.toStdString();
    EXPECT_EQ(errors, 1);

    // The recording running at that moment is a complete file holding the frames written.
    ASSERT_TRUE(recorder.waitForIdle(30s));
    const testsupport::AviInfo avi = testsupport::readAvi(file);
    testsupport::expectFinishedAvi(avi, avi.dataChunks, 768, 1024, true);
    EXPECT_GE(avi.dataChunks, kFramesBeforeFailure - 1);
    const testsupport::DecodedVideo decoded = testsupport::decodeAvi(file, true);
    EXPECT_TRUE(decoded.reachedEnd);
    EXPECT_EQ(decoded.pts.size(), std::size_t(avi.dataChunks));

    // The operator's way back with a working camera: close, open, start.
    recorder.setEnabled(false);
    capture.Close(true);
    ASSERT_TRUE(capture.Open());
    capture.Start();
    const int before = sink.frames();
    EXPECT_TRUE(pumpUntil([&] { return sink.frames() >= before + 30; }, 30s)) << "frames flow again";
    EXPECT_EQ(FailureRecorder::messages().size(), 1);
    capture.Close(true);
    capture.unlinkSink(&recorder);
    FailureRecorder::clear();
}

// A stop by the operator is no failure, and an error the stopped stream left behind
// must not stop the next start.
TEST(CaptureFailure, AStopAndRestartReportsNothing) {
    ScopedEnv cameras("LUMBRANO_VCAM_COUNT", "1");
    FailureRecorder::clear();
    TVLDSCapture capture(nullptr);
    RecordingSink sink;
    capture.linkSink(&sink);
    capture.VideoCaptureDevice().setDeviceName(QString::fromLatin1(kVcamName));
    for (int round = 0; round < 3; ++round) {
        capture.Start();
        const int before = sink.frames();
        ASSERT_TRUE(pumpUntil([&] { return sink.frames() >= before + 3; }, 30s)) << "round " << round;
        capture.Stop();
    }
    pumpFor(200ms);
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join('\n').toStdString();
    capture.Close(true);
}

}  // namespace
