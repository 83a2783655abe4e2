#pragma once
// The V4L2 requests the tuner and source lists make of a video device, one method per
// ioctl, each taking the kernel's own structure. The product opens the device node
// (openV4l2Device); tests put a fake device in its place. A method returns false when
// the device refuses the request (the structure is then left as the caller filled it).
//
// Threads: main thread (the objects that use it live there).

#include <linux/videodev2.h>

#include <QString>
#include <memory>

namespace capture {

class V4l2Device {
public:
    virtual ~V4l2Device() = default;
    virtual bool enumInput(v4l2_input& input) = 0;                     // VIDIOC_ENUMINPUT (input.index set)
    virtual bool getInput(int& index) = 0;                             // VIDIOC_G_INPUT
    virtual bool setInput(int index) = 0;                              // VIDIOC_S_INPUT
    virtual bool enumAudio(v4l2_audio& audio) = 0;                     // VIDIOC_ENUMAUDIO (audio.index set)
    virtual bool getAudio(v4l2_audio& audio) = 0;                      // VIDIOC_G_AUDIO
    virtual bool setAudio(const v4l2_audio& audio) = 0;                // VIDIOC_S_AUDIO
    virtual bool getTuner(v4l2_tuner& tuner) = 0;                      // VIDIOC_G_TUNER (tuner.index set)
    virtual bool enumFrequencyBand(v4l2_frequency_band& band) = 0;     // VIDIOC_ENUM_FREQ_BANDS
    virtual bool getFrequency(v4l2_frequency& frequency) = 0;          // VIDIOC_G_FREQUENCY (tuner set)
    virtual bool setFrequency(const v4l2_frequency& frequency) = 0;    // VIDIOC_S_FREQUENCY
    virtual bool getStandard(v4l2_std_id& standard) = 0;               // VIDIOC_G_STD
};

// Opens the node at `path` for these requests; the capture's own element streams
// through a descriptor of its own. Null when the path is empty, the node cannot be
// opened, or it does not answer VIDIOC_QUERYCAP (not a V4L2 device).
std::shared_ptr<V4l2Device> openV4l2Device(const QString& path);

}  // namespace capture
