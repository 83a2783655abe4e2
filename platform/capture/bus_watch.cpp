/*
 * Turns a GStreamer bus into Qt events. The constructor takes its own reference on the bus, asks
 * it for its poll descriptor and watches that descriptor with a notifier the watch owns. Each wake
 * runs drain under the application's guard, and drain pops and hands on messages until the bus is
 * empty. describeProblem turns an error or warning message into one line of text.
 */
#include "platform/capture/bus_watch.h"

#include <QSocketNotifier>

#include "platform/core/application.h"

namespace capture {

BusWatch::BusWatch(GstBus* bus, Handler handler, QObject* parent)
    : QObject(parent), bus_(gst::BusHandle::addRef(bus)), handler_(std::move(handler)) {
    GPollFD pollFd{};
    gst_bus_get_pollfd(bus_.get(), &pollFd);
    // The descriptor stays readable while messages wait, so those posted before
    // the notifier existed wake it too.
    notifier_ = new QSocketNotifier(pollFd.fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { core::Application::guard([this] { drain(); }); });
}

BusWatch::~BusWatch() = default;

void BusWatch::drain() {
    // Popping a message also clears the descriptor's readiness for it.
    while (auto message = gst::MessageHandle::adopt(gst_bus_pop(bus_.get()))) handler_(message.get());
}

QString describeProblem(GstMessage* message) {
    GError* rawError = nullptr;
    gchar* rawDebug = nullptr;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        gst_message_parse_error(message, &rawError, &rawDebug);
    else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING)
        gst_message_parse_warning(message, &rawError, &rawDebug);
    else
        return {};
    // Adopting the parsed error and strings frees them on every return below.
    const auto error = gst::ErrorHandle::adopt(rawError);
    const auto debug = gst::GStringHandle::adopt(rawDebug);
    const auto source = gst::GStringHandle::adopt(GST_MESSAGE_SRC(message) ? gst_object_get_path_string(GST_MESSAGE_SRC(message))
                                                                      : nullptr);
    // A message with no source is named "pipeline", and one with no error object reads "unknown
    // failure"; the debug part is added only when the element gave one.
    QString text = QStringLiteral("%1: %2").arg(QString::fromUtf8(source ? source.get() : "pipeline"),
                                                QString::fromUtf8(error ? error.get()->message : "unknown failure"));
    if (debug) text += QStringLiteral(" (%1)").arg(QString::fromUtf8(debug.get()));
    return text;
}

}  // namespace capture
