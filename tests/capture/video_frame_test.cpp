// A camera frame handed on by moving it: the new owner has the pixels, the sample and
// the timing, the moved-from frame is empty, and a frame moved over lets go of its own.
#include <gtest/gtest.h>
#include <gst/gst.h>

#include <QColor>
#include <optional>

#include "platform/capture/video_frame.h"
#include "tests/support/test_frames.h"

namespace {

using capture::VideoFrame;

// Holds one reference to a frame's sample, to see whether the frames still hold theirs.
class SampleWatch {
public:
    explicit SampleWatch(GstSample* sample) : sample_(gst_sample_ref(sample)) {}
    ~SampleWatch() { gst_sample_unref(sample_); }
    SampleWatch(const SampleWatch&) = delete;
    SampleWatch& operator=(const SampleWatch&) = delete;
    GstSample* get() const { return sample_; }
    // References the frames hold, this one aside.
    int heldByFrames() const { return GST_MINI_OBJECT_REFCOUNT_VALUE(sample_) - 1; }

private:
    GstSample* sample_;
};

TEST(VideoFrame, AMoveLeavesTheSourceEmptyAndTheTargetWithTheFrame) {
    const struct Case {
        const char* how;
        bool assigned;    // to an existing frame, or moved into a new one
        bool overAFrame;  // the frame assigned to held one of its own
    } cases[] = {
        {"moved into a new frame", false, false},
        {"assigned to an empty frame", true, false},
        {"assigned over a frame", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        VideoFrame source = testsupport::greyFrame(4, 2, 0x40, 7);
        const SampleWatch moved(source.sample());
        VideoFrame assignedTo = c.overAFrame ? testsupport::greyFrame(6, 2, 0x80, 9) : VideoFrame();
        std::optional<SampleWatch> replaced;
        if (c.overAFrame) replaced.emplace(assignedTo.sample());
        std::optional<VideoFrame> made;
        if (c.assigned)
            assignedTo = std::move(source);
        else
            made.emplace(std::move(source));
        const VideoFrame& target = c.assigned ? assignedTo : *made;

        EXPECT_TRUE(source.isNull());
        EXPECT_EQ(source.sample(), nullptr);
        EXPECT_EQ(source.buffer(), nullptr);
        EXPECT_EQ(source.pts(), GST_CLOCK_TIME_NONE);

        EXPECT_EQ(target.sample(), moved.get());
        EXPECT_EQ(target.width(), 4);
        EXPECT_EQ(target.image().pixelColor(0, 0), QColor(0x40, 0x40, 0x40));
        EXPECT_EQ(target.pts(), 7u);
        EXPECT_EQ(moved.heldByFrames(), 1) << "the target holds the sample, once";
        if (replaced) {
            EXPECT_EQ(replaced->heldByFrames(), 0) << "the frame moved over let go of its sample";
        }
    }
}

}  // namespace
