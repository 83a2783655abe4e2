#pragma once
// The capture component's digital-video object: the transport (play, stop, wind,
// step, eject) and the time-code reader of a tape device.
//
// Linux offers no transport control for the capture devices the station can open
// (V4L2 has no tape transport requests), so the capture never attaches a transport:
// Suported and TimestampSuported read false, the time code reads 0:0:0 frame 0, Mode
// reads dvmStop, and every operation sends nothing and returns false. The
// DigitalVideoTransport interface is where a device with a transport would plug in;
// tests attach fakes through it.
//
// Threads: main thread only, like the capture that owns it.

#include <memory>

namespace capture {

enum TVLDSDigitalVideoMode : int {
    dvmPlay,
    dvmStop,
    dvmPause,
    dvmResume,
    dvmFastForward,
    dvmRewind,
    dvmStepForward,
    dvmStepBackward,
    dvmRecord,
    dvmRecordFrame,
    dvmRecordPause,
};

// A device's transport and time-code reader. Called on the main thread.
class DigitalVideoTransport {
public:
    enum class Command { Play, Stop, Pause, Rewind, FastForward, Resume, StepBackward, StepForward, Eject };
    struct TimeCode {
        int hours = 0;
        int minutes = 0;
        int seconds = 0;
        int frame = 0;
    };

    virtual ~DigitalVideoTransport() = default;
    virtual bool hasTimeCodeReader() = 0;
    virtual TimeCode timeCode() = 0;
    virtual TVLDSDigitalVideoMode mode() = 0;
    // True when the device accepted the command.
    virtual bool send(Command command) = 0;
};

class TVLDSDigitalVideo {
public:
    using Command = DigitalVideoTransport::Command;

    TVLDSDigitalVideo() = default;
    TVLDSDigitalVideo(const TVLDSDigitalVideo&) = delete;
    TVLDSDigitalVideo& operator=(const TVLDSDigitalVideo&) = delete;

    // The transport talked to from now on; null: none.
    void attach(std::shared_ptr<DigitalVideoTransport> transport) { transport_ = std::move(transport); }

    bool Suported() const { return transport_ != nullptr; }
    bool TimestampSuported() const { return transport_ && transport_->hasTimeCodeReader(); }
    // Each reads the device's current time code.
    int Hours() const { return timeCode().hours; }
    int Minutes() const { return timeCode().minutes; }
    int Seconds() const { return timeCode().seconds; }
    int Frame() const { return timeCode().frame; }
    TVLDSDigitalVideoMode Mode() const { return transport_ ? transport_->mode() : dvmStop; }

    bool Play() { return send(Command::Play); }
    bool Stop() { return send(Command::Stop); }
    bool Pause() { return send(Command::Pause); }
    bool Rewind() { return send(Command::Rewind); }
    bool FastForward() { return send(Command::FastForward); }
    bool Resume() { return send(Command::Resume); }
    bool StepBackward() { return send(Command::StepBackward); }
    bool StepForward() { return send(Command::StepForward); }
    bool Eject() { return send(Command::Eject); }

private:
    DigitalVideoTransport::TimeCode timeCode() const {
        return TimestampSuported() ? transport_->timeCode() : DigitalVideoTransport::TimeCode{};
    }
    bool send(Command command) { return transport_ && transport_->send(command); }

    std::shared_ptr<DigitalVideoTransport> transport_;
};

}  // namespace capture
