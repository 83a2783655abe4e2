/*
 * Leaves index 0 a default QRect and places slots 1 to 12. Slot 7 gets k = 1 and top panelHeight /
 * 2, so a 600 x 200 panel puts it at (1, 100, 100, 100).
 */
#include "station/thumbnail_layout.h"

std::array<QRect, kRingSlots + 1> thumbnailGeometry(int panelWidth, int panelHeight) {
    std::array<QRect, kRingSlots + 1> geometry{};
    const int width = panelWidth / kThumbnailColumns;
    const int height = panelHeight / 2;
    for (int i = 1; i <= kRingSlots; ++i) {
        const int k = (i - 1) % kThumbnailColumns + 1;
        const int top = i <= kThumbnailColumns ? 1 : panelHeight / 2;
        geometry[static_cast<std::size_t>(i)] = QRect(1 + (k - 1) * width, top, width, height);
    }
    return geometry;
}
