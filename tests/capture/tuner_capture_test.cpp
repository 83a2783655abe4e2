// The capture's tuner, source lists and digital-video object: what they offer on the
// virtual camera, that closing detaches them, and the transport without a device.
#include <gtest/gtest.h>

#include <memory>

#include "platform/capture/camera/capture.h"
#include "platform/capture/controls/v4l2_sources.h"
#include "platform/capture/controls/v4l2_tuner.h"
#include "tests/capture/capture_test_support.h"
#include "tests/capture/tuner_fake_v4l2.h"

namespace {

using namespace capture;
using capturetest::FakeV4l2Device;

// Opening the single virtual camera gives no tuner, no video or audio sources and no digital-video
// support. Attaching controls built on a fake V4L2 device makes them available, and Close(true)
// has to drop all of them again.
TEST(CaptureDeviceControls, TheVirtualCameraHasNoTunerNoSourcesNoTransportAndCloseDetaches) {
    capturetest::ScopedEnv cameras{"LUMBRANO_VCAM_COUNT", "1"};
    TVLDSCapture capture(nullptr);
    capture.VideoCaptureDevice().setDeviceName(QString::fromLatin1(capturetest::kVcamName));
    ASSERT_TRUE(capture.Open()) << capture.lastError().toStdString();
    EXPECT_FALSE(capture.TVTuner().Available());
    EXPECT_EQ(capture.VideoSources().Count(), 0);
    EXPECT_EQ(capture.AudioSources().Count(), 0);
    EXPECT_FALSE(capture.DigitalVideo().Suported());

    auto device = std::make_shared<FakeV4l2Device>();
    // One tuner-type input bound to tuner 0 and one audio input. The tuner row follows FakeTuner's
    // field order: type, capability, range 704 to 15328, signal 1, frequency 884, and no bands.
    device->inputs = {{"Television", V4L2_INPUT_TYPE_TUNER, 0}};
    device->audios = {"Line"};
    device->tuners = {{V4L2_TUNER_ANALOG_TV, 0, 704, 15328, 1, 884, {}}};
    // The tuner and both source lists share one fake device.
    capture.TVTuner().attach(std::make_shared<V4l2Tuner>(device));
    capture.VideoSources().attach(std::make_shared<V4l2Inputs>(device, V4l2Inputs::Kind::Video));
    capture.AudioSources().attach(std::make_shared<V4l2Inputs>(device, V4l2Inputs::Kind::Audio));
    ASSERT_TRUE(capture.TVTuner().Available());
    ASSERT_EQ(capture.VideoSources().Count(), 1);

    // After Close the tuner is unavailable and both lists are empty, while the shared fake device
    // is still held by this test.
    capture.Close(true);
    EXPECT_FALSE(capture.TVTuner().Available());
    EXPECT_EQ(capture.VideoSources().Count(), 0);
    EXPECT_EQ(capture.AudioSources().Count(), 0);
}

// Records each command and answers with `accept`.
class RecordingTransport : public DigitalVideoTransport {
public:
    // When reader is false, the time code below is never reported, and the digital-video object
    // returns zero instead.
    bool hasTimeCodeReader() override { return reader; }
    // Every field is non-zero and different, so each accessor can be told apart from the zero
    // returned without a transport.
    TimeCode timeCode() override { return {1, 5, 9, 3}; }
    TVLDSDigitalVideoMode mode() override { return dvmRecordPause; }
    bool send(Command command) override {
        sent.push_back(command);
        return accept;
    }
    bool reader = false;
    bool accept = true;
    std::vector<Command> sent;
};

// With no transport attached, every query returns zero or dvmStop and every command returns false.
TEST(CaptureDigitalVideo, WithoutTransportNothingIsSentAndEveryOperationFails) {
    TVLDSDigitalVideo dv;
    EXPECT_FALSE(dv.Suported());
    EXPECT_FALSE(dv.TimestampSuported());
    EXPECT_EQ(dv.Hours() + dv.Minutes() + dv.Seconds() + dv.Frame(), 0);
    EXPECT_EQ(dv.Mode(), dvmStop);
    for (bool result : {dv.Play(), dv.Stop(), dv.Pause(), dv.Rewind(), dv.FastForward(), dv.Resume(), dv.StepBackward(),
                        dv.StepForward(), dv.Eject()})
        EXPECT_FALSE(result);
}

// With a transport attached, Suported is true while TimestampSuported stays false. Time-code
// fields come from the transport only once it reports a reader. Each command is forwarded once, in
// call order, and the transport's answer is returned, so a refused Eject returns false but is
// still recorded in sent.
TEST(CaptureDigitalVideo, ATransportGetsEachCommandAndItsAnswerIsReturned) {
    using C = DigitalVideoTransport::Command;
    auto transport = std::make_shared<RecordingTransport>();
    TVLDSDigitalVideo dv;
    dv.attach(transport);
    EXPECT_TRUE(dv.Suported());
    EXPECT_FALSE(dv.TimestampSuported());
    EXPECT_EQ(dv.Hours(), 0);  // no time-code reader: no time code
    transport->reader = true;
    EXPECT_EQ(dv.Hours(), 1);
    EXPECT_EQ(dv.Minutes(), 5);
    EXPECT_EQ(dv.Seconds(), 9);
    EXPECT_EQ(dv.Frame(), 3);
    EXPECT_EQ(dv.Mode(), dvmRecordPause);

    EXPECT_TRUE(dv.Play());
    EXPECT_TRUE(dv.Stop());
    EXPECT_TRUE(dv.Pause());
    EXPECT_TRUE(dv.Rewind());
    EXPECT_TRUE(dv.FastForward());
    EXPECT_TRUE(dv.Resume());
    EXPECT_TRUE(dv.StepBackward());
    EXPECT_TRUE(dv.StepForward());
    transport->accept = false;
    EXPECT_FALSE(dv.Eject());
    EXPECT_EQ(transport->sent, (std::vector<C>{C::Play, C::Stop, C::Pause, C::Rewind, C::FastForward, C::Resume,
                                               C::StepBackward, C::StepForward, C::Eject}));
}

}  // namespace
