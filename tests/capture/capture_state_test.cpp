// Open, start, stop and close of the capture, with the virtual camera and without
// a device, and what setting a device name does to a capture that runs.
#include <gtest/gtest.h>

#include <memory>

#include "platform/capture/camera/capture.h"
#include "tests/capture/capture_test_support.h"
#include "tests/support/pump.h"

namespace {

using capture::ECaptureError;
using capture::TVLDSCapture;
using capturetest::kVcamName;
using capturetest::RecordingSink;
using capturetest::RefusingControl;
using capturetest::ScopedEnv;
using testsupport::pumpUntil;

// Names of the virtual camera and of the share-video-device setting, used by every test below.
const QString kVcam = QString::fromLatin1(kVcamName);
const QString kShare = QString::fromLatin1(capture::kShareVideoDevice);

// A capture with a recording sink, set to the first virtual camera and to sound
// from the video device; the state changes go through a control tests can make refuse.
class CaptureTest : public testing::Test {
protected:
    // control must be declared before capture, since members are built in declaration order and
    // the capture takes the shared control; tests then set refused on the same object.
    CaptureTest() : control(std::make_shared<RefusingControl>()), capture(nullptr, control) {
        capture.linkSink(&sink);
        capture.VideoCaptureDevice().setDeviceName(kVcam);
        capture.AudioCaptureDevice().setDeviceName(kShare);
    }
    // Clears any refusal so Close does not throw; an exception leaving a destructor ends the
    // program.
    ~CaptureTest() override {
        control->refused = GST_STATE_VOID_PENDING;
        capture.Close(true);
    }
    // Waits for `more` frames beyond those seen so far.
    bool framesFlow(int more = 3) {
        // Counts from the frames seen on entry, so the check holds however many frames came
        // before.
        const int seen = sink.frames();
        return pumpUntil([&] { return sink.frames() >= seen + more; });
    }

