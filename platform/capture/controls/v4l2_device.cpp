/*
 * Opens a V4L2 node and answers the device interface by issuing one ioctl per method on that
 * node's descriptor. openV4l2Device checks the node with VIDIOC_QUERYCAP before wrapping it, so
 * every object it returns has answered at least one request. The wrapper owns the descriptor, and
 * each method reports only whether the kernel accepted the request, leaving errno as the kernel
 * set it.
 */
#include "platform/capture/controls/v4l2_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <utility>

#include "platform/core/unique_fd.h"

namespace capture {
namespace {

class V4l2DeviceNode : public V4l2Device {
public:
    explicit V4l2DeviceNode(core::UniqueFd fd) : fd_(std::move(fd)) {}

    bool enumInput(v4l2_input& input) override { return request(VIDIOC_ENUMINPUT, &input); }
    bool getInput(int& index) override { return request(VIDIOC_G_INPUT, &index); }
    bool setInput(int index) override { return request(VIDIOC_S_INPUT, &index); }
    bool enumAudio(v4l2_audio& audio) override { return request(VIDIOC_ENUMAUDIO, &audio); }
    bool getAudio(v4l2_audio& audio) override { return request(VIDIOC_G_AUDIO, &audio); }
    // request takes a non-const pointer, so a copy is passed and the caller's structure is
    // untouched whatever the kernel writes back.
    bool setAudio(const v4l2_audio& audio) override {
        v4l2_audio copy = audio;
        return request(VIDIOC_S_AUDIO, &copy);
    }
    bool getTuner(v4l2_tuner& tuner) override { return request(VIDIOC_G_TUNER, &tuner); }
    bool enumFrequencyBand(v4l2_frequency_band& band) override { return request(VIDIOC_ENUM_FREQ_BANDS, &band); }
    bool getFrequency(v4l2_frequency& frequency) override { return request(VIDIOC_G_FREQUENCY, &frequency); }
    bool setFrequency(const v4l2_frequency& frequency) override {
        v4l2_frequency copy = frequency;
        return request(VIDIOC_S_FREQUENCY, &copy);
    }
    bool getStandard(v4l2_std_id& standard) override { return request(VIDIOC_G_STD, &standard); }

private:
    bool request(unsigned long code, void* argument) {
        int result;
        // A call interrupted by a signal (EINTR) is simply repeated; any other failure ends the
        // loop with errno kept for the caller.
        do {
            result = ::ioctl(fd_.get(), code, argument);
        } while (result == -1 && errno == EINTR);
        return result != -1;
    }

    core::UniqueFd fd_;
};

}  // namespace

std::shared_ptr<V4l2Device> openV4l2Device(const QString& path) {
    if (path.isEmpty()) return nullptr;
    // Non-blocking, so that no request waits on a busy device.
    core::UniqueFd fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return nullptr;
    v4l2_capability capability{};
    // The capability contents are not inspected: answering the request is enough to count as V4L2.
    if (::ioctl(fd.get(), VIDIOC_QUERYCAP, &capability) == -1) return nullptr;
    return std::make_shared<V4l2DeviceNode>(std::move(fd));
}

}  // namespace capture
