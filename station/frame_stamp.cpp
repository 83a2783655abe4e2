/*
 * Builds the text stamped on a frame and paints it into the frame's top band: stampText joins the
 * code, the locale's short date, the time to the millisecond and a marker, using the time
 * separator that timeSeparator reads from the locale.
 */
#include "station/frame_stamp.h"

#include <QPainter>
#include <QRegularExpression>

#include "platform/ui/fonts.h"

// Scans the short time format from its first hour letter past further hour letters and spaces;
// "HH:mm" gives ':', "H.mm" gives '.', and a letter or no hour letter falls back to ':'.
QChar timeSeparator(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    const qsizetype hour = format.indexOf(QRegularExpression(QStringLiteral("[hH]")));
    if (hour >= 0) {
        for (qsizetype i = hour; i < format.size(); ++i) {
            const QChar c = format[i];
            if (c != u'h' && c != u'H' && !c.isSpace()) return c.isLetter() ? QChar(u':') : c;
        }
    }
    return QChar(u':');
}

QString stampText(const QString& code, const QDateTime& now, const QLocale& locale, const QString& marker) {
    const QTime t = now.time();
    const QChar sep = timeSeparator(locale);
    // Hour 9:05:03.007 with ':' gives "09:05:03.007"; the millisecond dot does not follow the
    // locale.
    const QString time = QStringLiteral("%1%2%3%4%5.%6")
                             .arg(t.hour(), 2, 10, QChar(u'0'))
                             .arg(sep)
                             .arg(t.minute(), 2, 10, QChar(u'0'))
                             .arg(sep)
                             .arg(t.second(), 2, 10, QChar(u'0'))
                             .arg(t.msec(), 3, 10, QChar(u'0'));
    return code + QStringLiteral("--->") + locale.toString(now.date(), QLocale::ShortFormat) + u' ' + time + marker;
}

void drawFrameStamp(QImage& frame, const QString& text) {
    QPainter painter(&frame);
    // The band a 35-pixel pen leaves when it strokes the rectangle (5, 5)-(W-45, 30):
    // 17 pixels beyond each side, clipped by the frame's left and top edges.
    painter.fillRect(QRect(0, 0, frame.width() - 27, 48), Qt::white);
    painter.setFont(ui::terminalFont());
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::TransparentMode);
    // The oversized single-line rectangle keeps a long stamp from wrapping below the white band.
    painter.drawText(QRect(10, 10, 1 << 20, 1 << 12), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                     text);
}
