#pragma once
// The twelve 640 x 480 JPEG placeholder pictures the thumbnails hold before the first
// event, stored among the program's resources.
#include <QByteArray>
#include <array>

#include "station/frame_ring.h"

std::array<QByteArray, kRingSlots> placeholderPictures();
