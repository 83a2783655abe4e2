// Device names as the station lists them, and the lists the system gives.
#include <gtest/gtest.h>

#include "platform/capture/camera/capture.h"
#include "platform/capture/camera/device_list.h"
#include "tests/capture/capture_test_support.h"

namespace {

using capture::uniqueDeviceNames;
using capturetest::kVcamName;
using capturetest::ScopedEnv;

// Each row pairs the friendly names the system reports with the list uniqueDeviceNames must
// produce: the second of a repeated name gets " (2)", the third " (3)", counted separately for
// each name. Blank and whitespace-only names are dropped without advancing any counter, so in the
// fourth row the second "Cam" becomes "Cam (2)" even though it is the fourth entry.
TEST(UniqueDeviceNames, Table) {
    struct Row {
        const char* what;
        QStringList friendly;
        QStringList listed;
    };
    const Row rows[] = {
        {"none", {}, {}},
        {"one", {"Cam"}, {"Cam"}},
        {"three alike", {"Cam", "Cam", "Cam"}, {"Cam", "Cam (2)", "Cam (3)"}},
        {"blank names left out, not counted",
         {"", "Cam", "   ", "Cam", "Mic"},
         {"Cam", "Cam (2)", "Mic"}},
        {"counts per name, interleaved", {"A", "B", "A", "B", "A"}, {"A", "B", "A (2)", "B (2)", "A (3)"}},
        {"letter case makes a different name", {"Cam", "cam"}, {"Cam", "cam"}},
    };
    // The row's label is printed only when its comparison fails.
    for (const Row& row : rows) EXPECT_EQ(uniqueDeviceNames(row.friendly), row.listed) << row.what;
}

// One capture object is asked twice. With three identical virtual cameras it lists them under the
// numbered names the Table test expects; once the count is zero its list is empty. Each ScopedEnv
// puts the variable back at the end of its block.
TEST(DeviceLists, ListTheVirtualCamerasUnderUniqueNames) {
    const QString name = QString::fromLatin1(kVcamName);
    capture::TVLDSCapture capture(nullptr);
    {
        ScopedEnv count("LUMBRANO_VCAM_COUNT", "3");
        EXPECT_EQ(capture.VideoCaptureDevice().GetDeviceList(),
                  (QStringList{name, name + " (2)", name + " (3)"}));
    }
    {
        ScopedEnv count("LUMBRANO_VCAM_COUNT", "0");
        EXPECT_TRUE(capture.VideoCaptureDevice().GetDeviceList().isEmpty());
    }
}

// The kShareVideoDevice entry must appear exactly once, as the last item, and no virtual camera
// name may appear. ASSERT_FALSE ends the test before audio.last() could be called on an empty
// list.
TEST(DeviceLists, AudioListEndsWithShareVideoDevice) {
    capture::TVLDSCapture capture(nullptr);
    const QStringList audio = capture.AudioCaptureDevice().GetDeviceList();
    ASSERT_FALSE(audio.isEmpty());
    EXPECT_EQ(audio.last(), QString::fromLatin1(capture::kShareVideoDevice));
    EXPECT_EQ(audio.count(QString::fromLatin1(capture::kShareVideoDevice)), 1);
    EXPECT_FALSE(audio.contains(QString::fromLatin1(kVcamName))) << "video devices in the audio list";
}

// findDevice has to map a listed name back to the device it was numbered from, so "Name (2)" is
// the second camera, whose device.path is lumbrano-vcam:1. A number past the camera count, or a
// name that differs only in letter case, finds nothing.
TEST(DeviceLists, ListedNameFindsItsOwnDevice) {
    ScopedEnv count("LUMBRANO_VCAM_COUNT", "3");
    const QString name = QString::fromLatin1(kVcamName);
    struct Row {
        QString listed;
        const char* path;  // null: no device
    };
    const Row rows[] = {
        {name, "lumbrano-vcam:0"},
        {name + " (2)", "lumbrano-vcam:1"},
        {name + " (3)", "lumbrano-vcam:2"},
        {name + " (4)", nullptr},
        {name.toLower(), nullptr},
    };
    for (const Row& row : rows) {
        // The returned handle tests false when no device matches.
        const gst::DeviceHandle device = capture::findDevice(capture::kVideoSourceClass, row.listed);
        if (row.path == nullptr) {
            EXPECT_FALSE(device) << row.listed.toStdString();
            continue;
        }
        ASSERT_TRUE(device) << row.listed.toStdString();
        // adopt takes ownership of the structure that gst_device_get_properties returns, so it is
        // released when properties goes out of scope.
        const auto properties = gst::StructureHandle::adopt(gst_device_get_properties(device.get()));
        ASSERT_TRUE(properties);
        EXPECT_STREQ(gst_structure_get_string(properties.get(), "device.path"), row.path) << row.listed.toStdString();
    }
}

}  // namespace
