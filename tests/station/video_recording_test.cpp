// Recording the camera's video from the running window: "Tomar video", "Detener" and
// "Grabar video" with the virtual camera, the files read back as AVI and decoded to the end.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/capture/camera/capture.h"
#include "platform/capture/camera/image_display.h"
#include "platform/capture/recorder/video_logger.h"
#include "platform/core/unique_fd.h"
#include "platform/ui/led.h"
#include "platform/ui/timer.h"
#include "tests/station/event_input.h"
#include "tests/station/station_fixture.h"
#include "tests/support/avi_reader.h"
#include "tests/support/private_mounts.h"

namespace {

using namespace std::chrono_literals;
using testsupport::AviInfo;
using testsupport::pumpUntil;
using testsupport::readAvi;

const QString kTomarVideoFile = QStringLiteral("video-ultima-captura.mpeg");
const QString kGrabarVideoFile = QStringLiteral("Video-2.mpeg");

// Frames that may cross a switch of recording while it is made: at most one in flight
// on the streaming thread at each side.
constexpr int kSlack = 2;

class VideoRecording : public testsupport::StationFixture {
protected:
    // The window shown with the camera running, past the start-up's event-timer tick
    // (an event procedure run, which switches recording off).
    void startRunning() {
        createAndShow();
        ASSERT_TRUE(pumpUntil([&] { return !window->Timer3->enabled(); })) << "the start-up tick";
        ASSERT_TRUE(window->VLDSCapture1->Running());
        ASSERT_TRUE(waitForStoredFrames(3));
    }

    // Frames the camera has delivered so far. Each one reaches the live display first,
    // then the frame filter and the recorder, on the streaming thread.
    quint64 delivered() const { return window->VLDSImageDisplay1->framesReceived(); }
    // Pumps until `count` more frames have been delivered; returns how many were.
    int letFramesCome(int count) {
        const quint64 before = delivered();
        EXPECT_TRUE(pumpUntil([&] { return delivered() >= before + quint64(count); }, 30s)) << "frames keep coming";
        return int(delivered() - before);
    }

    // Runs an event with this code, as Enter in the code box does.
    void event(const QString& code) {
        window->edObra->setText(code);
        window->edObraKeyUp(window->edObra, 13, {});
    }

    void waitUntilWritten() { ASSERT_TRUE(window->VLDSVideoLogger1->waitForIdle(30s)); }

    static bool finished(const QString& file) { return testsupport::isFinishedAvi(readAvi(file)); }

    // Checks that the file is a finished AVI at the camera's size that decodes to its
    // end, and returns its number of frames. An AVI keeps no time stamps: its play time
    // is its number of frames, so the counts show whether a gap was kept or closed.
    static int recordedFrames(const QString& file, bool mjpeg = true) {
        SCOPED_TRACE(file.toStdString());
        const AviInfo avi = readAvi(file);
        testsupport::expectFinishedAvi(avi, avi.dataChunks, 768, 1024, mjpeg);
        const testsupport::DecodedVideo decoded = testsupport::decodeAvi(file, mjpeg);
        EXPECT_TRUE(decoded.reachedEnd) << "decodes to the end";
        EXPECT_EQ(decoded.pts.size(), std::size_t(avi.dataChunks));
        EXPECT_EQ(decoded.width, 768);
        EXPECT_EQ(decoded.height, 1024);
        return avi.dataChunks;
    }

