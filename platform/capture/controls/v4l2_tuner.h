#pragma once
// The tuner of a V4L2 device, as the capture's tuner object sees it. V4L2 tunes by
// frequency and knows neither channel tables nor a cable/antenna switch, so:
//
// - The tuner is that of the current video input when it is a tuner input, else that of
//   the first tuner input, else tuner 0. Only analog TV and radio tuners count: without
//   one, available() is false.
// - Modes come from the tuner's frequency bands (VIDIOC_ENUM_FREQ_BANDS): a band with
//   VSB modulation gives tvmTV, FM gives tvmFMRadio, AM gives tvmAMRadio. A tuner that
//   lists no bands has one, its whole range: a TV tuner's gives tvmTV, a radio tuner's
//   tvmAMRadio when it ends below 30 MHz and tvmFMRadio otherwise. V4L2 has no
//   satellite tuning (that belongs to DVB): tvmSatellite is never offered.
// - mode() is the mode of the first band that holds the tuned frequency, tvmCurrent when
//   none does. Setting an offered mode that is not the current one tunes to the low edge
//   of its first band; any other value does nothing.
// - inputType() is tviCurrent and setting it does nothing.
// - A channel is one tuning step: channel() is the tuned frequency in the tuner's own
//   unit (62.5 kHz; 62.5 Hz or 1 Hz for tuners that say so), channelMin()/channelMax()
//   its range; setting a channel tunes there, limited to the range.
// - signal(): strength 0 is tvsNoSignal, any other tvsSignalPresent.
// - Frequencies are in Hz. videoFrequency() is the tuned frequency in TV mode and 0
//   otherwise; audioFrequency() is, in TV mode, the sound carrier (tuned frequency plus
//   4.5 MHz for standards M/N, 5.5 for B/G/H, 6.0 for I, 6.5 for D/K/L; 0 when the
//   current standard does not settle it), and in the radio modes the tuned frequency.
//
// Values beyond the int range are limited to it. A request the device refuses reads as
// "nothing" (no tuner, frequency 0) and a refused setting is dropped: nothing throws.
//
// Threads: main thread.

#include <optional>
#include <vector>

#include "platform/capture/controls/tv_tuner.h"
#include "platform/capture/controls/v4l2_device.h"

namespace capture {

class V4l2Tuner : public TunerDevice {
public:
    explicit V4l2Tuner(std::shared_ptr<V4l2Device> device) : device_(std::move(device)) {}

    bool available() override { return findTuner().has_value(); }
    TVLDSTVModes availableModes() override;
    TVLDSTVMode mode() override;
    void setMode(TVLDSTVMode mode) override;
    TVLDSTVInputType inputType() override { return tviCurrent; }
    void setInputType(TVLDSTVInputType) override {}
    int channel() override;
    void setChannel(int channel) override;
    int channelMin() override;
    int channelMax() override;
    TVLDSTVSignal signal() override;
    int videoFrequency() override;
    int audioFrequency() override;

private:
    struct Band {
        unsigned low;
        unsigned high;
        TVLDSTVMode mode;  // tvmCurrent: a modulation no mode stands for
    };

    std::optional<v4l2_tuner> findTuner();
    std::vector<Band> bands(const v4l2_tuner& tuner);
    std::optional<unsigned> frequency(const v4l2_tuner& tuner);
    TVLDSTVMode modeAt(const v4l2_tuner& tuner, unsigned frequency);

    std::shared_ptr<V4l2Device> device_;
};

}  // namespace capture
