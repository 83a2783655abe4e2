// Build tool: packs a style sheet as a 4-byte big-endian length followed by a zlib stream.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>
#include <zlib.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pack_style <in.qss> <out.qss.z>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stream that failed without reaching its end, as one that could not be opened does, ends
    // the tool before anything is written.
    if (!in.good() && !in.eof()) return 1;
    // compressBound is the most compress2 can produce, and compress2 lowers packedSize to the real
    // size; the 4 extra bytes hold the header.
    uLongf packedSize = compressBound(static_cast<uLong>(text.size()));
    std::vector<unsigned char> packed(packedSize + 4);
    if (compress2(packed.data() + 4, &packedSize, text.data(), static_cast<uLong>(text.size()), 9) != Z_OK) return 1;
    const auto n = static_cast<unsigned long>(text.size());
    // The length goes most significant byte first: 1000 bytes give 00 00 03 E8.
    packed[0] = static_cast<unsigned char>(n >> 24);
    packed[1] = static_cast<unsigned char>(n >> 16);
    packed[2] = static_cast<unsigned char>(n >> 8);
    packed[3] = static_cast<unsigned char>(n);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    // Only the header and the real stream are written, not the whole buffer.
    out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packedSize + 4));
    return out.good() ? 0 : 1;
}