    static void expectNoMessage() {
        EXPECT_TRUE(testsupport::FailureRecorder::messages().isEmpty())
            << testsupport::FailureRecorder::messages().join(u'\n').toStdString();
    }
};

#define EXPECT_FRAMES_NEAR(actual, expected) \
    EXPECT_NEAR(double(actual), double(expected), double(kSlack * 2)) << "frames recorded"

TEST_F(VideoRecording, TomarVideoOnAClosedCaptureRecordsUntilDetenerWhichLeavesTheLedLit) {
    ASSERT_NO_FATAL_FAILURE(startRunning());
    TFFoto& w = *window;
    w.CloseButton->click();
    ASSERT_FALSE(w.VLDSCapture1->Running());

    w.Button12->click();
    EXPECT_TRUE(w.VLDSCapture1->Running()) << "opened and started";
    EXPECT_TRUE(w.StopButton->isEnabled());
    EXPECT_FALSE(w.StartButton->isEnabled());
    EXPECT_TRUE(w.ILLed1->value());
    EXPECT_FALSE(w.RecordCheckBox->isChecked());
    // The ring goes on storing every frame while the recorder writes them.
    const int storedBefore = w.contador_fotos;
    const int recorded = letFramesCome(40);
    EXPECT_GE(w.contador_fotos - storedBefore, 20) << "the ring keeps storing frames while recording";

    w.btDetener->click();
    EXPECT_FALSE(w.VLDSCapture1->Running());
    EXPECT_TRUE(w.StartButton->isEnabled());
    EXPECT_FALSE(w.StopButton->isEnabled());
    EXPECT_TRUE(w.ILLed1->value()) << "only the event procedure puts the LED out";
    EXPECT_FALSE(w.VLDSVideoLogger1->Enabled());
    ASSERT_NO_FATAL_FAILURE(waitUntilWritten());
    EXPECT_FRAMES_NEAR(recordedFrames(workPath(kTomarVideoFile)), recorded);
    EXPECT_FALSE(QFile::exists(workPath(kGrabarVideoFile)));

    // "Detener" switched recording off: starting the capture again records nothing more.
    const QByteArray written = testsupport::fileContents(workPath(kTomarVideoFile));
    w.StartButton->click();
    ASSERT_TRUE(w.VLDSCapture1->Running());
    letFramesCome(20);
    w.StopButton->click();
    ASSERT_NO_FATAL_FAILURE(waitUntilWritten());
    EXPECT_TRUE(testsupport::fileContents(workPath(kTomarVideoFile)) == written) << "the file was written again";
    expectNoMessage();
}

TEST_F(VideoRecording, AnEventPausesTomarVideoAndTheNextTomarVideoContinuesTheFileWithoutAGap) {
    ASSERT_NO_FATAL_FAILURE(startRunning());
    TFFoto& w = *window;
    w.Button12->click();
    const int first = letFramesCome(20);

    event(QStringLiteral("EV1"));
    EXPECT_FALSE(w.ILLed1->value()) << "the event puts the LED out";
    EXPECT_FALSE(w.VLDSVideoLogger1->Enabled());
    EXPECT_TRUE(QFile::exists(workPath(QStringLiteral("Eventos/EV1/ev1.jpg"))));
    // The event timer's tick a second later runs the procedure once more; the file stays
    // open through the pause.
    ASSERT_TRUE(pumpUntil([&] { return !w.Timer3->enabled(); }));
    const int paused = letFramesCome(15);
    EXPECT_FALSE(finished(workPath(kTomarVideoFile)));

    w.Button12->click();
    EXPECT_TRUE(w.ILLed1->value());
    const int second = letFramesCome(20);
    w.btDetener->click();
    ASSERT_NO_FATAL_FAILURE(waitUntilWritten());

    // One file: both stretches, the frames of the pause left out and its time closed up.
    const int recorded = recordedFrames(workPath(kTomarVideoFile));
    EXPECT_FRAMES_NEAR(recorded, first + second);
    EXPECT_LT(recorded, first + second + paused);
    expectNoMessage();
}

// The camera leaves 500 ms without a frame after each second of frames, its time
// stamps following the clock: the file repeats frames across the gaps, so it plays as
// long as the recording lasted.
TEST_F(VideoRecording, ACameraThatLeavesGapsGivesAFileThatKeepsItsTime) {
    qputenv("LUMBRANO_VCAM_STALL_MS", "500");
    ASSERT_NO_FATAL_FAILURE(startRunning());
    qunsetenv("LUMBRANO_VCAM_STALL_MS");
    TFFoto& w = *window;
    w.Button12->click();
    const int delivered = letFramesCome(90);  // three seconds of frames: at least two gaps
    w.btDetener->click();
    ASSERT_NO_FATAL_FAILURE(waitUntilWritten());

    const int recorded = recordedFrames(workPath(kTomarVideoFile));
    // Each gap is 15 frames' time at 30 per second; one frame per delivered frame would
    // lose them all.
    EXPECT_GE(recorded, delivered + 2 * 15 - 2 * kSlack);
    EXPECT_LE(recorded, delivered + 4 * 15 + 2 * kSlack);
    expectNoMessage();
}

TEST_F(VideoRecording, GrabarVideoTickedUntickedAndTickedAgainGivesOneFileWithBothStretches) {
    ASSERT_NO_FATAL_FAILURE(startRunning());
    TFFoto& w = *window;
    w.RecordCheckBox->click();
    ASSERT_TRUE(w.RecordCheckBox->isChecked());
    EXPECT_TRUE(w.VLDSVideoLogger1->Enabled());
    const int first = letFramesCome(20);

    w.RecordCheckBox->click();
    EXPECT_FALSE(w.VLDSVideoLogger1->Enabled());
    const int paused = letFramesCome(30);
    EXPECT_FALSE(finished(workPath(kGrabarVideoFile))) << "a pause keeps the file open";

    w.RecordCheckBox->click();
    const int second = letFramesCome(20);
    w.StopButton->click();
    ASSERT_NO_FATAL_FAILURE(waitUntilWritten());

    const int recorded = recordedFrames(workPath(kGrabarVideoFile));
    EXPECT_FRAMES_NEAR(recorded, first + second);
    EXPECT_LT(recorded, first + second + paused);
    EXPECT_FALSE(w.ILLed1->value()) << "\"Grabar video\" never lights the LED";
    EXPECT_FALSE(QFile::exists(workPath(kTomarVideoFile)));
    expectNoMessage();
}

TEST_F(VideoRecording, DetenerMedioCompletesGrabarVideoAndTheNextStartBeginsTheFileAnew) {
    ASSERT_NO_FATAL_FAILURE(startRunning());
    TFFoto& w = *window;
    w.RecordCheckBox->click();
    const int first = letFramesCome(40);
    w.StopButton->click();
    ASSERT_NO_FATAL_FAILURE(waitUntilWritten());
    EXPECT_FRAMES_NEAR(recordedFrames(workPath(kGrabarVideoFile)), first);

    // Recording is still on: the next start records "Video-2.mpeg" from its beginning.
    w.StartButton->click();
    ASSERT_TRUE(w.VLDSCapture1->Running());
    const int second = letFramesCome(10);
    w.StopButton->click();
    ASSERT_NO_FATAL_FAILURE(waitUntilWritten());
    EXPECT_FRAMES_NEAR(recordedFrames(workPath(kGrabarVideoFile)), second);
    EXPECT_TRUE(w.RecordCheckBox->isChecked());
    expectNoMessage();
}

TEST_F(VideoRecording, TomarVideoWhileGrabarVideoRecordsCompletesItAndGoesOnInTheOtherFile) {
    ASSERT_NO_FATAL_FAILURE(startRunning());
    TFFoto& w = *window;
    w.RecordCheckBox->click();
    const int first = letFramesCome(20);

    w.Button12->click();
    ASSERT_TRUE(pumpUntil([&] { return finished(workPath(kGrabarVideoFile)); }, 30s))
        << "\"Video-2.mpeg\" is completed while the capture runs on";
    EXPECT_TRUE(w.RecordCheckBox->isChecked());
    EXPECT_TRUE(w.ILLed1->value());
    const int second = letFramesCome(20);
    w.btDetener->click();
    ASSERT_NO_FATAL_FAILURE(waitUntilWritten());

    EXPECT_FRAMES_NEAR(recordedFrames(workPath(kGrabarVideoFile)), first);
    // The second file began with the frame that completed the first one; it had been
    // delivered when the pump above saw the first file completed.
    EXPECT_GE(recordedFrames(workPath(kTomarVideoFile)), second - kSlack);
    expectNoMessage();
}

TEST_F(VideoRecording, WithoutTheJpegEncoderTheFileHoldsUncompressedVideo) {
    ASSERT_NO_FATAL_FAILURE(startRunning());
    TFFoto& w = *window;
    w.VLDSVideoLogger1->setEncoderFactory("no-such-jpeg-encoder");
    w.Button12->click();
    const int recorded = letFramesCome(8);
    w.btDetener->click();
    ASSERT_NO_FATAL_FAILURE(waitUntilWritten());
    EXPECT_FRAMES_NEAR(recordedFrames(workPath(kTomarVideoFile), false), recorded);
    expectNoMessage();
}

TEST_F(VideoRecording, WithoutACameraTomarVideoLightsTheLedAndCreatesNothing) {
    qputenv("LUMBRANO_VCAM_COUNT", "0");
    createAndShow();
    qunsetenv("LUMBRANO_VCAM_COUNT");
    TFFoto& w = *window;
    ASSERT_TRUE(pumpUntil([&] { return !w.Timer3->enabled(); }));

    w.Button12->click();
    EXPECT_TRUE(w.ILLed1->value());
    EXPECT_TRUE(w.VLDSVideoLogger1->Enabled());
    EXPECT_FALSE(w.VLDSCapture1->Running());
    w.RecordCheckBox->click();
    testsupport::pumpFor(500ms);
    EXPECT_FALSE(QFile::exists(workPath(kTomarVideoFile)));
    EXPECT_FALSE(QFile::exists(workPath(kGrabarVideoFile)));
    expectNoMessage();
}

TEST_F(VideoRecording, AFileStillOpenWhenTheWindowGoesIsCompleted) {
    ASSERT_NO_FATAL_FAILURE(startRunning());
    window->Button12->click();
    const int recorded = letFramesCome(15);
    window.reset();  // closes the capture, which completes the file; the recorder writes what waits
    EXPECT_GE(recordedFrames(workPath(kTomarVideoFile)), recorded - kSlack);
}

// The camera fails while "Tomar video" records: one message naming it, the file
// completed, the window still running; close, open and start bring the frames back.
TEST_F(VideoRecording, ACameraThatFailsWhileRecordingIsReportedOnceAndTheFileIsComplete) {
    qputenv("LUMBRANO_VCAM_FAIL_AFTER", "120");
    ASSERT_NO_FATAL_FAILURE(startRunning());
    qunsetenv("LUMBRANO_VCAM_FAIL_AFTER");
    TFFoto& w = *window;
    w.Button12->click();
    ASSERT_TRUE(pumpUntil([] { return !testsupport::FailureRecorder::messages().isEmpty(); }, 60s));
    EXPECT_FALSE(w.VLDSCapture1->Running());
    ASSERT_NO_FATAL_FAILURE(waitUntilWritten());
    testsupport::pumpFor(300ms);
    const QStringList messages = testsupport::FailureRecorder::messages();
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages.front().contains(QLatin1String("Lumbrano Virtual Camera"))) << messages.front().toStdString();
    EXPECT_GT(recordedFrames(workPath(kTomarVideoFile)), 0);

