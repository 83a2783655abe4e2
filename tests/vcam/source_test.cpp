// The virtual camera's source element: live, takes the size asked of it, runs at
// the default rate (30, or LUMBRANO_VCAM_FPS) unless asked for another, and its
// picture moves. Rates are checked on the frames' time stamps, never on the clock.

#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/vcam/env_override.h"
#include "tests/vcam/vcam_fixture.h"

namespace vcamtest {
namespace {

GstVideoInfo videoInfo(GstSample* sample) {
    GstVideoInfo info;
    gst_video_info_init(&info);
    EXPECT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(sample)));
    return info;
}

// Every frame follows the one before it by one frame period (no frame missing).
void expectSteadyRate(const FrameRun& run, int fps) {
    ASSERT_GE(run.samples.size(), 2u);
    const GstClockTime period = GST_SECOND / fps;
    for (std::size_t i = 1; i < run.samples.size(); ++i) {
        const GstClockTime before = GST_BUFFER_PTS(gst_sample_get_buffer(run.samples[i - 1].get()));
        const GstClockTime after = GST_BUFFER_PTS(gst_sample_get_buffer(run.samples[i].get()));
        ASSERT_TRUE(GST_CLOCK_TIME_IS_VALID(before) && GST_CLOCK_TIME_IS_VALID(after));
        const GstClockTimeDiff step = GST_CLOCK_DIFF(before, after);
        EXPECT_NEAR(static_cast<double>(step), static_cast<double>(period), 1000.0) << "frame " << i;
    }
}

// The share of pixels that differ between two RGB frames of the same size.
double changedShare(GstSample* a, GstSample* b) {
    GstMapInfo mapA, mapB;
    GstBuffer* bufferA = gst_sample_get_buffer(a);
    GstBuffer* bufferB = gst_sample_get_buffer(b);
    if (!gst_buffer_map(bufferA, &mapA, GST_MAP_READ))
        return 0.0;
    std::size_t changed = 0;
    std::size_t pixels = 0;
    if (gst_buffer_map(bufferB, &mapB, GST_MAP_READ)) {
        if (mapA.size == mapB.size) {
            pixels = mapA.size / 3;
            for (std::size_t i = 0; i + 3 <= mapA.size; i += 3)
                changed += std::memcmp(mapA.data + i, mapB.data + i, 3) != 0;
        }
        gst_buffer_unmap(bufferB, &mapB);
    }
    gst_buffer_unmap(bufferA, &mapA);
    return pixels ? static_cast<double>(changed) / static_cast<double>(pixels) : 0.0;
}

TEST(VcamSource, DeliversMovingFramesOfTheAskedSizeAtThirtyPerSecond) {
    EnvOverride fps("LUMBRANO_VCAM_FPS", nullptr);
    FrameRun run = runFrames(firstCameraSource(),
                             "video/x-raw,format=RGB,width=768,height=1024", 10);
    ASSERT_EQ(run.samples.size(), 10u) << run.error;
    EXPECT_EQ(run.pausedReturn, GST_STATE_CHANGE_NO_PREROLL) << "a camera is a live source";
    for (const gst::SampleHandle& sample : run.samples) {
        const GstVideoInfo info = videoInfo(sample.get());
        EXPECT_EQ(GST_VIDEO_INFO_FORMAT(&info), GST_VIDEO_FORMAT_RGB);
        EXPECT_EQ(GST_VIDEO_INFO_WIDTH(&info), 768);
        EXPECT_EQ(GST_VIDEO_INFO_HEIGHT(&info), 1024);
        EXPECT_EQ(GST_VIDEO_INFO_FPS_N(&info), 30);
        EXPECT_EQ(GST_VIDEO_INFO_FPS_D(&info), 1);
        EXPECT_GE(gst_buffer_get_size(gst_sample_get_buffer(sample.get())), 768u * 3u * 1024u);
    }
    expectSteadyRate(run, 30);
    // Moving, not merely flickering: the test pattern's noise corner alone changes
    // a sixteenth of the picture; the moving scene changes far more.
    EXPECT_GT(changedShare(run.samples[0].get(), run.samples[4].get()), 0.10) << "the picture must move";
    EXPECT_GT(changedShare(run.samples[4].get(), run.samples[9].get()), 0.10) << "and keep moving";
}

TEST(VcamSource, FrameRateDefaultsToTheEnvironmentUnlessAsked) {
    struct RateCase {
        const char* env;   // LUMBRANO_VCAM_FPS, nullptr: unset
        const char* asked; // extra caps fields downstream asks for
        int fps;
    };
    // Values that are not whole numbers from 1 to 120 give the default of 30.
    const RateCase cases[] = {
        {nullptr, "", 30},        {"60", "", 60},   {"60", ",framerate=15/1", 15},
        {"120", "", 120},         {"1", ",framerate=[1/1,10/1]", 1},
        {"abc", "", 30},          {"0", "", 30},    {"121", "", 30},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(std::string(c.env ? c.env : "(unset)") + c.asked);
        EnvOverride fps("LUMBRANO_VCAM_FPS", c.env);
        FrameRun run = runFrames(firstCameraSource(),
                                 std::string("video/x-raw,format=I420,width=64,height=48") + c.asked, 3);
        ASSERT_EQ(run.samples.size(), 3u) << run.error;
        const GstVideoInfo info = videoInfo(run.samples.front().get());
        EXPECT_EQ(GST_VIDEO_INFO_FPS_N(&info), c.fps);
        EXPECT_EQ(GST_VIDEO_INFO_FPS_D(&info), 1);
        expectSteadyRate(run, c.fps);
    }
}

