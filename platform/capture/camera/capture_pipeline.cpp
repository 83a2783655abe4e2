#include "platform/capture/camera/capture_pipeline.h"

#include <gst/app/gstappsink.h>

#include "platform/capture/bus_watch.h"
#include "platform/capture/camera/capture_format.h"
#include "platform/capture/capture_error.h"

namespace capture {
namespace {

GstElement* makeElement(const char* factory, const char* name) {
    GstElement* element = gst_element_factory_make(factory, name);
    if (element == nullptr)
        throw ECaptureError(QStringLiteral("The GStreamer element \"%1\" is not installed.").arg(factory).toStdString());
    return element;
}

// Adds a floating element to the bin, which takes it over.
GstElement* addTo(GstElement* bin, GstElement* element) {
    gst_bin_add(GST_BIN(bin), element);
    return element;
}

GstElement* deviceElement(GstDevice* device, const char* name) {
    GstElement* element = gst_device_create_element(device, name);
    if (element == nullptr) {
        const auto display = gst::GStringHandle::adopt(gst_device_get_display_name(device));
        throw ECaptureError(
            QStringLiteral("The device \"%1\" gives no source element.").arg(QString::fromUtf8(display.get())).toStdString());
    }
    return element;
}

void link(GstElement* from, GstElement* to) {
    if (!gst_element_link(from, to))
        throw ECaptureError(QStringLiteral("Cannot link %1 to %2.")
                                .arg(QString::fromUtf8(GST_ELEMENT_NAME(from)), QString::fromUtf8(GST_ELEMENT_NAME(to)))
                                .toStdString());
}

}  // namespace

CapturePipeline::CapturePipeline(GstDevice* video, GstDevice* audio, FrameCallback onFrame)
    : pipeline_(gst::ElementHandle::sinkFloating(gst_pipeline_new("capture"))),
      videoDevice_(gst::DeviceHandle::addRef(video)),
      onFrame_(std::move(onFrame)) {
    GstElement* bin = pipeline_.get();
    source_ = addTo(bin, deviceElement(video, "video-source"));
    sizeFilter_ = addTo(bin, makeElement("capsfilter", "video-size"));
    convert_ = addTo(bin, makeElement("videoconvert", "video-convert"));
    GstElement* appsink = addTo(bin, makeElement("appsink", "frames"));

    const auto rgb = gst::CapsHandle::adopt(gst_caps_from_string("video/x-raw,format=RGB"));
    // sync=false: a live camera's frames go out as they come, never held for the clock.
    // The callback pulls each sample as it arrives, so the queue holds the one being
    // handed over; drop=false: the appsink itself never discards a frame, each sink
    // applies its own policy (the filter waits, the recorder drops beyond its queue).
    g_object_set(appsink, "caps", rgb.get(), "sync", FALSE, "max-buffers", 1u, "drop", FALSE, "emit-signals", FALSE,
                 "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &CapturePipeline::onNewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, this, nullptr);

    // The filter is linked on once the device's formats are known (chooseFormat): a
    // device of motion JPEG only cannot be linked to the conversion directly.
    link(source_, sizeFilter_);
    link(convert_, appsink);

    if (audio != nullptr) {
        // The sound is opened with the picture but used by nothing: it is discarded.
        GstElement* audioSource = addTo(bin, deviceElement(audio, "audio-source"));
        GstElement* discard = addTo(bin, makeElement("fakesink", "audio-discard"));
        g_object_set(discard, "sync", FALSE, "async", FALSE, nullptr);
        link(audioSource, discard);
    }
    streaming_.release();
}

CapturePipeline::~CapturePipeline() {
    // NULL joins every streaming thread, so the frame callback is over before `this` goes.
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    streaming_.acquire();
}

GstBus* CapturePipeline::bus() const { return GST_ELEMENT_BUS(pipeline_.get()); }

GstFlowReturn CapturePipeline::onNewSample(GstAppSink* appsink, gpointer self) {
    auto* pipeline = static_cast<CapturePipeline*>(self);
    pipeline->streaming_.acquire();
    GstFlowReturn result = GST_FLOW_FLUSHING;
    if (auto sample = gst::SampleHandle::adopt(gst_app_sink_pull_sample(appsink))) {
        pipeline->onFrame_(sample.get());
        result = GST_FLOW_OK;
    }
    pipeline->streaming_.release();
    return result;
}

void CapturePipeline::chooseFormat(int width, int height, bool current) {
    const auto sinkPad = gst::PadHandle::adopt(gst_element_get_static_pad(sizeFilter_, "sink"));
    const auto offered = gst::CapsHandle::adopt(gst_pad_peer_query_caps(sinkPad.get(), nullptr));
    const FormatChoice choice = capture::chooseFormat(offered.get(), width, height, current);
    g_object_set(sizeFilter_, "caps", choice.caps.get(), nullptr);
    if (!choice.jpeg) {
        link(sizeFilter_, convert_);
        return;
    }
    // The decoder goes between the filter and the conversion, on the same streaming thread.
    GstElement* decoder = addTo(pipeline_.get(), makeElement("jpegdec", "video-decode"));
    link(sizeFilter_, decoder);
    link(decoder, convert_);
    if (!gst_element_sync_state_with_parent(decoder))
        throw ECaptureError("The motion JPEG decoder could not be opened.");
}

QString CapturePipeline::askedCaps() const {
    GstCaps* raw = nullptr;
    g_object_get(sizeFilter_, "caps", &raw, nullptr);
    const auto caps = gst::CapsHandle::adopt(raw);
    const auto text = gst::GStringHandle::adopt(caps ? gst_caps_to_string(caps.get()) : nullptr);
    return QString::fromUtf8(text ? text.get() : "");
}

QString CapturePipeline::devicePath() const {
    // V4L2 devices name their node among the device properties; fall back on a
    // "device" property of the source element.
    const auto properties = gst::StructureHandle::adopt(gst_device_get_properties(videoDevice_.get()));
    if (properties) {
        for (const char* key : {"api.v4l2.path", "device.path"}) {
            const gchar* path = gst_structure_get_string(properties.get(), key);
            if (path != nullptr && g_str_has_prefix(path, "/dev/")) return QString::fromUtf8(path);
        }
    }
    GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(source_), "device");
    if (spec != nullptr && spec->value_type == G_TYPE_STRING) {
        gchar* raw = nullptr;
        g_object_get(source_, "device", &raw, nullptr);
        const auto path = gst::GStringHandle::adopt(raw);
        if (path && g_str_has_prefix(path.get(), "/dev/")) return QString::fromUtf8(path.get());
    }
    return {};
}

QString CapturePipeline::takeError(const QString& fallback) {
    const auto bus = gst::BusHandle::adopt(gst_element_get_bus(pipeline_.get()));
    const auto message = gst::MessageHandle::adopt(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
    return message ? describeProblem(message.get()) : fallback;
}

void CapturePipeline::dropPendingMessages() {
    GstBus* pipelineBus = bus();
    gst_bus_set_flushing(pipelineBus, TRUE);
    gst_bus_set_flushing(pipelineBus, FALSE);
}

}  // namespace capture
