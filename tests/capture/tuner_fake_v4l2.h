/*
 * The fake implements capture::V4l2Device over plain public vectors and fields that a test fills
 * in directly, so the tuner and source classes under test drive it through the same calls they
 * would make on a real device. Enumerations and getters answer from that state and return false
 * where a driver would fail the request. Each setter checks the request, appends one line to
 * writes whether or not it is accepted, and changes state only when it is. A test then reads the
 * state fields and writes to see which changes were asked for and which were refused.
 */
#pragma once
// A V4L2 device in memory: video and audio inputs, tuners with optional frequency
// bands, a standard. It answers the requests the way a driver does (EINVAL past the
// last index, a frequency request of the wrong tuner type refused, frequencies clamped
// to the tuner's range) and logs every request that changes something.

#include <linux/videodev2.h>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/capture/controls/v4l2_device.h"

namespace capturetest {

// One entry as enumInput reports it. tuner names the tuner that a V4L2_INPUT_TYPE_TUNER input
// uses.
struct FakeInput {
    std::string name;
    unsigned type = V4L2_INPUT_TYPE_CAMERA;
    unsigned tuner = 0;
};

// One frequency band as enumFrequencyBand reports it, in the tuner's frequency units.
struct FakeBand {
    unsigned low;
    unsigned high;
    unsigned modulation;
};

// low and high bound the clamp that setFrequency applies, and frequency is the value getFrequency
// returns.
struct FakeTuner {
    unsigned type = V4L2_TUNER_ANALOG_TV;
    unsigned capability = 0;
    unsigned low = 0;
    unsigned high = 0;
    unsigned signal = 0;
    unsigned frequency = 0;
    std::vector<FakeBand> bands;  // listed when capability has V4L2_TUNER_CAP_FREQ_BANDS
};

class FakeV4l2Device : public capture::V4l2Device {
public:
    std::vector<FakeInput> inputs;
    int currentInput = 0;
    bool streaming = false;  // S_INPUT is refused while the device streams (EBUSY)
    std::vector<std::string> audios;
    int currentAudio = 0;
    unsigned audioMode = 0;
    std::vector<FakeTuner> tuners;
    v4l2_std_id standard = 0;  // 0: the device has no standards (G_STD refused)
    QStringList writes;        // the changes asked for, refused ones marked

    // input.index is unsigned, so this single check covers every out-of-range request. Any index
    // from the size of inputs upward returns false.
    bool enumInput(v4l2_input& input) override {
        if (input.index >= inputs.size()) return false;
        const FakeInput& in = inputs[input.index];
        copyName(input.name, in.name);
        input.type = in.type;
        input.tuner = in.tuner;
        return true;
    }
    bool getInput(int& index) override {
        if (inputs.empty()) return false;
        index = currentInput;
        return true;
    }
    // The index is compared as an int, so negative indices are refused too. A refused request is
    // still logged, for example "S_INPUT 5 refused".
    bool setInput(int index) override {
        const bool ok = index >= 0 && index < static_cast<int>(inputs.size()) && !streaming;
        writes << QStringLiteral("S_INPUT %1%2").arg(index).arg(ok ? "" : " refused");
        if (ok) currentInput = index;
        return ok;
    }
    bool enumAudio(v4l2_audio& audio) override {
        if (audio.index >= audios.size()) return false;
        copyName(audio.name, audios[audio.index]);
        return true;
    }
    // The struct is cleared first, so every field not set below reads as zero.
    bool getAudio(v4l2_audio& audio) override {
        if (audios.empty()) return false;
        audio = v4l2_audio{};
        audio.index = static_cast<unsigned>(currentAudio);
        copyName(audio.name, audios[audio.index]);
        audio.mode = audioMode;
        return true;
    }
    // The log line carries both index and mode, for example "S_AUDIO 0 mode 1".
    bool setAudio(const v4l2_audio& audio) override {
        const bool ok = audio.index < audios.size();
        writes << QStringLiteral("S_AUDIO %1 mode %2%3").arg(audio.index).arg(audio.mode).arg(ok ? "" : " refused");
        if (ok) {
            currentAudio = static_cast<int>(audio.index);
            audioMode = audio.mode;
        }
        return ok;
    }
    bool getTuner(v4l2_tuner& tuner) override {
        if (tuner.index >= tuners.size()) return false;
        const FakeTuner& t = tuners[tuner.index];
        tuner.type = t.type;
        tuner.capability = t.capability;
        tuner.rangelow = t.low;
        tuner.rangehigh = t.high;
        tuner.signal = t.signal;
        return true;
    }
    // Bands are looked up per tuner and only for that tuner's own type. A type mismatch, or an
    // index past the last band, returns false.
    bool enumFrequencyBand(v4l2_frequency_band& band) override {
        if (band.tuner >= tuners.size()) return false;
        const FakeTuner& t = tuners[band.tuner];
        if (band.type != t.type || band.index >= t.bands.size()) return false;
        band.rangelow = t.bands[band.index].low;
        band.rangehigh = t.bands[band.index].high;
        band.modulation = t.bands[band.index].modulation;
        return true;
    }
    bool getFrequency(v4l2_frequency& frequency) override {
        if (frequency.tuner >= tuners.size()) return false;
        frequency.type = tuners[frequency.tuner].type;
        frequency.frequency = tuners[frequency.tuner].frequency;
        return true;
    }
    // A request for a missing tuner, or one of the wrong type, is refused but still logged. An
    // accepted request stores the frequency clamped to the tuner's range, so with a range of 704
    // to 15328 a request for 20000 stores 15328, while writes shows the requested 20000.
    bool setFrequency(const v4l2_frequency& frequency) override {
        const bool ok = frequency.tuner < tuners.size() && tuners[frequency.tuner].type == frequency.type;
        writes << QStringLiteral("S_FREQUENCY %1 %2%3").arg(frequency.tuner).arg(frequency.frequency).arg(ok ? "" : " refused");
        if (ok) {
            FakeTuner& t = tuners[frequency.tuner];
            // std::clamp requires low <= high. A FakeTuner left at 0..0 clamps every request to 0.
            t.frequency = std::clamp(frequency.frequency, t.low, t.high);
        }
        return ok;
    }
    bool getStandard(v4l2_std_id& id) override {
        if (standard == 0) return false;
        id = standard;
        return true;
    }

private:
    // Zeroes the whole array, then copies at most N-1 bytes, so the fixed-size V4L2 name always
    // ends in a NUL and a longer name is cut short.
    template <std::size_t N>
    static void copyName(__u8 (&target)[N], const std::string& name) {
        std::memset(target, 0, N);
        std::memcpy(target, name.data(), std::min(name.size(), N - 1));
    }
};

}  // namespace capturetest