    // Two virtual cameras, so the name with " (2)" is a second device that can be switched to.
    ScopedEnv cameras{"LUMBRANO_VCAM_COUNT", "2"};
    RecordingSink sink;
    std::shared_ptr<RefusingControl> control;
    // Declared last, so it is destroyed first, before the sink and the control it uses.
    TVLDSCapture capture;
};

// With no camera present, every name fails: empty, "None" in any case, the virtual camera's name
// and an unknown name.
TEST(CaptureWithoutDevice, OpenFailsAndStartRunsNothingWithoutThrowing) {
    ScopedEnv noCamera("LUMBRANO_VCAM_COUNT", "0");
    // "nOnE" shows the None name matched in any case.
    for (const QString& name : {QString(), QStringLiteral("None"), QStringLiteral("nOnE"), kVcam,
                                QStringLiteral("No Such Camera")}) {
        TVLDSCapture capture(nullptr);
        RecordingSink sink;
        capture.linkSink(&sink);
        ASSERT_NO_THROW(capture.VideoCaptureDevice().setDeviceName(name)) << name.toStdString();
        bool opened = true;
        EXPECT_NO_THROW(opened = capture.Open()) << name.toStdString();
        EXPECT_FALSE(opened) << name.toStdString();
        // A failed Open leaves a message in lastError.
        EXPECT_FALSE(capture.lastError().isEmpty()) << name.toStdString();
        // Start on a capture that cannot open returns without throwing and runs nothing.
        EXPECT_NO_THROW(capture.Start()) << name.toStdString();
        EXPECT_FALSE(capture.Opened()) << name.toStdString();
        EXPECT_FALSE(capture.Running()) << name.toStdString();
        EXPECT_NO_THROW(capture.Stop());
        EXPECT_NO_THROW(capture.Close(true));
        // Nothing ran, so the sink got no stopWaiting or streamEnded.
        EXPECT_TRUE(sink.events().isEmpty()) << name.toStdString();
    }
}

// A new capture starts with both names None and asks for 768x1024.
TEST(CaptureWithoutDevice, NamesStartAsNone) {
    TVLDSCapture capture(nullptr);
    EXPECT_EQ(capture.VideoCaptureDevice().DeviceName(), QStringLiteral("None"));
    EXPECT_EQ(capture.AudioCaptureDevice().DeviceName(), QStringLiteral("None"));
    EXPECT_EQ(capture.VideoSize().Width, 768);
    EXPECT_EQ(capture.VideoSize().Height, 1024);
    // Current false means the size is put into the caps asked of the device.
    EXPECT_FALSE(capture.VideoSize().Current);
}

TEST_F(CaptureTest, OpenStartStopStartClose) {
    ASSERT_TRUE(capture.Open()) << capture.lastError().toStdString();
    EXPECT_TRUE(capture.Opened());
    EXPECT_FALSE(capture.Running());
    // Open on an open capture returns true and does not start it.
    EXPECT_TRUE(capture.Open()) << "open on an open capture";
    EXPECT_EQ(sink.frames(), 0) << "frames before a start";

    capture.Start();
    EXPECT_TRUE(capture.Running());
    EXPECT_TRUE(framesFlow());
    capture.Start();  // already running: nothing
    // Open on a running capture returns true and does not stop it.
    EXPECT_TRUE(capture.Open());
    EXPECT_TRUE(capture.Running());
    EXPECT_TRUE(framesFlow());
    // No events while the stream runs: they only come from stopping.
    EXPECT_TRUE(sink.events().isEmpty());

    capture.Stop();
    EXPECT_TRUE(capture.Opened());
    EXPECT_FALSE(capture.Running());
    EXPECT_EQ(sink.events(), (QStringList{"stopWaiting", "streamEnded"}));
    capture.Stop();  // not running: nothing
    // The second Stop added nothing, so the count stays at the first pair.
    EXPECT_EQ(sink.events().size(), 2);

    capture.Start();  // the same devices again
    EXPECT_TRUE(capture.Running());
    EXPECT_TRUE(framesFlow());

    // Close on a running capture stops it first, giving a second stopWaiting and streamEnded pair.
    capture.Close(true);
    EXPECT_FALSE(capture.Opened());
    EXPECT_FALSE(capture.Running());
    EXPECT_EQ(sink.events(), (QStringList{"stopWaiting", "streamEnded", "stopWaiting", "streamEnded"}));
    capture.Close(true);  // closed: nothing
    EXPECT_EQ(sink.events().size(), 4);
}

// Start on a closed capture opens it first.
TEST_F(CaptureTest, StartOnAClosedCaptureOpensAndStarts) {
    capture.Start();
    EXPECT_TRUE(capture.Opened());
    EXPECT_TRUE(capture.Running());
    EXPECT_TRUE(framesFlow());
}

// An audio name that cannot be opened fails Open as a missing camera does.
TEST_F(CaptureTest, AudioDeviceThatCannotBeOpenedKeepsTheCaptureClosed) {
    capture.AudioCaptureDevice().setDeviceName(QStringLiteral("No Such Microphone"));
    EXPECT_FALSE(capture.Open());
    EXPECT_NO_THROW(capture.Start());
    EXPECT_FALSE(capture.Opened());
    EXPECT_FALSE(capture.Running());

    // Setting a usable audio name again lets the same capture open.
    capture.AudioCaptureDevice().setDeviceName(QStringLiteral("share VIDEO device"));
    EXPECT_TRUE(capture.Open()) << capture.lastError().toStdString();
}

// Each row sets one name on a running capture; keepsRunning tells whether it still runs and is
// still open after.
TEST_F(CaptureTest, DeviceNameRulesOnARunningCapture) {
    struct Row {
        bool audio;
        QString name;
        bool keepsRunning;
    };
    const Row rows[] = {
        {false, kVcam, true},                        // the same name
        {false, QString(), true},                    // no device: nothing stopped
        {false, QStringLiteral("NONE"), true},
        {true, QStringLiteral("none"), true},
        {true, QStringLiteral("sHaRe video DEVICE"), true},  // takes effect at the next build
        {false, kVcam + " (2)", false},              // another camera: stopped and closed
        {true, QStringLiteral("Some Microphone"), false},
    };
    for (const Row& row : rows) {
        const std::string what = (row.audio ? "audio " : "video ") + row.name.toStdString();
        // Both names are reset each row, since the row before may have changed one.
        capture.VideoCaptureDevice().setDeviceName(kVcam);
        capture.AudioCaptureDevice().setDeviceName(kShare);
        capture.Start();
        ASSERT_TRUE(capture.Running()) << what;
        const qsizetype eventsBefore = sink.events().size();

        TVLDSCapture::CaptureDevice& device = row.audio ? capture.AudioCaptureDevice() : capture.VideoCaptureDevice();
        device.setDeviceName(row.name);
        // The new name is stored whether or not the capture was stopped.
        EXPECT_EQ(device.DeviceName(), row.name) << what;
        EXPECT_EQ(capture.Running(), row.keepsRunning) << what;
        EXPECT_EQ(capture.Opened(), row.keepsRunning) << what;
        // A stopped capture adds the two events stopWaiting and streamEnded; one left running adds
        // none.
        EXPECT_EQ(sink.events().size() - eventsBefore, row.keepsRunning ? 0 : 2) << what;
        capture.Close(true);
    }
}

TEST_F(CaptureTest, ChangedDeviceStartsTheNewOne) {
    capture.Start();
    ASSERT_TRUE(framesFlow());
    capture.Stop();
    capture.VideoCaptureDevice().setDeviceName(kVcam + " (2)");
    // Setting another camera on a stopped but open capture closes it, so the next Start builds for
    // the new device.
    EXPECT_FALSE(capture.Opened());
    capture.Start();
    EXPECT_TRUE(capture.Running());
    EXPECT_TRUE(framesFlow());
}

TEST_F(CaptureTest, VideoSizeIsAskedAndAChangeRebuildsAnOpenCapture) {
    ASSERT_TRUE(capture.Open());
    EXPECT_TRUE(capture.askedCaps().contains("width=(int)768")) << capture.askedCaps().toStdString();
    EXPECT_TRUE(capture.askedCaps().contains("height=(int)1024")) << capture.askedCaps().toStdString();

    // A size change on an open, stopped capture shows in the caps of the next Open.
    capture.setVideoSize({640, 480, false});
    ASSERT_TRUE(capture.Open());
    EXPECT_TRUE(capture.askedCaps().contains("width=(int)640")) << capture.askedCaps().toStdString();
    capture.Start();
    ASSERT_TRUE(framesFlow());
    EXPECT_EQ(sink.last().image().size(), QSize(640, 480));

    // Running: a size change waits for the next build.
    capture.setVideoSize({320, 240, false});
    EXPECT_TRUE(capture.Open());
    // The capture was running when the size changed, so the caps still ask for 640.
    EXPECT_TRUE(capture.askedCaps().contains("width=(int)640"));
    capture.Stop();

    // Current: the device keeps a size of its own.
    capture.setVideoSize({768, 1024, true});
    ASSERT_TRUE(capture.Open());
    // With Current set, the caps asked carry no width.
    EXPECT_FALSE(capture.askedCaps().contains("width")) << capture.askedCaps().toStdString();
    capture.Start();
    ASSERT_TRUE(framesFlow());
    EXPECT_FALSE(sink.last().image().isNull());
}

TEST_F(CaptureTest, StopThatThePipelineRefusesThrowsAndKeepsRunning) {
    capture.Start();
    ASSERT_TRUE(framesFlow());
    // Refusing READY makes the control fail the step from playing down to ready.
    control->refused = GST_STATE_READY;

    EXPECT_THROW(capture.Stop(), ECaptureError);
    EXPECT_TRUE(capture.Running());
    EXPECT_TRUE(framesFlow()) << "frames stopped after a failed stop";
    // Only stopWaiting was sent: streamEnded would claim a stream ended that still runs.
    EXPECT_EQ(sink.events(), QStringList{"stopWaiting"}) << "a stream that did not stop was reported ended";

    // Setting another device stops first: it fails the same way and keeps the old name.
    EXPECT_THROW(capture.VideoCaptureDevice().setDeviceName(kVcam + " (2)"), ECaptureError);
    // The failed stop leaves the old device name in place.
    EXPECT_EQ(capture.VideoCaptureDevice().DeviceName(), kVcam);
    // Close stops first, so it throws the same way and the capture keeps running.
    EXPECT_THROW(capture.Close(true), ECaptureError);
    EXPECT_TRUE(capture.Running());

    control->refused = GST_STATE_VOID_PENDING;
    // With the refusal cleared, Stop completes and sends the streamEnded held back before.
    capture.Stop();
    EXPECT_FALSE(capture.Running());
    EXPECT_EQ(sink.events().last(), QStringLiteral("streamEnded"));
}

TEST_F(CaptureTest, StopFailureMessageSaysWhat) {
    capture.Start();
    control->refused = GST_STATE_READY;
    try {
        capture.Stop();
        FAIL() << "no exception";
    } catch (const ECaptureError& failure) {
        EXPECT_TRUE(QString::fromUtf8(failure.what()).contains("could not stop")) << failure.what();
    }
}

// Refusing PLAYING lets Start open the capture but fails the step to playing.
TEST_F(CaptureTest, StartThatThePipelineRefusesThrowsAndStaysOpen) {
    control->refused = GST_STATE_PLAYING;
    EXPECT_THROW(capture.Start(), ECaptureError);
    EXPECT_TRUE(capture.Opened());
    EXPECT_FALSE(capture.Running());
    control->refused = GST_STATE_VOID_PENDING;
    capture.Start();
    EXPECT_TRUE(framesFlow());
}

// Destroying the capture must end the stream for its sinks even when the stop is refused.
TEST(CaptureDestruction, DestroyingARunningCaptureWhoseStopFailsStillEndsTheStream) {
    ScopedEnv cameras("LUMBRANO_VCAM_COUNT", "1");
    RecordingSink sink;
    auto control = std::make_shared<RefusingControl>();
    {
        TVLDSCapture capture(nullptr, control);
        capture.linkSink(&sink);
        capture.VideoCaptureDevice().setDeviceName(kVcam);
        capture.Start();
        ASSERT_TRUE(pumpUntil([&] { return sink.frames() > 0; }));
        // Set inside the scope, so only the destructor's stop meets the refusal.
        control->refused = GST_STATE_READY;
    }
    const int frames = sink.frames();
    testsupport::pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(sink.frames(), frames);
    // The sink saw streamEnded and got no further frames after the capture was gone.
    EXPECT_EQ(sink.events().last(), QStringLiteral("streamEnded"));
}

}  // namespace
