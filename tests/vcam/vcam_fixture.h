#pragma once
// Helpers for the virtual camera tests: list the cameras a device monitor sees,
// and run a source into an appsink until it has delivered some frames.
// Main thread only.

#include <gst/gst.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/gst/handles.h"

namespace vcamtest {

inline constexpr const char* kDisplayName = "Lumbrano Virtual Camera";

// Starts a GstDeviceMonitor filtered on "Video/Source", as the station does, and
// returns the devices named kDisplayName (a machine may also have real cameras).
std::vector<gst::DeviceHandle> listVirtualCameras();

// A string property of the device's properties structure ("" when absent).
std::string deviceProperty(GstDevice* device, const char* name);

struct FrameRun {
    GstStateChangeReturn pausedReturn = GST_STATE_CHANGE_FAILURE;
    std::vector<gst::SampleHandle> samples;
    std::string error;  // the first error the pipeline posted, with its debug text
};

// Runs `source` (a floating element, taken over) ! [videoconvert !] capsfilter
// caps=`caps` ! appsink until `count` frames arrived, an error was posted, or a
// generous deadline passed.
FrameRun runFrames(GstElement* source, const std::string& caps, std::size_t count,
                   bool convert = true);

// The source element of the first virtual camera, made through its device.
GstElement* firstCameraSource();

}  // namespace vcamtest
