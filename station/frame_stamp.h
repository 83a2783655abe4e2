#pragma once
// The frame stamp: a white band over the top left of a frame and one black line of
// text over it: the code box's text, "--->", the date in the short date format, a
// blank, the time "hh:nn:ss.zzz" with the locale's time separator, and the trigger
// marker when one is pending.

#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QString>

inline const QString kTriggerMarker = QStringLiteral("-->||||||||||||||");

// The locale's time separator (":" when its time format shows none).
QChar timeSeparator(const QLocale& locale);

QString stampText(const QString& code, const QDateTime& now, const QLocale& locale, const QString& marker);

// Draws the band (columns 0 to W-28, rows 0 to 47) and the text at (10, 10), black,
// no background, neither clipped nor wrapped.
void drawFrameStamp(QImage& frame, const QString& text);
