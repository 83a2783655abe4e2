#pragma once
// The capture devices the system offers, under the names the station lists them by.

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/gst/handles.h"

namespace capture {

// The audio list's last entry: the capture takes its sound from the video device.
inline constexpr const char* kShareVideoDevice = "Share Video Device";

// Device classes as GStreamer's device monitor files them.
inline constexpr const char* kVideoSourceClass = "Video/Source";
inline constexpr const char* kAudioSourceClass = "Audio/Source";

// Friendly names -> listed names, in order: blank names are left out and a name met
// before gets " (2)" for its second device, " (3)" for its third, and so on.
// Pure; any thread.
QStringList uniqueDeviceNames(const QStringList& friendlyNames);

struct ListedDevice {
    QString name;  // the listed name (see uniqueDeviceNames)
    gst::DeviceHandle device;
};

// The devices of one class (kVideoSourceClass, kAudioSourceClass) in the device
// monitor's order, under their listed names. Probes the providers; any thread.
std::vector<ListedDevice> listDevices(const char* deviceClass);

// The device listed under `name`, or an empty handle. Any thread.
gst::DeviceHandle findDevice(const char* deviceClass, const QString& name);

}  // namespace capture
