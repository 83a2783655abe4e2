/*
 * Builds RGB888 test pictures fixed by their size and seed, summarises timing samples and runs one
 * JPEG encode at quality 90 per call, with no shared state.
 */
#pragma once
// Pictures and figures shared by the benchmarks of an event's photographs.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <vector>

#include "platform/jpeg/jpeg_codec.h"

namespace benchsupport {

// Something like a camera picture: colour bars, a gradient and a patch of noise.
inline QImage cameraLikePicture(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB888);
    QPainter painter(&image);
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    // Each bar is one pixel wider than width / 7, so rounding leaves no gap, and it is shifted
    // right by seed.
    for (int i = 0; i < 7; ++i) painter.fillRect(QRect(i * width / 7 + seed, 0, width / 7 + 1, height * 2 / 3), bars[i]);
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, Qt::black);
    gradient.setColorAt(1, Qt::white);
    painter.fillRect(QRect(0, height * 2 / 3, width, height / 6), gradient);
    painter.end();
    QRandomGenerator random(static_cast<quint32>(seed));
    for (int y = height * 5 / 6; y < height; ++y) {
        uchar* row = image.scanLine(y);
        // Grey noise fills the bottom sixth, between half and three quarters of the width; the
        // same seed gives the same noise.
        for (int x = width / 2; x < width * 3 / 4; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<uchar>(random.bounded(256));
    }
    return image;
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // For an even count this is the upper middle: {1, 2, 3, 4} gives 3.
    return values[values.size() / 2];
}

inline double maximum(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

inline void encodeForBench(const QImage& picture) {
    // The stride is bytesPerLine because Qt pads each scan line to 4 bytes: width 767 gives 2304,
    // not 2301.
    const auto data = jpeg::encodeRgb({picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine()}, 90);
    benchmark::DoNotOptimize(data.data());
}

}  // namespace benchsupport
