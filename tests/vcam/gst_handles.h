#pragma once
// Owning handles for the GStreamer objects the virtual camera tests hold. Each
// takes over the reference it is given; none adds one.

#include <gst/gst.h>

#include <memory>

namespace vcamtest {

template <typename T, void (*Release)(T*)>
struct Releaser {
    void operator()(T* p) const { Release(p); }
};

template <typename T>
void releaseObject(T* object) {
    gst_object_unref(object);
}
inline void releaseCaps(GstCaps* caps) { gst_caps_unref(caps); }
inline void releaseSample(GstSample* sample) { gst_sample_unref(sample); }
inline void releaseMessage(GstMessage* message) { gst_message_unref(message); }

template <typename T>
using ObjectHandle = std::unique_ptr<T, Releaser<T, releaseObject<T>>>;
using DeviceMonitorHandle = ObjectHandle<GstDeviceMonitor>;
using DeviceHandle = ObjectHandle<GstDevice>;
using ElementHandle = ObjectHandle<GstElement>;
using BusHandle = ObjectHandle<GstBus>;
using CapsHandle = std::unique_ptr<GstCaps, Releaser<GstCaps, releaseCaps>>;
using SampleHandle = std::unique_ptr<GstSample, Releaser<GstSample, releaseSample>>;
using MessageHandle = std::unique_ptr<GstMessage, Releaser<GstMessage, releaseMessage>>;

}  // namespace vcamtest
