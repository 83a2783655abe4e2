#include "platform/capture/recorder/writer.h"

#include "platform/capture/bus_watch.h"
#include "platform/capture/recorder/avi_salvage.h"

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
gst::ElementHandle makeEncoder(const QByteArray& factory, GstCaps* caps) {
    if (factory.isEmpty()) return {};
    gst::ElementHandle encoder = gst::ElementHandle::sinkFloating(gst_element_factory_make(factory.constData(), nullptr));
    if (!encoder) return {};
    const gst::PadHandle sink = gst::PadHandle::adopt(gst_element_get_static_pad(encoder.get(), "sink"));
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
    if (gst::ElementHandle encoder = makeEncoder(encoderFactory, caps)) {
        gst_bin_add(bin, encoder.get());  // the bin adds its own reference
        return {encoder.get(), encoder.get(), true};
    }
    const gst::ElementHandle convert = gst::ElementHandle::sinkFloating(gst_element_factory_make("videoconvert", nullptr));
    const gst::ElementHandle filter = gst::ElementHandle::sinkFloating(gst_element_factory_make("capsfilter", nullptr));
    if (!convert || !filter) return {};
    const gst::CapsHandle bgr =
        gst::CapsHandle::adopt(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGR", nullptr));
    g_object_set(filter.get(), "caps", bgr.get(), nullptr);
    gst_bin_add_many(bin, convert.get(), filter.get(), nullptr);
    if (!gst_element_link(convert.get(), filter.get())) return {};
    return {convert.get(), filter.get(), false};
}

}  // namespace

AviFileWriter::AviFileWriter(const QString& path, GstCaps* caps, FrameRate rate, const QByteArray& encoderFactory,
                             std::atomic<int>& queued, ErrorNotice onError)
    : path_(path), queued_(queued), onError_(std::move(onError)) {
    if (!build(path, caps, rate, encoderFactory)) {
        fail(QStringLiteral("its pipeline could not be built"));
    } else if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        const gst::MessageHandle error = gst::MessageHandle::adopt(gst_bus_pop_filtered(bus_.get(), GST_MESSAGE_ERROR));
        fail(error ? describeProblem(error.get()) : QStringLiteral("it could not be created"));
    } else {
        started_ = true;
    }
}

AviFileWriter::~AviFileWriter() { stop(); }

bool AviFileWriter::build(const QString& path, GstCaps* caps, FrameRate rate, const QByteArray& encoderFactory) {
    pipeline_ = gst::ElementHandle::sinkFloating(gst_pipeline_new("video-logger"));
    const gst::ElementHandle source = gst::ElementHandle::sinkFloating(gst_element_factory_make("appsrc", nullptr));
    const gst::ElementHandle mux = gst::ElementHandle::sinkFloating(gst_element_factory_make("avimux", nullptr));
    const gst::ElementHandle sink = gst::ElementHandle::sinkFloating(gst_element_factory_make("filesink", nullptr));
    if (!pipeline_ || !source || !mux || !sink) return false;
    gst_bin_add_many(GST_BIN(pipeline_.get()), source.get(), mux.get(), sink.get(), nullptr);
    source_ = source.get();
    bus_ = gst::BusHandle::adopt(gst_element_get_bus(pipeline_.get()));
    // A write that fails stops the stream with frames still inside it: the worker is
    // told at once rather than at a next frame that may never come.
    gst_bus_set_sync_handler(bus_.get(), &AviFileWriter::onBusMessage, this, nullptr);

    // An AVI stream has one fixed rate: the caps must carry it.
    const gst::CapsHandle sourceCaps = gst::CapsHandle::adopt(gst_caps_copy(caps));
    gst_caps_set_simple(sourceCaps.get(), "framerate", GST_TYPE_FRACTION, rate.numerator, rate.denominator, nullptr);
    // The recorder bounds what waits in the source itself, so the source's own limits
    // are lifted and a push never blocks.
    g_object_set(source_, "caps", sourceCaps.get(), "format", GST_FORMAT_TIME, "is-live", TRUE, "block", FALSE,
                 "max-bytes", guint64(0), "max-buffers", guint64(0), "emit-signals", FALSE, nullptr);
    g_object_set(sink.get(), "location", QFile::encodeName(path).constData(), nullptr);

    const Stage stage = addCompression(GST_BIN(pipeline_.get()), encoderFactory, sourceCaps.get());
    const gst::ElementHandle timing = gst::ElementHandle::sinkFloating(gst_element_factory_make("videorate", nullptr));
    if (stage.head == nullptr || !timing) return false;
    compressed_ = stage.compressed;
    gst_bin_add(GST_BIN(pipeline_.get()), timing.get());
    if (!gst_element_link(source_, stage.head) || !gst_element_link(stage.tail, timing.get()) ||
        !gst_element_link(timing.get(), mux.get()) || !gst_element_link(mux.get(), sink.get()))
        return false;

    const gst::PadHandle sourcePad = gst::PadHandle::adopt(gst_element_get_static_pad(source_, "src"));
    gst_pad_add_probe(sourcePad.get(), GST_PAD_PROBE_TYPE_BUFFER, &AviFileWriter::onBufferLeaves, this, nullptr);
    streaming_.release();
    return true;
}

