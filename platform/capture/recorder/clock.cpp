/*
 * Gives the rate a file announces and stamps each written frame in file time, carrying the
 * capture-to-file offset between frames; after a pause the offset restarts.
 */
#include "platform/capture/recorder/clock.h"

#include <gst/gst.h>

namespace capture::recorder {

std::uint64_t FrameRate::frameDuration() const {
    // Integer scaling: 30/1 gives 1000000000 × 1 / 30 = 33333333 ns.
    return gst_util_uint64_scale_int(GST_SECOND, denominator, numerator);
}

FrameRate fileFrameRate(GstCaps* caps, std::uint64_t frameDuration) {
    if (caps != nullptr && gst_caps_get_size(caps) > 0) {
        int num = 0;
        int den = 0;
        if (gst_structure_get_fraction(gst_caps_get_structure(caps, 0), "framerate", &num, &den) && num > 0 &&
            den > 0)
            return {num, den};
    }
    if (frameDuration != kNoTime && frameDuration > 0) {
        int num = 0;
        int den = 0;
        // A 40 ms frame gives 1e9 / 4e7 = 25.0, so 25/1.
        gst_util_double_to_fraction(double(GST_SECOND) / double(frameDuration), &num, &den);
        if (num > 0 && den > 0) return {num, den};
    }
    return {};
}

// A zero length becomes 1 ns, so each later stamp advances.
RecordingClock::RecordingClock(std::uint64_t nominalDuration) : nominal_(nominalDuration > 0 ? nominalDuration : 1) {}

RecordingClock::Stamp RecordingClock::next(std::uint64_t capturePts, std::uint64_t captureDuration, bool afterPause) {
    const std::uint64_t duration = (captureDuration != kNoTime && captureDuration > 0) ? captureDuration : nominal_;
    const bool knownPts = capturePts != kNoTime;
    std::uint64_t pts = 0;
    if (started_) {
        const std::uint64_t following = lastPts_ + lastDuration_;
        pts = following;
        // Example: a first capture pts of 1000 ms is stamped 0 with offset 1000 ms; 1040 ms then
        // gives 40 ms. A shifted time not after the last one, or a frame after a pause, takes the
        // previous frame's end.
        if (knownPts && haveOffset_ && !afterPause) {
            const std::int64_t shifted = std::int64_t(capturePts) - offset_;
            if (shifted > std::int64_t(lastPts_)) pts = std::uint64_t(shifted);
        }
    }
    // Later frames keep their distance from this one in capture time.
    if (knownPts) {
        offset_ = std::int64_t(capturePts) - std::int64_t(pts);
        haveOffset_ = true;
    }
    started_ = true;
    lastPts_ = pts;
    lastDuration_ = duration;
    return {pts, duration};
}

}  // namespace capture::recorder
