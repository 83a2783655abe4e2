#pragma once
// The camera capture component: picks the video (and optionally audio) device by
// its listed name, builds a GStreamer pipeline from the device's own source
// element, and hands every frame, as 24-bit RGB, to the sinks linked to its output.
//
// States: closed (no pipeline), open (pipeline built, devices open, READY) and
// running (PLAYING, frames flowing).
//
// Threads: every method runs on the main thread, except where a method says
// otherwise. Frames reach the sinks on GStreamer's streaming thread. Bus messages
// reach the main thread through a BusWatch (a socket notifier on the bus's poll
// descriptor). An error the pipeline posts while it runs (a camera unplugged, a
// driver error) stops the capture as Stop does, is kept in lastError(), signalled
// by errorOccurred and raised once as ECaptureError, naming the device, to the
// application's failure handler; the errors that follow it from the same stream are
// dropped. The capture stays open: a close, open and start build it anew.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/capture/camera/device_list.h"
#include "platform/capture/camera/frame_fan_out.h"
#include "platform/capture/camera/pipeline_control.h"
#include "platform/capture/capture_error.h"
#include "platform/capture/controls/capture_sources.h"
#include "platform/capture/controls/digital_video.h"
#include "platform/capture/controls/tv_tuner.h"
#include "platform/capture/video_frame.h"

namespace capture {

class BusWatch;
class CapturePipeline;

class TVLDSCapture : public QObject {
    Q_OBJECT
public:
    explicit TVLDSCapture(QObject* owner);
    // The pipeline's open, start and stop go through `control` (tests make them fail).
    TVLDSCapture(QObject* owner, std::shared_ptr<PipelineControl> control);
    // Closes; a stop that fails here is forced through, since nothing can report it.
    ~TVLDSCapture() override;

    // One of the capture's two devices. Main thread.
    class CaptureDevice {
    public:
        CaptureDevice(const CaptureDevice&) = delete;
        CaptureDevice& operator=(const CaptureDevice&) = delete;

        // "None" until a name is set.
        QString DeviceName() const { return name_; }
        // A name equal to the current one: nothing. Empty or "None" (any case): no
        // device; nothing is stopped. "Share Video Device" (any case, audio): the
        // sound comes from the video device from the next build on; nothing is
        // stopped. Any other name: a running capture is stopped and closed (which
        // may throw ECaptureError, the name then stays unchanged) and the next open
        // or start uses the new device.
        void setDeviceName(const QString& name);
        // Listed names of the devices of this kind present now (see
        // uniqueDeviceNames); the audio list ends with kShareVideoDevice.
        QStringList GetDeviceList() const;

    private:
        friend class TVLDSCapture;
        CaptureDevice(TVLDSCapture& owner, bool audio) : owner_(owner), audio_(audio) {}
        // True when the name selects no device of its own (empty, "None", or for
        // audio "Share Video Device").
        bool namesNoDevice() const;

        TVLDSCapture& owner_;
        const bool audio_;
        QString name_ = QStringLiteral("None");
    };

    CaptureDevice& VideoCaptureDevice() { return video_; }
    CaptureDevice& AudioCaptureDevice() { return audio_; }

    // The frame size asked of the video device each time the capture is built;
    // `Current` leaves the device its own size. A device that cannot deliver the
    // size delivers its own, which is no failure.
    struct TVideoSize {
        int Width = 768;
        int Height = 1024;
        bool Current = false;
        bool operator==(const TVideoSize&) const = default;
    };
    TVideoSize VideoSize() const { return videoSize_; }
    // A change makes the next Open of an open, not running capture rebuild it.
    void setVideoSize(const TVideoSize& size) { videoSize_ = size; }

    // Builds the capture for the named devices and opens them. Running: nothing.
    // Open and not running: nothing, unless VideoSize changed since it was built,
    // which rebuilds it. No usable video device, an audio device that cannot be
    // opened, or a pipeline that cannot be built: takes down what it built and
    // returns false (lastError() says why). Never throws.
    bool Open();
    // Makes the frames flow, opening first when closed (a failed open returns
    // quietly). Running: nothing. Throws ECaptureError when the pipeline refuses
    // to play (the capture then stays open).
    void Start();
    // Stops the frames and tells the sinks: stopWaiting() to each before the
    // pipeline is brought down, streamEnded() to each after. The capture stays
    // open. Not running: nothing. Throws ECaptureError when the pipeline refuses to
    // stop; the capture then still runs and no sink is told that the stream ended.
    void Stop();
    // Stops a running capture (which may throw, see Stop) and takes the capture
    // apart. A GStreamer device is opened by its element, so the devices are
    // released with the pipeline whatever ACloseDevices says.
    void Close(bool ACloseDevices);

    bool Opened() const { return pipeline_ != nullptr; }
    bool Running() const { return running_; }

    // The output pin. Every frame goes to every linked sink, in link order, on the
    // streaming thread. A sink stays linked across stops and rebuilds.
    void linkSink(FrameSink* sink) { fanOut_.link(sink); }
    // Returns once no frame is being handed to `sink`; after it the sink may be
    // destroyed. A sink that may wait inside frameArrived must be released first.
    void unlinkSink(FrameSink* sink) { fanOut_.unlink(sink); }

    // The device node of the open video device (e.g. /dev/video0 for a V4L2
    // device); empty when closed or when the device has none.
    QString openedDevicePath() const;
    // The open device's tuner, input sources and digital-video transport: attached to
    // the device at openedDevicePath() when the capture is built, detached when it is
    // taken apart. Linux offers no transport, so DigitalVideo never has one.
    TVLDSTVTuner& TVTuner() { return tuner_; }
    TDSSwitches& VideoSources() { return videoSources_; }
    TDSSwitches& AudioSources() { return audioSources_; }
    TVLDSDigitalVideo& DigitalVideo() { return digitalVideo_; }
    // The caps the open capture asks of its video device; empty when closed.
    QString askedCaps() const;
    // Why the last open failed, or the last error the pipeline reported; empty if none.
    QString lastError() const { return lastError_; }

signals:
    // The running pipeline reported an error, "<element>: <message> (<debug>)"; the
    // capture has stopped.
    void errorOccurred(const QString& message);

private:
    bool build();
    void tearDown();
    void attachDeviceControls();
    // Throws ECaptureError for a failure of the running stream (see above).
    void onBusMessage(GstMessage* message);
    // Streaming thread.
    void onSample(GstSample* sample);

    std::shared_ptr<PipelineControl> control_;
    CaptureDevice video_{*this, false};
    CaptureDevice audio_{*this, true};
    TVideoSize videoSize_;
    TVideoSize builtSize_;
    FrameFanOut fanOut_;
    std::unique_ptr<CapturePipeline> pipeline_;
    std::unique_ptr<BusWatch> busWatch_;
    bool running_ = false;
    // The running stream's failure was reported (a stop refused after it keeps it running).
    bool streamFailed_ = false;
    TVLDSTVTuner tuner_;
    TDSSwitches videoSources_;
    TDSSwitches audioSources_;
    TVLDSDigitalVideo digitalVideo_;
    QString lastError_;
};

}  // namespace capture
