#pragma once
// Owning handles for the GStreamer and GLib objects the plugin holds for a while.
// Each takes over the reference it is given (none adds one); the destructor drops it.

#include <gst/gst.h>

#include <memory>

namespace vcam {

template <typename T, void (*Release)(T*)>
struct Releaser {
    void operator()(T* p) const { Release(p); }
};

inline void releaseCaps(GstCaps* caps) { gst_caps_unref(caps); }
inline void releaseStructure(GstStructure* s) { gst_structure_free(s); }
inline void releaseFactory(GstElementFactory* f) { gst_object_unref(f); }
inline void releaseElement(GstElement* e) { gst_object_unref(e); }
inline void releasePad(GstPad* p) { gst_object_unref(p); }
// For a GValue allocated with g_new0 and initialised.
inline void releaseValue(GValue* v) {
    g_value_unset(v);
    g_free(v);
}

using CapsHandle = std::unique_ptr<GstCaps, Releaser<GstCaps, releaseCaps>>;
using StructureHandle = std::unique_ptr<GstStructure, Releaser<GstStructure, releaseStructure>>;
using FactoryHandle = std::unique_ptr<GstElementFactory, Releaser<GstElementFactory, releaseFactory>>;
using ElementHandle = std::unique_ptr<GstElement, Releaser<GstElement, releaseElement>>;
using PadHandle = std::unique_ptr<GstPad, Releaser<GstPad, releasePad>>;
using ValueHandle = std::unique_ptr<GValue, Releaser<GValue, releaseValue>>;

}  // namespace vcam
