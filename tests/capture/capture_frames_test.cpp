// Frames from the virtual camera through the capture to its sinks and the live display.
#include <gtest/gtest.h>
#include <gst/video/video.h>

#include "platform/capture/camera/capture.h"
#include "platform/capture/camera/image_display.h"
#include "tests/capture/capture_test_support.h"
#include "tests/support/pump.h"

namespace {

using capture::TVLDSCapture;
using capturetest::BlockingSink;
using capturetest::kVcamName;
using capturetest::RecordingSink;
using capturetest::ScopedEnv;
using testsupport::pumpFor;
using testsupport::pumpUntil;

// Every test uses the first virtual camera for video and the share-video-device name for sound.
class CaptureFramesTest : public testing::Test {
protected:
    CaptureFramesTest() {
        capture.VideoCaptureDevice().setDeviceName(QString::fromLatin1(kVcamName));
        capture.AudioCaptureDevice().setDeviceName(QString::fromLatin1(capture::kShareVideoDevice));
    }
    // Runs even when an ASSERT ends a test early, so no pipeline outlives the test.
    ~CaptureFramesTest() override { capture.Close(true); }

    // Declared before capture, so the camera count is set when the capture is built and is
    // restored only after the capture is destroyed, since members are destroyed in reverse order.
    ScopedEnv cameras{"LUMBRANO_VCAM_COUNT", "1"};
    TVLDSCapture capture{nullptr};
};

// A camera that delivers motion JPEG only is decoded inside the capture: the sinks get
// the same frames either way.
TEST_F(CaptureFramesTest, EveryLinkedSinkGetsTheFramesAs768x1024RgbFromRawOrJpegCameras) {
    struct Case {
        const char* format;       // LUMBRANO_VCAM_FORMAT
        const char* askedMedia;   // what the capture asks of the device
    } cases[] = {{"raw", "video/x-raw"}, {"jpeg", "image/jpeg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Scoped to one loop round, so each round's Open sees its own camera format.
        ScopedEnv format("LUMBRANO_VCAM_FORMAT", c.format);
        RecordingSink first;
        RecordingSink second;
        capture.linkSink(&first);
        capture.linkSink(&second);
        capture.linkSink(&first);  // linked once only
        // Open is called explicitly so askedCaps can be checked before the start.
        ASSERT_TRUE(capture.Open()) << capture.lastError().toStdString();
        EXPECT_TRUE(capture.askedCaps().startsWith(QLatin1String(c.askedMedia))) << capture.askedCaps().toStdString();
        capture.Start();
        // Both sinks must reach five frames; a sink that was dropped by the repeated link would
        // time out here.
        ASSERT_TRUE(pumpUntil([&] { return first.frames() >= 5 && second.frames() >= 5; }));

        const capture::VideoFrame frame = first.last();
        EXPECT_EQ(frame.image().size(), QSize(768, 1024));
        EXPECT_EQ(frame.image().format(), QImage::Format_RGB888);
        GstVideoInfo info;
        // The frame carries its own caps, checked apart from the QImage format, so both must say
        // RGB.
        ASSERT_TRUE(gst_video_info_from_caps(&info, frame.caps()));
        EXPECT_EQ(GST_VIDEO_INFO_FORMAT(&info), GST_VIDEO_FORMAT_RGB);
        EXPECT_EQ(first.wrongFormat(), 0);
        // The test pattern's top left bar is light grey: a decoded picture, not noise.
        const QRgb corner = frame.image().pixel(8, 8);
        EXPECT_GT(qGray(corner), 150) << std::hex << corner;

        capture.Stop();
        // One link only: a doubly linked sink would count twice the frames of the other.
        EXPECT_LE(std::abs(first.frames() - second.frames()), 1);
        capture.unlinkSink(&first);
        capture.unlinkSink(&second);
        // Closing each round makes the next round's Open build a new pipeline for the other camera
        // format.
        capture.Close(true);
    }
}

// Stop must report stopWaiting before streamEnded, and no frame may follow streamEnded.
TEST_F(CaptureFramesTest, StopTellsStopWaitingThenStreamEndedAndNoFrameFollows) {
    RecordingSink sink;
    capture.linkSink(&sink);
    capture.Start();
    ASSERT_TRUE(pumpUntil([&] { return sink.frames() >= 3; }));
    capture.Stop();

    ASSERT_EQ(sink.events(), (QStringList{"stopWaiting", "streamEnded"}));
    const int framesAtEnd = sink.frames();
    // eventFrames records the frame count at each event, so after seven frames the entry reads
    // streamEnded@7, and a later frame would break the match.
    EXPECT_EQ(sink.eventFrames().last(), QStringLiteral("streamEnded@%1").arg(framesAtEnd));
    // Gives any delivery still queued on the main thread time to arrive before the count is
    // compared.
    pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(sink.frames(), framesAtEnd) << "a frame arrived after the stream ended";
}

// BlockingSink holds the producing thread inside the sink; Stop must release it itself rather than
// wait on it.
TEST_F(CaptureFramesTest, ProducerWaitingInASinkDoesNotHangStop) {
    BlockingSink blocking;
    RecordingSink after;
    capture.linkSink(&blocking);
    capture.linkSink(&after);
    for (int round = 0; round < 2; ++round) {  // the sink waits again after a restart
        capture.Start();
        ASSERT_TRUE(pumpUntil([&] { return blocking.blocked(); })) << "round " << round;
        {
            // A Stop that does not release the sink would hang; the watchdog frees it
            // after a generous deadline so the test fails instead.
            capturetest::Watchdog watchdog([&] { blocking.stopWaiting(); });
            // Stop has to free the blocked sink on its own; the watchdog firing means it did not.
            capture.Stop();
            EXPECT_FALSE(watchdog.fired()) << "Stop waited for a sink it should have released";
        }
        EXPECT_FALSE(capture.Running());
        // The blocked sink was told the stream ended and is no longer waiting.
        EXPECT_TRUE(blocking.ended());
        EXPECT_FALSE(blocking.blocked());
    }
    capture.Start();
    ASSERT_TRUE(pumpUntil([&] { return blocking.blocked(); }));
    // Closing while the sink blocks again must also release it and not hang.
    capture.Close(true);
    EXPECT_FALSE(capture.Opened());
}

// Unlinking during streaming stops frames to that sink at once, while the linked one keeps
// receiving them.
TEST_F(CaptureFramesTest, UnlinkedSinkGetsNoMoreFrames) {
    RecordingSink kept;
    RecordingSink dropped;
    capture.linkSink(&kept);
    capture.linkSink(&dropped);
    capture.Start();
    ASSERT_TRUE(pumpUntil([&] { return dropped.frames() >= 2; }));
    capture.unlinkSink(&dropped);
    const int droppedFrames = dropped.frames();
    const int keptFrames = kept.frames();
    // Waiting for three more frames on the kept sink proves the stream went on after the unlink.
    ASSERT_TRUE(pumpUntil([&] { return kept.frames() >= keptFrames + 3; }));
    EXPECT_EQ(dropped.frames(), droppedFrames);
    capture.Stop();
    // The Stop after the unlink sends stopWaiting and streamEnded only to sinks still linked.
    EXPECT_TRUE(dropped.events().isEmpty());
}

TEST_F(CaptureFramesTest, LiveDisplayShowsTheFramesAndKeepsTheLastAfterAStop) {
    capture::TVLDSImageDisplay display;
    // A widget size of another aspect than the 768x1024 frame makes the display scale the picture.
    display.resize(529, 336);
    display.show();
    capture.linkSink(&display);
    capture.Start();
    ASSERT_TRUE(pumpUntil([&] { return display.framesShown() >= 5; }));
    EXPECT_EQ(display.latestFrameSize(), QSize(768, 1024));

    capture.Stop();
    // Taken after Stop: a count that still grows would mean frames arrived after the stream ended.
    const quint64 received = display.framesReceived();
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(display.framesReceived(), received);
    EXPECT_EQ(display.latestFrameSize(), QSize(768, 1024)) << "the last picture went with the stream";
    // The widget is grabbed and converted to RGB32 so pixels compare against qRgb.
    const QImage painted = display.grab().toImage().convertToFormat(QImage::Format_RGB32);
    bool anythingButBlack = false;
    // Every fourth pixel in each direction is sampled; one non-black sample is enough.
    for (int y = 0; y < painted.height() && !anythingButBlack; y += 4)
        for (int x = 0; x < painted.width() && !anythingButBlack; x += 4) anythingButBlack = painted.pixel(x, y) != qRgb(0, 0, 0);
    EXPECT_TRUE(anythingButBlack) << "the display went blank at the end of the stream";
    capture.unlinkSink(&display);
}

}  // namespace
