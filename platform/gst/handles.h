#pragma once
// Owning handles for GStreamer and GLib objects, one handle type per object kind,
// each releasing its object the way that kind wants. Header-only and linked to
// nothing but GStreamer, so the product, the virtual camera plugin, the tests and
// the benchmarks all hold their objects the same way.
//
// Construction says how the reference is obtained:
//   Handle::adopt(p)         takes over a reference the caller owns (a "transfer full"
//                            result); adds none;
//   Handle::sinkFloating(p)  (GstObject kinds) takes a newly made, floating object
//                            (gst_*_new, gst_element_factory_make): sinks it, adds none;
//   Handle::addRef(p)        adds a reference of its own to a borrowed pointer; the
//                            kinds that are not reference-counted (GstStructure,
//                            GError, strings) take a copy instead.
// A null pointer gives an empty handle. A handle is movable, not copyable; it may
// be used on any thread, one thread at a time.
//
//   handle                 holds                release            addRef
//   ElementHandle          GstElement           gst_object_unref   gst_object_ref
//   ElementFactoryHandle   GstElementFactory    gst_object_unref   gst_object_ref
//   BusHandle              GstBus               gst_object_unref   gst_object_ref
//   PadHandle              GstPad               gst_object_unref   gst_object_ref
//   DeviceHandle           GstDevice            gst_object_unref   gst_object_ref
//   DeviceMonitorHandle    GstDeviceMonitor     gst_object_unref   gst_object_ref
//   CapsHandle             GstCaps              gst_caps_unref     gst_caps_ref
//   BufferHandle           GstBuffer            gst_buffer_unref   gst_buffer_ref
//   SampleHandle           GstSample            gst_sample_unref   gst_sample_ref
//   MessageHandle          GstMessage           gst_message_unref  gst_message_ref
//   StructureHandle        GstStructure         gst_structure_free gst_structure_copy
//   ErrorHandle            GError               g_error_free       g_error_copy
//   GStringHandle          gchar (GLib string)  g_free             g_strdup

#include <gst/gst.h>

#include <utility>

namespace gst {

template <class T, void (*Unref)(T*), T* (*Ref)(T*)>
class GHandle {
public:
    GHandle() = default;
    GHandle(const GHandle&) = delete;
    GHandle& operator=(const GHandle&) = delete;
    GHandle(GHandle&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    GHandle& operator=(GHandle&& other) noexcept {
        if (this != &other) reset(std::exchange(other.p_, nullptr));
        return *this;
    }
    ~GHandle() { reset(); }

    static GHandle adopt(T* p) { return GHandle(p); }
    static GHandle addRef(T* p) { return GHandle(p ? Ref(p) : nullptr); }

    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Gives the reference up to a callee that takes it over.
    T* release() { return std::exchange(p_, nullptr); }
    // Drops the reference held and takes over `p`'s, as adopt() does.
    void reset(T* p = nullptr) {
        if (p_) Unref(p_);
        p_ = p;
    }

private:
    explicit GHandle(T* p) : p_(p) {}
    T* p_ = nullptr;
};

namespace detail {
template <class T>
void objectUnref(T* p) { gst_object_unref(p); }
template <class T>
T* objectRef(T* p) { return static_cast<T*>(gst_object_ref(p)); }
inline void capsUnref(GstCaps* p) { gst_caps_unref(p); }
inline GstCaps* capsRef(GstCaps* p) { return gst_caps_ref(p); }
inline void bufferUnref(GstBuffer* p) { gst_buffer_unref(p); }
inline GstBuffer* bufferRef(GstBuffer* p) { return gst_buffer_ref(p); }
inline void sampleUnref(GstSample* p) { gst_sample_unref(p); }
inline GstSample* sampleRef(GstSample* p) { return gst_sample_ref(p); }
inline void messageUnref(GstMessage* p) { gst_message_unref(p); }
inline GstMessage* messageRef(GstMessage* p) { return gst_message_ref(p); }
inline void structureFree(GstStructure* p) { gst_structure_free(p); }
inline GstStructure* structureCopy(GstStructure* p) { return gst_structure_copy(p); }
inline void errorFree(GError* p) { g_error_free(p); }
inline GError* errorCopy(GError* p) { return g_error_copy(p); }
inline void stringFree(gchar* p) { g_free(p); }
inline gchar* stringCopy(gchar* p) { return g_strdup(p); }
}  // namespace detail

// GstObject kinds add sinkFloating.
template <class T>
class GstObjectHandle : public GHandle<T, detail::objectUnref<T>, detail::objectRef<T>> {
    using Base = GHandle<T, detail::objectUnref<T>, detail::objectRef<T>>;

public:
    GstObjectHandle() = default;
    GstObjectHandle(Base&& base) noexcept : Base(std::move(base)) {}
    static GstObjectHandle adopt(T* p) { return Base::adopt(p); }
    static GstObjectHandle addRef(T* p) { return Base::addRef(p); }
    static GstObjectHandle sinkFloating(T* p) {
        return Base::adopt(p ? static_cast<T*>(gst_object_ref_sink(p)) : nullptr);
    }
};

using ElementHandle = GstObjectHandle<GstElement>;
using ElementFactoryHandle = GstObjectHandle<GstElementFactory>;
using BusHandle = GstObjectHandle<GstBus>;
using PadHandle = GstObjectHandle<GstPad>;
using DeviceHandle = GstObjectHandle<GstDevice>;
using DeviceMonitorHandle = GstObjectHandle<GstDeviceMonitor>;
using CapsHandle = GHandle<GstCaps, detail::capsUnref, detail::capsRef>;
using BufferHandle = GHandle<GstBuffer, detail::bufferUnref, detail::bufferRef>;
using SampleHandle = GHandle<GstSample, detail::sampleUnref, detail::sampleRef>;
using MessageHandle = GHandle<GstMessage, detail::messageUnref, detail::messageRef>;
using StructureHandle = GHandle<GstStructure, detail::structureFree, detail::structureCopy>;
using ErrorHandle = GHandle<GError, detail::errorFree, detail::errorCopy>;
using GStringHandle = GHandle<gchar, detail::stringFree, detail::stringCopy>;

}  // namespace gst
