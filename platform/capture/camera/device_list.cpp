/*
 * Lists the capture devices of one class through a GStreamer device monitor, under names that are
 * unique within that list. listDevices probes once, skips devices with a blank display name and
 * passes the remaining names to uniqueDeviceNames. findDevice lists the devices anew and matches
 * on the listed name.
 */
#include "platform/capture/camera/device_list.h"

#include <QHash>

namespace capture {

QStringList uniqueDeviceNames(const QStringList& friendlyNames) {
    QStringList listed;
    QHash<QString, int> seen;
    for (const QString& name : friendlyNames) {
        if (name.trimmed().isEmpty()) continue;
        // The count is kept per exact name: "Cam", " ", "Cam", "Cam" lists as "Cam", "Cam (2)",
        // "Cam (3)", and the blank one takes no number.
        const int count = ++seen[name];
        listed << (count == 1 ? name : QStringLiteral("%1 (%2)").arg(name).arg(count));
    }
    return listed;
}

std::vector<ListedDevice> listDevices(const char* deviceClass) {
    // gst_device_monitor_new returns a monitor already sunk (transfer full, not floating).
    auto monitor = gst::DeviceMonitorHandle::adopt(gst_device_monitor_new());
    gst_device_monitor_add_filter(monitor.get(), deviceClass, nullptr);

    // Not started: get_devices probes every provider once and returns what it finds.
    GList* found = gst_device_monitor_get_devices(monitor.get());
    std::vector<gst::DeviceHandle> devices;
    QStringList friendlyNames;
    for (GList* item = found; item != nullptr; item = item->next) {
        auto device = gst::DeviceHandle::adopt(GST_DEVICE(item->data));
        gst::GStringHandle name = gst::GStringHandle::adopt(gst_device_get_display_name(device.get()));
        const QString friendly = QString::fromUtf8(name.get() ? name.get() : "");
        if (friendly.trimmed().isEmpty()) continue;
        friendlyNames << friendly;
        devices.push_back(std::move(device));
    }
    g_list_free(found);  // the references now live in `devices` or were dropped

    // Blanks were already skipped above, so none is dropped here and names[i] belongs to
    // devices[i].
    const QStringList names = uniqueDeviceNames(friendlyNames);
    std::vector<ListedDevice> listed;
    listed.reserve(devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i)
        listed.push_back({names[static_cast<qsizetype>(i)], std::move(devices[i])});
    return listed;
}

gst::DeviceHandle findDevice(const char* deviceClass, const QString& name) {
    // Each call probes again, so the numbered names follow the monitor's order at this call.
    for (ListedDevice& entry : listDevices(deviceClass))
        if (entry.name == name) return std::move(entry.device);
    return {};
}

}  // namespace capture
