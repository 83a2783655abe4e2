// The frame stamp (banner and text line) and the running mean shown in `ltiempo`,
// under injected locales and clock readings.
#include <QImage>
#include <gtest/gtest.h>

#include "station/frame_stamp.h"
#include "station/running_mean.h"

namespace {

const QDateTime kMorning(QDate(2024, 3, 7), QTime(9, 5, 3, 7));

struct StampCase {
    const char* locale;
    QString code;
    QString marker;
    QString expected;
};

TEST(FrameStamp, TextFollowsTheLocalesShortDateAndTimeSeparator) {
    const StampCase cases[] = {
        {"en_US", QString(), QString(), QStringLiteral("--->3/7/24 09:05:03.007")},
        {"en_US", QStringLiteral("ABC 12"), QString(), QStringLiteral("ABC 12--->3/7/24 09:05:03.007")},
        {"de_DE", QStringLiteral("X"), kTriggerMarker, QStringLiteral("X--->07.03.24 09:05:03.007-->||||||||||||||")},
        // A locale whose time separator is a point; the milliseconds keep theirs.
        {"fi_FI", QStringLiteral("NO READ"), QString(), QStringLiteral("NO READ--->7.3.2024 09.05.03.007")},
    };
    for (const StampCase& c : cases)
        EXPECT_EQ(stampText(c.code, kMorning, QLocale(QString::fromLatin1(c.locale)), c.marker), c.expected) << c.locale;
    EXPECT_EQ(kTriggerMarker.size(), 17);
    // Midnight and the last millisecond of the day.
    EXPECT_TRUE(stampText({}, QDateTime(QDate(2024, 12, 31), QTime(0, 0)), QLocale(QStringLiteral("de_DE")), {})
                    .endsWith(QStringLiteral("31.12.24 00:00:00.000")));
    EXPECT_TRUE(stampText({}, QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999)), QLocale(QStringLiteral("en_US")), {})
                    .endsWith(QStringLiteral(" 23:59:59.999")));
}

QImage filled(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

TEST(FrameStamp, BannerCoversColumnsToWMinus28AndRowsTo47AndNothingElse) {
    const QRgb green = qRgb(10, 200, 30);
    for (const int w : {768, 320}) {
        QImage frame = filled(w, 240, green);
        drawFrameStamp(frame, QStringLiteral("--->"));
        EXPECT_EQ(frame.pixel(w - 28, 0), qRgb(255, 255, 255)) << w;
        EXPECT_EQ(frame.pixel(w - 28, 47), qRgb(255, 255, 255)) << w;
        EXPECT_EQ(frame.pixel(w - 27, 0), green) << w;
        EXPECT_EQ(frame.pixel(w - 27, 47), green) << w;
        EXPECT_EQ(frame.pixel(0, 47), qRgb(255, 255, 255)) << w;
        EXPECT_EQ(frame.pixel(0, 48), green) << w;
        EXPECT_EQ(frame.pixel(w - 28, 48), green) << w;
        EXPECT_EQ(frame.pixel(w - 1, 239), green) << w;
        // The band is solid white wherever the text does not reach.
        EXPECT_EQ(frame.pixel(w - 40, 20), qRgb(255, 255, 255)) << w;
        EXPECT_EQ(frame.pixel(5, 40), qRgb(255, 255, 255)) << w;
    }
}

// Pixels of the region that are neither the frame's colour nor white, and how many are black.
struct Ink {
    int black = 0;
    int other = 0;
};
Ink inkIn(const QImage& image, const QRect& region, QRgb background) {
    Ink ink;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (p == qRgb(0, 0, 0)) ++ink.black;
            else if (p != background) ++ink.other;
        }
    return ink;
}

