#pragma once
// Where a picture of w x h lands inside a control of cw x ch when it is stretched
// with its proportions kept and centred. Truncations are part of the rule.

#include <QRect>

namespace ui {

QRect proportionalPlacement(int w, int h, int cw, int ch);

}  // namespace ui
