// Bus messages reach the main thread, in order, described with element, message and debug text.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <thread>

#include "platform/capture/bus_watch.h"
#include "tests/support/pump.h"

namespace {

using gst::BusHandle;
using capture::BusWatch;
using gst::ElementHandle;

GstMessage* errorFrom(GstElement* source, const char* text, const char* debug) {
    const auto error = gst::ErrorHandle::adopt(g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_FAILED, text));
    return gst_message_new_error(GST_OBJECT(source), error.get(), debug);
}

TEST(BusWatch, MessagesPostedOnAnyThreadReachTheMainThreadInOrder) {
    // gst_bus_new gives a bus that is no longer floating.
    const auto bus = gst::BusHandle::adopt(gst_bus_new());
    const auto source = gst::ElementHandle::sinkFloating(gst_element_factory_make("fakesrc", "camera"));
    // Posted before the watch exists: still delivered.
    gst_bus_post(bus.get(), errorFrom(source.get(), "first", nullptr));

    QStringList seen;
    bool offMainThread = false;
    BusWatch watch(bus.get(), [&](GstMessage* message) {
        offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
        seen << capture::describeProblem(message);
    });
    std::thread poster([&] {
        gst_bus_post(bus.get(), errorFrom(source.get(), "second", "details"));
        gst_bus_post(bus.get(), gst_message_new_eos(GST_OBJECT(source.get())));
    });
    poster.join();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return seen.size() == 3; })) << seen.join('|').toStdString();
    EXPECT_FALSE(offMainThread);
    EXPECT_EQ(seen.join('|').toStdString(), "/GstFakeSrc:camera: first|/GstFakeSrc:camera: second (details)|");
}

}  // namespace
