// The video recorder: files are read back as RIFF/AVI and decoded with GStreamer.
#include "platform/capture/recorder/video_logger.h"

#include "platform/capture/recorder/clock.h"
#include "platform/capture/recorder/worker.h"
#include "platform/gst/handles.h"
#include "tests/support/avi_reader.h"
#include "tests/support/failure_recorder.h"
#include "tests/support/pump.h"
#include "tests/support/private_mounts.h"
#include "tests/support/test_frames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fcntl.h>
#include <future>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using capture::TVLDSVideoLogger;
using capture::VideoFrame;
using capture::recorder::FrameRate;
using capture::recorder::kNoTime;
using capture::recorder::RecordingClock;
using namespace std::chrono_literals;
using testsupport::AviInfo;
using testsupport::CameraFrames;
using testsupport::DecodedVideo;
using testsupport::decodeAvi;
using testsupport::expectFinishedAvi;
using testsupport::readAvi;

constexpr auto kDeadline = 30s;

// Feeds `count` frames one period apart from `firstIndex` on, as a camera would.
void feed(TVLDSVideoLogger& logger, const CameraFrames& maker, int firstIndex, int count) {
    for (int i = firstIndex; i < firstIndex + count; ++i)
        logger.frameArrived(maker.frame(std::uint64_t(i)));
}

class VideoLoggerTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir_.filePath(name); }
    void feed(int firstIndex, int count) { ::feed(logger_, maker_, firstIndex, count); }
    static void endStream(TVLDSVideoLogger& logger) {
        logger.streamEnded();
        ASSERT_TRUE(logger.waitForIdle(kDeadline));
    }
    void endStream() { endStream(logger_); }
    void waitIdle() { ASSERT_TRUE(logger_.waitForIdle(kDeadline)); }
    // A finished motion JPEG file of `frames` frames made by maker_.
    static void expectFile(const QString& file, int frames) {
        expectFinishedAvi(readAvi(file), frames, 64, 48, true);
    }

    QTemporaryDir dir_;
    CameraFrames maker_{64, 48};
    TVLDSVideoLogger logger_{nullptr};  // destroyed first: a file it still has open is finished
};

// --- Timing of the frames in a file ----------------------------------------------------

TEST(RecordingClockTest, StampsFramesFromZeroKeepingTheCapturesDistancesAndClosingPauses) {
    struct Step {
        std::uint64_t pts, duration;
        bool afterPause;
        RecordingClock::Stamp expected;
    };
    const std::uint64_t ms = GST_MSECOND;
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"first frame at zero, later ones keep the capture's distances",
         {{5000 * ms, 33 * ms, false, {0, 33 * ms}},
          {5033 * ms, 33 * ms, false, {33 * ms, 33 * ms}},
          {5090 * ms, 33 * ms, false, {90 * ms, 33 * ms}}}},
        {"a pause leaves no gap: the next frame follows on the last one",
         {{1000 * ms, 33 * ms, false, {0, 33 * ms}},
          {1033 * ms, 33 * ms, false, {33 * ms, 33 * ms}},
          {9000 * ms, 33 * ms, true, {66 * ms, 33 * ms}},
          {9033 * ms, 33 * ms, false, {99 * ms, 33 * ms}}}},
        {"a frame without duration lasts the nominal frame",
         {{0, kNoTime, false, {0, 40 * ms}}, {40 * ms, kNoTime, false, {40 * ms, 40 * ms}}}},
        {"a frame without pts follows on the previous one",
         {{0, 33 * ms, false, {0, 33 * ms}}, {kNoTime, 33 * ms, false, {33 * ms, 33 * ms}},
          {66 * ms, 33 * ms, false, {66 * ms, 33 * ms}}}},
        {"times never go backwards",
         {{500 * ms, 33 * ms, false, {0, 33 * ms}}, {400 * ms, 33 * ms, false, {33 * ms, 33 * ms}},
          {433 * ms, 33 * ms, false, {66 * ms, 33 * ms}}}},
    };
    for (const Case& c : cases) {
        RecordingClock clock(40 * ms);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            const RecordingClock::Stamp stamp = clock.next(s.pts, s.duration, s.afterPause);
            EXPECT_EQ(stamp.pts, s.expected.pts) << c.name << ", frame " << i;
            EXPECT_EQ(stamp.duration, s.expected.duration) << c.name << ", frame " << i;
        }
    }
}

