#include "platform/ui/fonts.h"

namespace ui {

QFont windowFont() {
    // Condensed: its widths come closest to the bitmap font the layout was drawn for.
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(10);
    return font;
}

QFont terminalFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(19);
    return font;
}

}  // namespace ui
