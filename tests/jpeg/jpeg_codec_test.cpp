/*
 * Tests the JPEG codec's two calls: encodeRgb takes an RGB view of pixels, width, height and row
 * stride, plus an optional quality, and returns the file's bytes; decodeToRgb turns bytes back
 * into an image with width, height and pixels. The tests check a solid colour's round trip and its
 * baseline marker, that padding past each row is not read, and that bad input raises JpegError.
 */
#include "platform/jpeg/jpeg_codec.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

namespace {

// Rows are packed with no padding, so callers pass w * 3 as the stride.
std::vector<std::uint8_t> solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0; i < px.size(); i += 3) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
    }
    return px;
}

TEST(JpegCodec, EncodesBaselineQuality90AndDecodesBack) {
    const int w = 64, h = 48;
    const auto px = solid(w, h, 200, 40, 10);
    // The stride here is 64 * 3 = 192 bytes, with quality 90.
    const auto data = jpeg::encodeRgb({px.data(), w, h, w * 3}, 90);
    ASSERT_GT(data.size(), 100u);
    EXPECT_EQ(data[0], 0xFF);
    EXPECT_EQ(data[1], 0xD8);
    // SOF0 (baseline) present, SOF2 (progressive) absent.
    bool sof0 = false, sof2 = false;
    for (std::size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] == 0xFF && data[i + 1] == 0xC0) sof0 = true;
        if (data[i] == 0xFF && data[i + 1] == 0xC2) sof2 = true;
    }
    EXPECT_TRUE(sof0);
    EXPECT_FALSE(sof2);

    const jpeg::RgbImage back = jpeg::decodeToRgb(data.data(), data.size());
    ASSERT_EQ(back.width, w);
    ASSERT_EQ(back.height, h);
    // Index of the centre pixel: for 64 by 48 it is (24 * 64 + 32) * 3 = 4704; lossy coding allows
    // a tolerance of 6 per channel.
    const std::size_t mid = (static_cast<std::size_t>(h / 2) * w + w / 2) * 3;
    EXPECT_NEAR(back.pixels[mid], 200, 6);
    EXPECT_NEAR(back.pixels[mid + 1], 40, 6);
    EXPECT_NEAR(back.pixels[mid + 2], 10, 6);
}

TEST(JpegCodec, HonoursRowStride) {
    // Rows padded to 4 bytes: the padding must not leak into the picture.
    const int w = 5, h = 4, stride = 16;
    // Each 16-byte row holds 15 zeroed picture bytes and one 0xFF pad byte; any read of the pad
    // would push decoded values past 12.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(stride) * h, 0xFF);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) px[static_cast<std::size_t>(y * stride + x)] = 0;
    const auto data = jpeg::encodeRgb({px.data(), w, h, stride}, 90);
    const auto back = jpeg::decodeToRgb(data.data(), data.size());
    for (std::uint8_t v : back.pixels) EXPECT_LT(v, 12);
}

TEST(JpegCodec, RejectsBadInputWithAnError) {
    const std::uint8_t garbage[] = {0xFF, 0xD8, 0x00, 0x11, 0x22};
    EXPECT_THROW(jpeg::decodeToRgb(garbage, sizeof garbage), jpeg::JpegError);
    EXPECT_THROW(jpeg::decodeToRgb(nullptr, 0), jpeg::JpegError);
    // An empty view with a null pointer must be rejected, not encoded.
    EXPECT_THROW(jpeg::encodeRgb({nullptr, 0, 0, 0}), jpeg::JpegError);
    // A truncated but otherwise valid file decodes (libjpeg fills the rest) or fails cleanly; never crashes.
    const auto px = solid(32, 32, 1, 2, 3);
    // Stride 96 is 32 * 3.
    auto data = jpeg::encodeRgb({px.data(), 32, 32, 96});
    data.resize(data.size() / 2);
    // The only demand is that decoding returns or throws JpegError; the result is discarded.
    try {
        (void)jpeg::decodeToRgb(data.data(), data.size());
    } catch (const jpeg::JpegError&) {
    }
}

}  // namespace
