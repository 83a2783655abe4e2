#pragma once
// Reads what a JPEG file says about itself: size, components, baseline or
// progressive, and the first luminance quantisation value (3 at quality 90).
#include <QString>
#include <optional>

namespace testsupport {

struct JpegFacts {
    int width = 0;
    int height = 0;
    int components = 0;
    bool progressive = false;
    bool jfif = false;
    int firstLuminanceQuant = 0;
};

std::optional<JpegFacts> inspectJpeg(const QString& path);

}  // namespace testsupport
