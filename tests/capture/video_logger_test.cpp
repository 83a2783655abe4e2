// The video recorder: files are read back as RIFF/AVI and decoded with GStreamer.
#include "platform/capture/video_logger.h"

#include "platform/capture/gst_handles.h"
#include "platform/capture/video_logger_clock.h"
#include "platform/capture/video_logger_worker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <optional>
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

constexpr std::uint64_t kFrameStep = 33 * GST_MSECOND;
constexpr auto kDeadline = 30s;

// Makes grey RGB frames of one size at 30 frames per second; the frames share one block
// of pixels.
class FrameMaker {
public:
    FrameMaker(int width, int height) {
        caps_ = capture::CapsHandle::adopt(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGB", "width",
                                                               G_TYPE_INT, width, "height", G_TYPE_INT, height,
                                                               "framerate", GST_TYPE_FRACTION, 30, 1, nullptr));
        GstVideoInfo info;
        gst_video_info_from_caps(&info, caps_.get());
        pixels_ = capture::BufferHandle::adopt(gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr));
        gst_buffer_memset(pixels_.get(), 0, 120, GST_VIDEO_INFO_SIZE(&info));
    }

    VideoFrame frame(std::uint64_t pts, std::uint64_t duration = kFrameStep) const {
        const auto buffer = capture::BufferHandle::adopt(gst_buffer_copy(pixels_.get()));
        GST_BUFFER_PTS(buffer.get()) = pts;
        GST_BUFFER_DURATION(buffer.get()) = duration;
        const auto sample = capture::SampleHandle::adopt(gst_sample_new(buffer.get(), caps_.get(), nullptr, nullptr));
        return VideoFrame::fromSample(sample.get());
    }

private:
    capture::CapsHandle caps_;
    capture::BufferHandle pixels_;
};

// Feeds `count` frames 33 ms apart from `firstIndex` on, as a camera would.
void feed(TVLDSVideoLogger& logger, const FrameMaker& maker, int firstIndex, int count) {
    for (int i = firstIndex; i < firstIndex + count; ++i)
        logger.frameArrived(maker.frame(std::uint64_t(i) * kFrameStep));
}

// What a RIFF/AVI file says about itself.
struct AviInfo {
    bool riffAvi = false;
    bool riffSizeMatches = false;
    std::uint32_t microsecondsPerFrame = 0, totalFrames = 0, width = 0, height = 0;
    std::string streamType, handler;
    std::uint32_t scale = 0, rate = 0, length = 0;
    std::int32_t bitmapWidth = 0, bitmapHeight = 0;
    std::uint16_t bitCount = 0;
    std::string compression;  // "MJPG", or "\0\0\0\0" for uncompressed
    int dataChunks = 0;
    std::optional<int> indexEntries;
};

std::uint32_t le32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void walkChunks(const char* begin, const char* end, AviInfo& info, bool inMovi) {
    const char* p = begin;
    while (end - p >= 8) {
        const std::string id(p, 4);
        const std::uint32_t size = le32(p + 4);
        const char* data = p + 8;
        if (size > std::uint32_t(end - data)) return;  // truncated
        if (id == "LIST" && size >= 4 && std::string(data, 4) == "movi") {
            // Walked to the end of what encloses it: a file written to a pipe keeps the
            // sizes of its first header. A finished file's index follows its movi list.
            walkChunks(data + 4, end, info, true);
            return;
        } else if (id == "LIST" && size >= 4) {
            walkChunks(data + 4, data + size, info, false);
        } else if (inMovi && (id.substr(2) == "dc" || id.substr(2) == "db")) {
            ++info.dataChunks;
        } else if (id == "avih" && size >= 40) {
            info.microsecondsPerFrame = le32(data);
            info.totalFrames = le32(data + 16);
            info.width = le32(data + 32);
            info.height = le32(data + 36);
        } else if (id == "strh" && size >= 36) {
            info.streamType.assign(data, 4);
            info.handler.assign(data + 4, 4);
            info.scale = le32(data + 20);
            info.rate = le32(data + 24);
            info.length = le32(data + 32);
        } else if (id == "strf" && size >= 20 && info.streamType == "vids") {
            info.bitmapWidth = std::int32_t(le32(data + 4));
            info.bitmapHeight = std::int32_t(le32(data + 8));
            std::memcpy(&info.bitCount, data + 14, 2);
            info.compression.assign(data + 16, 4);
        } else if (id == "idx1") {
            info.indexEntries = int(size / 16);
        }
        p = data + size + (size & 1);
    }
}

AviInfo readAvi(const QByteArray& bytes) {
    AviInfo info;
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "AVI ") return info;
    info.riffAvi = true;
    info.riffSizeMatches = le32(bytes.constData() + 4) + 8 == std::uint32_t(bytes.size());
    walkChunks(bytes.constData() + 12, bytes.constData() + bytes.size(), info, false);
    return info;
}

AviInfo readAvi(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return readAvi(file.readAll());
}

