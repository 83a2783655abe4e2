/*
 * Defines the virtual camera device type. Each device remembers its camera index, and any element
 * it creates or reconfigures is pointed at that index's path through the source's "device"
 * property. lumbrano_vcam_device_new builds the camera-like properties and sets the index after
 * construction, because index is a plain field and not a GObject property.
 */
#include "plugins/vcam/device.h"

#include "plugins/vcam/settings.h"

GST_DEBUG_CATEGORY_EXTERN(lumbrano_vcam_debug);
#define GST_CAT_DEFAULT lumbrano_vcam_debug

struct _LumbranoVcamDevice {
    GstDevice parent;
    int index;  // set once at creation
};

G_DEFINE_TYPE(LumbranoVcamDevice, lumbrano_vcam_device, GST_TYPE_DEVICE)

namespace {

GstElement* createElement(GstDevice* device, const gchar* name) {
    GstElement* element = gst_element_factory_make(vcam::kSourceFactory, name);
    if (element == nullptr) {
        GST_ERROR_OBJECT(device, "cannot make %s", vcam::kSourceFactory);
        return nullptr;
    }
    // Index 2 gives the path "lumbrano-vcam:2".
    const std::string path = vcam::devicePath(LUMBRANO_VCAM_DEVICE(device)->index);
    g_object_set(element, "device", path.c_str(), nullptr);
    return element;
}

gboolean reconfigureElement(GstDevice* device, GstElement* element) {
    // Only an element made by the virtual source's own factory can be retargeted; for any other
    // element, FALSE reports that it cannot be reconfigured.
    if (g_strcmp0(gst_plugin_feature_get_name(gst_element_get_factory(element)),
                  vcam::kSourceFactory) != 0)
        return FALSE;
    const std::string path = vcam::devicePath(LUMBRANO_VCAM_DEVICE(device)->index);
    g_object_set(element, "device", path.c_str(), nullptr);
    return TRUE;
}

}  // namespace

static void lumbrano_vcam_device_class_init(LumbranoVcamDeviceClass* klass) {
    auto* deviceClass = GST_DEVICE_CLASS(klass);
    deviceClass->create_element = createElement;
    deviceClass->reconfigure_element = reconfigureElement;
}

static void lumbrano_vcam_device_init(LumbranoVcamDevice* self) {
    self->index = 0;
}

GstDevice* lumbrano_vcam_device_new(int index, GstCaps* caps) {
    const std::string path = vcam::devicePath(index);
    // The handle frees the properties structure when this function returns.
    const auto properties = gst::StructureHandle::adopt(gst_structure_new(
        "lumbrano-vcam-properties", "device.api", G_TYPE_STRING, vcam::kDeviceApi, "device.path",
        G_TYPE_STRING, path.c_str(), "device.index", G_TYPE_INT, index, "device.product.name",
        G_TYPE_STRING, vcam::kDisplayName, "device.capabilities", G_TYPE_STRING, ":capture:",
        nullptr));
    auto* device = static_cast<LumbranoVcamDevice*>(
        g_object_new(LUMBRANO_TYPE_VCAM_DEVICE, "display-name", vcam::kDisplayName, "device-class",
                     vcam::kDeviceClass, "caps", caps, "properties", properties.get(), nullptr));
    device->index = index;
    return GST_DEVICE(device);
}
