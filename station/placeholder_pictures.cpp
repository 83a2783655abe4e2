/*
 * Reads placeholders foto1.jpg onwards from the resources into slots 0 to kRingSlots - 1. A
 * resource that cannot be opened leaves its slot an empty array.
 */
#include "station/placeholder_pictures.h"

#include <QFile>

std::array<QByteArray, kRingSlots> placeholderPictures() {
    std::array<QByteArray, kRingSlots> pictures;
    for (int i = 0; i < kRingSlots; ++i) {
        QFile file(QStringLiteral(":/placeholders/foto%1.jpg").arg(i + 1));
        if (file.open(QIODevice::ReadOnly)) pictures[static_cast<std::size_t>(i)] = file.readAll();
    }
    return pictures;
}
