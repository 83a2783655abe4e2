/*
 * Reads the virtual camera's settings from environment variables and builds the caps it offers.
 * Every number goes through readBoundedInt, which uses a default when a value is unset or
 * unusable. Raw caps take their formats from videotestsrc's source template, reordered so that
 * common camera formats come first, and add the size and framerate ranges of sizeLimits.
 * deviceCaps switches to JPEG caps only when the raw caps could be built.
 */
#include "plugins/vcam/settings.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

GST_DEBUG_CATEGORY_EXTERN(lumbrano_vcam_debug);
#define GST_CAT_DEFAULT lumbrano_vcam_debug

namespace vcam {
namespace {

int readBoundedInt(const char* name, int min, int max, int fallback) {
    const char* raw = std::getenv(name);
    // An unset or empty value takes the fallback silently; only a value that is present but
    // unusable is warned about.
    if (raw == nullptr || *raw == '\0')
        return fallback;
    const std::string_view text(raw);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must parse: "12abc" stops early, from_chars parses neither "+3" nor " 3", an
    // overflowing number reports an error, and "-1" as the camera count is below its minimum of 0.
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        GST_WARNING("%s=\"%s\" is not a whole number from %d to %d; using %d", name, raw, min, max,
                    fallback);
        return fallback;
    }
    return value;
}

void appendString(GValue* list, const char* text) {
    GValue item = G_VALUE_INIT;
    g_value_init(&item, G_TYPE_STRING);
    g_value_set_string(&item, text);
    // The list takes over the value, so item is not unset here.
    gst_value_list_append_and_take_value(list, &item);
}

// The formats a camera usually delivers, most usual first.
constexpr const char* kCameraFormats[] = {"YUY2", "I420", "NV12", "BGRx", "RGB"};

// The camera formats come first, so that a peer that takes anything sees one of
// them before the first of videotestsrc's long list. Initialises `ordered`, which the
// caller then owns (gst_structure_take_value takes it over).
void cameraOrder(const GValue* formats, GValue* ordered) {
    if (!GST_VALUE_HOLDS_LIST(formats)) {
        // A single format that is not a list is copied unchanged.
        g_value_init(ordered, G_VALUE_TYPE(formats));
        g_value_copy(formats, ordered);
        return;
    }
    g_value_init(ordered, GST_TYPE_LIST);
    const auto offered = [formats](const char* name) {
        for (guint i = 0; i < gst_value_list_get_size(formats); ++i)
            if (g_strcmp0(g_value_get_string(gst_value_list_get_value(formats, i)), name) == 0)
                return true;
        return false;
    };
    // Example: offered I420, RGBA, YUY2 becomes YUY2, I420, RGBA, with the camera formats in this
    // array's order and then the rest in their original order.
    for (const char* name : kCameraFormats)
        if (offered(name))
            appendString(ordered, name);
    for (guint i = 0; i < gst_value_list_get_size(formats); ++i) {
        const char* name = g_value_get_string(gst_value_list_get_value(formats, i));
        if (std::find_if(std::begin(kCameraFormats), std::end(kCameraFormats), [name](const char* c) {
                return g_strcmp0(c, name) == 0;
            }) == std::end(kCameraFormats))
            appendString(ordered, name);
    }
}

}  // namespace

int cameraCount() {
    return readBoundedInt("LUMBRANO_VCAM_COUNT", 0, kMaxCameraCount, 1);
}

int defaultFramerate() {
    return readBoundedInt("LUMBRANO_VCAM_FPS", kMinFramerate, kMaxFramerate, kDefaultFramerate);
}

bool jpegOnly() {
    const char* raw = std::getenv("LUMBRANO_VCAM_FORMAT");
    // Case is ignored for both words, and an unset or empty value also means raw.
    if (raw == nullptr || *raw == '\0' || g_ascii_strcasecmp(raw, "raw") == 0)
        return false;
    if (g_ascii_strcasecmp(raw, "jpeg") == 0)
        return true;
    GST_WARNING("LUMBRANO_VCAM_FORMAT=\"%s\" is neither raw nor jpeg; using raw", raw);
    return false;
}