GstPadProbeReturn AviFileWriter::onBufferLeaves(GstPad*, GstPadProbeInfo*, gpointer self) {
    auto* writer = static_cast<AviFileWriter*>(self);
    writer->streaming_.acquire();
    writer->leftSource_.fetch_add(1);
    writer->queued_.fetch_sub(1);
    writer->streaming_.release();
    return GST_PAD_PROBE_OK;
}

GstBusSyncReply AviFileWriter::onBusMessage(GstBus*, GstMessage* message, gpointer self) {
    auto* writer = static_cast<AviFileWriter*>(self);
    writer->streaming_.acquire();
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR && writer->onError_) writer->onError_();
    writer->streaming_.release();
    return GST_BUS_PASS;  // the message stays for checkForError
}

void AviFileWriter::push(gst::BufferHandle buffer) {
    if (failed_ || stopped_) return;
    // Counted before the push: the source may hand it on before the call returns.
    queued_.fetch_add(1);
    ++pushed_;
    if (gst_app_src_push_buffer(GST_APP_SRC(source_), buffer.release()) != GST_FLOW_OK) {
        fail(QStringLiteral("it took no more frames"));
        return;
    }
    checkForError();
}

void AviFileWriter::checkForError() {
    if (const gst::MessageHandle error = gst::MessageHandle::adopt(gst_bus_pop_filtered(bus_.get(), GST_MESSAGE_ERROR)))
        fail(describeProblem(error.get()));
}

void AviFileWriter::fail(const QString& why) {
    const bool first = !failed_;
    if (first) problem_ = QStringLiteral("The video file \"%1\" could not be written: %2").arg(path_, why);
    failed_ = true;
    stop();
    // What reached the file is kept playable; the file is closed once the pipeline stopped.
    if (first && started_) {
        const SalvageResult salvage = finishCutAvi(path_);
        if (!salvage.problem.isEmpty())
            problem_ += QStringLiteral("; what was written could not be made playable: %1").arg(salvage.problem);
    }
}

bool AviFileWriter::finish(std::chrono::milliseconds timeout) {
    if (failed_ || stopped_) return false;
    if (gst_app_src_end_of_stream(GST_APP_SRC(source_)) != GST_FLOW_OK) {
        fail(QStringLiteral("its stream could not be ended"));
        return false;
    }
    const GstClockTime wait = GstClockTime(timeout.count()) * GST_MSECOND;
    const gst::MessageHandle message = gst::MessageHandle::adopt(
        gst_bus_timed_pop_filtered(bus_.get(), wait, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    if (!message) {
        fail(QStringLiteral("it was not finished within %1 s").arg(timeout.count() / 1000.0));
        return false;
    }
    if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
        fail(describeProblem(message.get()));
        return false;
    }
    stop();
    return true;
}

void AviFileWriter::stop() {
    if (stopped_) return;
    stopped_ = true;
    if (pipeline_) gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    // Messages posted while the pipeline is taken apart no longer reach this writer.
    if (bus_) gst_bus_set_sync_handler(bus_.get(), nullptr, nullptr, nullptr);
    streaming_.acquire();
    // The source's thread has ended: frames still inside it will never leave.
    queued_.fetch_sub(pushed_ - leftSource_.load());
    pushed_ = leftSource_.load();
}

}  // namespace capture::recorder
