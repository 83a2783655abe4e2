#pragma once
// Finishing an AVI file whose writing stopped part-way (a full disk): the muxer writes
// the index and the header's totals only at the end, so such a file shows no frames
// to a player. What can be kept is made a finished file in place: the frames written
// whole stay, the cut one is cut off, the index is appended and the totals are
// written into the header. A disk still too full for the index gives up the last
// frames until it fits. A file that holds more after its frames than a cut (a file
// past 1 GiB, with the muxer's own index chunks and further RIFF parts) is left as it
// is. Any thread; the file must no longer be written.

#include <QString>

#include <cstddef>
#include <cstdint>

namespace capture::recorder {

// What the repair does to the file goes through this seam; tests put in steps that fail.
class AviFileAccess {
public:
    virtual ~AviFileAccess() = default;
    virtual std::uint64_t size() = 0;
    // Each is false, with errno set, unless done whole; a write cut short by a full
    // disk sets ENOSPC.
    virtual bool read(std::uint64_t offset, void* data, std::size_t size) = 0;
    virtual bool write(std::uint64_t offset, const void* data, std::size_t size) = 0;
    virtual bool truncate(std::uint64_t length) = 0;
};

// The real steps, on an open descriptor of a regular file (not taken over).
class DescriptorAccess final : public AviFileAccess {
public:
    explicit DescriptorAccess(int fd) : fd_(fd) {}
    std::uint64_t size() override;
    bool read(std::uint64_t offset, void* data, std::size_t size) override;
    bool write(std::uint64_t offset, const void* data, std::size_t size) override;
    bool truncate(std::uint64_t length) override;

private:
    int fd_;
};

// The number of frames the finished file holds; -1 when `path` is no regular file
// of the shape the recorder writes (RIFF AVI, header list, movie list), or could not
// be changed.
int finishCutAvi(const QString& path);
int finishCutAvi(AviFileAccess& file);

}  // namespace capture::recorder
