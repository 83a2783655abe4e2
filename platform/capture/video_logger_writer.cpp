#include "platform/capture/video_logger_writer.h"

#include <QFile>
#include <gst/app/gstappsrc.h>

namespace capture::recorder {
namespace {

constexpr int kKeyFrameRate = 20;

// Encoders with key frames take the key frame interval under one of these names;
// a JPEG encoder has none (every frame stands alone).
void applyKeyFrameRate(GstElement* encoder) {
    for (const char* property : {"key-int-max", "keyframe-max-dist"}) {
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(encoder), property) != nullptr) {
            g_object_set(encoder, property, kKeyFrameRate, nullptr);
            return;
        }
    }
}

// The encoder named by `factory` when it exists and takes frames of `caps`, else null.
ElementHandle makeEncoder(const QByteArray& factory, GstCaps* caps) {
    if (factory.isEmpty()) return {};
    ElementHandle encoder = ElementHandle::sinkFloating(gst_element_factory_make(factory.constData(), nullptr));
    if (!encoder) return {};
    const PadHandle sink = PadHandle::adopt(gst_element_get_static_pad(encoder.get(), "sink"));
    if (!sink || !gst_pad_query_accept_caps(sink.get(), caps)) return {};
    applyKeyFrameRate(encoder.get());
    return encoder;
}

// The elements between the source and the muxer, added to the pipeline.
struct Stage {
    GstElement* head = nullptr;  // the source links to it
    GstElement* tail = nullptr;  // it links to the muxer
    bool compressed = false;
};

// The JPEG encoder when it can be used; else a conversion to BGR, the 24-bit layout
// that avimux stores uncompressed. A null head when neither can be made.
Stage addCompression(GstBin* bin, const QByteArray& encoderFactory, GstCaps* caps) {
    if (ElementHandle encoder = makeEncoder(encoderFactory, caps)) {
        gst_bin_add(bin, encoder.get());  // the bin adds its own reference
        return {encoder.get(), encoder.get(), true};
    }
    const ElementHandle convert = ElementHandle::sinkFloating(gst_element_factory_make("videoconvert", nullptr));
    const ElementHandle filter = ElementHandle::sinkFloating(gst_element_factory_make("capsfilter", nullptr));
    if (!convert || !filter) return {};
    const CapsHandle bgr =
        CapsHandle::adopt(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGR", nullptr));
    g_object_set(filter.get(), "caps", bgr.get(), nullptr);
    gst_bin_add_many(bin, convert.get(), filter.get(), nullptr);
    if (!gst_element_link(convert.get(), filter.get())) return {};
    return {convert.get(), filter.get(), false};
}

}  // namespace

AviFileWriter::AviFileWriter(const QString& path, GstCaps* caps, FrameRate rate, const QByteArray& encoderFactory,
                             std::atomic<int>& queued)
    : queued_(queued) {
    if (!build(path, caps, rate, encoderFactory) ||
        gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        failed_ = true;
        stop();
    }
}

AviFileWriter::~AviFileWriter() { stop(); }

bool AviFileWriter::build(const QString& path, GstCaps* caps, FrameRate rate, const QByteArray& encoderFactory) {
    pipeline_ = ElementHandle::sinkFloating(gst_pipeline_new("video-logger"));
    const ElementHandle source = ElementHandle::sinkFloating(gst_element_factory_make("appsrc", nullptr));
    const ElementHandle mux = ElementHandle::sinkFloating(gst_element_factory_make("avimux", nullptr));
    const ElementHandle sink = ElementHandle::sinkFloating(gst_element_factory_make("filesink", nullptr));
    if (!pipeline_ || !source || !mux || !sink) return false;
    gst_bin_add_many(GST_BIN(pipeline_.get()), source.get(), mux.get(), sink.get(), nullptr);
    source_ = source.get();
    bus_ = BusHandle::adopt(gst_element_get_bus(pipeline_.get()));

    // An AVI stream has one fixed rate: the caps must carry it.
    const CapsHandle sourceCaps = CapsHandle::adopt(gst_caps_copy(caps));
    gst_caps_set_simple(sourceCaps.get(), "framerate", GST_TYPE_FRACTION, rate.numerator, rate.denominator, nullptr);
    // The recorder bounds what waits in the source itself, so the source's own limits
    // are lifted and a push never blocks.
    g_object_set(source_, "caps", sourceCaps.get(), "format", GST_FORMAT_TIME, "is-live", TRUE, "block", FALSE,
                 "max-bytes", guint64(0), "max-buffers", guint64(0), "emit-signals", FALSE, nullptr);
    g_object_set(sink.get(), "location", QFile::encodeName(path).constData(), nullptr);

    const Stage stage = addCompression(GST_BIN(pipeline_.get()), encoderFactory, sourceCaps.get());
    if (stage.head == nullptr) return false;
    compressed_ = stage.compressed;
    if (!gst_element_link(source_, stage.head) || !gst_element_link(stage.tail, mux.get()) ||
        !gst_element_link(mux.get(), sink.get()))
        return false;

    const PadHandle sourcePad = PadHandle::adopt(gst_element_get_static_pad(source_, "src"));
    gst_pad_add_probe(sourcePad.get(), GST_PAD_PROBE_TYPE_BUFFER, &AviFileWriter::onBufferLeaves, this, nullptr);
    return true;
}

GstPadProbeReturn AviFileWriter::onBufferLeaves(GstPad*, GstPadProbeInfo*, gpointer self) {
    auto* writer = static_cast<AviFileWriter*>(self);
    writer->leftSource_.fetch_add(1);
    writer->queued_.fetch_sub(1);
    return GST_PAD_PROBE_OK;
}

void AviFileWriter::push(BufferHandle buffer) {
    if (failed_ || stopped_) return;
    // Counted before the push: the source may hand it on before the call returns.
    queued_.fetch_add(1);
    ++pushed_;
    if (gst_app_src_push_buffer(GST_APP_SRC(source_), buffer.release()) != GST_FLOW_OK) {
        failed_ = true;
        stop();
        return;
    }
    checkForError();
}

void AviFileWriter::checkForError() {
    if (MessageHandle::adopt(gst_bus_pop_filtered(bus_.get(), GST_MESSAGE_ERROR))) {
        failed_ = true;
        stop();
    }
}

bool AviFileWriter::finish(std::chrono::milliseconds timeout) {
    if (failed_ || stopped_) return false;
    bool finished = false;
    if (gst_app_src_end_of_stream(GST_APP_SRC(source_)) == GST_FLOW_OK) {
        const GstClockTime wait = GstClockTime(timeout.count()) * GST_MSECOND;
        const MessageHandle message = MessageHandle::adopt(
            gst_bus_timed_pop_filtered(bus_.get(), wait, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
        finished = message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS;
    }
    if (!finished) failed_ = true;
    stop();
    return finished;
}

void AviFileWriter::stop() {
    if (stopped_) return;
    stopped_ = true;
    if (pipeline_) gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    // The source's thread has ended: frames still inside it will never leave.
    queued_.fetch_sub(pushed_ - leftSource_.load());
    pushed_ = leftSource_.load();
}

}  // namespace capture::recorder
