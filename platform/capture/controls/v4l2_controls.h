#pragma once
// The tuner and source lists of the V4L2 device at a path, as the capture attaches them
// when it opens that device. Main thread.

#include <QString>
#include <memory>

#include "platform/capture/controls/capture_sources.h"
#include "platform/capture/controls/tv_tuner.h"

namespace capture {

struct DeviceControls {
    std::shared_ptr<TunerDevice> tuner;
    std::shared_ptr<SourceDevice> videoInputs;
    std::shared_ptr<SourceDevice> audioInputs;
};

// All null when the path is empty or names no V4L2 device (see openV4l2Device).
DeviceControls openDeviceControls(const QString& path);

}  // namespace capture
