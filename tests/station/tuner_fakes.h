/*
 * Fakes for the capture's tuner, source and digital-video interfaces. Every getter returns a
 * public field through Failing::read, and every setter or command goes through Failing::write, so
 * a test sets the fields before the call and reads log afterwards. The failIn check runs before
 * any logging or state change, so a failing call leaves both log and the fake's state untouched.
 * FakeTuner's setters only log and leave its fields alone. FakeSources is the only fake that
 * changes its own state, and only when a source is turned on.
 */
#pragma once
// Stand-ins for the capture's tuner, source and transport devices in the window tests.
// Each logs what is written to it; `failIn` names a call that throws instead.

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/capture/controls/capture_sources.h"
#include "platform/capture/controls/digital_video.h"
#include "platform/capture/controls/tv_tuner.h"

namespace stationtest {

// Shared by the fakes through multiple inheritance; its protected helpers are the only way a fake
// answers or records a call.
class Failing {
public:
    QString failIn;
    // One entry per write: the call name, a space and the value, for example "setChannel 7" or
    // "send 0".
    QStringList log;

protected:
    void call(const char* name) {
        // Exact match against the call name. For example, failIn = "setChannel" makes only
        // setChannel throw, and every other call goes through.
        if (failIn == QLatin1String(name)) throw std::runtime_error(std::string("device failed in ") + name);
    }
    template <class T>
    T read(const char* name, T value) {
        call(name);
        return value;
    }
    // Takes an int, so enum arguments such as a mode or an input type are logged as their integer
    // value.
    void write(const char* name, int value) {
        call(name);
        log << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(value);
    }
};

class FakeTuner : public capture::TunerDevice, public Failing {
public:
    bool isAvailable = true;
    capture::TVLDSTVModes modes{capture::tvmTV, capture::tvmFMRadio, capture::tvmAMRadio, capture::tvmSatellite};
    capture::TVLDSTVMode currentMode = capture::tvmTV;
    capture::TVLDSTVInputType input = capture::tviCable;
    int currentChannel = 5, minimum = 1, maximum = 10;
    capture::TVLDSTVSignal currentSignal = capture::tvsSignalPresent;
    int videoHz = 0, audioHz = 0;

    bool available() override { return read("available", isAvailable); }
    capture::TVLDSTVModes availableModes() override { return read("availableModes", modes); }
    capture::TVLDSTVMode mode() override { return read("mode", currentMode); }
    // Only logged: currentMode is unchanged, so a following mode() still returns the old value.
    void setMode(capture::TVLDSTVMode mode) override { write("setMode", mode); }
    capture::TVLDSTVInputType inputType() override { return read("inputType", input); }
    void setInputType(capture::TVLDSTVInputType type) override { write("setInputType", type); }
    int channel() override { return read("channel", currentChannel); }
    void setChannel(int channel) override { write("setChannel", channel); }
    int channelMin() override { return read("channelMin", minimum); }
    int channelMax() override { return read("channelMax", maximum); }
    capture::TVLDSTVSignal signal() override { return read("signal", currentSignal); }
    int videoFrequency() override { return read("videoFrequency", videoHz); }
    int audioFrequency() override { return read("audioFrequency", audioHz); }
};

// Sources where one is on at a time, like a V4L2 device: turning one on turns the
// others off, turning the current one off is refused.
class FakeSources : public capture::SourceDevice, public Failing {
public:
    explicit FakeSources(std::vector<std::pair<QString, bool>> sources = {}) : sources_(std::move(sources)) {}

    int count() override { return read("count", static_cast<int>(sources_.size())); }
    // The at() lookup is evaluated as an argument, so an out-of-range index throws
    // std::out_of_range before the failIn check runs.
    QString name(int index) override { return read("name", sources_.at(static_cast<std::size_t>(index)).first); }
    bool enabled(int index) override { return read("enabled", sources_.at(static_cast<std::size_t>(index)).second); }
    void setEnabled(int index, bool enabled) override {
        write(enabled ? "on" : "off", index);
        if (!enabled) return;
        // Example: with three sources and index 2 turned on, the states become off, off, on.
        for (std::size_t i = 0; i < sources_.size(); ++i) sources_[i].second = static_cast<int>(i) == index;
    }

private:
    std::vector<std::pair<QString, bool>> sources_;
};

class FakeTransport : public capture::DigitalVideoTransport, public Failing {
public:
    bool reader = true;
    TimeCode code{};
    capture::TVLDSDigitalVideoMode currentMode = capture::dvmStop;

    bool hasTimeCodeReader() override { return read("hasTimeCodeReader", reader); }
    TimeCode timeCode() override { return read("timeCode", code); }
    capture::TVLDSDigitalVideoMode mode() override { return read("mode", currentMode); }
    bool send(Command command) override {
        write("send", static_cast<int>(command));
        return true;
    }
};

}  // namespace stationtest