// A finished file: an AVI with `frames` frames of one video stream, indexed, whose
// headers agree with its contents.
void expectFinishedAvi(const AviInfo& avi, int frames, int width, int height, bool mjpeg) {
    ASSERT_TRUE(avi.riffAvi);
    EXPECT_TRUE(avi.riffSizeMatches);
    EXPECT_EQ(avi.streamType, "vids");
    EXPECT_EQ(avi.dataChunks, frames);
    EXPECT_EQ(avi.totalFrames, std::uint32_t(frames));
    EXPECT_EQ(avi.length, std::uint32_t(frames));
    ASSERT_TRUE(avi.indexEntries.has_value()) << "no index: the file was not finished";
    EXPECT_EQ(*avi.indexEntries, frames);
    EXPECT_EQ(avi.width, std::uint32_t(width));
    EXPECT_EQ(avi.height, std::uint32_t(height));
    EXPECT_EQ(avi.bitmapWidth, width);
    EXPECT_EQ(std::abs(avi.bitmapHeight), height);
    if (mjpeg) {
        EXPECT_EQ(avi.compression, "MJPG");
        EXPECT_EQ(avi.handler, "MJPG");
    } else {
        EXPECT_EQ(avi.compression, std::string(4, '\0'));
        EXPECT_EQ(avi.bitCount, 24);
    }
}

struct Decoded {
    bool reachedEnd = false;
    std::vector<std::uint64_t> pts;
    int width = 0, height = 0;
};

// Plays the file through avidemux (and jpegdec for MJPEG) to its end, as a player would.
Decoded decode(const QString& path, bool mjpeg) {
    Decoded result;
    const QByteArray description = "filesrc location=\"" + QFile::encodeName(path) + "\" ! avidemux ! " +
                                   (mjpeg ? "jpegdec ! " : "") + "appsink name=out sync=false";
    GError* failure = nullptr;
    auto pipeline = capture::ElementHandle::sinkFloating(gst_parse_launch(description.constData(), &failure));
    const auto error = capture::ErrorHandle::adopt(failure);
    if (!pipeline) return result;
    auto sink = capture::ElementHandle::adopt(gst_bin_get_by_name(GST_BIN(pipeline.get()), "out"));
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    for (;;) {
        capture::SampleHandle sample =
            capture::SampleHandle::adopt(gst_app_sink_try_pull_sample(GST_APP_SINK(sink.get()), 20 * GST_SECOND));
        if (!sample) break;
        result.pts.push_back(GST_BUFFER_PTS(gst_sample_get_buffer(sample.get())));
        GstVideoInfo info;
        if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample.get()))) {
            result.width = GST_VIDEO_INFO_WIDTH(&info);
            result.height = GST_VIDEO_INFO_HEIGHT(&info);
        }
    }
    result.reachedEnd = gst_app_sink_is_eos(GST_APP_SINK(sink.get()));
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return result;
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
    FrameMaker maker_{64, 48};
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
        auto caps = capture::CapsHandle::adopt(gst_caps_from_string(c.caps));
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
        ::feed(logger, FrameMaker(c.width, c.height), 0, 12);
        endStream(logger);

        const AviInfo avi = readAvi(file);
        expectFinishedAvi(avi, 12, c.width, c.height, true);
        EXPECT_EQ(avi.rate, 30u);
        EXPECT_EQ(avi.scale, 1u);
        EXPECT_EQ(avi.microsecondsPerFrame, 33333u);
        const Decoded decoded = decode(file, true);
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
        const Decoded decoded = decode(file, false);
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

TEST_F(VideoLoggerTest, PauseKeepsTheFileOpenAndResumingContinuesItWithoutAGap) {
    const QString file = path("video-ultima-captura.mpeg");
    logger_.setFileName(file);
    feed(0, 5);
    logger_.setEnabled(false);
    feed(5, 20);  // the capture runs on: 20 frames left out
    logger_.setEnabled(true);
    feed(25, 5);
    endStream();

    expectFile(file, 10);
    const Decoded decoded = decode(file, true);
    ASSERT_TRUE(decoded.reachedEnd);
    ASSERT_EQ(decoded.pts.size(), 10u);
    for (std::size_t i = 1; i < decoded.pts.size(); ++i) {
        const std::uint64_t step = decoded.pts[i] - decoded.pts[i - 1];
        EXPECT_NEAR(double(step), double(GST_SECOND / 30), double(GST_MSECOND)) << "frame " << i;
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
    EXPECT_TRUE(decode(first, true).reachedEnd);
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
    EXPECT_TRUE(decode(file, true).reachedEnd);
}

TEST_F(VideoLoggerTest, FramesOfAnotherFormatAreLeftOutOfTheOpenFile) {
    const QString file = path("one-format.mpeg");
    logger_.setFileName(file);
    feed(0, 3);
    ::feed(logger_, FrameMaker(32, 24), 3, 2);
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
    FrameMaker maker(320, 240);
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
