#pragma once
// The capture component's lists of input sources (VideoSources, AudioSources): the
// inputs of the opened device, each with its name and whether it is on. The device
// decides what a switch does: turning one source on may turn others off, and turning
// one off may be refused; Enabled always reads what the device reports.
//
// The list talks to the device through a SourceDevice. The capture attaches the V4L2
// one of the device it opens (v4l2_sources.h) and detaches it when it closes; without
// a device the list is empty.
//
// Threads: main thread only, like the capture that owns it.

#include <QString>
#include <deque>
#include <memory>

namespace capture {

// The inputs of one kind that a device offers. The product's implementations are
// V4l2Inputs; tests attach fakes. Called on the main thread.
class SourceDevice {
public:
    virtual ~SourceDevice() = default;
    virtual int count() = 0;
    virtual QString name(int index) = 0;
    virtual bool enabled(int index) = 0;
    virtual void setEnabled(int index, bool enabled) = 0;
};

class TDSSwitches;

class TVLDSCaptureSource {
    struct Key {};  // only the list creates items

public:
    TVLDSCaptureSource(Key, std::shared_ptr<SourceDevice> device, int index, QString name)
        : device_(std::move(device)), index_(index), name_(std::move(name)) {}
    TVLDSCaptureSource(const TVLDSCaptureSource&) = delete;
    TVLDSCaptureSource& operator=(const TVLDSCaptureSource&) = delete;

    QString Name() const { return name_; }
    bool Enabled() const;
    void setEnabled(bool enabled);

private:
    friend class TDSSwitches;

    std::shared_ptr<SourceDevice> device_;
    int index_;
    QString name_;
};

class TDSSwitches {
public:
    TDSSwitches() = default;
    TDSSwitches(const TDSSwitches&) = delete;
    TDSSwitches& operator=(const TDSSwitches&) = delete;

    // Lists the device's sources (null: none). References to items from before are
    // no longer valid.
    void attach(std::shared_ptr<SourceDevice> device);

    int Count() const { return static_cast<int>(items_.size()); }
    // Throws ECaptureError when index is not in 0 .. Count - 1.
    TVLDSCaptureSource& Items(int index);

private:
    std::deque<TVLDSCaptureSource> items_;  // a deque: items are neither copied nor moved
};

}  // namespace capture
