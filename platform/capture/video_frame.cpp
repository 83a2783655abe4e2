/*
 * Wraps a GStreamer sample of RGB video as a VideoFrame whose QImage points straight at the mapped
 * buffer memory. fromSample checks the caps, takes its own sample reference, maps the frame for
 * reading and gives a heap MappedSample to the image as its cleanup argument. The accessors read
 * buffer, caps and timing from that sample, or give null and GST_CLOCK_TIME_NONE for a null frame.
 */
#include "platform/capture/video_frame.h"

#include <gst/gst.h>
#include <gst/video/video.h>

namespace capture {
namespace {

// Keeps the sample referenced and its buffer mapped for as long as an image uses the pixels.
struct MappedSample {
    // The reference taken in fromSample; releaseMapped drops it.
    GstSample* sample;
    GstVideoFrame frame;
};

// Unmaps before dropping the reference, because the mapping reads the sample's buffer.
void releaseMapped(void* info) {
    auto* mapped = static_cast<MappedSample*>(info);
    gst_video_frame_unmap(&mapped->frame);
    gst_sample_unref(mapped->sample);
    delete mapped;
}

}  // namespace

VideoFrame VideoFrame::fromSample(GstSample* sample) {
    VideoFrame result;
    if (sample == nullptr) return result;
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    // Other formats give a null frame, since the image is built as Format_RGB888.
    if (caps == nullptr || buffer == nullptr || !gst_video_info_from_caps(&info, caps) ||
        GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_RGB)
        return result;
    auto* mapped = new MappedSample{gst_sample_ref(sample), {}};
    // No image owns `mapped` yet, so a failed map releases it here.
    if (!gst_video_frame_map(&mapped->frame, &info, buffer, GST_MAP_READ)) {
        gst_sample_unref(mapped->sample);
        delete mapped;
        return result;
    }
    // The image owns `mapped` from here: releaseMapped runs when its last copy goes.
    result.image_ = QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped->frame, 0)),
                           GST_VIDEO_FRAME_WIDTH(&mapped->frame), GST_VIDEO_FRAME_HEIGHT(&mapped->frame),
                           GST_VIDEO_FRAME_PLANE_STRIDE(&mapped->frame, 0), QImage::Format_RGB888, releaseMapped,
                           mapped);
    result.sample_ = mapped->sample;
    return result;
}

GstSample* VideoFrame::sample() const { return sample_; }
GstBuffer* VideoFrame::buffer() const { return sample_ ? gst_sample_get_buffer(sample_) : nullptr; }
GstCaps* VideoFrame::caps() const { return sample_ ? gst_sample_get_caps(sample_) : nullptr; }

std::uint64_t VideoFrame::pts() const {
    GstBuffer* b = buffer();
    return b ? GST_BUFFER_PTS(b) : GST_CLOCK_TIME_NONE;
}

std::uint64_t VideoFrame::duration() const {
    GstBuffer* b = buffer();
    return b ? GST_BUFFER_DURATION(b) : GST_CLOCK_TIME_NONE;
}

}  // namespace capture
