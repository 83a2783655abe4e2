/*
 * Builds the tuner and the video and audio source lists for one V4L2 node, all three working
 * through a single opened device.
 */
#include "platform/capture/controls/v4l2_controls.h"

#include "platform/capture/controls/v4l2_device.h"
#include "platform/capture/controls/v4l2_sources.h"
#include "platform/capture/controls/v4l2_tuner.h"

namespace capture {

DeviceControls openDeviceControls(const QString& path) {
    const std::shared_ptr<V4l2Device> device = openV4l2Device(path);
    if (!device) return {};
    // The three share one device object, which lives as long as any of them is held.
    return {std::make_shared<V4l2Tuner>(device), std::make_shared<V4l2Inputs>(device, V4l2Inputs::Kind::Video),
            std::make_shared<V4l2Inputs>(device, V4l2Inputs::Kind::Audio)};
}

}  // namespace capture