TEST(FrameStamp, TextIsBlackAtTenTenAndALongLineRunsOnOverThePictureWithoutBackground) {
    const QRgb green = qRgb(10, 200, 30);
    const QString text = QString(60, u'W') + QStringLiteral("--->07.03.24 09:05:03.007");
    QImage frame = filled(400, 120, green);
    drawFrameStamp(frame, text);
    // Nothing above row 10 or left of column 10 is inked.
    EXPECT_EQ(inkIn(frame, QRect(0, 0, 400, 10), qRgb(255, 255, 255)).black, 0);
    EXPECT_EQ(inkIn(frame, QRect(0, 0, 10, 48), qRgb(255, 255, 255)).black, 0);
    // Black glyphs in the band.
    EXPECT_GT(inkIn(frame, QRect(10, 10, 300, 19), qRgb(255, 255, 255)).black, 50);
    // Past the band the line goes on over the picture: black glyphs, the frame's colour
    // between them, and no white box behind them.
    const QRect beyond(400 - 26, 10, 26, 19);
    const Ink over = inkIn(frame, beyond, green);
    EXPECT_GT(over.black, 10);
    int white = 0;
    for (int y = beyond.top(); y <= beyond.bottom(); ++y)
        for (int x = beyond.left(); x <= beyond.right(); ++x) white += frame.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_EQ(white, 0);
}

struct MeanCase {
    const char* name;
    const char* locale;
    QString previous;
    qint64 elapsedMs;
    QString expected;
};

TEST(RunningMean, CaptionFiguresUnderBothDecimalSeparators) {
    const MeanCase cases[] = {
        {"first frame: half the elapsed time", "en_US", QStringLiteral("0"), 50, QStringLiteral("     25.00")},
        {"second frame", "en_US", QStringLiteral("     25.00"), 40, QStringLiteral("     32.50")},
        {"decimal comma", "de_DE", QStringLiteral("0"), 50, QStringLiteral("     25,00")},
        {"decimal comma read back", "de_DE", QStringLiteral("     25,00"), 40, QStringLiteral("     32,50")},
        {"a third decimal of 5 raises the second", "en_US", QStringLiteral("     25.01"), 0, QStringLiteral("     12.51")},
        {"and under a comma", "de_DE", QStringLiteral("     0,03"), 0, QStringLiteral("      0,02")},
        {"below 5 it does not", "en_US", QStringLiteral("     25.00"), 0, QStringLiteral("     12.50")},
        {"ten characters exactly", "en_US", QStringLiteral("0"), 1999999, QStringLiteral(" 999999.50")},
        {"ten million takes more than ten characters", "en_US", QStringLiteral("0"), 20000000,
         QStringLiteral("10000000.00")},
        {"a wide caption reads back", "en_US", QStringLiteral("10000000.00"), 0, QStringLiteral("5000000.00")},
        {"no thousands separators", "de_DE", QStringLiteral("0"), 5000000, QStringLiteral("2500000,00")},
        // The decimal separator changed while running: the caption no longer reads as a
        // number, and the mean starts again from the new interval.
        {"point caption under a comma locale", "de_DE", QStringLiteral("     25.00"), 40, QStringLiteral("     40,00")},
        {"comma caption under a point locale", "en_US", QStringLiteral("     25,00"), 40, QStringLiteral("     40.00")},
        {"not a number", "en_US", QStringLiteral("abc"), 33, QStringLiteral("     33.00")},
        {"empty caption", "en_US", QString(), 33, QStringLiteral("     33.00")},
    };
    for (const MeanCase& c : cases)
        EXPECT_EQ(nextMeanCaption(c.previous, c.elapsedMs, QLocale(QString::fromLatin1(c.locale))), c.expected) << c.name;
}

TEST(RunningMean, ReadsOnlyWhatTheCaptionFormatWrites) {
    const QLocale en(QStringLiteral("en_US"));
    const QLocale de(QStringLiteral("de_DE"));
    EXPECT_EQ(readMeanCaption(QStringLiteral("     25.00"), en), 25.0);
    EXPECT_EQ(readMeanCaption(QStringLiteral("  25,00  "), de), 25.0);
    EXPECT_EQ(readMeanCaption(QStringLiteral("0"), de), 0.0);
    EXPECT_FALSE(readMeanCaption(QStringLiteral("1,000.00"), en));
    EXPECT_FALSE(readMeanCaption(QStringLiteral("25.00"), de)) << "a point is no decimal separator here";
    EXPECT_FALSE(readMeanCaption(QStringLiteral("2 5"), en));
    EXPECT_FALSE(readMeanCaption(QStringLiteral("."), en));
}

}  // namespace
