/*
 * Implements the tuner interface over a V4L2 device by looking the tuner up again on every call:
 * findTuner picks a tuner index from the inputs and reads it with VIDIOC_G_TUNER, and the other
 * methods work from that structure. Modes come from listing the tuner's bands and finding the one
 * holding the tuned frequency. Only the shared device is kept, so each query reflects the device
 * as it stands.
 */
#include "platform/capture/controls/v4l2_tuner.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace capture {
namespace {

// Enumerations stop here even when a device would answer for ever.
constexpr unsigned kMaxEnumerated = 64;

// Radio bands that end below this are AM (long, medium and short wave).
constexpr double kAmBandLimitHz = 30e6;

// 1 Hz takes precedence over 62.5 Hz, and the default unit is 62.5 kHz; e.g. a raw 8000 in the
// default unit is 500 MHz.
double unitHz(const v4l2_tuner& tuner) {
    if (tuner.capability & V4L2_TUNER_CAP_1HZ) return 1.0;
    if (tuner.capability & V4L2_TUNER_CAP_LOW) return 62.5;
    return 62500.0;
}

// Rounds to the nearest whole number and clamps to 0..INT_MAX, so a 3 GHz frequency in Hz reads as
// INT_MAX rather than wrapping.
int limitedToInt(double value) { return static_cast<int>(std::clamp(std::llround(value), 0LL, static_cast<long long>(INT_MAX))); }

bool counts(const v4l2_tuner& tuner) { return tuner.type == V4L2_TUNER_ANALOG_TV || tuner.type == V4L2_TUNER_RADIO; }

// Checked in the order VSB, FM, AM, so a band flagged with several takes the first; a band with
// none of them gives tvmCurrent, which availableModes skips.
TVLDSTVMode modeOfModulation(unsigned modulation) {
    if (modulation & V4L2_BAND_MODULATION_VSB) return tvmTV;
    if (modulation & V4L2_BAND_MODULATION_FM) return tvmFMRadio;
    if (modulation & V4L2_BAND_MODULATION_AM) return tvmAMRadio;
    return tvmCurrent;
}

// The distance of the sound carrier above the vision carrier, in Hz; 0 when the
// standard does not settle it.
double soundCarrierOffsetHz(v4l2_std_id standard) {
    struct Family {
        v4l2_std_id standards;
        double offsetHz;
    };
    static constexpr Family kFamilies[] = {
        {V4L2_STD_MN, 4.5e6},
        {V4L2_STD_B | V4L2_STD_GH, 5.5e6},
        {V4L2_STD_PAL_I, 6.0e6},
        {V4L2_STD_DK | V4L2_STD_SECAM_L, 6.5e6},
    };
    // Every bit of the standard must lie in one family: e.g. PAL-I alone gives 6 MHz, but a set
    // mixing M and B spans two families and gives 0.
    if (standard == 0) return 0;
    for (const Family& family : kFamilies)
        if ((standard & ~family.standards) == 0) return family.offsetHz;
    return 0;
}

}  // namespace

std::optional<v4l2_tuner> V4l2Tuner::findTuner() {
    std::optional<unsigned> index;
    int current = -1;
    if (device_->getInput(current)) {
        v4l2_input input{};
        input.index = static_cast<unsigned>(current);
        if (device_->enumInput(input) && input.type == V4L2_INPUT_TYPE_TUNER) index = input.tuner;
    }
    // Without a current tuner input, the first tuner input found wins; enumeration stops at the
    // first refused index or after 64.
    for (unsigned i = 0; !index && i < kMaxEnumerated; ++i) {
        v4l2_input input{};
        input.index = i;
        if (!device_->enumInput(input)) break;
        if (input.type == V4L2_INPUT_TYPE_TUNER) index = input.tuner;
    }
    v4l2_tuner tuner{};
    // With no tuner input at all, tuner 0 is asked for anyway, so a device whose inputs declare no
    // tuner can still have one.
    tuner.index = index.value_or(0);
    if (!device_->getTuner(tuner) || !counts(tuner)) return std::nullopt;
    return tuner;
}

std::vector<V4l2Tuner::Band> V4l2Tuner::bands(const v4l2_tuner& tuner) {
    std::vector<Band> result;
    // Bands are listed only when the tuner announces VIDIOC_ENUM_FREQ_BANDS support, in the
    // device's order, which modeAt and setMode treat as priority.
    if (tuner.capability & V4L2_TUNER_CAP_FREQ_BANDS) {
        for (unsigned i = 0; i < kMaxEnumerated; ++i) {
            v4l2_frequency_band band{};
            band.tuner = tuner.index;
            band.type = tuner.type;
            band.index = i;
            if (!device_->enumFrequencyBand(band)) break;
            result.push_back({band.rangelow, band.rangehigh, modeOfModulation(band.modulation)});
        }
    }
    // With no listed bands, the whole range forms one band; e.g. a radio tuner in 62.5 Hz units
    // ending at 1,600,000 reaches 100 MHz and gives FM.
    if (result.empty()) {
        TVLDSTVMode mode = tvmTV;
        if (tuner.type == V4L2_TUNER_RADIO) mode = tuner.rangehigh * unitHz(tuner) < kAmBandLimitHz ? tvmAMRadio : tvmFMRadio;
        result.push_back({tuner.rangelow, tuner.rangehigh, mode});
    }
    return result;
}

