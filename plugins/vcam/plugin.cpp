// Entry point of libgstlumbranovcam.so: registers the virtual camera's source
// element and its device provider with GStreamer.

#include <gst/gst.h>

#include "plugins/vcam/device_provider.h"
#include "plugins/vcam/settings.h"
#include "plugins/vcam/source.h"

// GST_PLUGIN_DEFINE names the package through this macro.
#define PACKAGE "lumbrano"

GST_DEBUG_CATEGORY(lumbrano_vcam_debug);

namespace {

gboolean pluginInit(GstPlugin* plugin) {
    GST_DEBUG_CATEGORY_INIT(lumbrano_vcam_debug, "lumbranovcam", 0, "Lumbrano virtual camera");
    // The source is only ever made by name (by the device or by gst-launch), so it
    // must not compete with real sources in autoplugging.
    if (!gst_element_register(plugin, vcam::kSourceFactory, GST_RANK_NONE, LUMBRANO_TYPE_VCAM_SOURCE))
        return FALSE;
    return gst_device_provider_register(plugin, "lumbranovcamdeviceprovider", GST_RANK_PRIMARY,
                                        LUMBRANO_TYPE_VCAM_DEVICE_PROVIDER);
}

}  // namespace

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, lumbranovcam,
                  "Virtual camera for machines without one", pluginInit, "1.0", "Proprietary",
                  "lumbrano", "https://lumbrano.invalid")
