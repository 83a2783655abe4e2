#include "platform/ui/picture_placement.h"

#include <cstdint>

namespace ui {

namespace {

// a * b / c truncated, computed exactly: a floating-point ratio w / h is not exact
// (7 / 195 for one) and would lose a pixel where the true result is a whole number.
int scaled(int a, int b, int c) {
    return static_cast<int>(static_cast<std::int64_t>(a) * b / c);
}

}  // namespace

QRect proportionalPlacement(int w, int h, int cw, int ch) {
    if (w <= 0 || h <= 0) return {};
    int width = 0;
    int height = 0;
    if (w > h) {
        width = cw;
        height = scaled(cw, h, w);  // cw / (w / h)
        if (height > ch) {
            height = ch;
            width = scaled(ch, w, h);  // ch * (w / h)
        }
    } else {
        height = ch;
        width = scaled(ch, w, h);
        if (width > cw) {
            width = cw;
            height = scaled(cw, h, w);
        }
    }
    return QRect((cw - width) / 2, (ch - height) / 2, width, height);
}

}  // namespace ui
