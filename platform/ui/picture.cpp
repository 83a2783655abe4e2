/*
 * Holds a picture as RGB888 pixels with at most one kept JPEG encoding, in a Graphic shared by
 * every copy of a TPicture. Several threads may encode at once. The first to start stamps
 * encodingSince, each makes its own JPEG, and the first to finish publishes it through an atomic
 * pointer while later ones discard theirs. saveToFile writes that encoding and retries once after
 * dropping the held replaced files.
 */
#include "platform/ui/picture.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/jpeg/jpeg_codec.h"
#include "platform/storage/replace_file.h"

namespace ui {

namespace {
using Clock = std::chrono::steady_clock;

// Never 0, which marks no encode under way.
Clock::rep nowCount() { return std::max<Clock::rep>(1, Clock::now().time_since_epoch().count()); }
}  // namespace

struct TPicture::Graphic {
    QImage pixels;
    // The first encode to finish, set once and owned by the graphic from then on.
    std::atomic<const std::vector<std::uint8_t>*> jpeg{nullptr};
    // When the earliest encode under way began (steady clock); 0 when none has.
    std::atomic<Clock::rep> encodingSince{0};

    Graphic() = default;
    Graphic(const Graphic&) = delete;
    Graphic& operator=(const Graphic&) = delete;
    // References that encode() hands out point into this vector and last only as long as the
    // graphic.
    ~Graphic() { delete jpeg.load(); }
    void keep(std::vector<std::uint8_t> data) {
        jpeg.store(std::make_unique<const std::vector<std::uint8_t>>(std::move(data)).release());
    }
};

TPicture TPicture::fromImage(const QImage& pixels) {
    TPicture picture;
    // A null image gives a picture with no graphic: width and height 0, image() empty, and nothing
    // to encode or save.
    if (pixels.isNull()) return picture;
    picture.graphic_ = std::make_shared<Graphic>();
    picture.graphic_->pixels =
        pixels.format() == QImage::Format_RGB888 ? pixels : pixels.convertToFormat(QImage::Format_RGB888);
    return picture;
}

TPicture TPicture::fromJpeg(std::vector<std::uint8_t> data) {
    const jpeg::RgbImage rgb = jpeg::decodeToRgb(data.data(), data.size());
    QImage pixels(rgb.width, rgb.height, QImage::Format_RGB888);
    // Rows are copied one at a time because a QImage pads each scanline to a multiple of 4 bytes,
    // so 3 pixels wide means 9 bytes in a 12-byte line.
    const int rowBytes = rgb.width * 3;
    for (int y = 0; y < rgb.height; ++y)
        std::memcpy(pixels.scanLine(y), rgb.pixels.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    TPicture picture;
    picture.graphic_ = std::make_shared<Graphic>();
    picture.graphic_->pixels = std::move(pixels);
    // The JPEG the picture came from is kept as its encoding, so encode() returns those bytes
    // without encoding again.
    picture.graphic_->keep(std::move(data));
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
    if (const auto* kept = g.jpeg.load(std::memory_order_acquire)) return *kept;
    Clock::rep none = 0;
    const Clock::rep now = nowCount();
    // Encodes even while another thread's encode is under way, without waiting for it; only the
    // first claim stamps the start time.
    return encodeAndKeep(g, g.encodingSince.compare_exchange_strong(none, now) ? now : 0);
}

bool TPicture::encodeUnlessUnderWay() const {
    if (!graphic_ || isEncoded()) return false;
    Clock::rep none = 0;
    const Clock::rep now = nowCount();
    if (!graphic_->encodingSince.compare_exchange_strong(none, now)) return false;
    encodeAndKeep(*graphic_, now);
    return true;
}

const std::vector<std::uint8_t>& TPicture::encodeAndKeep(Graphic& g, Clock::rep claimed) {
    std::unique_ptr<const std::vector<std::uint8_t>> mine;
    try {
        const jpeg::RgbView view{g.pixels.constBits(), g.pixels.width(), g.pixels.height(), g.pixels.bytesPerLine()};
        mine = std::make_unique<const std::vector<std::uint8_t>>(jpeg::encodeRgb(view, 90));
    } catch (...) {
        // Withdraws the claim only while it still holds this call's stamp, so encodingSince()
        // stops reporting an encode that failed.
        if (claimed != 0) g.encodingSince.compare_exchange_strong(claimed, 0);
        throw;
    }
    const std::vector<std::uint8_t>* kept = nullptr;
    // The swap succeeds only into an empty slot, and release() then passes ownership to the
    // graphic.
    if (g.jpeg.compare_exchange_strong(kept, mine.get(), std::memory_order_acq_rel)) return *mine.release();
    return *kept;  // another encode finished first; this copy goes
}

bool TPicture::isEncoded() const { return graphic_ && graphic_->jpeg.load(std::memory_order_acquire) != nullptr; }

std::optional<Clock::time_point> TPicture::encodingSince() const {
    // The stamp stays in place after an encoding is kept, so that case is checked first.
    if (!graphic_ || isEncoded()) return std::nullopt;
    const Clock::rep since = graphic_->encodingSince.load();
    if (since == 0) return std::nullopt;
    return Clock::time_point(Clock::duration(since));
}

void TPicture::saveToFile(const QString& path) const {
    std::vector<core::UniqueFd> replacedFiles;
    // The held files live in this local list and are destroyed when the call returns.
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
    // Any replaced file that comes back is added to the caller's list, even when the write failed.
    if (replaced.valid()) replacedFiles.push_back(std::move(replaced));
    if (error == 0) return;
    const QString fullPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                            .arg(fullPath, QString::fromLocal8Bit(std::strerror(error)))
                            .toStdString());
}

}  // namespace ui