TEST(RecordingClockTest, FileFrameRateComesFromTheCapsThenTheFrameDurationThenThirty) {
    struct Case {
        const char* name;
        const char* caps;
        std::uint64_t duration;
        FrameRate expected;
    } cases[] = {
        {"caps framerate", "video/x-raw,framerate=25/1", 33 * GST_MSECOND, {25, 1}},
        {"NTSC caps framerate", "video/x-raw,framerate=30000/1001", kNoTime, {30000, 1001}},
        {"variable framerate uses the frame's duration", "video/x-raw,framerate=0/1", 40 * GST_MSECOND, {25, 1}},
        {"no framerate uses the frame's duration", "video/x-raw", 100 * GST_MSECOND, {10, 1}},
        {"nothing known", "video/x-raw", kNoTime, {30, 1}},
    };
    for (const Case& c : cases) {
        auto caps = gst::CapsHandle::adopt(gst_caps_from_string(c.caps));
        EXPECT_EQ(capture::recorder::fileFrameRate(caps.get(), c.duration), c.expected) << c.name;
    }
}

// --- Files written ----------------------------------------------------------------------

TEST_F(VideoLoggerTest, RecordsMotionJpegAviAtTheCapturedSize) {
    struct Case {
        int width, height;
    } cases[] = {{64, 48}, {768, 1024}, {65, 49}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const QString file = path("sized.mpeg");
        TVLDSVideoLogger logger(nullptr);
        logger.setFileName(file);
        ::feed(logger, CameraFrames(c.width, c.height), 0, 12);
        endStream(logger);

        const AviInfo avi = readAvi(file);
        expectFinishedAvi(avi, 12, c.width, c.height, true);
        EXPECT_EQ(avi.rate, 30u);
        EXPECT_EQ(avi.scale, 1u);
        EXPECT_EQ(avi.microsecondsPerFrame, 33333u);
        const DecodedVideo decoded = decodeAvi(file, true);
        EXPECT_TRUE(decoded.reachedEnd);
        EXPECT_EQ(decoded.pts.size(), 12u);
        EXPECT_EQ(decoded.width, c.width);
        EXPECT_EQ(decoded.height, c.height);
    }
}

TEST_F(VideoLoggerTest, RelativeNameIsInTheCurrentDirectoryAndReplacesAnOldFile) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    {
        QFile old(path("Video-2.mpeg"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4 * 1024 * 1024, 'x'));
    }
    logger_.setFileName("Video-2.mpeg");
    feed(0, 3);
    endStream();
    QDir::setCurrent(before);
    expectFile(path("Video-2.mpeg"), 3);
}

TEST_F(VideoLoggerTest, WritesUncompressedVideoWhenTheEncoderCannotBeUsed) {
    const char* encoders[] = {"no-such-encoder", "audioconvert" /* exists, will not take video */, ""};
    for (const char* encoder : encoders) {
        SCOPED_TRACE(encoder);
        const QString file = path("raw.avi");
        TVLDSVideoLogger logger(nullptr);
        logger.setEncoderFactory(encoder);
        logger.setFileName(file);
        ::feed(logger, maker_, 0, 5);
        endStream(logger);

        expectFinishedAvi(readAvi(file), 5, 64, 48, false);
        const DecodedVideo decoded = decodeAvi(file, false);
        EXPECT_TRUE(decoded.reachedEnd);
        EXPECT_EQ(decoded.pts.size(), 5u);
    }
}

TEST_F(VideoLoggerTest, NothingIsCreatedUnlessAFileNameIsSetAndRecordingIsOn) {
    EXPECT_TRUE(logger_.Enabled());
    EXPECT_TRUE(logger_.FileName().isEmpty());
    struct Case {
        const char* name;
        bool setName;
        bool enabled;
    } cases[] = {{"no file name", false, true}, {"disabled", true, false}, {"neither", false, false}};
    for (const Case& c : cases) {
        TVLDSVideoLogger logger(nullptr);
        if (c.setName) logger.setFileName(path("never.mpeg"));
        logger.setEnabled(c.enabled);
        ::feed(logger, maker_, 0, 5);
        endStream(logger);
        EXPECT_FALSE(QFile::exists(path("never.mpeg"))) << c.name;
    }
}

