#pragma once
// Geometry of the twelve thumbnails on a panel of outer size W x H (its bevel included),
// relative to the panel's top-left corner: two rows of six, each W div 6 wide and
// H div 2 high, lefts 1 + (k - 1) x (W div 6). The upper row's top is 1; the lower
// row's is H div 2, so its first line covers the upper row's last. The last thumbnail
// of a row ends at column 6 x (W div 6): one column past a panel whose width is a
// multiple of 6, (W mod 6) - 1 columns short of the right edge otherwise.
// Any thread (pure arithmetic).

#include <QRect>
#include <array>

#include "station/frame_ring.h"

// One thumbnail per slot of the ring, in two rows.
inline constexpr int kThumbnailColumns = 6;
static_assert(2 * kThumbnailColumns == kRingSlots);

// Index 1 .. 12 (0 unused): 1 .. 6 the upper row, 7 .. 12 the lower, left to right.
std::array<QRect, kRingSlots + 1> thumbnailGeometry(int panelWidth, int panelHeight);
