/*
 * Picks the caps for the size filter by trying, in order: raw video of the asked size, motion JPEG
 * of that size, raw video of any size, and motion JPEG of any size. With `current` set, only the
 * last two are tried.
 */
#include "platform/capture/camera/capture_format.h"

namespace capture {
namespace {

gst::CapsHandle caps(const char* media) { return gst::CapsHandle::adopt(gst_caps_new_empty_simple(media)); }

gst::CapsHandle sized(const char* media, int width, int height) {
    return gst::CapsHandle::adopt(gst_caps_new_simple(media, "width", G_TYPE_INT, width, "height", G_TYPE_INT, height, nullptr));
}

bool offers(GstCaps* offered, const gst::CapsHandle& wanted) { return gst_caps_can_intersect(offered, wanted.get()); }

}  // namespace

FormatChoice chooseFormat(GstCaps* offered, int width, int height, bool current) {
    const bool unknown = offered == nullptr || gst_caps_is_any(offered) || gst_caps_is_empty(offered);
    if (unknown) {
        if (current) return {caps("video/x-raw"), false};
        gst::CapsHandle preference = sized("video/x-raw", width, height);
        // When the offer is unknown, nothing can be tested against it, so both preferences go out
        // as one caps list and negotiation takes the first one that works.
        gst_caps_append(preference.get(), gst_caps_new_empty_simple("video/x-raw"));
        return {std::move(preference), false};
    }
    if (!current) {
        if (gst::CapsHandle raw = sized("video/x-raw", width, height); offers(offered, raw)) return {std::move(raw), false};
        // For example, a device that offers only image/jpeg at 1920x1080, asked for 1920x1080,
        // fails the raw test here and gets JPEG with the decoder flag set.
        if (gst::CapsHandle jpeg = sized("image/jpeg", width, height); offers(offered, jpeg)) return {std::move(jpeg), true};
    }
    if (gst::CapsHandle raw = caps("video/x-raw"); offers(offered, raw)) return {std::move(raw), false};
    if (gst::CapsHandle jpeg = caps("image/jpeg"); offers(offered, jpeg)) return {std::move(jpeg), true};
    // Neither: asking raw video lets the stream fail to start, which is reported.
    return {caps("video/x-raw"), false};
}

}  // namespace capture
