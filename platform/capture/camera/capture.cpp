#include "platform/capture/camera/capture.h"

#include "platform/capture/bus_watch.h"
#include "platform/capture/camera/capture_pipeline.h"
#include "platform/capture/controls/v4l2_controls.h"

namespace capture {
namespace {

bool isNoDeviceName(const QString& name) {
    return name.isEmpty() || name.compare(QStringLiteral("None"), Qt::CaseInsensitive) == 0;
}

bool isShareVideoName(const QString& name) {
    return name.compare(QLatin1String(kShareVideoDevice), Qt::CaseInsensitive) == 0;
}

// How long a stop may take to settle when the pipeline finishes it asynchronously.
constexpr GstClockTime kStopDeadline = 10 * GST_SECOND;

}  // namespace

// ---- devices ----

bool TVLDSCapture::CaptureDevice::namesNoDevice() const {
    return isNoDeviceName(name_) || (audio_ && isShareVideoName(name_));
}

void TVLDSCapture::CaptureDevice::setDeviceName(const QString& name) {
    if (name == name_) return;
    const bool selectsNothingNew = isNoDeviceName(name) || (audio_ && isShareVideoName(name));
    // Close first: when the stop fails the old name stays, and so does the capture.
    if (!selectsNothingNew) owner_.Close(true);
    name_ = name;
}

QStringList TVLDSCapture::CaptureDevice::GetDeviceList() const {
    QStringList names;
    for (const ListedDevice& device : listDevices(audio_ ? kAudioSourceClass : kVideoSourceClass)) names << device.name;
    if (audio_) names << QLatin1String(kShareVideoDevice);
    return names;
}

// ---- the capture ----

TVLDSCapture::TVLDSCapture(QObject* owner) : TVLDSCapture(owner, gstreamerPipelineControl()) {}

TVLDSCapture::TVLDSCapture(QObject* owner, std::shared_ptr<PipelineControl> control)
    : QObject(owner), control_(std::move(control)) {}

TVLDSCapture::~TVLDSCapture() {
    try {
        Close(true);
    } catch (const std::exception&) {
        // The pipeline refused to stop; the sinks were released by the attempt.
        // Destroying the pipeline brings it to NULL directly.
        fanOut_.setOpen(false);
        tearDown();
        running_ = false;
        fanOut_.streamEnded();
    }
}

bool TVLDSCapture::Open() {
    if (running_) return true;
    if (pipeline_) {
        if (builtSize_ == videoSize_) return true;
        tearDown();
    }
    try {
        return build();
    } catch (const std::exception& failure) {
        lastError_ = QString::fromUtf8(failure.what());
    }
    tearDown();
    return false;
}

bool TVLDSCapture::build() {
    if (video_.namesNoDevice()) {
        lastError_ = QStringLiteral("No video device is chosen.");
        return false;
    }
    gst::DeviceHandle videoDevice = findDevice(kVideoSourceClass, video_.DeviceName());
    if (!videoDevice) {
        lastError_ = QStringLiteral("No video device is listed as \"%1\".").arg(video_.DeviceName());
        return false;
    }
    gst::DeviceHandle audioDevice;
    if (!audio_.namesNoDevice()) {
        audioDevice = findDevice(kAudioSourceClass, audio_.DeviceName());
        if (!audioDevice) {
            lastError_ = QStringLiteral("No audio device is listed as \"%1\".").arg(audio_.DeviceName());
            return false;
        }
    }

    pipeline_ = std::make_unique<CapturePipeline>(videoDevice.get(), audioDevice.get(),
                                                  [this](GstSample* sample) { onSample(sample); });
    // READY opens the devices: one that cannot be opened fails here.
    if (control_->setState(pipeline_->pipeline(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        lastError_ = pipeline_->takeError(QStringLiteral("The capture devices could not be opened."));
        tearDown();
        return false;
    }
    pipeline_->chooseFormat(videoSize_.Width, videoSize_.Height, videoSize_.Current);
    builtSize_ = videoSize_;
    busWatch_ = std::make_unique<BusWatch>(pipeline_->bus(), [this](GstMessage* message) { onBusMessage(message); });
    attachDeviceControls();
    lastError_.clear();
    return true;
}

void TVLDSCapture::tearDown() {
    tuner_.attach(nullptr);
    videoSources_.attach(nullptr);
    audioSources_.attach(nullptr);
    busWatch_.reset();
    pipeline_.reset();  // brings the pipeline to NULL and joins its threads
}

void TVLDSCapture::attachDeviceControls() {
    // The controls reach the device through a descriptor of their own, beside the
    // pipeline's; a device that is no V4L2 device (the virtual camera) has none.
    const DeviceControls controls = openDeviceControls(openedDevicePath());
    tuner_.attach(controls.tuner);
    videoSources_.attach(controls.videoInputs);
    audioSources_.attach(controls.audioInputs);
}

void TVLDSCapture::Start() {
    if (running_) return;
    if (!pipeline_ && !Open()) return;
    fanOut_.setOpen(true);
    if (control_->setState(pipeline_->pipeline(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        fanOut_.setOpen(false);
        lastError_ = pipeline_->takeError(QStringLiteral("the pipeline refused to play"));
        control_->setState(pipeline_->pipeline(), GST_STATE_READY);
        throw ECaptureError(QStringLiteral("The capture could not start: %1").arg(lastError_).toStdString());
    }
    running_ = true;
    streamFailed_ = false;
}

void TVLDSCapture::Stop() {
    if (!running_) return;
    // Frames stop reaching the sinks first, then a sink waiting inside frameArrived
    // (the filter's full queue) is released, so the streaming thread can return and
    // the pipeline can stop.
    fanOut_.setOpen(false);
    fanOut_.stopWaiting();
    GstStateChangeReturn result = control_->setState(pipeline_->pipeline(), GST_STATE_READY);
    if (result == GST_STATE_CHANGE_ASYNC)
        result = gst_element_get_state(pipeline_->pipeline(), nullptr, nullptr, kStopDeadline);
    if (result == GST_STATE_CHANGE_FAILURE || result == GST_STATE_CHANGE_ASYNC) {
        // Still running: frames flow on to the sinks, which stay released until a
        // stop succeeds.
        fanOut_.setOpen(true);
        lastError_ = pipeline_->takeError(QStringLiteral("the pipeline refused to stop"));
        throw ECaptureError(QStringLiteral("The capture could not stop: %1").arg(lastError_).toStdString());
    }
    running_ = false;
    // The streaming thread has left the sinks; its frames are over for this thread too.
    fanOut_.waitUntilIdle();
    // An error the stream posted before it stopped belongs to it, not to the next start.
    pipeline_->dropPendingMessages();
    fanOut_.streamEnded();
}

void TVLDSCapture::Close(bool /*ACloseDevices*/) {
    Stop();
    tearDown();
}

QString TVLDSCapture::openedDevicePath() const { return pipeline_ ? pipeline_->devicePath() : QString(); }

QString TVLDSCapture::askedCaps() const { return pipeline_ ? pipeline_->askedCaps() : QString(); }

void TVLDSCapture::onBusMessage(GstMessage* message) {
    // A stopped stream has nothing more to lose; its later errors (a source that
    // failed posts its own, then the pipeline's "stream stopped") say nothing new.
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR || !running_ || streamFailed_) return;
    streamFailed_ = true;
    lastError_ = describeProblem(message);
    const QString failure = QStringLiteral("The camera \"%1\" failed: %2").arg(video_.DeviceName(), lastError_);
    // Stopped before the failure is shown: a recording is completed and the filter's
    // queue dropped even while the message waits for the operator.
    try {
        Stop();
    } catch (const std::exception&) {
        // The pipeline refused to stop: the camera's failure is still the one to report.
    }
    emit errorOccurred(lastError_);
    throw ECaptureError(failure.toStdString());
}

void TVLDSCapture::onSample(GstSample* sample) {
    if (!fanOut_.isOpen()) return;
    const VideoFrame frame = VideoFrame::fromSample(sample);
    if (!frame.isNull()) fanOut_.deliver(frame);
}

}  // namespace capture
