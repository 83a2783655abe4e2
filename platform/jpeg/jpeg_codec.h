#pragma once
// libjpeg-turbo, called directly: baseline JFIF encoding of 24-bit RGB pixels and
// decoding to 24-bit RGB. Any thread may call these; they share no state.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace jpeg {

class JpegError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Tightly described RGB pixels: `stride` bytes from one row to the next, 3 bytes a pixel.
struct RgbView {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
};

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows of width * 3 bytes, no padding
};

// Baseline, not progressive, colour (YCbCr), libjpeg's defaults otherwise.
std::vector<std::uint8_t> encodeRgb(const RgbView& image, int quality = 90);

// Throws JpegError when the data is not a JPEG image libjpeg can read.
RgbImage decodeToRgb(const std::uint8_t* data, std::size_t size);

}  // namespace jpeg
