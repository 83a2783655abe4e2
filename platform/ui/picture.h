#pragma once
// Picture holders: a picture is empty or holds one JPEG picture (pixels plus its
// JPEG encoding, made on first need and then kept). Copies share the immutable
// pixels and the encoding, so assigning is cheap and later changes of the source
// never reach the copy.
//
// Main thread, except encode(), encodeUnlessUnderWay(), isEncoded() and
// encodingSince(), which any thread may call: the first encode to finish is kept and
// all copies of the picture then share it.

#include <QImage>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/core/unique_fd.h"

namespace ui {

// A file that cannot be created or opened for writing.
class EFCreateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPicture {
public:
    TPicture() = default;

    // Holds `pixels` (converted to 24-bit RGB); the JPEG data is encoded on first need.
    static TPicture fromImage(const QImage& pixels);
    // Decodes JPEG data with libjpeg; the data itself is kept as the picture's encoding.
    // Throws jpeg::JpegError when it is not a readable JPEG.
    static TPicture fromJpeg(std::vector<std::uint8_t> data);

    bool isEmpty() const { return !graphic_; }
    void clear() { graphic_.reset(); }
    void assign(const TPicture& source) { graphic_ = source.graphic_; }
    // Whether both hold the same graphic (one is a copy of the other, neither changed since).
    bool sharesGraphicWith(const TPicture& other) const { return graphic_ && graphic_ == other.graphic_; }

    int width() const;
    int height() const;
    // The pixels, 24-bit RGB; a null image when empty.
    const QImage& image() const;

    // JPEG at quality 90, baseline, kept once made. Empty picture: empty data. It never
    // waits for another thread: where another thread's encode is under way (on a core
    // that a busier program may keep from it), this one encodes a copy of its own, and
    // whichever finishes first is kept, the other dropped.
    const std::vector<std::uint8_t>& encode() const;
    // Encodes unless the picture is empty, encoded, or being encoded on some thread
    // already; whether this call encoded it.
    bool encodeUnlessUnderWay() const;
    bool isEncoded() const;
    // When the encode under way began (the earliest, where several are); none when the
    // picture is empty, encoded, or nobody is encoding it.
    std::optional<std::chrono::steady_clock::time_point> encodingSince() const;

    // Empty picture: nothing happens, no file is touched. Otherwise the JPEG data goes
    // to a temporary file beside `path`, flushed and then renamed over it, so a full
    // disk or any other failure leaves an older file as it was and no fragment; what
    // stands at `path` is replaced, a symbolic link included. A read-only older file is
    // kept. Throws EFCreateError naming the full path and the system's text for the error.
    void saveToFile(const QString& path) const;
    // The same for a caller that saves pictures in a row: the file a save replaces is
    // added to `replacedFiles`, held, and freed on the disk only when the caller lets go
    // of it (on a thread of its choosing), not while the save waits. Where a save fails
    // while files are held, they are let go of and the save is tried once more, so no
    // save fails for want of room that saving one by one would have had.
    void saveToFile(const QString& path, std::vector<core::UniqueFd>& replacedFiles) const;

private:
    struct Graphic;
    // Encodes on this thread and keeps the result unless another encode finished first;
    // `claimed` is the start this thread marked as under way (0 for none), unmarked on failure.
    static const std::vector<std::uint8_t>& encodeAndKeep(Graphic& g, std::chrono::steady_clock::rep claimed);
    std::shared_ptr<Graphic> graphic_;
};

}  // namespace ui