TEST(VcamSource, TakesSizesAndFormatsWithinItsCaps) {
    struct SizeCase {
        const char* caps;
        GstVideoFormat format;
        int width;
        int height;
    };
    // Straight from the source, no converter: the device itself must offer these.
    const SizeCase cases[] = {
        {"video/x-raw,format=YUY2,width=640,height=480", GST_VIDEO_FORMAT_YUY2, 640, 480},
        {"video/x-raw,format=BGRx,width=16,height=16", GST_VIDEO_FORMAT_BGRx, 16, 16},
        {"video/x-raw,format=I420,width=4096,height=32", GST_VIDEO_FORMAT_I420, 4096, 32},
        {"video/x-raw", GST_VIDEO_FORMAT_YUY2, 320, 240},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.caps);
        FrameRun run = runFrames(firstCameraSource(), c.caps, 2, /*convert=*/false);
        ASSERT_EQ(run.samples.size(), 2u) << run.error;
        const GstVideoInfo info = videoInfo(run.samples.front().get());
        EXPECT_EQ(GST_VIDEO_INFO_FORMAT(&info), c.format);
        EXPECT_EQ(GST_VIDEO_INFO_WIDTH(&info), c.width);
        EXPECT_EQ(GST_VIDEO_INFO_HEIGHT(&info), c.height);
    }
}

TEST(VcamSource, RefusesSizesBeyondItsCaps) {
    for (const char* caps : {"video/x-raw,width=4097,height=1024", "video/x-raw,width=768,height=8"}) {
        SCOPED_TRACE(caps);
        FrameRun run = runFrames(firstCameraSource(), caps, 1);
        EXPECT_TRUE(run.samples.empty());
        // Refused when linking or, at the latest, when negotiating: never delivered.
        EXPECT_FALSE(run.error.empty());
    }
}

TEST(VcamSource, FormatJpegDeliversMotionJpegOfTheAskedSize) {
    EnvOverride format("LUMBRANO_VCAM_FORMAT", "jpeg");
    // Straight from the source, no converter: motion JPEG is all it offers.
    FrameRun run = runFrames(firstCameraSource(), "image/jpeg,width=768,height=1024", 3, /*convert=*/false);
    ASSERT_EQ(run.samples.size(), 3u) << run.error;
    for (const gst::SampleHandle& sample : run.samples) {
        const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample.get()), 0);
        EXPECT_TRUE(gst_structure_has_name(s, "image/jpeg"));
        int width = 0, height = 0;
        gst_structure_get_int(s, "width", &width);
        gst_structure_get_int(s, "height", &height);
        EXPECT_EQ(width, 768);
        EXPECT_EQ(height, 1024);
        GstMapInfo map;
        ASSERT_TRUE(gst_buffer_map(gst_sample_get_buffer(sample.get()), &map, GST_MAP_READ));
        EXPECT_TRUE(map.size > 4 && map.data[0] == 0xFF && map.data[1] == 0xD8) << "a JPEG starts with SOI";
        gst_buffer_unmap(gst_sample_get_buffer(sample.get()), &map);
    }
    // Raw video is not offered: asking for it fails.
    FrameRun raw = runFrames(firstCameraSource(), "video/x-raw,width=64,height=48", 1, /*convert=*/false);
    EXPECT_TRUE(raw.samples.empty());
    EXPECT_FALSE(raw.error.empty());
}

TEST(VcamSource, FailAfterDeliversThatManyFramesThenAStreamError) {
    for (const char* format : {"raw", "jpeg"}) {
        SCOPED_TRACE(format);
        EnvOverride kind("LUMBRANO_VCAM_FORMAT", format);
        EnvOverride fail("LUMBRANO_VCAM_FAIL_AFTER", "4");
        FrameRun run = runFrames(firstCameraSource(),
                                 std::string(format) == "raw" ? "video/x-raw,width=64,height=48"
                                                              : "image/jpeg,width=64,height=48",
                                 10, /*convert=*/false);
        EXPECT_EQ(run.samples.size(), 4u);
        EXPECT_NE(run.error.find("unplugged"), std::string::npos) << run.error;
    }
}

TEST(VcamSource, StallLeavesAGapAfterEachSecondOfFramesWithTheClocksTimeStamps) {
    EnvOverride fps("LUMBRANO_VCAM_FPS", "30");
    EnvOverride stall("LUMBRANO_VCAM_STALL_MS", "500");
    FrameRun run = runFrames(firstCameraSource(), "video/x-raw,width=64,height=48", 75, /*convert=*/false);
    ASSERT_EQ(run.samples.size(), 75u) << run.error;
    const GstClockTime period = GST_SECOND / 30;
    for (std::size_t i = 1; i < run.samples.size(); ++i) {
        const GstClockTime before = GST_BUFFER_PTS(gst_sample_get_buffer(run.samples[i - 1].get()));
        const GstClockTime after = GST_BUFFER_PTS(gst_sample_get_buffer(run.samples[i].get()));
        // After every 30th frame, 500 ms without one; else one period.
        const GstClockTime expected = i % 30 == 0 ? period + 500 * GST_MSECOND : period;
        EXPECT_NEAR(double(GST_CLOCK_DIFF(before, after)), double(expected), double(GST_MSECOND)) << "frame " << i;
    }
}

}  // namespace
}  // namespace vcamtest
