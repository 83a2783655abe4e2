/*
 * Maps a V4L2 device's video or audio inputs onto the source-list interface. Names and count come
 * from enumerating indices, the enabled source is whichever index the device reports as current,
 * and enabling one selects it on the device. Every call asks the device afresh; nothing is cached.
 */
#include "platform/capture/controls/v4l2_sources.h"

#include <cstring>

namespace capture {
namespace {

// Enumerations stop here even when a device would answer for ever.
constexpr int kMaxEnumerated = 64;

// Device names are fixed byte arrays that need not end in a NUL, so the length stops at the first
// NUL or at N.
template <std::size_t N>
QString nameText(const __u8 (&name)[N]) {
    const char* text = reinterpret_cast<const char*>(name);
    return QString::fromUtf8(text, static_cast<qsizetype>(strnlen(text, N)));
}

}  // namespace

int V4l2Inputs::count() {
    int n = 0;
    while (n < kMaxEnumerated && describe(n)) ++n;
    return n;
}

bool V4l2Inputs::enabled(int index) {
    const std::optional<int> now = current();
    return now && *now == index;
}

void V4l2Inputs::setEnabled(int index, bool enabled) {
    // Disabling, or enabling the input already current, sends nothing.
    if (enabled && !this->enabled(index)) select(index);
}

std::optional<QString> V4l2Inputs::describe(int index) {
    if (index < 0) return std::nullopt;
    if (kind_ == Kind::Video) {
        v4l2_input input{};
        input.index = static_cast<unsigned>(index);
        if (device_->enumInput(input)) return nameText(input.name);
    } else {
        v4l2_audio audio{};
        audio.index = static_cast<unsigned>(index);
        if (device_->enumAudio(audio)) return nameText(audio.name);
    }
    return std::nullopt;
}

std::optional<int> V4l2Inputs::current() {
    if (kind_ == Kind::Video) {
        int index = -1;
        if (device_->getInput(index)) return index;
    } else {
        v4l2_audio audio{};
        if (device_->getAudio(audio)) return static_cast<int>(audio.index);
    }
    return std::nullopt;
}

void V4l2Inputs::select(int index) {
    if (kind_ == Kind::Video) {
        device_->setInput(index);
        return;
    }
    v4l2_audio before{};
    const bool known = device_->getAudio(before);
    v4l2_audio chosen{};
    chosen.index = static_cast<unsigned>(index);
    chosen.mode = known ? before.mode : 0;  // keeps the automatic volume level as it was
    device_->setAudio(chosen);
}

}  // namespace capture