int failAfterFrames() {
    // This and the stall time both default to 0, and a value outside its bound falls back to 0
    // with a warning.
    return readBoundedInt("LUMBRANO_VCAM_FAIL_AFTER", 0, 1000000, 0);
}

int stallMilliseconds() {
    return readBoundedInt("LUMBRANO_VCAM_STALL_MS", 0, 60000, 0);
}

gst::CapsHandle sizeLimits(const char* mediaType) {
    auto caps = gst::CapsHandle::adopt(gst_caps_new_empty_simple(mediaType));
    // Width and height each range over kMinSize..kMaxSize, and framerates from kMinFramerate/1 to
    // kMaxFramerate/1.
    gst_caps_set_simple(caps.get(), "width", GST_TYPE_INT_RANGE, kMinSize, kMaxSize, "height",
                        GST_TYPE_INT_RANGE, kMinSize, kMaxSize, "framerate", GST_TYPE_FRACTION_RANGE,
                        kMinFramerate, 1, kMaxFramerate, 1, nullptr);
    return caps;
}

gst::CapsHandle rawDeviceCaps() {
    const auto factory = gst::ElementFactoryHandle::adopt(gst_element_factory_find("videotestsrc"));
    if (!factory) {
        GST_WARNING("videotestsrc is not available: the virtual camera has nothing to show");
        return {};
    }
    // The formats come from videotestsrc's own template, so the device never offers
    // a format its source could not produce.
    const GValue* formats = nullptr;
    // Declared outside the loop because formats points into these caps and is read after the loop
    // ends.
    gst::CapsHandle templateCaps;
    for (const GList* item = gst_element_factory_get_static_pad_templates(factory.get()); item;
         item = item->next) {
        auto* tmpl = static_cast<GstStaticPadTemplate*>(item->data);
        if (tmpl->direction != GST_PAD_SRC)
            continue;
        templateCaps.reset(gst_static_caps_get(&tmpl->static_caps));
        for (guint i = 0; i < gst_caps_get_size(templateCaps.get()); ++i) {
            const GstStructure* s = gst_caps_get_structure(templateCaps.get(), i);
            if (gst_structure_has_name(s, "video/x-raw")) {
                formats = gst_structure_get_value(s, "format");
                break;
            }
        }
        // Only the first source template is examined, whether or not it held raw video.
        break;
    }
    if (formats == nullptr) {
        GST_WARNING("videotestsrc offers no video/x-raw formats");
        return {};
    }
    gst::CapsHandle caps = sizeLimits("video/x-raw");
    GValue ordered = G_VALUE_INIT;
    cameraOrder(formats, &ordered);
    // The structure takes over ordered, so it is not unset here.
    gst_structure_take_value(gst_caps_get_structure(caps.get(), 0), "format", &ordered);
    return caps;
}

gst::CapsHandle deviceCaps() {
    gst::CapsHandle raw = rawDeviceCaps();
    // JPEG mode still needs videotestsrc: without raw caps it returns none, as raw mode does.
    if (raw && jpegOnly())
        return sizeLimits("image/jpeg");
    return raw;
}

gst::CapsHandle cameraFormatCaps() {
    GValue list = G_VALUE_INIT;
    g_value_init(&list, GST_TYPE_LIST);
    for (const char* name : kCameraFormats)
        appendString(&list, name);
    // Only the five camera formats, with no size or framerate fields.
    auto caps = gst::CapsHandle::adopt(gst_caps_new_empty_simple("video/x-raw"));
    GstStructure* s = gst_caps_get_structure(caps.get(), 0);
    gst_structure_take_value(s, "format", &list);
    return caps;
}

std::string devicePath(int index) {
    return "lumbrano-vcam:" + std::to_string(index);
}

}  // namespace vcam
