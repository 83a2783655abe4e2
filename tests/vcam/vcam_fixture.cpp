/*
 * Builds and runs the pipelines the virtual camera tests use. listVirtualCameras asks a device
 * monitor for video sources and keeps those whose display name is kDisplayName; firstCameraSource
 * makes an element from the first of them; runFrames links it through an optional videoconvert and
 * a capsfilter into an appsink, then plays until enough samples, a posted error or a 30-second
 * deadline. Setup problems are reported through gtest's ADD_FAILURE.
 */
#include "tests/vcam/vcam_fixture.h"

#include <gst/app/gstappsink.h>
#include <gtest/gtest.h>

#include <chrono>

namespace vcamtest {

std::vector<gst::DeviceHandle> listVirtualCameras() {
    const auto monitor = gst::DeviceMonitorHandle::adopt(gst_device_monitor_new());
    gst_device_monitor_add_filter(monitor.get(), "Video/Source", nullptr);
    if (!gst_device_monitor_start(monitor.get())) {
        ADD_FAILURE() << "the device monitor did not start";
        return {};
    }
    std::vector<gst::DeviceHandle> cameras;
    GList* devices = gst_device_monitor_get_devices(monitor.get());
    for (GList* item = devices; item; item = item->next) {
        // Each listed device comes with a reference, which this handle takes, so devices that are
        // not kept are released here and g_list_free only frees the links.
        auto device = gst::DeviceHandle::adopt(GST_DEVICE(item->data));
        gchar* name = gst_device_get_display_name(device.get());
        if (g_strcmp0(name, kDisplayName) == 0)
            cameras.push_back(std::move(device));
        g_free(name);
    }
    g_list_free(devices);
    gst_device_monitor_stop(monitor.get());
    return cameras;
}

std::string deviceProperty(GstDevice* device, const char* name) {
    const auto properties = gst::StructureHandle::adopt(gst_device_get_properties(device));
    if (!properties)
        return {};
    const gchar* text = gst_structure_get_string(properties.get(), name);
    return text ? text : "";
}

namespace {

std::string takeError(GstBus* bus) {
    // This does not wait: it returns null when no error is queued.
    const auto message = gst::MessageHandle::adopt(gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR));
    if (!message)
        return {};
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message.get(), &error, &debug);
    // Gives "message (debug text)", with "?" when the message carried no GError.
    std::string text = std::string(error ? error->message : "?") + " (" + (debug ? debug : "") + ")";
    g_clear_error(&error);
    g_free(debug);
    return text;
}

}  // namespace

FrameRun runFrames(GstElement* source, const std::string& caps, std::size_t count, bool convert) {
    FrameRun run;
    const auto pipeline = gst::ElementHandle::sinkFloating(gst_pipeline_new(nullptr));
    GstElement* converter = convert ? gst_element_factory_make("videoconvert", nullptr) : nullptr;
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    // The pipeline owns whatever was made, so nothing leaks when a part is missing.
    for (GstElement* element : {source, converter, filter, sink})
        if (element)
            gst_bin_add(GST_BIN(pipeline.get()), element);
    const auto filterCaps = gst::CapsHandle::adopt(gst_caps_from_string(caps.c_str()));
    // A null source means no camera was listed; the elements already added go away with the
    // pipeline.
    if (!source || (convert && !converter) || !filter || !sink || !filterCaps) {
        ADD_FAILURE() << "cannot build the pipeline for " << caps;
        return run;
    }
    g_object_set(filter, "caps", filterCaps.get(), nullptr);
    // Without clock sync the appsink hands samples on as they come, so the tests judge rates by
    // time stamps, not by waiting.
    g_object_set(sink, "sync", FALSE, nullptr);
    const bool linked = convert ? gst_element_link_many(source, converter, filter, sink, nullptr)
                                : gst_element_link_many(source, filter, sink, nullptr);
    if (!linked) {
        run.error = "cannot link";
        return run;
    }

    // A live source answers GST_STATE_CHANGE_NO_PREROLL here, which the source tests check.
    run.pausedReturn = gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    const auto bus = gst::BusHandle::adopt(gst_element_get_bus(pipeline.get()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (run.samples.size() < count && std::chrono::steady_clock::now() < deadline) {
        // Waiting at most 100 ms per pull lets the loop check for errors and the deadline even
        // while no frames come.
        if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 100 * GST_MSECOND))
            run.samples.push_back(gst::SampleHandle::adopt(sample));
        // Checked after the pull, so frames that came before an error are kept: with a failure
        // after 4 frames, the run holds 4 samples and the error text.
        run.error = takeError(bus.get());
        if (!run.error.empty())
            break;
    }
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return run;
}

GstElement* firstCameraSource() {
    std::vector<gst::DeviceHandle> cameras = listVirtualCameras();
    if (cameras.empty()) {
        ADD_FAILURE() << "no virtual camera listed: is GST_PLUGIN_PATH set to <build>/plugins/vcam?";
        return nullptr;
    }
    return gst_device_create_element(cameras.front().get(), nullptr);
}

}  // namespace vcamtest