    w.CloseButton->click();
    w.OpenButton->click();
    w.StartButton->click();
    EXPECT_TRUE(w.VLDSCapture1->Running());
    EXPECT_GE(letFramesCome(30), 30) << "frames flow again";
    EXPECT_EQ(testsupport::FailureRecorder::messages().size(), 1);
    testsupport::FailureRecorder::clear();
}

// The disk fills while "Tomar video" records: one message naming the file, the LED
// goes out, and the frames written stay a playable file.
TEST_F(VideoRecording, ARecordingTheDiskNoLongerTakesPutsTheLedOutAndIsReportedOnce) {
    if (testsupport::rerunWithPrivateMounts() == testsupport::RunPlace::Parent) return;
    const testsupport::SmallDisk smallDisk(2 * 1024 * 1024);
    ASSERT_TRUE(smallDisk.mounted()) << smallDisk.error().toStdString();
    const QString disk = smallDisk.path();
    ASSERT_NO_FATAL_FAILURE(startRunning());
    TFFoto& w = *window;
    ASSERT_TRUE(QDir::setCurrent(disk));  // the file goes to the current directory
    w.Button12->click();
    ASSERT_TRUE(w.ILLed1->value());
    ASSERT_TRUE(pumpUntil([] { return !testsupport::FailureRecorder::messages().isEmpty(); }, 60s));
    EXPECT_FALSE(w.ILLed1->value()) << "a failed recording is not shown as running";
    EXPECT_TRUE(w.VLDSCapture1->Running()) << "the capture goes on";
    w.btDetener->click();
    ASSERT_NO_FATAL_FAILURE(waitUntilWritten());
    testsupport::pumpFor(300ms);
    const QStringList messages = testsupport::FailureRecorder::messages();
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages.front().contains(kTomarVideoFile)) << messages.front().toStdString();
    EXPECT_TRUE(messages.front().contains(QLatin1String("No space left"))) << messages.front().toStdString();
    EXPECT_GT(recordedFrames(disk + "/" + kTomarVideoFile), 0);
    testsupport::FailureRecorder::clear();
}

