#include "platform/capture/recorder/avi_salvage.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/core/unique_fd.h"
#include "platform/core/write_all.h"

namespace capture::recorder {
namespace {

constexpr std::uint32_t kKeyFrame = 0x10;  // AVIIF_KEYFRAME: every JPEG or raw frame stands alone
constexpr std::uint32_t kHasIndex = 0x10;  // AVIF_HASINDEX in the main header's flags

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void putLe32(unsigned char* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

struct Chunk {
    char id[4];
    std::uint32_t size;
    std::uint64_t offset;  // of its header
};

// The chunk header at `offset`, when one fits before `end`.
bool chunkAt(AviFileAccess& file, std::uint64_t offset, std::uint64_t end, Chunk& chunk) {
    unsigned char header[8];
    if (offset + 8 > end || !file.read(offset, header, 8)) return false;
    std::memcpy(chunk.id, header, 4);
    chunk.size = le32(header + 4);
    chunk.offset = offset;
    return true;
}

bool isId(const Chunk& chunk, const char* id) { return std::memcmp(chunk.id, id, 4) == 0; }

bool listType(AviFileAccess& file, const Chunk& chunk, const char* type) {
    char found[4];
    return isId(chunk, "LIST") && file.read(chunk.offset + 8, found, 4) && std::memcmp(found, type, 4) == 0;
}

std::uint64_t afterChunk(const Chunk& chunk) { return chunk.offset + 8 + chunk.size + (chunk.size & 1); }

// Where the frame totals live inside the header list: avih's total frames (its flags
// stand just before), and the video stream header's length.
struct Totals {
    std::uint64_t avihFrames = 0;
    std::uint64_t strhLength = 0;
};

bool findTotals(AviFileAccess& file, const Chunk& hdrl, Totals& totals) {
    const std::uint64_t end = hdrl.offset + 8 + hdrl.size;
    Chunk chunk{};
    for (std::uint64_t at = hdrl.offset + 12; chunkAt(file, at, end, chunk); at = afterChunk(chunk)) {
        if (isId(chunk, "avih") && chunk.size >= 20) totals.avihFrames = chunk.offset + 8 + 16;
        if (listType(file, chunk, "strl") && totals.strhLength == 0) {
            Chunk inner{};
            const std::uint64_t strlEnd = chunk.offset + 8 + chunk.size;
            for (std::uint64_t in = chunk.offset + 12; chunkAt(file, in, strlEnd, inner); in = afterChunk(inner))
                if (isId(inner, "strh") && inner.size >= 36) totals.strhLength = inner.offset + 8 + 32;
        }
    }
    return totals.avihFrames != 0 && totals.strhLength != 0;
}

bool isFrameId(const Chunk& chunk) {
    // "##dc" (compressed) or "##db" (uncompressed) of a stream number.
    return chunk.id[0] >= '0' && chunk.id[0] <= '9' && chunk.id[1] >= '0' && chunk.id[1] <= '9' && chunk.id[2] == 'd' &&
           (chunk.id[3] == 'c' || chunk.id[3] == 'b');
}

// The idx1 chunk for `frames`, every one a key frame.
std::vector<unsigned char> indexOf(const std::vector<Chunk>& frames, std::uint64_t moviData) {
    std::vector<unsigned char> index(8 + 16 * frames.size());
    std::memcpy(index.data(), "idx1", 4);
    putLe32(index.data() + 4, std::uint32_t(16 * frames.size()));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        unsigned char* entry = index.data() + 8 + 16 * i;
        std::memcpy(entry, frames[i].id, 4);
        putLe32(entry + 4, kKeyFrame);
        putLe32(entry + 8, std::uint32_t(frames[i].offset - moviData));
        putLe32(entry + 12, frames[i].size);
    }
    return index;
}

bool readLe32(AviFileAccess& file, std::uint64_t offset, std::uint32_t& value) {
    unsigned char bytes[4];
    if (!file.read(offset, bytes, 4)) return false;
    value = le32(bytes);
    return true;
}

bool writeLe32(AviFileAccess& file, std::uint64_t offset, std::uint32_t value) {
    unsigned char bytes[4];
    putLe32(bytes, value);
    return file.write(offset, bytes, 4);
}

// A 32-bit field of the header: where it is, what it holds and what it gets.
struct HeaderField {
    std::uint64_t offset;
    std::uint32_t old, now;
};

SalvageResult failure(const char* what, int error) {
    return {-1, QStringLiteral("%1 (%2)").arg(QLatin1String(what),
                                               QString::fromStdString(std::generic_category().message(error)))};
}

}  // namespace

std::uint64_t DescriptorAccess::size() {
    struct stat info {};
    return ::fstat(fd_, &info) == 0 ? std::uint64_t(info.st_size) : 0;
}

bool DescriptorAccess::read(std::uint64_t offset, void* data, std::size_t size) {
    const ssize_t got = ::pread(fd_, data, size, off_t(offset));
    if (got >= 0 && got != ssize_t(size)) errno = EIO;  // the file is shorter than it was
    return got == ssize_t(size);
}

bool DescriptorAccess::write(std::uint64_t offset, const void* data, std::size_t size) {
    return core::writeAllAt(fd_, data, size, off_t(offset));
}

bool DescriptorAccess::truncate(std::uint64_t length) { return ::ftruncate(fd_, off_t(length)) == 0; }

SalvageResult finishCutAvi(const QString& path) {
    const core::UniqueFd file(::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0) return failure("it could not be opened", errno);
    if (!S_ISREG(info.st_mode)) return {};
    DescriptorAccess access(file.get());
    return finishCutAvi(access);
}

SalvageResult finishCutAvi(AviFileAccess& file) {
    const std::uint64_t size = file.size();
    unsigned char riff[12];
    if (!file.read(0, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "AVI ", 4) != 0)
        return {};
    // The top-level lists: the header list and the movie list, whose size is still a
    // placeholder, so it is taken to run to the end of the file.
    Chunk hdrl{}, movi{}, chunk{};
    bool haveHeader = false, haveMovie = false;
    for (std::uint64_t at = 12; !haveMovie && chunkAt(file, at, size, chunk); at = afterChunk(chunk)) {
        if (listType(file, chunk, "hdrl")) hdrl = chunk, haveHeader = true;
        if (listType(file, chunk, "movi")) movi = chunk, haveMovie = true;
    }
    Totals totals;
    if (!haveHeader || !haveMovie || !findTotals(file, hdrl, totals) || totals.avihFrames + 4 > movi.offset ||
        totals.strhLength + 4 > movi.offset)
        return {};

    // The frames written whole.
    const std::uint64_t moviData = movi.offset + 8;  // index offsets count from the list's type
    std::vector<Chunk> frames;
    std::uint64_t at = movi.offset + 12;
    for (; chunkAt(file, at, size, chunk) && afterChunk(chunk) <= size && isFrameId(chunk); at = afterChunk(chunk))
        frames.push_back(chunk);
    // The scan must end at the cut: a whole chunk of another kind after the frames (the
    // muxer's index chunks and further RIFF parts of a file past 1 GiB) means more was
    // written than this repair understands, and cutting there would throw it away.
    if (chunkAt(file, at, size, chunk) && afterChunk(chunk) <= size)
        return {-1, QStringLiteral("it holds more after its frames than a cut (the parts of a file past 1 GiB)")};

    // The header's fields to patch, as they stand.
    std::uint32_t flags = 0, avihFrames = 0, strhLength = 0;
    if (!readLe32(file, totals.avihFrames - 4, flags) || !readLe32(file, totals.avihFrames, avihFrames) ||
        !readLe32(file, totals.strhLength, strhLength))
        return failure("it could not be read", errno);

    // Each change is undone when a later one fails, so the file ends finished or as it was.
    for (;;) {
        const std::uint64_t end = frames.empty() ? movi.offset + 12 : afterChunk(frames.back());
        const std::vector<unsigned char> index = indexOf(frames, moviData);
        const std::uint64_t length = end + index.size();
        if (length - 8 > std::numeric_limits<std::uint32_t>::max())
            return {-1, QStringLiteral("its %1 bytes are more than the sizes in its header can hold").arg(length)};
        // The index goes over what is left of the cut frame and, where that is too short,
        // past the end of the file.
        const auto inPlace = std::size_t(std::min(length, size) - end);
        std::vector<unsigned char> overwritten(inPlace);
        if (!file.read(end, overwritten.data(), inPlace)) return failure("it could not be read", errno);

        // First what takes new room: with the disk full it is cut off again, and the
        // index of one frame fewer needs less.
        if (length > size && !file.write(size, index.data() + inPlace, length - size)) {
            const int error = errno;
            file.truncate(size);
            if ((error != ENOSPC && error != EDQUOT) || frames.empty())
                return failure("its index could not be written", error);
            frames.pop_back();
            continue;
        }
        const auto undo = [&] {
            file.write(end, overwritten.data(), inPlace);
            if (length > size) file.truncate(size);
        };
        // Then over what the file holds, which takes no new room where a file system
        // writes in place (one that copies on write may still refuse it).
        if (!file.write(end, index.data(), inPlace)) {
            const int error = errno;
            undo();
            return failure("its index could not be written", error);
        }
        // The header's fields, once the index they announce stands, each on its own: a
        // write cut short then leaves at most one field half new. First the sizes: the
        // movie list's, which leads readers walking the lists to the index after it, then
        // the file's; next the totals, and last the flag that has players use the index
        // (as the muxer's own finish sets it; without it they ignore the index). After
        // any of them the file plays as far as its frames go. They are put back in reverse.
        const auto count = std::uint32_t(frames.size());
        const HeaderField fields[] = {
            {movi.offset + 4, movi.size, std::uint32_t(end - moviData)},
            {4, le32(riff + 4), std::uint32_t(length - 8)},
            {totals.avihFrames, avihFrames, count},
            {totals.strhLength, strhLength, count},
            {totals.avihFrames - 4, flags, flags | kHasIndex},
        };
        for (std::size_t next = 0; next < std::size(fields); ++next) {
            if (writeLe32(file, fields[next].offset, fields[next].now)) continue;
            const int error = errno;
            // Put back in reverse, the one cut short first. Where one cannot be, the index
            // that the fields still new may announce stays as well.
            std::size_t left = next + 1;
            while (left > 0 && writeLe32(file, fields[left - 1].offset, fields[left - 1].old)) --left;
            if (left == 0) undo();
            return failure("its header could not be written", error);
        }
        // Last, the rest of the cut frame goes. Where that fails the file is finished all
        // the same: players read no further than its RIFF size says.
        if (length < size) file.truncate(length);
        return {int(count), {}};
    }
}

}  // namespace capture::recorder
