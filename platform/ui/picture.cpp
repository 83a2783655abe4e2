#include "platform/ui/picture.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/jpeg/jpeg_codec.h"
#include "platform/storage/replace_file.h"

namespace ui {

struct TPicture::Graphic {
    QImage pixels;
    mutable std::once_flag encodeOnce;
    mutable std::vector<std::uint8_t> jpeg;
    mutable std::atomic<bool> encoded{false};
};

TPicture TPicture::fromImage(const QImage& pixels) {
    TPicture picture;
    if (pixels.isNull()) return picture;
    picture.graphic_ = std::make_shared<Graphic>();
    picture.graphic_->pixels =
        pixels.format() == QImage::Format_RGB888 ? pixels : pixels.convertToFormat(QImage::Format_RGB888);
    return picture;
}

TPicture TPicture::fromJpeg(std::vector<std::uint8_t> data) {
    const jpeg::RgbImage rgb = jpeg::decodeToRgb(data.data(), data.size());
    QImage pixels(rgb.width, rgb.height, QImage::Format_RGB888);
    const int rowBytes = rgb.width * 3;
    for (int y = 0; y < rgb.height; ++y)
        std::memcpy(pixels.scanLine(y), rgb.pixels.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    TPicture picture;
    picture.graphic_ = std::make_shared<Graphic>();
    picture.graphic_->pixels = std::move(pixels);
    std::call_once(picture.graphic_->encodeOnce, [&] { picture.graphic_->jpeg = std::move(data); });
    picture.graphic_->encoded = true;
    return picture;
}

int TPicture::width() const { return graphic_ ? graphic_->pixels.width() : 0; }
int TPicture::height() const { return graphic_ ? graphic_->pixels.height() : 0; }

const QImage& TPicture::image() const {
    static const QImage none;
    return graphic_ ? graphic_->pixels : none;
}

const std::vector<std::uint8_t>& TPicture::encode() const {
    static const std::vector<std::uint8_t> nothing;
    if (!graphic_) return nothing;
    Graphic& g = *graphic_;
    std::call_once(g.encodeOnce, [&g] {
        const jpeg::RgbView view{g.pixels.constBits(), g.pixels.width(), g.pixels.height(), g.pixels.bytesPerLine()};
        g.jpeg = jpeg::encodeRgb(view, 90);
        g.encoded = true;
    });
    return g.jpeg;
}

bool TPicture::isEncoded() const { return graphic_ && graphic_->encoded.load(); }

void TPicture::saveToFile(const QString& path) const {
    std::vector<core::UniqueFd> replacedFiles;
    saveToFile(path, replacedFiles);
}

void TPicture::saveToFile(const QString& path, std::vector<core::UniqueFd>& replacedFiles) const {
    if (!graphic_) return;
    const std::vector<std::uint8_t>& data = encode();
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    core::UniqueFd replaced;
    int error = storage::replaceFileEntry(path, bytes, 0644, replaced);
    if (error != 0 && !replacedFiles.empty()) {
        // Perhaps for want of the room the held files take: free it and try once more.
        replacedFiles.clear();
        error = storage::replaceFileEntry(path, bytes, 0644, replaced);
    }
    if (replaced.valid()) replacedFiles.push_back(std::move(replaced));
    if (error == 0) return;
    const QString fullPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                            .arg(fullPath, QString::fromLocal8Bit(std::strerror(error)))
                            .toStdString());
}

}  // namespace ui
