#pragma once
// Timing of the frames written to one video file: they keep the capture's timing, but a
// pause leaves no gap. Pure logic, no GStreamer objects; used under the recorder's lock.

#include <cstdint>

typedef struct _GstCaps GstCaps;

namespace capture::recorder {

inline constexpr std::uint64_t kNoTime = UINT64_MAX;  // a time the capture did not give

struct FrameRate {
    int numerator = 30;
    int denominator = 1;
    std::uint64_t frameDuration() const;  // nanoseconds
    bool operator==(const FrameRate&) const = default;
};

// The frame rate written into a file's headers (an AVI stream has one fixed rate): the
// caps' framerate when it is positive; else one frame per `frameDuration` when the
// frame carries one; else 30 frames per second.
FrameRate fileFrameRate(GstCaps* caps, std::uint64_t frameDuration);

class RecordingClock {
public:
    struct Stamp {
        std::uint64_t pts;
        std::uint64_t duration;
        bool operator==(const Stamp&) const = default;
    };

    // `nominalDuration`: the length of a frame that carries none (nanoseconds, > 0).
    explicit RecordingClock(std::uint64_t nominalDuration);

    // The file's time for the next frame written, from the capture's pts and duration
    // (kNoTime when unknown). The first frame is at 0. `afterPause`: frames were left
    // out since the previous one because recording was paused; this frame then follows
    // directly on the previous one. Times never go backwards.
    Stamp next(std::uint64_t capturePts, std::uint64_t captureDuration, bool afterPause);

private:
    std::uint64_t nominal_;
    bool started_ = false;
    bool haveOffset_ = false;
    std::int64_t offset_ = 0;  // capture pts minus file pts
    std::uint64_t lastPts_ = 0;
    std::uint64_t lastDuration_ = 0;
};

}  // namespace capture::recorder