// Drains a FIFO on a thread of its own until its writer closes it (or the deadline).
class FifoDrain {
public:
    explicit FifoDrain(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        fd_.reset(::open(name.constData(), O_RDONLY | O_NONBLOCK));  // lets a blocked writer's open return
        result_ = std::async(std::launch::async, [this] { return drain(); });
    }
    ~FifoDrain() {
        if (result_.valid()) result_.wait();
    }
    QByteArray bytes() { return result_.get(); }

private:
    QByteArray drain() const {
        QByteArray bytes;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        char chunk[65536];
        while (fd_.valid() && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_.get(), POLLIN, 0};
            ::poll(&p, 1, 100);
            const ssize_t n = ::read(fd_.get(), chunk, sizeof chunk);
            if (n > 0) {
                bytes.append(chunk, qsizetype(n));
            } else if (n == 0 && !bytes.isEmpty()) {
                break;  // the writer closed the file
            } else if (n == 0) {
                ::poll(nullptr, 0, 10);  // no writer yet: an empty FIFO polls as hung up
            }
        }
        return bytes;
    }

    core::UniqueFd fd_;  // declared first: closed after the drain has ended
    std::future<QByteArray> result_;
};

// The file is a FIFO nobody reads, so the recorder cannot even open it: the capture,
// the live display and the frame ring must run on regardless.
TEST_F(VideoRecording, AStuckWriterHoldsUpNeitherTheRingNorTheLiveDisplay) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(workPath(kTomarVideoFile)).constData(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(startRunning());
    TFFoto& w = *window;
    w.Button12->click();
    const quint64 shownBefore = w.VLDSImageDisplay1->framesShown();
    EXPECT_TRUE(waitForStoredFrames(150)) << "the ring stores frames past the 100 that may wait to be written";
    EXPECT_GE(w.VLDSImageDisplay1->framesShown(), shownBefore + 50);
    w.btDetener->click();

    FifoDrain reader(workPath(kTomarVideoFile));
    ASSERT_NO_FATAL_FAILURE(waitUntilWritten());
    const AviInfo avi = readAvi(reader.bytes());
    EXPECT_TRUE(avi.riffAvi);
    EXPECT_EQ(avi.compression, "MJPG");
    EXPECT_LE(avi.dataChunks, 100) << "at most 100 frames waited";
    expectNoMessage();
}

}  // namespace
