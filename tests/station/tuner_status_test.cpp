// The status display (Timer1Timer) and the transport buttons, with the capture's
// tuner and digital-video object talking to fakes.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "platform/capture/camera/capture.h"
#include "platform/ui/timer.h"
#include "tests/station/station_fixture.h"
#include "tests/station/tuner_fakes.h"

namespace {

using stationtest::FakeTransport;
using stationtest::FakeTuner;
using testsupport::FailureRecorder;
using TimeCode = capture::DigitalVideoTransport::TimeCode;

// Fixture whose status cases each rebuild the window, so fakes attached in one case never reach
// the next.
class TunerStatusTest : public testsupport::StationFixture {
protected:
    // A new window; its capture opened on the virtual camera (not started) when `open`.
    TFFoto& freshWindow(bool open) {
        window.reset();
        viewer.reset();
        TFFoto& w = create();
        if (open) {
            // Calls the click handler directly. The EXPECT reports the capture's last error if
            // opening the virtual camera fails.
            w.OpenButtonClick(nullptr);
            EXPECT_TRUE(w.VLDSCapture1->Opened()) << w.VLDSCapture1->lastError().toStdString();
        }
        return w;
    }
};

// The order matches StatusCase::labels, so one comparison checks all six labels.
QStringList labels(const TFFoto& w) {
    return {w.TimeLabel->text(),     w.DVModeLabel->text(),    w.TVSignalLabel->text(),
            w.TVVideoFqLabel->text(), w.TVAudioFqLabel->text(), w.TVChannelLabel->text()};
}

// The labels' texts before any status update. A case that expects one of these means Timer1Timer
// wrote nothing to that label.
const QString kTime = QStringLiteral("Tiempo");
const QString kMode = QStringLiteral("Modelo DV");
const QString kSignal = QStringLiteral("Nivel de señal");
const QString kVideo = QStringLiteral("Video");
const QString kAudio = QStringLiteral("Audio");
const QString kChannel = QStringLiteral("Canal");

struct StatusCase {
    const char* name;
    bool opened;
    bool transport;
    bool reader;
    TimeCode code;
    capture::TVLDSDigitalVideoMode mode;
    bool tuner;
    capture::TVLDSTVSignal signal;
    int videoHz, audioHz, channel;
    QStringList labels;  // TimeLabel, DVModeLabel, TVSignalLabel, TVVideoFqLabel, TVAudioFqLabel, TVChannelLabel
};

TEST_F(TunerStatusTest, Timer1TimerWritesWhatTheCaptureOffers) {
    // Time code fields are right-aligned in two places: {1, 5, 9, 3} gives " 1: 5: 9  3" and {12,
    // 34, 56, 24} gives "12:34:56 24". A transport without a reader shows "--:--:-- --".
    // Frequencies are printed as plain integers, so 55250000 has no separators, and the channel is
    // printed as given, including -7.
    const StatusCase cases[] = {
        {"capture closed: nothing written", false, true, true, {1, 5, 9, 3}, capture::dvmPlay, true,
         capture::tvsSignalPresent, 1, 2, 7, {kTime, kMode, kSignal, kVideo, kAudio, kChannel}},
        {"transport without time code, no tuner", true, true, false, {1, 5, 9, 3}, capture::dvmStop, false,
         capture::tvsSignalPresent, 1, 2, 7, {"--:--:-- --", "Stopped", kSignal, kVideo, kAudio, kChannel}},
        {"time code 1:05:09 frame 3", true, true, true, {1, 5, 9, 3}, capture::dvmRecordPause, false,
         capture::tvsUnknown, 0, 0, 0, {" 1: 5: 9  3", "Record Paused", kSignal, kVideo, kAudio, kChannel}},
        {"two-digit fields fill theirs exactly", true, true, true, {12, 34, 56, 24}, capture::dvmFastForward, false,
         capture::tvsUnknown, 0, 0, 0, {"12:34:56 24", "Fast Forward", kSignal, kVideo, kAudio, kChannel}},
        {"no transport; tuner with channel", true, false, true, {1, 5, 9, 3}, capture::dvmPlay, true,
         capture::tvsSignalPresent, 55'250'000, 60'750'000, 42,
         {kTime, kMode, "Signal Present", "Video Fq. = 55250000", "Audio Fq. = 60750000", "42"}},
        {"tuner: negative channel, no separators", true, false, false, {}, capture::dvmPlay, true, capture::tvsNoSignal,
         1'234'567'890, 0, -7, {kTime, kMode, "No Signal", "Video Fq. = 1234567890", "Audio Fq. = 0", "-7"}},
        {"transport and tuner", true, true, false, {}, capture::dvmStepBackward, true, capture::tvsUnknown, 0, 0, 0,
         {"--:--:-- --", "Step Backward", "Signal Unknown", "Video Fq. = 0", "Audio Fq. = 0", "0"}},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new window. When opened is false the capture stays closed, and
        // then no label changes even though both fakes are attached.
        TFFoto& w = freshWindow(c.opened);
        // Attached after the open, which attaches the device's own (none on the virtual camera).
        auto transport = std::make_shared<FakeTransport>();
        transport->reader = c.reader;
        transport->code = c.code;
        transport->currentMode = c.mode;
        auto tuner = std::make_shared<FakeTuner>();
        tuner->isAvailable = c.tuner;
        tuner->currentSignal = c.signal;
        tuner->videoHz = c.videoHz;
        tuner->audioHz = c.audioHz;
        tuner->currentChannel = c.channel;
        // Passing nullptr detaches any transport, so the case tests the tuner alone. The tuner is
        // always attached, and only isAvailable decides whether it reports.
        w.VLDSCapture1->DigitalVideo().attach(c.transport ? transport : nullptr);
        w.VLDSCapture1->TVTuner().attach(tuner);

        // Called directly with Timer1 as the sender instead of waiting for the timer to fire.
        w.Timer1Timer(w.Timer1);
        EXPECT_EQ(labels(w), c.labels);
        // Every case, including the closed capture, ends with Timer1 disabled after one call.
        EXPECT_FALSE(w.Timer1->enabled());
    }
}

TEST_F(TunerStatusTest, EachTransportButtonSendsItsOwnCommand) {
    TFFoto& w = freshWindow(true);
    auto transport = std::make_shared<FakeTransport>();
    w.VLDSCapture1->DigitalVideo().attach(transport);
    // Buttons are indexed from 1. Button n sends the command with value n - 1, as the expected log
    // shows.
    for (int n = 1; n <= 9; ++n) {
        ASSERT_TRUE(w.DVButton[static_cast<std::size_t>(n)]->isEnabled());
        w.DVButton[static_cast<std::size_t>(n)]->click();
    }
    // Play, Stop, Pause, Rewind, FastForward, Resume, StepBackward, StepForward, Eject.
    EXPECT_EQ(transport->log, QStringList({"send 0", "send 1", "send 2", "send 3", "send 4", "send 5", "send 6",
                                           "send 7", "send 8"}));
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join('\n').toStdString();
}

TEST_F(TunerStatusTest, EjectWithoutTransportChangesNothing) {
    TFFoto& w = freshWindow(true);
    // The virtual camera attaches no transport on open, so Eject has nothing to send to.
    ASSERT_FALSE(w.VLDSCapture1->DigitalVideo().Suported());
    // Snapshot of the labels and the group's enabled state, so the test can show the click changes
    // neither.
    const QStringList before = labels(w);
    const bool groupEnabled = w.DVGroupBox->isEnabled();
    w.DVButton[9]->click();
    EXPECT_EQ(labels(w), before);
    EXPECT_EQ(w.DVGroupBox->isEnabled(), groupEnabled);
    EXPECT_TRUE(w.VLDSCapture1->Opened());
    // The capture stays opened and stopped, as freshWindow(true) left it.
    EXPECT_FALSE(w.VLDSCapture1->Running());
    EXPECT_TRUE(FailureRecorder::messages().isEmpty()) << FailureRecorder::messages().join('\n').toStdString();
}

}  // namespace
