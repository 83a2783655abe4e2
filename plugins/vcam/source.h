#pragma once
// lumbranovcamsrc: the virtual camera's live source. A bin around a live
// videotestsrc whose picture moves, restricted to the device's caps and exposed
// through one ghost "src" pad. It takes any size downstream asks for within
// 16..4096; when downstream leaves the frame rate open it runs at
// LUMBRANO_VCAM_FPS (read when the element is made), 30 by default.
//
// Property "device" (string): the path of the device the element stands for
// ("lumbrano-vcam:N"); it names the camera and does not change the picture.
//
// GStreamer calls the element on whichever thread drives its state and on its
// streaming thread; it keeps no state of its own after construction beyond the
// property, which the GObject property lock guards.

#include <gst/gst.h>

G_BEGIN_DECLS

#define LUMBRANO_TYPE_VCAM_SOURCE (lumbrano_vcam_source_get_type())
G_DECLARE_FINAL_TYPE(LumbranoVcamSource, lumbrano_vcam_source, LUMBRANO, VCAM_SOURCE, GstBin)

G_END_DECLS
