#include "platform/ui/picture_placement.h"

namespace ui {

QRect proportionalPlacement(int w, int h, int cw, int ch) {
    if (w <= 0 || h <= 0) return {};
    const double ratio = static_cast<double>(w) / h;
    int width = 0;
    int height = 0;
    if (w > h) {
        width = cw;
        height = static_cast<int>(cw / ratio);
        if (height > ch) {
            height = ch;
            width = static_cast<int>(ch * ratio);
        }
    } else {
        height = ch;
        width = static_cast<int>(ch * ratio);
        if (width > cw) {
            width = cw;
            height = static_cast<int>(cw / ratio);
        }
    }
    return QRect((cw - width) / 2, (ch - height) / 2, width, height);
}

}  // namespace ui
