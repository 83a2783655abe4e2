// Which format the capture asks of a device, from what the device lists.
#include <gtest/gtest.h>

#include "platform/capture/camera/capture_format.h"

namespace {

using gst::CapsHandle;

// Each case gives chooseFormat the caps a device offers (or none), the size 768x1024 and the
// Current flag, then compares the caps it asks for by strict equality. From the rows: the size is
// asked when it is listed, with raw preferred over motion JPEG; otherwise the bare media type
// without a size is asked.
TEST(ChooseFormat, TheSizeWhenListedRawFirstThenTheDevicesOwnSizeRawFirst) {
    struct Case {
        const char* name;
        const char* offered;  // nullptr: the device does not say
        // True stands for the device's own size, so every row that sets it expects caps with no
        // width or height.
        bool current;
        const char* asked;
        bool jpeg;
    } cases[] = {
        {"raw at the size", "video/x-raw,format=YUY2,width=[16,4096],height=[16,4096]", false,
         "video/x-raw, width=(int)768, height=(int)1024", false},
        {"raw and motion JPEG at the size: raw",
         "image/jpeg,width=768,height=1024; video/x-raw,format=YUY2,width=768,height=1024", false,
         "video/x-raw, width=(int)768, height=(int)1024", false},
        {"the size in motion JPEG only, raw at smaller sizes: motion JPEG",
         "video/x-raw,format=YUY2,width=640,height=480; image/jpeg,width=768,height=1024; "
         "image/jpeg,width=640,height=480",
         false, "image/jpeg, width=(int)768, height=(int)1024", true},
        {"motion JPEG only, the size listed", "image/jpeg,width=[16,4096],height=[16,4096]", false,
         "image/jpeg, width=(int)768, height=(int)1024", true},
        {"the size not listed: the device's own, raw",
         "image/jpeg,width=1280,height=720; video/x-raw,format=YUY2,width=640,height=480", false, "video/x-raw",
         false},
        {"the size not listed, motion JPEG only", "image/jpeg,width=1280,height=720", false, "image/jpeg", true},
        {"own size asked, both listed: raw", "image/jpeg,width=768,height=1024; video/x-raw,width=640,height=480",
         true, "video/x-raw", false},
        {"own size asked, motion JPEG only", "image/jpeg,width=768,height=1024", true, "image/jpeg", true},
        {"a format that is neither: raw is asked, and the start fails", "video/x-h264,width=768,height=1024", false,
         "video/x-raw", false},
        {"not said before streaming: the size first, any raw after it", nullptr, false,
         "video/x-raw, width=(int)768, height=(int)1024; video/x-raw", false},
        {"not said, own size", "ANY", true, "video/x-raw", false},
    };
    for (const Case& c : cases) {
        // A null caps handle stands for a device that names no formats before streaming, the case
        // where the choice falls back to the size first and any raw after it.
        const gst::CapsHandle offered = gst::CapsHandle::adopt(c.offered ? gst_caps_from_string(c.offered) : nullptr);
        const capture::FormatChoice choice = capture::chooseFormat(offered.get(), 768, 1024, c.current);
        const gst::CapsHandle expected = gst::CapsHandle::adopt(gst_caps_from_string(c.asked));
        // The string exists only for the failure message and is released with g_free once the
        // check is done.
        gchar* asked = gst_caps_to_string(choice.caps.get());
        // Strict equality needs the same structures in the same order, so the nullptr row only
        // passes with the sized raw structure ahead of the unsized one.
        EXPECT_TRUE(gst_caps_is_strictly_equal(choice.caps.get(), expected.get())) << c.name << ": " << asked;
        g_free(asked);
        // The jpeg flag is checked apart from the caps, since the sinks get decoded RGB frames
        // either way.
        EXPECT_EQ(choice.jpeg, c.jpeg) << c.name;
    }
}

}  // namespace
