#pragma once
// The capture component's TV tuner: mode, input type, channel, signal and
// frequencies of the opened device's tuner, read from the device each time they are
// asked for. Without a device, or on a device without a tuner, Available is false and
// every value reads as "nothing": mode tvmCurrent, input type tviCurrent, channel and
// range 0, signal tvsUnknown, frequencies 0; what is set then goes nowhere.
//
// The tuner talks to the device through a TunerDevice. The capture attaches the V4L2
// one of the device it opens (v4l2_tuner.h) and detaches it when it closes.
//
// Threads: main thread only, like the capture that owns it.

#include <initializer_list>
#include <memory>

namespace capture {

enum TVLDSTVMode : int { tvmCurrent = 0, tvmTV = 1, tvmFMRadio = 2, tvmAMRadio = 3, tvmSatellite = 4 };
enum TVLDSTVInputType : int { tviCurrent = 0, tviCable = 1, tviAntenna = 2 };
enum TVLDSTVSignal : int { tvsUnknown, tvsNoSignal, tvsSignalPresent };

// A set of modes: bit n stands for the mode of value n.
class TVLDSTVModes {
public:
    constexpr TVLDSTVModes() = default;
    constexpr TVLDSTVModes(std::initializer_list<TVLDSTVMode> modes) {
        for (TVLDSTVMode mode : modes) include(mode);
    }
    constexpr bool contains(TVLDSTVMode mode) const { return (bits_ & bit(mode)) != 0; }
    constexpr void include(TVLDSTVMode mode) { bits_ |= bit(mode); }
    constexpr unsigned bits() const { return bits_; }
    constexpr bool operator==(const TVLDSTVModes&) const = default;

private:
    static constexpr unsigned bit(TVLDSTVMode mode) { return 1u << static_cast<unsigned>(mode); }
    unsigned bits_ = 0;
};

// What a tuner device offers. The product's implementation is V4l2Tuner; tests
// attach fakes. Called on the main thread.
class TunerDevice {
public:
    virtual ~TunerDevice() = default;
    virtual bool available() = 0;
    virtual TVLDSTVModes availableModes() = 0;
    virtual TVLDSTVMode mode() = 0;
    virtual void setMode(TVLDSTVMode mode) = 0;
    virtual TVLDSTVInputType inputType() = 0;
    virtual void setInputType(TVLDSTVInputType type) = 0;
    virtual int channel() = 0;
    virtual void setChannel(int channel) = 0;
    virtual int channelMin() = 0;
    virtual int channelMax() = 0;
    virtual TVLDSTVSignal signal() = 0;
    virtual int videoFrequency() = 0;
    virtual int audioFrequency() = 0;
};

class TVLDSTVTuner {
public:
    TVLDSTVTuner() = default;
    TVLDSTVTuner(const TVLDSTVTuner&) = delete;
    TVLDSTVTuner& operator=(const TVLDSTVTuner&) = delete;

    // The device the tuner talks to from now on; null: none. UseCurrent is kept.
    void attach(std::shared_ptr<TunerDevice> device) { device_ = std::move(device); }

    bool Available() const { return device_ && device_->available(); }
    TVLDSTVModes AvailableModes() const { return Available() ? device_->availableModes() : TVLDSTVModes{}; }
    TVLDSTVMode Mode() const { return Available() ? device_->mode() : tvmCurrent; }
    void setMode(TVLDSTVMode mode);
    TVLDSTVInputType InputType() const { return Available() ? device_->inputType() : tviCurrent; }
    void setInputType(TVLDSTVInputType type);
    int Channel() const { return Available() ? device_->channel() : 0; }
    // Reaches the device only while UseCurrent is false; otherwise it is dropped.
    void setChannel(int channel);
    int ChannelMin() const { return Available() ? device_->channelMin() : 0; }
    int ChannelMax() const { return Available() ? device_->channelMax() : 0; }
    // True when the tuner is created: the device keeps its current channel.
    bool UseCurrent() const { return useCurrent_; }
    void setUseCurrent(bool useCurrent) { useCurrent_ = useCurrent; }
    TVLDSTVSignal Signal() const { return Available() ? device_->signal() : tvsUnknown; }
    int VideoFrequency() const { return Available() ? device_->videoFrequency() : 0; }
    int AudioFrequency() const { return Available() ? device_->audioFrequency() : 0; }

private:
    std::shared_ptr<TunerDevice> device_;
    bool useCurrent_ = true;
};

}  // namespace capture
