/*
 * Builds the source list from a SourceDevice and forwards each item's state reads and switches to
 * the device by the item's index.
 */
#include "platform/capture/controls/capture_sources.h"

#include <string>

#include "platform/capture/capture_error.h"

namespace capture {

bool TVLDSCaptureSource::Enabled() const { return device_->enabled(index_); }

void TVLDSCaptureSource::setEnabled(bool enabled) { device_->setEnabled(index_, enabled); }

void TDSSwitches::attach(std::shared_ptr<SourceDevice> device) {
    // Cleared first, so attaching null or a device with no sources leaves an empty list. Names are
    // read once here, states on every call.
    items_.clear();
    if (!device) return;
    const int count = device->count();
    for (int i = 0; i < count; ++i) items_.emplace_back(TVLDSCaptureSource::Key{}, device, i, device->name(i));
}

TVLDSCaptureSource& TDSSwitches::Items(int index) {
    if (index < 0 || index >= Count())
        throw ECaptureError("Source index " + std::to_string(index) + " is out of range (" + std::to_string(Count()) +
                            " sources).");
    return items_[static_cast<std::size_t>(index)];
}

}  // namespace capture
