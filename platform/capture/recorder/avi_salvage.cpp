#include "platform/capture/recorder/avi_salvage.h"

#include <QFile>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/unique_fd.h"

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

bool writeLe32(AviFileAccess& file, std::uint64_t offset, std::uint32_t value) {
    unsigned char bytes[4];
    putLe32(bytes, value);
    return file.write(offset, bytes, 4);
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


}  // namespace

std::uint64_t DescriptorAccess::size() {
    struct stat info {};
    return ::fstat(fd_, &info) == 0 ? std::uint64_t(info.st_size) : 0;
}

bool DescriptorAccess::read(std::uint64_t offset, void* data, std::size_t size) {
    return ::pread(fd_, data, size, off_t(offset)) == ssize_t(size);
}

bool DescriptorAccess::write(std::uint64_t offset, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::pwrite(fd_, bytes, size, off_t(offset));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            return false;
        }
        bytes += written;
        size -= std::size_t(written);
        offset += std::uint64_t(written);
    }
    return true;
}

bool DescriptorAccess::truncate(std::uint64_t length) { return ::ftruncate(fd_, off_t(length)) == 0; }

int finishCutAvi(const QString& path) {
    const core::UniqueFd file(::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    DescriptorAccess access(file.get());
    return finishCutAvi(access);
}

int finishCutAvi(AviFileAccess& file) {
    const std::uint64_t size = file.size();
    char riff[12];
    if (!file.read(0, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "AVI ", 4) != 0)
        return -1;
    // The top-level lists: the header list and the movie list, whose size is still a
    // placeholder, so it is taken to run to the end of the file.
    Chunk hdrl{}, movi{}, chunk{};
    bool haveHeader = false, haveMovie = false;
    for (std::uint64_t at = 12; !haveMovie && chunkAt(file, at, size, chunk); at = afterChunk(chunk)) {
        if (listType(file, chunk, "hdrl")) hdrl = chunk, haveHeader = true;
        if (listType(file, chunk, "movi")) movi = chunk, haveMovie = true;
    }
    Totals totals;
    if (!haveHeader || !haveMovie || !findTotals(file, hdrl, totals)) return -1;

    // The frames written whole.
    const std::uint64_t moviData = movi.offset + 8;  // index offsets count from the list's type
    std::vector<Chunk> frames;
    std::uint64_t at = movi.offset + 12;
    for (; chunkAt(file, at, size, chunk) && afterChunk(chunk) <= size && isFrameId(chunk); at = afterChunk(chunk))
        frames.push_back(chunk);
    // The scan must end at the cut: a whole chunk of another kind after the frames (the
    // muxer's index chunks and further RIFF parts of a file past 1 GiB) means more was
    // written than this repair understands, and cutting there would throw it away.
    if (chunkAt(file, at, size, chunk) && afterChunk(chunk) <= size) return -1;

    // The index after the last frame kept; with no room for it, one frame fewer.
    for (;;) {
        const std::uint64_t end = frames.empty() ? movi.offset + 12 : afterChunk(frames.back());
        if (!file.truncate(end)) return -1;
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
        errno = 0;
        if (file.write(end, index.data(), index.size())) {
            const auto count = std::uint32_t(frames.size());
            // The header's flags say the file has an index, as the muxer's own finish does;
            // without that flag players ignore the index.
            unsigned char flags[4];
            const std::uint64_t flagsAt = totals.avihFrames - 4;
            const bool patched = file.read(flagsAt, flags, 4) && writeLe32(file, flagsAt, le32(flags) | kHasIndex) &&
                                 writeLe32(file, 4, std::uint32_t(end + index.size() - 8)) &&
                                 writeLe32(file, movi.offset + 4, std::uint32_t(end - moviData)) &&
                                 writeLe32(file, totals.avihFrames, count) && writeLe32(file, totals.strhLength, count);
            return patched ? int(count) : -1;
        }
        if (errno != ENOSPC && errno != EDQUOT) return -1;
        if (frames.empty()) return -1;
        frames.pop_back();
    }
}

}  // namespace capture::recorder