// The file's frames and play time are read from its own headers and chunks, not from a
// demuxer's time stamps (which it computes from the frame count and so cannot show a
// lost gap).
TEST_F(VideoLoggerTest, AGapInTheCapturesTimeIsFilledAndAPauseLeavesNone) {
    struct Case {
        const char* name;
        bool paused;      // recording is off during the two seconds, else the camera sends nothing
        int frames;       // in the file
        double seconds;   // its play time
    } cases[] = {
        {"a camera that sent nothing for 2 s: the last frame fills them", false, 120, 4.0},
        {"recording paused for 2 s: the stretches follow on each other", true, 60, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.paused ? "paused.mpeg" : "gap.mpeg");
        TVLDSVideoLogger logger(nullptr);
        logger.setFileName(file);
        ::feed(logger, maker_, 0, 30);
        if (c.paused) {
            logger.setEnabled(false);
            ::feed(logger, maker_, 30, 60);
            logger.setEnabled(true);
        }
        ::feed(logger, maker_, 90, 30);
        endStream(logger);

        const AviInfo avi = readAvi(file);
        // One frame more at most: the last one may be held to its full period.
        EXPECT_NEAR(avi.dataChunks, c.frames, 1);
        expectFinishedAvi(avi, avi.dataChunks, 64, 48, true);
        EXPECT_NEAR(testsupport::playSeconds(avi), c.seconds, 0.05);
        const DecodedVideo decoded = decodeAvi(file, true);
        EXPECT_TRUE(decoded.reachedEnd);
        EXPECT_EQ(decoded.pts.size(), std::size_t(avi.dataChunks));
    }
}

TEST_F(VideoLoggerTest, NewFileNameCompletesTheOpenFileAtTheNextFrameAndOpensTheNewOne) {
    const QString first = path("video-ultima-captura.mpeg");
    const QString second = path("Video-2.mpeg");
    logger_.setFileName(first);
    feed(0, 4);
    logger_.setFileName(second);
    feed(4, 3);
    waitIdle();
    // The first is finished while the second is still being recorded.
    expectFile(first, 4);
    EXPECT_TRUE(decodeAvi(first, true).reachedEnd);
    endStream();
    expectFile(second, 3);
}

TEST_F(VideoLoggerTest, NewFileNameWhilePausedCompletesTheFileAndOpensNothing) {
    const QString first = path("Video-2.mpeg");
    const QString second = path("video-ultima-captura.mpeg");
    logger_.setFileName(first);
    feed(0, 3);
    logger_.setEnabled(false);
    logger_.setFileName(second);
    feed(3, 2);
    waitIdle();
    expectFile(first, 3);
    EXPECT_FALSE(QFile::exists(second));
    // Back on under the first name: a new recording, replacing the completed file.
    logger_.setFileName(first);
    logger_.setEnabled(true);
    feed(5, 2);
    endStream();
    expectFile(first, 2);
}

TEST_F(VideoLoggerTest, SettingWhatIsAlreadySetChangesNothing) {
    const QString file = path("same.mpeg");
    logger_.setFileName(file);
    feed(0, 3);
    logger_.setFileName(file);
    logger_.setEnabled(true);
    feed(3, 3);
    // A different name set and taken back before any frame saw it.
    logger_.setFileName(path("other.mpeg"));
    logger_.setFileName(file);
    feed(6, 3);
    endStream();
    expectFile(file, 9);
    EXPECT_FALSE(QFile::exists(path("other.mpeg")));
}

TEST_F(VideoLoggerTest, StreamEndCompletesTheFilePausedOrNotAndTheNextStartRecordsAnew) {
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "recording");
        const QString file = path(paused ? "ended-paused.mpeg" : "ended.mpeg");
        logger_.setFileName(file);
        feed(0, 4);
        if (paused) logger_.setEnabled(false);
        endStream();
        expectFile(file, 4);

        // The capture starts again with recording on: the same name begins anew.
        logger_.setEnabled(true);
        feed(0, 2);
        endStream();
        expectFile(file, 2);
    }
}

TEST_F(VideoLoggerTest, DestroyingTheRecorderFinishesAFileStillOpen) {
    const QString file = path("open-at-exit.mpeg");
    {
        TVLDSVideoLogger logger(nullptr);
        logger.setFileName(file);
        ::feed(logger, maker_, 0, 6);
        logger.setEnabled(false);
    }
    expectFile(file, 6);
    EXPECT_TRUE(decodeAvi(file, true).reachedEnd);
}

TEST_F(VideoLoggerTest, FramesOfAnotherFormatAreLeftOutOfTheOpenFile) {
    const QString file = path("one-format.mpeg");
    logger_.setFileName(file);
    feed(0, 3);
    ::feed(logger_, CameraFrames(32, 24), 3, 2);
    endStream();
    expectFile(file, 3);
}

TEST_F(VideoLoggerTest, AFileThatCannotBeCreatedLeavesItsFramesOutAndTheNextNameRecords) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("taken.mpeg"));  // a folder where the file should go
    const char* unwritable[] = {"taken.mpeg", "no-such-folder/video.mpeg"};
    int first = 0;
    for (const char* name : unwritable) {
        SCOPED_TRACE(name);
        const QString good = path("after-failure.mpeg");
        logger_.setFileName(path(name));
        feed(first, 3);
        logger_.setFileName(good);
        feed(first + 3, 3);
        endStream();
        expectFile(good, 3);
        first += 6;
    }
}

