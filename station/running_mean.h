#pragma once
// The running mean of the time between stored frames, kept in a label's caption:
// the caption is read back with the locale's decimal separator, averaged with the new
// interval and written as "%10.2f" (halves rounded up, right-aligned in ten characters).

#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

// The number a caption shows, or nothing when it does not read as one.
std::optional<double> readMeanCaption(const QString& caption, const QLocale& locale);
QString formatMeanCaption(double mean, const QLocale& locale);

// A caption that no longer reads as a number (the locale changed while running)
// restarts the mean from the new interval.
QString nextMeanCaption(const QString& previousCaption, std::int64_t elapsedMs, const QLocale& locale);
