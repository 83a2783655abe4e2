#pragma once
// Finishing an AVI file whose writing stopped part-way (a full disk): the muxer writes
// the index and the header's totals only at the end, so such a file shows no frames
// to a player. What can be kept is made a finished file in place: the frames written
// whole stay, the index goes after them and the totals into the header, and the cut
// frame is cut off. A disk still too full for the index gives up the last frames until
// it fits. The room is taken before anything is overwritten and every step is undone
// when a later one fails, so the file ends finished or as it was. The header's fields
// go one at a time, in an order that leaves the file playable after any of them; where
// putting them back fails as well, the index they may announce stays. A file that holds
// more after its frames than a cut (a file past 1 GiB, with the muxer's own index
// chunks and further RIFF parts), or whose size the header's 32-bit fields cannot
// hold, is left as it is. Any thread; the file must no longer be written.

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

struct SalvageResult {
    // The frames the finished file holds; -1 when it was left as it was (or, where
    // undoing a step failed as well, as far as it could be put back).
    int frames = -1;
    // Why a file of the shape the recorder writes (RIFF AVI, header list, movie list)
    // could not be finished, or why the file could not be opened; empty when it was
    // finished, or was of no such shape.
    QString problem;
};

SalvageResult finishCutAvi(const QString& path);
SalvageResult finishCutAvi(AviFileAccess& file);

}  // namespace capture::recorder
