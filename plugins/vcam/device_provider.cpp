/*
 * Implements probing for the virtual camera provider. Every probe reads the camera count and
 * builds fresh caps, then returns a new list of that many devices that share those caps.
 */
#include "plugins/vcam/device_provider.h"

#include "plugins/vcam/device.h"
#include "plugins/vcam/settings.h"

GST_DEBUG_CATEGORY_EXTERN(lumbrano_vcam_debug);
#define GST_CAT_DEFAULT lumbrano_vcam_debug

struct _LumbranoVcamDeviceProvider {
    GstDeviceProvider parent;
};

G_DEFINE_TYPE(LumbranoVcamDeviceProvider, lumbrano_vcam_device_provider, GST_TYPE_DEVICE_PROVIDER)

namespace {

GList* probe(GstDeviceProvider* provider) {
    const int count = vcam::cameraCount();
    gst::CapsHandle caps = vcam::deviceCaps();
    // Without caps, as when videotestsrc is absent, no device is listed, whatever the count.
    if (!caps)
        return nullptr;
    GList* devices = nullptr;
    for (int index = 0; index < count; ++index)
        devices = g_list_append(devices, lumbrano_vcam_device_new(index, caps.get()));
    GST_DEBUG_OBJECT(provider, "probed %d virtual camera(s)", count);
    return devices;
}

}  // namespace

static void lumbrano_vcam_device_provider_class_init(LumbranoVcamDeviceProviderClass* klass) {
    auto* providerClass = GST_DEVICE_PROVIDER_CLASS(klass);
    providerClass->probe = probe;
    gst_device_provider_class_set_static_metadata(
        providerClass, "Lumbrano virtual camera provider", "Source/Video",
        "Lists the virtual cameras that stand in when no camera is present",
        "Lumbrano station developers");
}

static void lumbrano_vcam_device_provider_init(LumbranoVcamDeviceProvider*) {}
