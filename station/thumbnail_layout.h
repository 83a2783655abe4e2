#pragma once
// Geometry of the twelve thumbnails on a panel of outer size W x H: two rows of six,
// each W div 6 wide and H div 2 high; the lower row starts at H div 2.

#include <QRect>
#include <array>

// Index 1 .. 12 (0 unused).
std::array<QRect, 13> thumbnailGeometry(int panelWidth, int panelHeight);
