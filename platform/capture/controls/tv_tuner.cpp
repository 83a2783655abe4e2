/*
 * Passes each setting to the attached device only while Available holds; a channel also needs
 * UseCurrent false, or it is dropped.
 */
#include "platform/capture/controls/tv_tuner.h"

namespace capture {

void TVLDSTVTuner::setMode(TVLDSTVMode mode) {
    if (Available()) device_->setMode(mode);
}

void TVLDSTVTuner::setInputType(TVLDSTVInputType type) {
    if (Available()) device_->setInputType(type);
}

void TVLDSTVTuner::setChannel(int channel) {
    if (!useCurrent_ && Available()) device_->setChannel(channel);
}

}  // namespace capture