// A disk that fills while a file is written: one report, naming the file and the
// reason, and the frames written whole stay a finished, playable file.
TEST(VideoLoggerFullDisk, TheFailureIsReportedOnceAndTheFileStaysPlayableAsFarAsWritten) {
    if (testsupport::rerunWithPrivateMounts() == testsupport::RunPlace::Parent) return;
    const testsupport::SmallDisk smallDisk(512 * 1024);
    ASSERT_TRUE(smallDisk.mounted()) << smallDisk.error().toStdString();
    const QString disk = smallDisk.path();

    testsupport::FailureRecorder::clear();
    const QString file = disk + "/video-ultima-captura.mpeg";
    CameraFrames maker(768, 1024);
    TVLDSVideoLogger logger(nullptr);
    int reports = 0;
    QObject::connect(&logger, &TVLDSVideoLogger::writeFailed, [&] { ++reports; });
    logger.setFileName(file);
    int fed = 0;
    // Each grey frame takes some kilobytes: the disk is full long before 2000 of them.
    while (testsupport::FailureRecorder::messages().isEmpty() && fed < 2000) {
        ::feed(logger, maker, fed, 20);
        fed += 20;
        ASSERT_TRUE(logger.waitForIdle(kDeadline));
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(testsupport::FailureRecorder::messages().isEmpty()) << "no failure after " << fed << " frames";
    // Frames go on arriving, the stream ends: nothing more is reported.
    ::feed(logger, maker, fed, 20);
    logger.streamEnded();
    ASSERT_TRUE(logger.waitForIdle(kDeadline));
    testsupport::pumpFor(200ms);
    ASSERT_EQ(testsupport::FailureRecorder::messages().size(), 1)
        << testsupport::FailureRecorder::messages().join('\n').toStdString();
    const QString message = testsupport::FailureRecorder::messages().front();
    EXPECT_TRUE(message.contains(file)) << message.toStdString();
    EXPECT_TRUE(message.contains("No space left")) << message.toStdString();
    EXPECT_EQ(reports, 1);

    const AviInfo avi = readAvi(file);
    EXPECT_GT(avi.dataChunks, 5) << "the frames written before the disk was full";
    EXPECT_LT(avi.dataChunks, fed);
    expectFinishedAvi(avi, avi.dataChunks, 768, 1024, true);
    const DecodedVideo decoded = decodeAvi(file, true);
    EXPECT_TRUE(decoded.reachedEnd);
    EXPECT_EQ(decoded.pts.size(), std::size_t(avi.dataChunks));
    testsupport::FailureRecorder::clear();
}

// Frames that were written make room again: a recording longer than the bound loses
// nothing while the writer keeps up (the producer waits for it between batches).
TEST_F(VideoLoggerTest, WrittenFramesMakeRoomForMore) {
    const QString file = path("long.mpeg");
    logger_.setFileName(file);
    for (int batch = 0; batch < 5; ++batch) {
        feed(batch * 50, 50);
        waitIdle();
    }
    endStream();
    expectFile(file, 250);
}

// The file is a FIFO that nobody reads yet, so the recorder's worker is stuck opening
// it: the capture's calls must still return, and only 100 frames may wait.
TEST_F(VideoLoggerTest, AtMostAHundredFramesWaitAndTheCaptureNeverWaits) {
    const QByteArray fifo = QFile::encodeName(path("stuck.mpeg"));
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    CameraFrames maker(320, 240);
    TVLDSVideoLogger logger(nullptr);
    logger.setFileName(QString::fromLocal8Bit(fifo));

    std::atomic<bool> producerDone{false};
    std::thread producer([&] {
        ::feed(logger, maker, 0, 1000);
        producerDone = true;
    });
    const auto start = std::chrono::steady_clock::now();
    while (!producerDone && std::chrono::steady_clock::now() - start < kDeadline) std::this_thread::yield();
    const bool returned = producerDone;

    // Unblock the worker: read everything it writes until it closes the file.
    std::promise<QByteArray> written;
    std::thread reader([&] {
        QByteArray bytes;
        const int fd = ::open(fifo.constData(), O_RDONLY);
        char chunk[65536];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, int(n));
        if (fd >= 0) ::close(fd);
        written.set_value(bytes);
    });
    producer.join();
    EXPECT_TRUE(returned) << "frameArrived waited on the recorder";
    logger.streamEnded();  // a pipe cannot be rewound for the header: the file ends unfinished
    EXPECT_TRUE(logger.waitForIdle(kDeadline));
    reader.join();

    const AviInfo avi = readAvi(written.get_future().get());
    EXPECT_TRUE(avi.riffAvi);
    EXPECT_EQ(avi.dataChunks, capture::recorder::kMaxWaitingFrames);
}

}  // namespace
