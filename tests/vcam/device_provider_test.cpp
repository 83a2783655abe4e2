// The virtual camera as a device monitor sees it: one "Video/Source" device named
// "Lumbrano Virtual Camera" with a real camera's caps and properties, and as many
// same-named devices as LUMBRANO_VCAM_COUNT asks for.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/vcam/env_override.h"
#include "tests/vcam/vcam_fixture.h"

namespace vcamtest {
namespace {

// True when the device's caps and the wanted caps can intersect; both handles adopt their
// references, and a null on either side gives false.
bool offers(GstDevice* device, const char* capsText) {
    const auto caps = gst::CapsHandle::adopt(gst_device_get_caps(device));
    const auto wanted = gst::CapsHandle::adopt(gst_caps_from_string(capsText));
    return caps && wanted && gst_caps_can_intersect(caps.get(), wanted.get());
}

TEST(VcamDeviceProvider, ListsOneVideoSourceLikeARealCamera) {
    // Unsets the count for this scope, so the default of one applies.
    EnvOverride count("LUMBRANO_VCAM_COUNT", nullptr);
    std::vector<gst::DeviceHandle> cameras = listVirtualCameras();
    ASSERT_EQ(cameras.size(), 1u) << "is GST_PLUGIN_PATH set to <build>/plugins/vcam?";
    GstDevice* camera = cameras.front().get();

    gchar* deviceClass = gst_device_get_device_class(camera);
    EXPECT_STREQ(deviceClass, "Video/Source");
    g_free(deviceClass);
    EXPECT_EQ(deviceProperty(camera, "device.api"), "lumbrano-virtual");
    // The first camera's path ends in its index, 0.
    EXPECT_EQ(deviceProperty(camera, "device.path"), "lumbrano-vcam:0");

    struct CapsCase {
        const char* caps;
        bool offered;
    };
    // Accepted sizes run from 16 to 4096 and frame rates from 1/1 to 120/1; 15, 4097, 121/1 and
    // 1/2 fall outside. Fields left out are unconstrained.
    const CapsCase cases[] = {
        {"video/x-raw,format=RGB,width=768,height=1024,framerate=30/1", true},
        {"video/x-raw,format=BGRx,width=768,height=1024,framerate=30/1", true},
        {"video/x-raw,format=I420,width=640,height=480,framerate=60/1", true},
        {"video/x-raw,format=YUY2,width=1280,height=720,framerate=30/1", true},
        {"video/x-raw,width=16,height=16,framerate=1/1", true},
        {"video/x-raw,width=4096,height=4096,framerate=120/1", true},
        {"video/x-raw,width=15,height=16", false},
        {"video/x-raw,width=16,height=4097", false},
        {"video/x-raw,framerate=121/1", false},
        {"video/x-raw,framerate=1/2", false},
        {"image/jpeg", false},
    };
    for (const CapsCase& c : cases)
        EXPECT_EQ(offers(camera, c.caps), c.offered) << c.caps;
}

TEST(VcamDeviceProvider, FormatJpegListsMotionJpegOnly) {
    struct FormatCase {
        const char* env;  // LUMBRANO_VCAM_FORMAT
        bool raw, jpeg;
    };
    // Values other than raw and jpeg are reported and give raw.
    const FormatCase cases[] = {{nullptr, true, false}, {"raw", true, false}, {"jpeg", false, true},
                                {"JPEG", false, true}, {"mpeg", true, false}};
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.env ? c.env : "(unset)");
        EnvOverride format("LUMBRANO_VCAM_FORMAT", c.env);
        std::vector<gst::DeviceHandle> cameras = listVirtualCameras();
        ASSERT_EQ(cameras.size(), 1u);
        EXPECT_EQ(offers(cameras.front().get(), "video/x-raw,width=768,height=1024"), c.raw);
        EXPECT_EQ(offers(cameras.front().get(), "image/jpeg,width=768,height=1024,framerate=30/1"), c.jpeg);
        // Motion JPEG keeps the 4096 width limit.
        EXPECT_FALSE(offers(cameras.front().get(), "image/jpeg,width=4097,height=1024"));
    }
}

TEST(VcamDeviceProvider, CountFromTheEnvironment) {
    struct CountCase {
        const char* value;  // nullptr: unset
        std::size_t listed;
    };
    // Anything that is not a whole number from 0 to 64 gives the default of one.
    const CountCase cases[] = {
        {nullptr, 1}, {"3", 3}, {"0", 0}, {"1", 1}, {"64", 64}, {"", 1},
        {"65", 1},    {"-1", 1}, {"abc", 1}, {"2x", 1}, {" 2", 1},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        EnvOverride count("LUMBRANO_VCAM_COUNT", c.value);
        std::vector<gst::DeviceHandle> cameras = listVirtualCameras();
        EXPECT_EQ(cameras.size(), c.listed);
        std::set<std::string> paths;
        for (const gst::DeviceHandle& camera : cameras)
            paths.insert(deviceProperty(camera.get(), "device.path"));
        // Equal counts mean no two cameras share a device path.
        EXPECT_EQ(paths.size(), cameras.size()) << "each camera needs its own device path";
    }
}

TEST(VcamDeviceProvider, EachDeviceMakesASourceNamingIt) {
    EnvOverride count("LUMBRANO_VCAM_COUNT", "2");
    std::vector<gst::DeviceHandle> cameras = listVirtualCameras();
    ASSERT_EQ(cameras.size(), 2u);
    for (const gst::DeviceHandle& camera : cameras) {
        // sinkFloating takes the new element's floating reference.
        const auto source = gst::ElementHandle::sinkFloating(gst_device_create_element(camera.get(), "cam"));
        ASSERT_TRUE(source);
        EXPECT_STREQ(GST_OBJECT_NAME(source.get()), "cam");
        // Every virtual camera is served by the same source factory.
        EXPECT_STREQ(gst_plugin_feature_get_name(gst_element_get_factory(source.get())), "lumbranovcamsrc");
        gchar* path = nullptr;
        g_object_get(source.get(), "device", &path, nullptr);
        // The source's "device" property carries the path of the camera that made it.
        EXPECT_EQ(std::string(path ? path : ""), deviceProperty(camera.get(), "device.path"));
        g_free(path);
    }
}

}  // namespace
}  // namespace vcamtest
