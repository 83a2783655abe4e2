#include "plugins/vcam/source.h"

#include "plugins/vcam/settings.h"

#include <atomic>
#include <initializer_list>
#include <new>

GST_DEBUG_CATEGORY_EXTERN(lumbrano_vcam_debug);
#define GST_CAT_DEFAULT lumbrano_vcam_debug

struct _LumbranoVcamSource {
    GstBin parent;
    gchar* device;  // guarded by the object lock
    int framerate;  // set once in init
    int failAfter;  // set once in init; 0: never fails
    GstClockTime stall;  // set once in init; 0: never stalls
    bool complete;  // false when an inner element could not be made
    // Streaming thread, reset while no frame flows (READY to PAUSED).
    std::atomic<int> delivered;
    std::atomic<GstClockTime> firstPts;
};

G_DEFINE_TYPE(LumbranoVcamSource, lumbrano_vcam_source, GST_TYPE_BIN)

namespace {

enum { PROP_0, PROP_DEVICE };

// Horizontal movement of the bars, in pixels per frame: enough to see at a glance
// and to make any two frames differ.
constexpr int kHorizontalSpeed = 4;

GstStaticPadTemplate srcTemplate = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-raw, width = (int) [ 16, 4096 ], height = (int) [ 16, 4096 ], "
                    "framerate = (fraction) [ 1/1, 120/1 ]; "
                    "image/jpeg, width = (int) [ 16, 4096 ], height = (int) [ 16, 4096 ], "
                    "framerate = (fraction) [ 1/1, 120/1 ]"));

// Reorders the answer to videotestsrc's caps query so that its fixation, which
// keeps the first structure and the first format of a list, picks a usual camera
// format and the default frame rate whenever downstream allows them. What
// downstream asks for is never widened: each preference is cut from its answer.
GstPadProbeReturn preferCameraDefaults(GstPad*, GstPadProbeInfo* info, gpointer data) {
    GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
    if (!(GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_PULL) ||
        GST_QUERY_TYPE(query) != GST_QUERY_CAPS)
        return GST_PAD_PROBE_OK;
    GstCaps* answer = nullptr;
    gst_query_parse_caps_result(query, &answer);
    if (answer == nullptr || gst_caps_is_any(answer) || gst_caps_is_empty(answer))
        return GST_PAD_PROBE_OK;
    const int framerate = LUMBRANO_VCAM_SOURCE(data)->framerate;
    const gst::CapsHandle usual = vcam::cameraFormatCaps();
    const auto atRate = gst::CapsHandle::adopt(
        gst_caps_new_simple("video/x-raw", "framerate", GST_TYPE_FRACTION, framerate, 1, nullptr));
    // In order of preference: a usual format at the default rate, a usual format,
    // the default rate, anything downstream takes. The camera formats are the
    // first operand so that their order wins within each structure.
    const auto usualAnswer = gst::CapsHandle::adopt(gst_caps_intersect_full(usual.get(), answer, GST_CAPS_INTERSECT_FIRST));
    GstCaps* ordered = gst_caps_intersect_full(usualAnswer.get(), atRate.get(), GST_CAPS_INTERSECT_FIRST);
    ordered = gst_caps_merge(ordered, gst_caps_ref(usualAnswer.get()));
    ordered = gst_caps_merge(ordered, gst_caps_intersect_full(answer, atRate.get(), GST_CAPS_INTERSECT_FIRST));
    ordered = gst_caps_merge(ordered, gst_caps_ref(answer));
    const auto result = gst::CapsHandle::adopt(ordered);
    gst_query_set_caps_result(query, result.get());
    return GST_PAD_PROBE_OK;
}

// What leaves the camera: frames inside a stall are held back (their time stamps
// go on with the clock, so the next one comes after a gap), and the frame after
// the last one allowed fails the stream as an unplugged camera does: an error
// message, then an error returned to the source, which stops.
GstPadProbeReturn shapeDelivery(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* self = LUMBRANO_VCAM_SOURCE(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (self->stall > 0 && GST_CLOCK_TIME_IS_VALID(pts)) {
        GstClockTime first = GST_CLOCK_TIME_NONE;
        self->firstPts.compare_exchange_strong(first, pts);
        const GstClockTime cycle = GST_SECOND + self->stall;
        const GstClockTime since = pts - self->firstPts.load();
        if (pts >= self->firstPts.load() && since % cycle >= GST_SECOND)
            return GST_PAD_PROBE_DROP;
    }
    if (self->failAfter > 0 && self->delivered.fetch_add(1) >= self->failAfter) {
        GST_ELEMENT_ERROR(self, RESOURCE, READ, ("Could not read from the virtual camera: it was unplugged."),
                          ("failed on purpose after %d frames (LUMBRANO_VCAM_FAIL_AFTER)", self->failAfter));
        gst_buffer_unref(buffer);
        GST_PAD_PROBE_INFO_FLOW_RETURN(info) = GST_FLOW_ERROR;
        return GST_PAD_PROBE_HANDLED;
    }
    return GST_PAD_PROBE_OK;
}

GstElement* makeChild(LumbranoVcamSource* self, const char* factory, const char* name) {
    GstElement* element = gst_element_factory_make(factory, name);
    if (element == nullptr) {
        GST_ERROR_OBJECT(self, "cannot make %s", factory);
        self->complete = false;
    }
    return element;
}

void setProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
    auto* self = LUMBRANO_VCAM_SOURCE(object);
    switch (id) {
    case PROP_DEVICE:
        GST_OBJECT_LOCK(self);
        g_free(self->device);
        self->device = g_value_dup_string(value);
        GST_OBJECT_UNLOCK(self);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    }
}

void getProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
    auto* self = LUMBRANO_VCAM_SOURCE(object);
    switch (id) {
    case PROP_DEVICE:
        GST_OBJECT_LOCK(self);
        g_value_set_string(value, self->device);
        GST_OBJECT_UNLOCK(self);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    }
}

void finalize(GObject* object) {
    g_free(LUMBRANO_VCAM_SOURCE(object)->device);
    G_OBJECT_CLASS(lumbrano_vcam_source_parent_class)->finalize(object);
}

GstStateChangeReturn changeState(GstElement* element, GstStateChange transition) {
    auto* self = LUMBRANO_VCAM_SOURCE(element);
    if (transition == GST_STATE_CHANGE_NULL_TO_READY && !self->complete) {
        GST_ELEMENT_ERROR(self, CORE, MISSING_PLUGIN, ("The virtual camera cannot draw its picture."),
                          ("videotestsrc, capsfilter or jpegenc is not installed"));
        return GST_STATE_CHANGE_FAILURE;
    }
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) {
        self->delivered.store(0);
        self->firstPts.store(GST_CLOCK_TIME_NONE);
    }
    return GST_ELEMENT_CLASS(lumbrano_vcam_source_parent_class)->change_state(element, transition);
}

}  // namespace

static void lumbrano_vcam_source_class_init(LumbranoVcamSourceClass* klass) {
    auto* objectClass = G_OBJECT_CLASS(klass);
    objectClass->set_property = setProperty;
    objectClass->get_property = getProperty;
    objectClass->finalize = finalize;
    g_object_class_install_property(
        objectClass, PROP_DEVICE,
        g_param_spec_string("device", "Device", "Path of the virtual device this source stands for",
                            "lumbrano-vcam:0",
                            static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));

    auto* elementClass = GST_ELEMENT_CLASS(klass);
    elementClass->change_state = changeState;
    gst_element_class_add_static_pad_template(elementClass, &srcTemplate);
    gst_element_class_set_static_metadata(elementClass, "Lumbrano virtual camera source",
                                          "Source/Video",
                                          "A live moving test picture that stands in for a camera",
                                          "Lumbrano station developers");
}

// Unowned children are still floating: sinking them lets the handles drop them.
static void dropUnowned(std::initializer_list<GstElement*> elements) {
    for (GstElement* element : elements)
        gst::ElementHandle::sinkFloating(element);
}

static void lumbrano_vcam_source_init(LumbranoVcamSource* self) {
    self->device = g_strdup(vcam::devicePath(0).c_str());
    self->framerate = vcam::defaultFramerate();
    self->failAfter = vcam::failAfterFrames();
    self->stall = GstClockTime(vcam::stallMilliseconds()) * GST_MSECOND;
    self->complete = true;
    new (&self->delivered) std::atomic<int>(0);
    new (&self->firstPts) std::atomic<GstClockTime>(GST_CLOCK_TIME_NONE);

    // The picture is drawn as raw video; a motion JPEG camera compresses it after.
    const bool jpeg = vcam::jpegOnly();
    GstElement* pattern = makeChild(self, "videotestsrc", "pattern");
    GstElement* limits = makeChild(self, "capsfilter", "limits");
    GstElement* encoder = jpeg ? makeChild(self, "jpegenc", "compress") : nullptr;
    GstElement* jpegLimits = jpeg ? makeChild(self, "capsfilter", "jpeg-limits") : nullptr;
    gst::CapsHandle caps = vcam::rawDeviceCaps();
    if (!self->complete || !caps) {
        self->complete = false;
        dropUnowned({pattern, limits, encoder, jpegLimits});
        return;
    }
    g_object_set(pattern, "is-live", TRUE, "horizontal-speed", kHorizontalSpeed, nullptr);
    gst_util_set_object_arg(G_OBJECT(pattern), "pattern", "smpte");
    g_object_set(limits, "caps", caps.get(), nullptr);
    gst_bin_add_many(GST_BIN(self), pattern, limits, nullptr);
    GstElement* last = limits;
    bool linked = gst_element_link(pattern, limits);
    if (jpeg) {
        const gst::CapsHandle jpegCaps = vcam::sizeLimits("image/jpeg");
        g_object_set(jpegLimits, "caps", jpegCaps.get(), nullptr);
        gst_bin_add_many(GST_BIN(self), encoder, jpegLimits, nullptr);
        linked = linked && gst_element_link_many(limits, encoder, jpegLimits, nullptr);
        last = jpegLimits;
    }
    if (!linked) {
        GST_ERROR_OBJECT(self, "cannot link the virtual camera's elements");
        self->complete = false;
        return;
    }

    const auto patternPad = gst::PadHandle::adopt(gst_element_get_static_pad(pattern, "src"));
    gst_pad_add_probe(patternPad.get(), GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, preferCameraDefaults,
                      self, nullptr);

    const auto lastPad = gst::PadHandle::adopt(gst_element_get_static_pad(last, "src"));
    if (self->failAfter > 0 || self->stall > 0)
        gst_pad_add_probe(lastPad.get(), GST_PAD_PROBE_TYPE_BUFFER, shapeDelivery, self, nullptr);
    GstPad* ghost = gst_ghost_pad_new_from_template(
        "src", lastPad.get(), gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(self), "src"));
    gst_element_add_pad(GST_ELEMENT(self), ghost);
}
