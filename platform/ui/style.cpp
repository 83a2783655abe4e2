/*
 * Reads a packed style sheet from the resources, inflates it with zlib and gives the UTF-8 text to
 * the application; a missing resource and damaged data both throw the same not-found error.
 */
#include "platform/ui/style.h"

#include <QApplication>
#include <QFile>
#include <zlib.h>

namespace ui {
namespace {
EStyleNotFound notFound(const QString& name) {
    return EStyleNotFound(QStringLiteral("Style '%1' not found").arg(name).toStdString());
}
}  // namespace

QByteArray inflateStyle(const QByteArray& packed, const QString& name) {
    if (packed.size() < 4) throw notFound(name);
    const auto* bytes = reinterpret_cast<const unsigned char*>(packed.constData());
    // Big-endian length: bytes 00 00 01 00 give 256.
    const uLongf expected = (uLongf(bytes[0]) << 24) | (uLongf(bytes[1]) << 16) | (uLongf(bytes[2]) << 8) | bytes[3];
    // Lengths above 16 MiB are refused before any buffer is allocated.
    if (expected > 16u * 1024 * 1024) throw notFound(name);
    QByteArray text(static_cast<qsizetype>(expected), Qt::Uninitialized);
    uLongf size = expected;
    const int rc = uncompress(reinterpret_cast<Bytef*>(text.data()), &size, bytes + 4,
                              static_cast<uLong>(packed.size() - 4));
    // Any zlib error, or an inflated size other than the stored length, counts as damaged.
    if (rc != Z_OK || size != expected) throw notFound(name);
    return text;
}

void applyStyle(QApplication& application, const QString& name) {
    QFile resource(QStringLiteral(":/styles/%1.qss.z").arg(name));
    if (!resource.open(QIODevice::ReadOnly)) throw notFound(name);
    application.setStyleSheet(QString::fromUtf8(inflateStyle(resource.readAll(), name)));
}

}  // namespace ui
