#pragma once
// What the virtual camera offers and the environment variables that tune it.
// Every function may be called on any thread; each reads the environment afresh.

#include "platform/gst/handles.h"

#include <string>

namespace vcam {

inline constexpr const char* kDisplayName = "Lumbrano Virtual Camera";
inline constexpr const char* kDeviceClass = "Video/Source";
inline constexpr const char* kDeviceApi = "lumbrano-virtual";
inline constexpr const char* kSourceFactory = "lumbranovcamsrc";
inline constexpr int kMinSize = 16;
inline constexpr int kMaxSize = 4096;
inline constexpr int kMinFramerate = 1;
inline constexpr int kMaxFramerate = 120;
inline constexpr int kDefaultFramerate = 30;
inline constexpr int kMaxCameraCount = 64;

// LUMBRANO_VCAM_COUNT: how many devices the provider lists (0..64, default 1).
// A value that is not a whole number in range is reported and gives the default.
int cameraCount();

// LUMBRANO_VCAM_FPS: the frame rate used when downstream leaves it open
// (1..120, default 30). Bad values are reported and give the default.
int defaultFramerate();

// LUMBRANO_VCAM_FORMAT: "raw" (the default) lists the camera with raw video;
// "jpeg" lists it with motion JPEG only, as many USB cameras offer their larger
// sizes. Other values are reported and give raw.
bool jpegOnly();

// LUMBRANO_VCAM_FAIL_AFTER: after this many frames the camera fails as an
// unplugged one does, with a stream error (1..1000000; unset or 0: never).
int failAfterFrames();

// LUMBRANO_VCAM_STALL_MS: after each second of frames the camera delivers nothing
// for this long, as a camera short of light does; its time stamps go on following
// the clock (0..60000, default 0: no stalls).
int stallMilliseconds();

// The caps a device advertises: video/x-raw in every format videotestsrc can draw
// (or image/jpeg when jpegOnly()), sizes and frame rates within the limits above.
// Null when videotestsrc is missing.
gst::CapsHandle deviceCaps();

// The raw video the test pattern is drawn in, whatever the device lists.
gst::CapsHandle rawDeviceCaps();

// The sizes and rates the device takes, as caps of the given media type.
gst::CapsHandle sizeLimits(const char* mediaType);

// The formats a camera usually delivers, as video/x-raw caps with a list of
// them (YUY2, I420, NV12, BGRx, RGB: the first is the one a source picks when
// downstream leaves the format open).
gst::CapsHandle cameraFormatCaps();

// The device path of camera `index`, e.g. "lumbrano-vcam:0" (kept in the device's
// properties and in the source element's "device" property).
std::string devicePath(int index);

}  // namespace vcam
