#pragma once
// Which of its formats the capture asks of the video device. The size asked is taken
// when the device lists it, as raw video if it can and else as motion JPEG (many USB
// cameras offer their larger sizes only so); otherwise the device delivers a size of
// its own, raw video preferred. Motion JPEG is decoded inside the capture, so every
// sink gets the same RGB frames whichever the device delivers.
// Pure function on caps; any thread.

#include "platform/gst/handles.h"

namespace capture {

struct FormatChoice {
    gst::CapsHandle caps;    // for the size filter behind the device's source
    bool jpeg = false;  // the device delivers motion JPEG, to be decoded
};

// `offered`: what the open device says it can deliver; null, empty or ANY when it does
// not say before it streams (then raw video of the size is asked first, any raw size
// after it). `current`: leave the device its own size.
FormatChoice chooseFormat(GstCaps* offered, int width, int height, bool current);

}  // namespace capture
