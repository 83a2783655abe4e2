// Build tool: draws the twelve 640 x 480 placeholder pictures the thumbnails hold
// before the first event, and encodes them as JPEG with the project's own encoder.
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/jpeg/jpeg_codec.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_placeholders <out-folder>\n");
        return 2;
    }
    // Set before QGuiApplication is made so that it starts with no display, as a build machine may
    // have none; QPainter needs the application to draw text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int n = 1; n <= 12; ++n) {
        QImage image(640, 480, QImage::Format_RGB888);
        // Hue steps of 30 degrees give each picture its own tint, from 0 for picture 1 to 330 for
        // picture 12, so none of the twelve repeats.
        const QColor base = QColor::fromHsv((n - 1) * 30, 60, 215);
        QPainter p(&image);
        QLinearGradient sky(0, 0, 0, 480);
        sky.setColorAt(0, base.lighter(115));
        sky.setColorAt(1, base.darker(125));
        p.fillRect(image.rect(), sky);
        p.setRenderHint(QPainter::Antialiasing);
        // A simple camera outline.
        p.setPen(QPen(base.darker(200), 10));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(200, 150, 240, 160), 18, 18);
        p.drawEllipse(QPointF(320, 230), 52, 52);
        p.drawRect(QRectF(230, 125, 60, 25));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(48);
        font.setBold(true);
        p.setFont(font);
        p.setPen(base.darker(220));
        p.drawText(QRectF(0, 340, 640, 80), Qt::AlignCenter, QStringLiteral("Foto %1").arg(n));
        // The painter is ended before the pixels are read.
        p.end();
        // bytesPerLine passes the row stride, 1920 bytes here, so the encoder does not assume
        // packed rows.
        const auto jpeg = jpeg::encodeRgb({image.constBits(), image.width(), image.height(), image.bytesPerLine()}, 90);
        std::ofstream out(std::string(argv[1]) + "/foto" + std::to_string(n) + ".jpg", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        // A failed write ends the tool with 1; pictures written before it stay.
        if (!out.good()) return 1;
    }
    return 0;
}