std::optional<unsigned> V4l2Tuner::frequency(const v4l2_tuner& tuner) {
    v4l2_frequency frequency{};
    frequency.tuner = tuner.index;
    frequency.type = tuner.type;
    if (!device_->getFrequency(frequency)) return std::nullopt;
    return frequency.frequency;
}

TVLDSTVMode V4l2Tuner::modeAt(const v4l2_tuner& tuner, unsigned frequency) {
    for (const Band& band : bands(tuner))
        if (band.low <= frequency && frequency <= band.high) return band.mode;
    return tvmCurrent;
}

TVLDSTVModes V4l2Tuner::availableModes() {
    TVLDSTVModes modes;
    if (const auto tuner = findTuner())
        for (const Band& band : bands(*tuner))
            if (band.mode != tvmCurrent) modes.include(band.mode);
    return modes;
}

TVLDSTVMode V4l2Tuner::mode() {
    const auto tuner = findTuner();
    if (!tuner) return tvmCurrent;
    const auto tuned = frequency(*tuner);
    return tuned ? modeAt(*tuner, *tuned) : tvmCurrent;
}

void V4l2Tuner::setMode(TVLDSTVMode mode) {
    const auto tuner = findTuner();
    if (!tuner || mode == tvmCurrent) return;
    const auto tuned = frequency(*tuner);
    if (tuned && modeAt(*tuner, *tuned) == mode) return;
    // Tunes to the low edge of the first band of that mode; a mode no band offers, such as
    // tvmSatellite, sends nothing.
    for (const Band& band : bands(*tuner)) {
        if (band.mode != mode) continue;
        v4l2_frequency frequency{};
        frequency.tuner = tuner->index;
        frequency.type = tuner->type;
        frequency.frequency = band.low;
        device_->setFrequency(frequency);
        return;
    }
}

int V4l2Tuner::channel() {
    const auto tuner = findTuner();
    const auto tuned = tuner ? frequency(*tuner) : std::nullopt;
    return tuned ? limitedToInt(*tuned) : 0;
}

void V4l2Tuner::setChannel(int channel) {
    const auto tuner = findTuner();
    if (!tuner) return;
    v4l2_frequency frequency{};
    frequency.tuner = tuner->index;
    frequency.type = tuner->type;
    // The channel is a raw frequency in the tuner's unit, clamped in long long so a negative
    // channel falls to rangelow instead of wrapping.
    frequency.frequency = static_cast<unsigned>(
        std::clamp(static_cast<long long>(channel), static_cast<long long>(tuner->rangelow), static_cast<long long>(tuner->rangehigh)));
    device_->setFrequency(frequency);
}

int V4l2Tuner::channelMin() {
    const auto tuner = findTuner();
    return tuner ? limitedToInt(tuner->rangelow) : 0;
}

int V4l2Tuner::channelMax() {
    const auto tuner = findTuner();
    return tuner ? limitedToInt(tuner->rangehigh) : 0;
}

TVLDSTVSignal V4l2Tuner::signal() {
    const auto tuner = findTuner();
    if (!tuner) return tvsUnknown;
    return tuner->signal == 0 ? tvsNoSignal : tvsSignalPresent;
}

int V4l2Tuner::videoFrequency() {
    const auto tuner = findTuner();
    const auto tuned = tuner ? frequency(*tuner) : std::nullopt;
    // Only a frequency inside a TV band has a video carrier; radio or unplaced frequencies give 0.
    if (!tuned || modeAt(*tuner, *tuned) != tvmTV) return 0;
    return limitedToInt(*tuned * unitHz(*tuner));
}

int V4l2Tuner::audioFrequency() {
    const auto tuner = findTuner();
    const auto tuned = tuner ? frequency(*tuner) : std::nullopt;
    if (!tuned) return 0;
    const double hz = *tuned * unitHz(*tuner);
    switch (modeAt(*tuner, *tuned)) {
    case tvmTV: {
        v4l2_std_id standard = 0;
        // e.g. tuned to 55.25 MHz under a B/G standard gives 55.25 + 5.5 = 60.75 MHz; a refused
        // VIDIOC_G_STD gives offset 0 and so result 0.
        const double offset = device_->getStandard(standard) ? soundCarrierOffsetHz(standard) : 0;
        return offset == 0 ? 0 : limitedToInt(hz + offset);
    }
    case tvmFMRadio:
    case tvmAMRadio:
        return limitedToInt(hz);
    default:
        return 0;
    }
}

}  // namespace capture
