#pragma once
// The virtual cameras' device provider ("lumbranovcamdeviceprovider", class
// "Source/Video", primary rank, so GstDeviceMonitor uses it as it uses v4l2's).
// It probes LUMBRANO_VCAM_COUNT devices (default 1), all with the same display
// name; the count is read at every probe. The devices never come or go while a
// monitor runs, so the provider has no start/stop of its own: GStreamer probes
// once when a monitor starts. Any thread may probe.

#include <gst/gst.h>

G_BEGIN_DECLS

#define LUMBRANO_TYPE_VCAM_DEVICE_PROVIDER (lumbrano_vcam_device_provider_get_type())
G_DECLARE_FINAL_TYPE(LumbranoVcamDeviceProvider, lumbrano_vcam_device_provider, LUMBRANO,
                     VCAM_DEVICE_PROVIDER, GstDeviceProvider)

G_END_DECLS
