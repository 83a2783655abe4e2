#pragma once
// The video or audio inputs of a V4L2 device as the capture's source lists see them.
// A V4L2 device has exactly one current input of each kind, so:
// - a source is enabled when it is the current input (VIDIOC_G_INPUT / VIDIOC_G_AUDIO);
// - enabling a source makes it the current input (VIDIOC_S_INPUT / VIDIOC_S_AUDIO),
//   which turns the one before off; the device may refuse, e.g. while it streams;
// - disabling a source is refused: the device always has one current input.
// Names are the ones the device gives (VIDIOC_ENUMINPUT / VIDIOC_ENUMAUDIO). A device
// without inputs of the kind has none; nothing here throws.
//
// Threads: main thread.

#include <memory>
#include <optional>

#include "platform/capture/controls/capture_sources.h"
#include "platform/capture/controls/v4l2_device.h"

namespace capture {

class V4l2Inputs : public SourceDevice {
public:
    enum class Kind { Video, Audio };

    V4l2Inputs(std::shared_ptr<V4l2Device> device, Kind kind) : device_(std::move(device)), kind_(kind) {}
    int count() override;
    QString name(int index) override { return describe(index).value_or(QString()); }
    bool enabled(int index) override;
    void setEnabled(int index, bool enabled) override;

private:
    // The input's name; nothing past the last input.
    std::optional<QString> describe(int index);
    std::optional<int> current();
    void select(int index);

    std::shared_ptr<V4l2Device> device_;
    Kind kind_;
};

}  // namespace capture
