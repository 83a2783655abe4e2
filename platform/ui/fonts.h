#pragma once
// Stand-in fonts, the same on every machine: the project installs DejaVu.

#include <QFont>

namespace ui {

// The window font, standing in for "MS Sans Serif" 8 pt: 10 pixels of DejaVu Sans
// Condensed take about the room 11 pixels of the bitmap font took.
QFont windowFont();
// The stamp font, standing in for "Terminal" 14 pt (19 pixels high at 96 dpi).
QFont terminalFont();

}  // namespace ui
