#pragma once
// One virtual camera as a GstDevice: display name "Lumbrano Virtual Camera",
// class "Video/Source", the caps of settings.h and properties like a real
// camera's ("device.api" = "lumbrano-virtual", "device.path" = "lumbrano-vcam:N").
// gst_device_create_element gives a lumbranovcamsrc for it. Any thread may call it.

#include <gst/gst.h>

G_BEGIN_DECLS

#define LUMBRANO_TYPE_VCAM_DEVICE (lumbrano_vcam_device_get_type())
G_DECLARE_FINAL_TYPE(LumbranoVcamDevice, lumbrano_vcam_device, LUMBRANO, VCAM_DEVICE, GstDevice)

// A new floating device for camera `index`, with the given caps (a reference is added).
GstDevice* lumbrano_vcam_device_new(int index, GstCaps* caps);

G_END_DECLS
