#include "station/thumbnail_layout.h"

std::array<QRect, 13> thumbnailGeometry(int panelWidth, int panelHeight) {
    std::array<QRect, 13> geometry{};
    const int width = panelWidth / 6;
    const int height = panelHeight / 2;
    for (int i = 1; i <= 12; ++i) {
        const int k = (i - 1) % 6 + 1;
        const int top = i <= 6 ? 1 : panelHeight / 2;
        geometry[static_cast<std::size_t>(i)] = QRect(1 + (k - 1) * width, top, width, height);
    }
    return geometry;
}
