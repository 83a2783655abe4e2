#pragma once
// Where a picture of w x h lands inside a control of cw x ch when it is stretched
// with its proportions kept and centred. Any thread (pure arithmetic).
//
// A wider-than-high picture takes the control's width and the height cw / (w / h);
// when that is too high it takes the control's height and the width ch * (w / h).
// A taller or square picture starts from the height in the same way. Results are
// truncated to whole pixels and the picture is centred with integer halves.

#include <QRect>

namespace ui {

// Empty when the picture has no size.
QRect proportionalPlacement(int w, int h, int cw, int ch);

}  // namespace ui
